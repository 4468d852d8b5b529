// Reads for formats whose records end at a type of 0xFFFF: a byte past the end of the data reads as 0xFF, so
// that a record head read there is the end of the records rather than a throw. A reader whose get() gives the
// next byte, or -1 at the end, offers them by deriving from PaddedReads of itself.
#pragma once

#include "platform/kernel/types.h"

namespace vistrel::frame {

template <class Reader>
class PaddedReads {
public:
    BYTE u8OrFF() {
        const int b = static_cast<Reader&>(*this).get();
        return b < 0 ? BYTE{0xFF} : static_cast<BYTE>(b);
    }
    WORD u16leOrFF() {
        const WORD low = u8OrFF();
        return static_cast<WORD>(low | (u8OrFF() << 8));
    }
    WORD u16beOrFF() {
        const WORD high = u8OrFF();
        return static_cast<WORD>((high << 8) | u8OrFF());
    }
    DWORD u32leOrFF() {
        const DWORD low = u16leOrFF();
        return low | (DWORD{u16leOrFF()} << 16);
    }
};

}  // namespace vistrel::frame
