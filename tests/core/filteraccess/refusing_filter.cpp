// A filter for tests of filter access: it serves a few test ids and 4000, and refuses a file that begins
// "REFUSE" followed by a digit with that digit as a negative open result.
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

class RefusingFilter : public frame::Filter<frame::FilePosition> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {1001, FormatClass::WordProcessing, "Test Document"},
        {static_cast<WORD>(FormatId::PlainText), FormatClass::WordProcessing, "Test Plain Text"},
    };

    OpenResult open(FormatId) {
        BYTE head[7] = {};
        if (in.readSome(head) == sizeof head && std::memcmp(head, "REFUSE", 6) == 0)
            return static_cast<OpenResult>(-(head[6] - '0'));
        return OpenResult::Ok;
    }

    void read() { out.putBreak(BreakType::EndOfFile); }
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::RefusingFilter)
