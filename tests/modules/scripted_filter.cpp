// RF99TEST, a filter whose file is its script, for tests of the readers of filters. It serves 4000 (taking
// unrecognised files from the plain-text filter, which sorts before it) and a test id, 1001.
//
//     REFUSEn    as the first bytes: the open refuses with -n
//     letters, digits and blanks are text      |  paragraph end    %  section end    #  end of file
//     [ ]  a header begins and ends            !  bail-out         ^  the read step returns with no break
//
// The end of the script ends the file.
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

class ScriptedFilter : public frame::Filter<frame::FilePosition> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {1001, FormatClass::WordProcessing, "Test Document"},
        {static_cast<WORD>(FormatId::PlainText), FormatClass::WordProcessing, "Test Script"},
    };

    OpenResult open(FormatId) {
        BYTE head[7] = {};
        if (in.readSome(head) == sizeof head && std::memcmp(head, "REFUSE", 6) == 0)
            return static_cast<OpenResult>(-(head[6] - '0'));
        in.seek(0);
        return OpenResult::Ok;
    }

    void read() {
        while (const auto byte = in.next()) {
            if (perform(static_cast<char>(*byte)) == frame::Flow::Stop) return;
        }
        out.putBreak(BreakType::EndOfFile);
    }

private:
    frame::Flow perform(char command) {
        switch (command) {
            case '|':
                return out.putBreak(BreakType::Paragraph);
            case '%':
                return out.putBreak(BreakType::EndOfSection);
            case '#':
                return out.putBreak(BreakType::EndOfFile);
            case '[':
                return out.putBreak(BreakType::SubdocBegin);
            case ']':
                return out.putBreak(BreakType::SubdocEnd);
            case '!':
                out.bailOut(2);
            case '^':
                return frame::Flow::Stop;
            default:
                out.putChar(static_cast<BYTE>(command));
                return frame::Flow::Continue;
        }
    }
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::ScriptedFilter)
