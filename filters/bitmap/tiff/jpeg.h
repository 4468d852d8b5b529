// JPEG File Interchange Format pictures, decoded by the system's JPEG library a row at a time. A row is found
// again by decoding the scan from its start and passing over the rows before it, which gives the same rows.
#pragma once

#include <memory>
#include <span>

#include "filters/frame/input.h"

namespace vistrel::tiff {

enum class JpegOpen { Ok, NotJpeg, Unsupported };

class JpegPicture {
public:
    JpegPicture();
    ~JpegPicture();
    JpegPicture(const JpegPicture&) = delete;
    JpegPicture& operator=(const JpegPicture&) = delete;

    // Reads the picture's headers: a JFIF stream, bare or in MacBinary, of one or three components.
    JpegOpen open(frame::Input& in);
    // The same for a stream that starts at `start` in the file, such as the one a TIFF page holds.
    JpegOpen openAt(frame::Input& in, long start);

    std::size_t width() const;
    std::size_t height() const;
    unsigned components() const;
    // The rows of one line of blocks: 8 times the largest vertical sampling factor.
    unsigned blockRows() const;

    // Makes row `row` the next one decoded; false when the data cannot be decoded.
    bool seekRow(std::size_t row);
    // Decodes the next row (width x components bytes, three components in blue, green, red order); false when
    // the data cannot be decoded.
    bool readRow(std::span<BYTE> row);
    std::size_t nextRow() const;

    // The library's state with the data source it reads through; its routines reach it from C callbacks.
    struct Decoder;

private:
    std::unique_ptr<Decoder> d_;
};

}  // namespace vistrel::tiff
