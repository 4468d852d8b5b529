// The off-screen end of the display: windows are image surfaces that nobody sees, events come only from
// inject, and the clock moves only when it is stepped. A window system for tests and for hosts without a
// display.
#include "platform/drivers/display/display_driver.h"

#include <deque>

namespace vistrel::drivers {

namespace {

class OffscreenWindow : public user::DisplayWindow {
public:
    OffscreenWindow(std::uintptr_t id, int width, int height) : id_(id), device_(makeImage(width, height)) {}
    std::uintptr_t id() const override { return id_; }
    gdi::Device& device() override { return *device_; }
    // The device object stays and just its image is replaced, so a reference taken from device()
    // before the resize still holds afterwards.
    void resize(int width, int height) override { ResizeImageDevice(*device_, width, height); }
    void move(int, int) override {}
    void show(bool) override {}
    void setTitle(const std::string&) override {}
    void present(const RECT&) override {}

private:
    static std::unique_ptr<CairoDevice> makeImage(int width, int height) { return MakeImageDevice(width, height); }
    std::uintptr_t id_;
    std::unique_ptr<CairoDevice> device_;
};

class OffscreenDisplay : public user::Display {
public:
    bool offscreen() const override { return true; }
    SIZE screenSize() const override { return {kScreenWidth, kScreenHeight}; }
    std::unique_ptr<user::DisplayWindow> createWindow(const RECT& r, const std::string&, bool,
                                                      user::DisplayWindow*) override {
        // The increment comes first, so the first window gets id 1 and not 0. An empty or inverted
        // rectangle still gives one pixel: left 10 and right 10 make a width of 1.
        return std::make_unique<OffscreenWindow>(++lastId_, std::max(1, r.right - r.left),
                                                 std::max(1, r.bottom - r.top));
    }
    // The timeout is ignored, because nothing could arrive during a wait: an empty queue returns
    // false at once and leaves event as it was.
    bool nextEvent(user::InputEvent& event, int) override {
        if (queue_.empty()) return false;
        event = queue_.front();
        queue_.pop_front();
        return true;
    }
    std::uint64_t now() const override { return clock_; }
    void step(std::uint64_t ms) override { clock_ += ms; }
    void inject(const user::InputEvent& event) override { queue_.push_back(event); }
    void setClipboard(std::vector<user::ClipboardItem> items) override { clipboard_ = std::move(items); }
    // The first item with the name wins. Without a match, data keeps what the caller had in it.
    bool readClipboard(const std::string& name, std::vector<BYTE>& data) override {
        for (const auto& item : clipboard_) {
            if (item.name == name) {
                data = item.data;
                return true;
            }
        }
        return false;
    }
    void beep() override {}

private:
    std::deque<user::InputEvent> queue_;
    std::uint64_t clock_ = 0;
    std::uintptr_t lastId_ = 0;
    std::vector<user::ClipboardItem> clipboard_;
};

}  // namespace

user::Display* OpenOffscreenDisplay() {
    // One display serves every call, so queued events, the clock, window ids and the clipboard
    // carry over from one caller to the next.
    static OffscreenDisplay display;
    return &display;
}

}  // namespace vistrel::drivers
