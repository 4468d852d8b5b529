// The element header and the parameter run of the binary encoding.
#include "filters/vector/cgm/elements.h"

#include <cstring>

namespace vistrel::cgm {
namespace {

constexpr WORD kLongForm = 31;
constexpr WORD kMorePartitions = 0x8000;

}  // namespace

int ElementReader::take() {
    const int b = in_.get();
    if (b < 0) endOfData_ = true;
    return b;
}

// Class and id stay together in the top eleven bits, with the length split off: 0x4028 gives code_
// 0x4020 and length 8. A length field of 31 says that a second word carries the length in its low
// 15 bits. False also covers data that ends inside either word.
bool ElementReader::begin() {
    exhausted_ = endOfData_ = false;
    start_ = in_.tell();
    const int high = take();
    const int low = high < 0 ? -1 : take();
    if (low < 0) return false;
    const WORD head = static_cast<WORD>(high << 8 | low);
    code_ = head & 0xFFE0;
    WORD length = head & 0x1F;
    partitions_ = false;
    headerBytes_ = 2;
    if (length == kLongForm) {
        const int h = take();
        const int l = h < 0 ? -1 : take();
        if (l < 0) return false;
        const WORD word = static_cast<WORD>(h << 8 | l);
        length = word & 0x7FFF;
        partitions_ = (word & kMorePartitions) != 0;
        headerBytes_ = 4;
    }
    dataStart_ = in_.tell();
    firstLength_ = left_ = length;
    padded_ = (length & 1) != 0;
    return true;
}

// Loops because a continuation partition may itself be empty. The pad byte must be taken before
// the next partition's word, and padded_ is cleared so that a later call does not take it twice.
bool ElementReader::nextPartition() {
    while (left_ == 0) {
        if (padded_ && take() < 0) return false;
        padded_ = false;
        if (!partitions_) return false;
        const int h = take();
        const int l = h < 0 ? -1 : take();
        if (l < 0) return false;
        const WORD word = static_cast<WORD>(h << 8 | l);
        left_ = word & 0x7FFF;
        partitions_ = (word & kMorePartitions) != 0;
        padded_ = (left_ & 1) != 0;
    }
    return true;
}

bool ElementReader::more() {
    if (exhausted_ || endOfData_) return false;
    if (left_ == 0 && !nextPartition()) {
        exhausted_ = true;
        return false;
    }
    return true;
}

BYTE ElementReader::byte() {
    if (!more()) return 0;
    const int b = take();
    if (b < 0) {
        exhausted_ = true;
        return 0;
    }
    --left_;
    return static_cast<BYTE>(b);
}

float ElementReader::single() {
    // Both halves pass through WORD because word() is signed: a low half of 0x8000 or more would
    // otherwise spread its sign over the high half. 0x3F80 and 0x0000 give 1.0.
    const auto high = static_cast<WORD>(word());
    const auto low = static_cast<WORD>(word());
    const std::uint32_t bits = std::uint32_t{high} << 16 | low;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// nextPartition() takes the last partition's pad byte before it returns false, which leaves the
// input at the next header.
void ElementReader::finish() {
    while (!endOfData_) {
        if (left_ > 0) {
            in_.skip(left_);
            left_ = 0;
        }
        if (!nextPartition()) break;
    }
    exhausted_ = true;
}

}  // namespace vistrel::cgm
