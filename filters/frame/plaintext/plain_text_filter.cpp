// RF70ASC8 shows any file as plain text in the OEM character set: bytes from 32 up are characters, CR, LF and
// their pairs end paragraphs, tab and form feed are special characters and other control bytes are dropped.
// Long lines are cut into paragraphs of at most 2049 characters or 11 tabs, so that chunks stay small.
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using frame::Flow;

struct SaveData {
    long position = 0;
    WORD previous = 0;  // the byte before position, for CR LF pairs split across a break
};

class PlainTextFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::PlainText), FormatClass::WordProcessing, "ASCII or Other"}};
    static constexpr const char* kBuildDate = "May 19 1994";
    static constexpr const char* kBuildTime = "13:41:17";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        saved = {};
        in.seek(0);
        return OpenResult::Ok;
    }

    void read() {
        while (readParagraph() == Flow::Continue) {
        }
    }

private:
    static constexpr int kMaxCharacters = 2048;
    static constexpr int kMaxTabs = 10;
    static constexpr int kTab = 9, kLineFeed = 10, kFormFeed = 12, kReturn = 13;

    Flow readParagraph() {
        int characters = 0, tabs = 0;
        for (;;) {
            const int byte = in.get();
            if (byte < 0) return endParagraph(BreakType::EndOfFile);
            if (isLineEnd(byte)) {
                if (pairsWithPrevious(byte)) {
                    saved.previous = 0;  // the second half of a CR LF or LF CR pair
                    continue;
                }
                saved.previous = static_cast<WORD>(byte);
                return endParagraph(BreakType::Paragraph);
            }
            saved.previous = static_cast<WORD>(byte);
            if (byte >= 32) {
                out.putChar(static_cast<WORD>(byte));
                ++characters;
            } else if (byte == kTab) {
                out.putSpecial(SpecialChar::Tab);
                ++characters;
                ++tabs;
            } else if (byte == kFormFeed) {
                out.putSpecial(SpecialChar::HardPageBreak);
                ++characters;
            }
            if (characters > kMaxCharacters || tabs > kMaxTabs) return endParagraph(BreakType::Paragraph);
        }
    }

    static bool isLineEnd(int byte) { return byte == kReturn || byte == kLineFeed; }
    bool pairsWithPrevious(int byte) const {
        return (byte == kLineFeed && saved.previous == kReturn) || (byte == kReturn && saved.previous == kLineFeed);
    }

    Flow endParagraph(BreakType type) {
        if (type == BreakType::EndOfFile) {
            out.putBreak(BreakType::EndOfFile);
            return Flow::Stop;  // every later paragraph would end the file again
        }
        return out.putBreak(type);
    }
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::PlainTextFilter)
