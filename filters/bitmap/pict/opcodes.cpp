// The data each QuickDraw opcode carries.
#include "filters/bitmap/pict/opcodes.h"

namespace vistrel::pict {
namespace {

// Matches in both versions: a single byte FF in version 1, the word 00 FF in version 2.
constexpr unsigned kEndOfPicture = 0xFF;
constexpr WORD kDitherPattern = 2;

// The odd ones, 0x91, 0x99 and 0x9B, also carry a region, which the caller has to skip before the
// pixel data.
bool isBitmap(unsigned op) {
    return op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || op == 0x9A || op == 0x9B;
}

bool in(unsigned op, unsigned first, unsigned last) {
    return op >= first && op <= last;
}

// `before` is the number of bytes ahead of the count byte, which does not count itself: with 4 and
// a count of 5, 10 bytes are passed over in all.
void skipCounted(frame::Input& input, long before) {
    input.skip(before);
    input.skip(input.u8());
}

// Passes over the data of one opcode that draws no bitmap; false at a pixel pattern of another type than 2.
bool skipData(frame::Input& input, unsigned op, bool version2) {
    if (op == 0x01 || in(op, 0x80, 0x87) || in(op, 0x75, 0x77)) {
        skipRegion(input);
    } else if (op == 0x02 || op == 0x09 || op == 0x0A || op == 0x10 || op == 0x20 || in(op, 0x30, 0x37) ||
               in(op, 0x40, 0x47) || in(op, 0x50, 0x57)) {
        input.skip(8);
    } else if (op == 0x03 || op == 0x05 || op == 0x08 || op == 0x0D || op == 0x15 || op == 0x16 || op == 0xA0 ||
               op == 0x23 || in(op, 0x0100, 0x01FF)) {
        input.skip(2);
    } else if (op == 0x04) {
        input.skip(1);
    } else if (op == 0x06 || op == 0x07 || op == 0x0B || op == 0x0C || op == 0x0E || op == 0x0F || op == 0x21 ||
               in(op, 0x68, 0x6F) || in(op, 0x0200, 0x0BFF)) {
        input.skip(4);
    } else if (op == 0x11) {
        input.skip(version2 ? 2 : 1);
    } else if (in(op, 0x12, 0x14)) {
        // The type word decides the layout after it; only type 2 has the fixed 14 bytes skipped
        // here, so another type stops the walk.
        if (input.u16be() != kDitherPattern) return false;
        input.skip(14);
    } else if (op == 0x1A || op == 0x1B || op == 0x1D || op == 0x1F || op == 0x22) {
        input.skip(6);
    } else if (op == 0x28) {
        skipCounted(input, 4);
    } else if (op == 0x29 || op == 0x2A) {
        skipCounted(input, 1);
    } else if (op == 0x2B) {
        skipCounted(input, 2);
    } else if (in(op, 0x2C, 0x2F) || in(op, 0x92, 0x97) || in(op, 0x9C, 0x9F) || in(op, 0xA2, 0xAF)) {
        // Unlike a region's, this size word does not count itself.
        input.skip(input.u16be());
    } else if (in(op, 0x60, 0x67)) {
        input.skip(12);
    } else if (in(op, 0x70, 0x74)) {
        const WORD size = input.u16be();
        // This size counts its own two bytes, already read: 10 leaves 8. Below 2 the subtraction
        // would go negative, so nothing is skipped.
        input.skip(size >= 2 ? size - 2 : 0);
    } else if (op == 0xA1) {
        input.skip(2);
        input.skip(input.u16be());
    } else if (in(op, 0xD0, 0xFE) || op >= 0x8100) {
        // Clearing the top bit keeps the length from turning negative where long has 32 bits.
        input.skip(static_cast<long>(input.u32be() & 0x7FFFFFFF));
    } else if (in(op, 0x0C00, 0x7EFF)) {
        input.skip(24);
    } else if (in(op, 0x7F00, 0x7FFF)) {
        input.skip(254);
    }
    return true;  // the rest carry no data
}

}  // namespace

void skipRegion(frame::Input& input) {
    const WORD size = input.u16be();
    // A size below 10, the word and an 8-byte rectangle, is taken as 10: a size of 4 still skips
    // 8, one of 30 skips 28.
    input.skip(size >= 10 ? size - 2 : 8);
}

Walk walkToBitmap(frame::Input& input, bool version2, unsigned& opcode) {
    for (;;) {
        // Version 2 opcodes start at even offsets, so odd-length data is followed by a pad byte;
        // without this step the next word would be read across two opcodes.
        if (version2 && input.tell() % 2) input.skip(1);
        if (input.atEnd()) return Walk::End;
        const unsigned op = version2 ? input.u16be() : input.u8();
        if (op == kEndOfPicture) return Walk::End;
        if (isBitmap(op)) {
            // The input is left just after the opcode, at the start of the bitmap's header.
            opcode = op;
            return Walk::Bitmap;
        }
        if (!skipData(input, op, version2)) return Walk::Unusable;
    }
}

}  // namespace vistrel::pict
