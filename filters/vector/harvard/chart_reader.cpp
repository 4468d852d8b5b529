// Reading a Harvard Graphics chart's bytes from the viewed file or from a chart file in blocks.
#include "filters/vector/harvard/chart_reader.h"

#include <cmath>
#include <cstring>

namespace vistrel::harvard {

void ChartReader::useCompanion(frame::Companion file) {
    companion_ = std::move(file);
    ownFile_ = true;
    // The cached block number belongs to the previous file; if kept, it would match the same block
    // of the new file and hand out old bytes.
    cacheBlock_ = -1;
    position_ = 0;
}

bool ChartReader::load(long block) {
    // A block that gave nothing is remembered too, so repeated reads at the end don't go back to
    // the file.
    if (block == cacheBlock_) return cacheCount_ > 0;
    cacheBlock_ = block;
    cacheCount_ = companion_.readAt(block * kBlock, cache_);
    return cacheCount_ > 0;
}

int ChartReader::get() {
    if (!ownFile_) return viewed_.get();
    if (!companion_ || !load(position_ / kBlock)) return -1;
    const auto at = static_cast<std::size_t>(position_ % kBlock);
    // The last block is short: in a file of 1500 bytes, position 1500 is offset 476 of block 1,
    // which holds only 476 bytes.
    if (at >= cacheCount_) return -1;
    ++position_;
    return cache_[at];
}

WORD ChartReader::word() {
    const int low = get();
    const int high = get();
    // Each missing byte is replaced on its own, so a lone last byte 0x34 reads as 0xFF34.
    return static_cast<WORD>((low < 0 ? 0xFF : low) | (high < 0 ? 0xFF : high) << 8);
}

long ChartReader::tell() const {
    return ownFile_ ? position_ : viewed_.tell();
}

void ChartReader::seek(long position) {
    if (ownFile_)
        position_ = position < 0 ? 0 : position;
    else
        viewed_.seek(position);
}

std::vector<BYTE> ChartReader::take(std::size_t count) {
    std::vector<BYTE> out;
    out.reserve(std::min<std::size_t>(count, 4096));
    for (std::size_t k = 0; k < count; ++k) {
        const int b = get();
        if (b < 0) break;
        out.push_back(static_cast<BYTE>(b));
    }
    return out;
}

bool ChartReader::atEnd() {
    const long at = tell();
    const bool end = get() < 0;
    seek(at);
    return end;
}

RecordHead readHead(ChartReader& r, bool& atEnd) {
    atEnd = r.atEnd();
    if (atEnd) return {1, 0};
    RecordHead h;
    h.type = r.word();
    h.length = r.word();
    return h;
}

LONG floatValue(DWORD bits, int scaleBits) {
    const unsigned exponent = bits >> 23 & 0xFF;
    if (exponent == 0 || exponent == 0xFF) return 0;
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    const double v = std::trunc(std::ldexp(static_cast<double>(f), scaleBits));
    // The range is tested before the cast, which is undefined outside it; large negative values
    // give 0x7FFFFFFF as well. 1.5 with scaleBits 7 gives 192.
    if (v >= 2147483647.0 || v <= -2147483648.0) return 0x7FFFFFFF;
    return static_cast<LONG>(v);
}

}  // namespace vistrel::harvard
