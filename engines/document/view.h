// One view of a document on a window: the display modes, the lines shown from the top line down, scrolling,
// the caret and the selection by keyboard and mouse, and the search. Everything the view keeps across calls is
// a place (chunk and offset, or chunk and line), never a pointer into a chunk or a layout, so that read-ahead
// arriving in the middle of any call leaves nothing dangling.
#pragma once

#include <functional>
#include <string>

#include "contracts/engine.h"
#include "contracts/view_requests.h"
#include "engines/document/document.h"
#include "engines/document/draw.h"
#include "engines/document/highlights.h"
#include "engines/document/tags.h"
#include "platform/user/user.h"

namespace vistrel::doc {

enum class DisplayMode : WORD { Draft = 1, Normal = 2, Preview = 3 };

class View {
public:
    View(HWND window, HGLOBAL filterBlock, WORD section, HDC screenIC, HWND verticalBar = {}, HWND horizontalBar = {});
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    std::function<LRESULT(UINT, WPARAM, LPARAM)> notify;

    // The view's option flags: with kOptionSelection the keys move a caret and extend the selection, without
    // it they scroll.
    void setOptions(WORD flags) { options_ = flags; }

    void start();
    void moreData();
    void setFont(const std::string& face, WORD halfPoints, COLORREF text, COLORREF background);
    // Preview needs a printer: without one it falls back to Normal. The answer is the mode now in force.
    DisplayMode setMode(DisplayMode mode, HDC printerIC = {}, RECT printable = {});
    DisplayMode mode() const { return mode_; }
    void resize(int width, int height);
    void paint(HDC dc, const RECT& area);

    // Whole lines up (negative) or down; a line taller than the window goes by 20 pixels at a time.
    void scrollLines(int lines);
    void scrollPage(int pages);
    void scrollToStart();
    void scrollToEnd();
    // The thumb of the vertical bar stands for chunks, 20 places each; a place takes the view to that share of
    // the chunk's lines.
    void scrollTo(int position);
    LineRef top() const { return top_; }
    // How much of the top line is scrolled above the window, in pixels.
    int topOffset() const { return topOffset_; }
    // The horizontal scroll bar's codes: 20 pixels, a window's width, or the thumb's position.
    void scrollHorizontally(WPARAM code, int position);
    int horizontalOffset() const { return hOffset_; }

    // The caret lives while the window has the focus, at the anchor while nothing is selected.
    void focusChanged(bool gained);

    bool key(UINT virtualKey, bool shift, bool control);
    void mouseDown(int x, int y, bool shift);
    void mouseMove(int x, int y);
    void mouseUp();
    void doubleClick(int x, int y);
    // A double click's release over a picture hands the picture to the holder (1432); false when none is there.
    bool activateGraphicAt(int x, int y);
    void tick();

    // Asks the holder to read ahead until the section is complete; false when it stopped short.
    bool readToEnd();
    void selectAll();
    bool hasSelection() const { return anchor_ != end_; }
    std::pair<DocPos, DocPos> selection() const {
        return anchor_ < end_ ? std::pair(anchor_, end_) : std::pair(end_, anchor_);
    }
    void select(DocPos from, DocPos to);
    // The first match after the selection (or the last before it), selected and shown; false when none.
    bool find(const std::string& pattern, bool forward, bool matchCase);

    Document& document() { return doc_; }
    // For lines of a chunk: highlights are looked up in it.
    DrawTarget drawTarget(HDC dc, WORD chunk = 0);

    // Highlights the host marks (2066 to 2068), and clicks on them reported back (2136).
    void addHighlight(WORD kind, const HighlightRecord& record);
    void clearHighlights();
    void goToHighlight(WORD how, DWORD id);
    bool highlightClick(int x, int y, bool doubleClick);

    // Tag mode: tags chosen by keys and clicks, and tags and words reported to the holder (1425, 1426).
    void selectFirstTag();
    bool tagKey(UINT virtualKey);
    void tagPress(int x, int y);
    void tagDrag(int x, int y);
    void tagRelease();
    // The tag under the point made current, selected when asked, and reported; false when there is none.
    bool reportTagAt(int x, int y, WORD reason, bool select);
    // The word under the point reported; false when the point is not on a word.
    bool reportWordAt(int x, int y);
    void startWordDrag(int x, int y);
    void moveWordDrag(int x, int y);
    void dropWordDrag(int x, int y);

private:
    int lineHeight(const LineRef& ref);
    // The next line, reading ahead while the section has no more lines yet but is not complete.
    bool nextLine(LineRef& ref);
    bool haveTopLine();
    std::optional<DocPos> hit(int x, int y);
    std::optional<std::pair<LineRef, int>> lineAt(int y);  // the line and its top
    void invertSelection(HDC dc, DocPos from, DocPos to);
    void setSelection(DocPos anchor, DocPos end, std::optional<LineRef> endLine = std::nullopt);
    void showPosition(DocPos pos);
    void showHorizontally(DocPos pos);
    void moveCaret(UINT virtualKey, DocPos& pos);
    int dragLines() const;
    void scrollUp(int lines);
    void scrollDown(int lines);
    // Moves what the window shows by whole pixels (positive: the picture goes down); what comes in is painted.
    void shiftWindow(int pixels);
    void setTop(LineRef ref);
    // Pixels from a's line to b's line, negative when b is above; none when that is more than the window's
    // height.
    std::optional<int> distance(LineRef a, LineRef b);
    // The line a window's height below or above a line, at least one line away from it when there is one.
    LineRef windowDown(LineRef from, int height);
    LineRef windowUp(LineRef from, int height);
    bool fitsInWindow();

    // Keys, caret and columns (caret.cpp).
    struct Spot {
        int x = 0;  // document pixels, before the horizontal offset
        int y = 0;  // window pixels
        int height = 0;
    };
    LineRef lineOf(DocPos pos);
    // Where a position is drawn, when its line begins within the window.
    std::optional<Spot> spotOf(DocPos pos);
    std::optional<int> xOf(DocPos pos, const LineRef& ref);
    void caretKey(UINT virtualKey, bool shift, bool control);
    void scrollKey(UINT virtualKey, bool control);
    void moveByLine(UINT virtualKey, DocPos& pos, LineRef& ref);
    void moveByWindow(UINT virtualKey, DocPos& pos, LineRef& ref);
    void moveByColumn(UINT virtualKey, DocPos& pos, LineRef& ref);
    void updateCaret();
    void hideCaret();
    void moveHorizontally(int pixels);
    void setHorizontalBar();
    int horizontalRange() const;
    void relayout();
    void readAhead();
    HDC heldDC();
    void releaseDC(HDC dc);

    void setScrollRange();
    void setScrollPosition();
    static constexpr int kScrollPerChunk = 20;

    bool tagMode() const;
    std::optional<LayoutTag> tagAt(int x, int y);
    std::optional<LayoutTag> stepTag(bool forward);
    std::optional<LayoutTag> currentTag();
    std::vector<LayoutTag> tagsIn(WORD chunk);
    void chooseTag(const LayoutTag& tag);
    LRESULT reportTag(WORD reason);
    struct PlacedStretch {
        WordStretch stretch;
        WORD chunk = 0;
        RECT box{};  // of the stretch in the window
    };
    std::optional<PlacedStretch> stretchUnder(int x, int y, std::size_t most);
    void keepLinesInChunk();
    // A word selection: begun on a word by a double click, it grows by whole words and always holds that word.
    bool startWordSelection(int x, int y);
    // Extends the selection being dragged to the point, by words in a word selection.
    void dragTo(int x, int y);

    struct CurrentTag {
        WORD chunk = 0;
        std::size_t index = 0;
    };
    struct WordDrag {
        bool on = false;
        bool firstMove = true;
        POINT image{};  // where the image stands in the window
        POINT grip{};   // from the word's top left to where the button went down
        RECT outline{};
        HDC memory{};
        HBITMAP bitmap{};
        HBITMAP oldBitmap{};
        std::string text;
        ~WordDrag() {
            if (on) ShowCursor(1);
            if (memory) DeleteDC(memory);
            if (bitmap) DeleteObject(bitmap);
        }
    };

    HighlightList highlights_;
    std::optional<CurrentTag> currentTag_;
    bool tagChosen_ = false;  // the selection was made by choosing a tag with the mouse
    bool tagTracking_ = false;
    WordDrag wordDrag_;
    std::optional<std::pair<DocPos, DocPos>> secondRange_;  // the word a word selection began with

    HWND window_;
    HWND verticalBar_;
    HWND horizontalBar_;
    HDC screenIC_;
    Document doc_;
    FontCache layoutFonts_;
    FontCache screenFonts_;
    DisplayMode mode_ = DisplayMode::Normal;
    HDC printerIC_{};
    RECT printable_{};
    RunFont displayFont_;
    COLORREF textColour_ = RGB(0, 0, 0);
    COLORREF background_ = RGB(255, 255, 255);
    int width_ = 0;
    int height_ = 0;
    int unitsPerPixel_ = 1;
    int hOffset_ = 0;
    LineRef top_;
    int topOffset_ = 0;
    DocPos anchor_;
    DocPos end_;
    // The line of the end when it stands at the end of a wrapped line, whose offset is also the next line's
    // start: moving up and down keeps to the line it came to.
    std::optional<LineRef> endLine_;
    WORD options_ = 0;
    int caretHeight_ = 0;  // of the caret now made, 0 for none
    bool caretShown_ = false;
    bool caretHeld_ = false;  // while the selection is taken off and put back around a scroll
    bool started_ = false;
    bool paintedToEnd_ = false;
    bool dragging_ = false;
    bool autoScroll_ = false;
    int dragX_ = 0;
    int dragY_ = 0;
};

}  // namespace vistrel::doc
