// The printed listing: each entry's row of fields, its directory and its word-wrapped comment, page by page.
#include <algorithm>
#include <string>
#include <vector>

#include "engines/archive/view.h"

namespace vistrel::archive {

namespace {

constexpr int kPageTopGap = 144;  // twips below the top of the page rectangle

struct PrintFont {
    HFONT font{};
    int lineHeight = 1;
    int maxWidth = 1;
    int averageWidth = 1;
};

// Distances down the page are positive twips; everything is drawn at y = -distance.
class ListingPrinter {
public:
    explicit ListingPrinter(PrintRecord& r) : r_(r), fonts_(r.font.face[0] ? r.font.face : "Arial") {
        SetMapMode(r_.dc, MM_TWIPS);
        row_ = font(0);
        comment_ = font(kRunItalic);
    }

    void startPage() { SetMapMode(r_.dc, MM_TWIPS); }

    // The height of the entry's rows.
    long long height(const Entry& e) {
        long long h = row_.lineHeight;
        if (!e.directory.empty()) h += row_.lineHeight;
        h += static_cast<long long>(commentLines(e).size()) * comment_.lineHeight;
        return h;
    }

    // Draws the entry from y; lines that would reach below the page are left out.
    void draw(const Entry& e, long long y) {
        const int left = r_.page.left;
        const int m = row_.maxWidth, a = row_.averageWidth;
        const long long bottom = r_.page.bottom;
        if (y + row_.lineHeight <= bottom) {
            put(row_, left + 2 * m, y, oemToAnsi(e.name));
            put(row_, left + 15 * m, y, dateText(e.dosDate));
            put(row_, left + 15 * m + 12 * a, y, timeText(e.dosTime));
            put(row_, left + 15 * m + 27 * a, y, oemToAnsi(e.sizeText));
            put(row_, left + 15 * m + 43 * a, y, oemToAnsi(e.method));
        }
        y += row_.lineHeight;
        if (!e.directory.empty()) {
            std::string shown = oemToAnsi(e.directory);
            std::replace(shown.begin(), shown.end(), '/', '\\');
            if (y + row_.lineHeight <= bottom) put(row_, left + 15 * a, y, shown);
            y += row_.lineHeight;
        }
        for (const std::string& line : commentLines(e)) {
            if (y + comment_.lineHeight > bottom) break;
            put(comment_, left + 15 * a, y, line);
            y += comment_.lineHeight;
        }
    }

private:
    PrintFont font(WORD attrs) {
        const RunFont key{ATOM{}, r_.font.halfPoints ? r_.font.halfPoints : WORD{20}, attrs, 0};
        const FontMetrics& m = fonts_.metrics(key, r_.dc);
        PrintFont f;
        f.font = m.font;
        const HFONT old = SelectObject(r_.dc, m.font);
        TEXTMETRIC tm{};
        GetTextMetrics(r_.dc, &tm);
        SelectObject(r_.dc, old);
        f.lineHeight = std::max(1, tm.tmHeight + tm.tmExternalLeading);
        f.maxWidth = std::max(1, tm.tmMaxCharWidth);
        f.averageWidth = std::max(1, tm.tmAveCharWidth);
        return f;
    }

    void put(const PrintFont& f, int x, long long y, const std::string& text) {
        const HFONT old = SelectObject(r_.dc, f.font);
        TextOut(r_.dc, x, static_cast<int>(-y), text.data(), static_cast<int>(text.size()));
        SelectObject(r_.dc, old);
    }

    int width(const PrintFont& f, const std::string& text) {
        const HFONT old = SelectObject(r_.dc, f.font);
        SIZE size{};
        GetTextExtentPoint(r_.dc, text.data(), static_cast<int>(text.size()), &size);
        SelectObject(r_.dc, old);
        return size.cx;
    }

    // The comment broken at spaces to the width from its indent to the page's right edge; a word wider than
    // that stands on a line of its own.
    std::vector<std::string> commentLines(const Entry& e) {
        std::vector<std::string> lines;
        const std::string text = oemToAnsi(e.comment);
        const int room = std::max(1, r_.page.right - (r_.page.left + 15 * row_.averageWidth));
        std::string line;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t space = std::min(text.find(' ', at), text.size());
            const std::string word = text.substr(at, space - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && width(comment_, longer) > room) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            at = space + 1;
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    }

    PrintRecord& r_;
    FontCache fonts_;
    PrintFont row_, comment_;
};

}  // namespace

LRESULT ArchiveView::print(PrintRecord& record) {
    if (!record.dc) return 1;
    if (record.wholeSection) readToEnd();
    std::vector<std::size_t> numbers;
    if (record.wholeSection) {
        for (std::size_t n = 0; n < itemCount(); ++n) numbers.push_back(n);
    } else {
        numbers = selectedEntries();
    }
    ListingPrinter printer(record);
    std::size_t next = 0;
    for (;;) {
        const std::size_t first = next;
        long long y = record.page.top + kPageTopGap;
        // A page's first entry is always printed on it, cut by the page's edge when it is taller than the page.
        while (next < numbers.size()) {
            const Entry* e = entry(numbers[next]);
            if (!e) {
                ++next;
                continue;
            }
            const long long h = printer.height(*e);
            if (next != first && y + h > record.page.bottom) break;
            printer.draw(*e, y);
            y += h;
            ++next;
        }
        const bool last = next >= numbers.size();
        const LRESULT answer = notifyParent(kEngineNextBand, last ? 1 : 0, reinterpret_cast<LPARAM>(&record));
        if (answer < 0) {
            InvalidateRect(display_, nullptr, true);
            return 1;
        }
        if (answer == 0)
            next = first;  // the same page again
        else if (last)
            break;
        printer.startPage();
    }
    InvalidateRect(display_, nullptr, true);
    return 0;
}

}  // namespace vistrel::archive
