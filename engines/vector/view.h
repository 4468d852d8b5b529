// The drawing in the view's display window: its scale in the size modes and zoom, the scroll bars, the
// progressive screen pass that follows read-ahead chunk by chunk, the rubber-band selection and the full-screen
// popup. The view owns one Picture and never more than one pass at a time.
#pragma once

#include <memory>
#include <optional>

#include "contracts/engine.h"
#include "engines/vector/options.h"
#include "engines/vector/picture.h"
#include "engines/vector/scale.h"

namespace vistrel::vec {

class VectorView {
public:
    explicit VectorView(EngineInstanceHeader& header);
    ~VectorView();
    VectorView(const VectorView&) = delete;
    VectorView& operator=(const VectorView&) = delete;

    // The view window's protocol.
    void start();
    void moreData();
    void paint();
    void tick();
    void resize(int width, int height);
    void scroll(bool vertical, WPARAM code, int position);
    void key(UINT virtualKey);
    void mouse(UINT message, WPARAM keys, int x, int y);
    bool addMenuItems(HMENU menu, UINT first);
    void menuCommand(UINT offset);
    void selectAll();
    void clearSelection();
    LRESULT print(PrintRecord* record, HDC recordInto);
    void copy();
    void placeMetafilePicture();
    void placePalette();
    LRESULT paletteMessage(UINT message, WPARAM wParam);

    Picture& picture() { return picture_; }
    const ScaleState& scale() const { return scale_; }
    POINT scrollPosition() const { return scroll_; }
    bool selectionShown() const { return selection_.shown; }
    RECT selection() const { return selection_.rect; }
    bool passRunning() const { return pass_ != nullptr; }
    // Plays the whole drawing into a context whose mapping the caller set; false while a pass runs.
    bool drawWhole(HDC dc, PlayMode mode, const std::optional<RECT>& area);
    void runFullScreen();
    void paintFullScreen(HWND popup);
    void endFullScreen() { fullScreen_ = false; }

private:
    struct Selection {
        RECT rect{};  // picture pixels, right and bottom exclusive
        bool shown = false;
        bool whole = false;
        bool dragging = false;
        POINT start{};
        POINT corner{};
        HDC band{};
    };

    void dataStep();
    void setUp();
    // Selects the section palette into the pass's context or a window context, realizes it and puts the
    // context's own palette back; answers how many entries the realization changed.
    UINT realizeSectionPalette(bool background);
    void resetScroll();
    void setMapping(HDC dc) const;
    void updateScrollBars();
    void scrollTo(POINT position);
    void startPass(const RECT& area);
    void stepPass();
    void stopPass();
    void drawOutline() const;
    void zoomAt(POINT point, int step);
    void zoomReset();
    void readOneStep();
    void registerTicks();
    void unregisterTicks();
    POINT toDrawing(POINT picturePixel) const;
    POINT toPicture(POINT drawingUnit) const;
    ScaleInput scaleInput() const;

    EngineInstanceHeader& header_;
    Picture picture_;
    DynamicPalette dynamic_;
    ScreenMetrics screen_;
    ScaleState scale_;
    Selection selection_;
    POINT scroll_{};
    POINT range_{};
    SIZE client_{};
    bool setUpDone_ = false;
    bool dragTicks_ = false;
    bool rightCapture_ = false;
    bool fullScreen_ = false;
    HWND popup_{};
    bool registered_ = false;
    HMENU menu_{};
    UINT firstCommand_ = 0;

    // The progressive pass: its context, the area it paints (client pixels), its saved state and its pass.
    std::unique_ptr<Picture::Pass> pass_;
    HDC passDc_{};
    RECT passArea_{};
    int passSaved_ = 0;
};

}  // namespace vistrel::vec
