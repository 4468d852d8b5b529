// RF70PCL reads the letters of the PC File 5.0 data manager: a header line that names the line width between
// its first ';' and the next ',', then lines of text in code page 437, each a paragraph. A line whose first
// character other than a blank starts one of four dot commands is an instruction to the mail merge, kept as
// hidden characters.
#include <algorithm>
#include <array>
#include <string_view>

#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr LONG kTwipsPerColumn = 144;
constexpr WORD kHeight = 14;  // half points
constexpr WORD kHiddenFlags = kCountsAsChar | 0x02 | kHiddenChar;
constexpr std::array<std::string_view, 4> kDotCommands = {".GR", ".EG", ".FO", ".FF"};

class PcFileLetterFilter : public frame::Filter<frame::FilePosition> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::PCFile50Doc), FormatClass::WordProcessing, "PC File 5.0 - Letter"}};
    static constexpr const char* kBuildDate = "Aug  2 1993";
    static constexpr const char* kBuildTime = "13:52:44";

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        in.seek(0);
        width_ = readHeaderWidth();
        saved.position = in.tell();
        return OpenResult::Ok;
    }

    void read() {
        out.putAlign(ParaAlign::Left);
        out.putHeight(kHeight);
        out.putMargins(0, width_ * kTwipsPerColumn);
        while (readLine() == Flow::Continue) {
        }
    }

private:
    // The header line: the width is the digits between the first ';' and the next ','. A header cut short gives
    // the width read so far and leaves the stream at the end of the file.
    LONG readHeaderWidth() {
        if (!skipPast(';')) return 0;
        LONG width = 0;
        for (int byte = in.get(); byte >= 0 && byte != ','; byte = in.get()) {
            width = std::clamp<LONG>(width * 10 + (byte - '0'), 0, 0xFFFF);
        }
        skipPast('\n');
        return width;
    }

    bool skipPast(int wanted) {
        for (int byte = in.get(); byte >= 0; byte = in.get()) {
            if (byte == wanted) return true;
        }
        return false;
    }

    Flow readLine() {
        int count = 0;
        bool dotCommand = false, characterSeen = false;
        for (;;) {
            const int byte = in.get();
            if (byte < 0) return endOfFile(dotCommand, count);
            if (byte == '\n') return endLine(dotCommand);
            if (byte == '.' && !characterSeen) {
                const std::array<int, 3> name = readName();
                dotCommand = dotCommand || isDotCommand(name);
                for (const int c : name) put(c, dotCommand);
                count += 3;
                characterSeen = true;
                if (name[1] == '\n' || name[2] == '\n') return endLine(dotCommand);
                continue;
            }
            if (byte < 0x20) continue;
            put(static_cast<BYTE>(byte), dotCommand);
            ++count;
            if (byte != ' ') characterSeen = true;
        }
    }

    // The dot and the two bytes behind it, whatever they are, but for a line feed, which ends the line there.
    std::array<int, 3> readName() {
        std::array<int, 3> name{'.', in.get(), -1};
        if (name[1] != '\n') name[2] = in.get();
        return name;
    }

    Flow endLine(bool dotCommand) {
        if (!dotCommand) out.putChar(' ');
        return out.putBreak(BreakType::Paragraph);
    }

    static bool isDotCommand(const std::array<int, 3>& name) {
        return std::any_of(kDotCommands.begin(), kDotCommands.end(), [&](std::string_view command) {
            return std::equal(name.begin(), name.end(), command.begin(), command.end(),
                              [](int byte, char c) { return byte == static_cast<BYTE>(c); });
        });
    }

    // A byte of the text; control bytes, and the end of the file inside a dot command's name, write nothing.
    void put(int byte, bool hidden) const {
        if (byte < 0x20) return;
        if (hidden) {
            out.putCharX(static_cast<WORD>(byte), kHiddenFlags);
        } else {
            out.putChar(static_cast<WORD>(byte));
        }
    }

    // A last line of fewer than three characters is part of the last paragraph.
    Flow endOfFile(bool dotCommand, int count) {
        if (!dotCommand) out.putChar(' ');
        if (count >= 3 && out.putBreak(BreakType::Paragraph) == Flow::Stop) return Flow::Stop;
        out.putBreak(BreakType::EndOfFile);
        return Flow::Stop;
    }

    LONG width_ = 0;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::PcFileLetterFilter)
