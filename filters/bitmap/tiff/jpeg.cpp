// The JPEG library behind JFIF pictures. The library reports errors through an exit routine that must not
// return; it jumps back to the one small function below that called into the library, which holds no object
// with a destructor, so the jump skips no clean-up and no exception ever passes through the library's frames.
#include "filters/bitmap/tiff/jpeg.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace vistrel::tiff {
namespace {

constexpr long kMacBinaryTypeOffset = 65, kMacBinaryHeaderSize = 128;
constexpr std::size_t kBufferSize = 4096;
constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

extern "C" void exitToCaller(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}
extern "C" void noMessage(j_common_ptr) {}

}  // namespace

struct JpegPicture::Decoder {
    jpeg_decompress_struct info{};
    ErrorExit errors{};
    jpeg_source_mgr source{};
    frame::Input* in = nullptr;
    long start = 0;     // of the stream in the file
    long position = 0;  // of the next bytes the source reads
    std::vector<JOCTET> buffer = std::vector<JOCTET>(kBufferSize);
    bool created = false, decoding = false;
    std::size_t next = 0;  // the next row decoded

    // Runs one call of the library; false when it reported an error.
    template <class Call>
    bool call(Call libraryCall) {
        if (setjmp(errors.jump)) return false;
        libraryCall();
        return true;
    }
};

namespace {

JpegPicture::Decoder& decoderOf(j_decompress_ptr info) {
    return *static_cast<JpegPicture::Decoder*>(info->client_data);
}

extern "C" void initSource(j_decompress_ptr) {}

// Fills the buffer from the file; at its end, or where it cannot be read, an end-of-image marker stands.
extern "C" boolean fillBuffer(j_decompress_ptr info) {
    JpegPicture::Decoder& d = decoderOf(info);
    std::size_t got = 0;
    try {
        got = d.in->readAt(d.position, d.buffer);
    } catch (...) {
        got = 0;
    }
    if (got == 0) {
        std::memcpy(d.buffer.data(), kEndOfImage, sizeof kEndOfImage);
        got = sizeof kEndOfImage;
    } else {
        d.position += static_cast<long>(got);
    }
    d.source.next_input_byte = d.buffer.data();
    d.source.bytes_in_buffer = got;
    return TRUE;
}

extern "C" void skipInput(j_decompress_ptr info, long count) {
    JpegPicture::Decoder& d = decoderOf(info);
    if (count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    if (n <= d.source.bytes_in_buffer) {
        d.source.next_input_byte += n;
        d.source.bytes_in_buffer -= n;
        return;
    }
    d.position += static_cast<long>(n - d.source.bytes_in_buffer);
    d.source.bytes_in_buffer = 0;
}

extern "C" void termSource(j_decompress_ptr) {}

// Whether an APP0 segment is one that JFIF files carry: JFIF 1.x itself, or its extension JFXX.
bool acceptedApp0(const jpeg_saved_marker_ptr m) {
    if (m->data_length < 5) return false;
    if (std::memcmp(m->data, "JFXX", 5) == 0) return true;
    return m->data_length >= 14 && std::memcmp(m->data, "JFIF", 5) == 0 && m->data[5] == 1;
}

}  // namespace

JpegPicture::JpegPicture() : d_(std::make_unique<Decoder>()) {}

JpegPicture::~JpegPicture() {
    if (d_->created) jpeg_destroy_decompress(&d_->info);
}

std::size_t JpegPicture::width() const {
    return d_->info.image_width;
}
std::size_t JpegPicture::height() const {
    return d_->info.image_height;
}
unsigned JpegPicture::components() const {
    return static_cast<unsigned>(d_->info.num_components);
}
unsigned JpegPicture::blockRows() const {
    int most = 1;
    for (int k = 0; k < d_->info.num_components; ++k) most = std::max(most, d_->info.comp_info[k].v_samp_factor);
    return 8 * static_cast<unsigned>(most);
}
std::size_t JpegPicture::nextRow() const {
    return d_->next;
}

JpegOpen JpegPicture::open(frame::Input& in) {
    in.seek(0);
    if (in.get() == 0xFF) return openAt(in, 0);
    std::array<BYTE, 8> type{};
    if (in.readAt(kMacBinaryTypeOffset, type) < type.size() || std::memcmp(type.data(), "JPEG8BIM", 8) != 0)
        return JpegOpen::NotJpeg;
    return openAt(in, kMacBinaryHeaderSize);
}

JpegOpen JpegPicture::openAt(frame::Input& in, long start) {
    Decoder& d = *d_;
    d.in = &in;
    d.start = start;
    d.info.err = jpeg_std_error(&d.errors.manager);
    d.errors.manager.error_exit = exitToCaller;
    d.errors.manager.output_message = noMessage;
    if (!d.call([&] { jpeg_create_decompress(&d.info); })) return JpegOpen::NotJpeg;
    d.created = true;
    d.info.client_data = &d;
    d.source.init_source = initSource;
    d.source.fill_input_buffer = fillBuffer;
    d.source.skip_input_data = skipInput;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = termSource;
    d.info.src = &d.source;
    if (!seekRow(0)) return JpegOpen::NotJpeg;
    if (d.info.progressive_mode) return JpegOpen::NotJpeg;
    for (jpeg_saved_marker_ptr m = d.info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 && !acceptedApp0(m)) return JpegOpen::NotJpeg;
    }
    if (d.info.num_components != 1 && d.info.num_components != 3) return JpegOpen::Unsupported;
    return JpegOpen::Ok;
}

bool JpegPicture::seekRow(std::size_t row) {
    Decoder& d = *d_;
    if (d.decoding && d.next == row) return true;
    d.decoding = false;
    d.position = d.start;
    d.source.bytes_in_buffer = 0;
    d.source.next_input_byte = nullptr;
    const bool started = d.call([&] {
        jpeg_abort_decompress(&d.info);
        jpeg_save_markers(&d.info, JPEG_APP0, 0xFFFF);
        jpeg_read_header(&d.info, TRUE);
    });
    if (!started) return false;
    if (d.info.num_components == 3) {
        // Three components are luma and chroma unless their ids say YIQ, whose samples pass unchanged.
        const jpeg_component_info* c = d.info.comp_info;
        const bool yiq = c[0].component_id == 1 && c[1].component_id == 4 && c[2].component_id == 5;
        d.info.jpeg_color_space = yiq ? JCS_RGB : JCS_YCbCr;
        d.info.out_color_space = JCS_EXT_BGR;  // as a section stores its pixels
    } else if (d.info.num_components == 1) {
        d.info.out_color_space = JCS_GRAYSCALE;
    } else {
        return true;  // open refuses it
    }
    d.info.dct_method = JDCT_ISLOW;
    d.info.do_fancy_upsampling = FALSE;
    if (!d.call([&] { jpeg_start_decompress(&d.info); })) return false;
    d.decoding = true;
    d.next = 0;
    std::vector<BYTE> scratch(static_cast<std::size_t>(d.info.output_width) * d.info.output_components);
    while (d.next < row) {
        if (!readRow(scratch)) return false;
    }
    return true;
}

bool JpegPicture::readRow(std::span<BYTE> row) {
    Decoder& d = *d_;
    if (!d.decoding || d.info.output_scanline >= d.info.output_height) return false;
    JSAMPROW rows[1] = {row.data()};
    if (!d.call([&] { jpeg_read_scanlines(&d.info, rows, 1); })) {
        d.decoding = false;
        return false;
    }
    ++d.next;
    return true;
}

}  // namespace vistrel::tiff
