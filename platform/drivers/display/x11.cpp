// The X11 end of the display. Each top-level window keeps its pixels in an image surface and shows them with
// a Cairo Xlib surface, so an exposed window is shown again without asking the program to paint. Keys come
// as virtual-key codes and ANSI characters. The clipboard is the CLIPBOARD selection: text is offered as
// UTF-8 (and Latin-1), RTF as text/rtf, every other format under its registered name, and selections larger
// than one request go out in INCR steps.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>

#include "include/vistrel/ansi.h"
#include "platform/drivers/display/display_driver.h"

// Xlib's macros name some of our words (KeyPress, Expose); it comes after our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <poll.h>

namespace vistrel::drivers {

// Declared ahead of the classes because their methods ask it before they call Xlib; the flag
// behind it is set by a handler near the end.
bool X11ConnectionLost();

namespace {

// Virtual keys of the window system, as the keyboard gives them.
constexpr UINT kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12,
               kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
               kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E,
               kVkF1 = 0x70;

// Letters of either case give the capital's code, so XK_c and XK_C are both 0x43, and function
// keys count up from F1: XK_F5 is 0x70 + 4 = 0x74. A result of 0 means the key has no virtual code
// here; translate may still pass on its character.
UINT virtualKey(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>(sym);
    if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>(sym);
    if (sym >= XK_F1 && sym <= XK_F12) return kVkF1 + static_cast<UINT>(sym - XK_F1);
    switch (sym) {
        case XK_BackSpace:
            return kVkBack;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return kVkTab;
        case XK_Return:
        case XK_KP_Enter:
            return kVkReturn;
        case XK_Escape:
            return kVkEscape;
        case XK_space:
            return kVkSpace;
        case XK_Prior:
            return kVkPrior;
        case XK_Next:
            return kVkNext;
        case XK_End:
            return kVkEnd;
        case XK_Home:
            return kVkHome;
        case XK_Left:
            return kVkLeft;
        case XK_Up:
            return kVkUp;
        case XK_Right:
            return kVkRight;
        case XK_Down:
            return kVkDown;
        case XK_Insert:
            return kVkInsert;
        case XK_Delete:
            return kVkDelete;
        case XK_Shift_L:
        case XK_Shift_R:
            return kVkShift;
        case XK_Control_L:
        case XK_Control_R:
            return kVkControl;
        case XK_Alt_L:
        case XK_Alt_R:
            return kVkMenu;
        default:
            return 0;
    }
}

// X reports the state from just before the event, so the press of Shift itself arrives without
// kShift, and its release arrives with it. Mod1 is taken as Alt.
UINT modifiersOf(unsigned state) {
    return ((state & ShiftMask) ? user::kShift : 0) | ((state & ControlMask) ? user::kControl : 0) |
           ((state & Mod1Mask) ? user::kAlt : 0);
}

class X11Display;

class X11Window : public user::DisplayWindow {
public:
    X11Window(Display* dpy, ::Window window, int width, int height)
        : dpy_(dpy), window_(window), image_(MakeImageDevice(width, height)) {
        const int screen = DefaultScreen(dpy);
        // The surface must be given the window's own visual. createWindow copies the visual from
        // the root window, so the screen's default visual fits.
        shown_ = cairo_xlib_surface_create(dpy, window, DefaultVisual(dpy, screen), width, height);
    }
    ~X11Window() override {
        // Without a connection there is nothing left to destroy on the server, and Xlib must not be called.
        if (X11ConnectionLost()) return;
        // The Cairo surface goes before the window it draws on, since it may still hold drawing
        // for that window.
        cairo_surface_destroy(shown_);
        XDestroyWindow(dpy_, window_);
        XFlush(dpy_);
    }
    std::uintptr_t id() const override { return window_; }
    gdi::Device& device() override { return *image_; }
    void resize(int width, int height) override {
        // The image is resized before the connection is checked, so the program can go on drawing
        // at the new size even when there is no server to show it.
        ResizeImageDevice(*image_, width, height);
        if (X11ConnectionLost()) return;
        cairo_xlib_surface_set_size(shown_, std::max(1, width), std::max(1, height));
        XWindowAttributes a;
        XGetWindowAttributes(dpy_, window_, &a);
        // A resize that answers a ConfigureNotify finds the server window at that size already and
        // sends no request. One that the program starts does send it, and the server's
        // ConfigureNotify then comes back through translate as a Resize event.
        if (a.width != width || a.height != height)
            XResizeWindow(dpy_, window_, std::max(1, width), std::max(1, height));
    }
    void move(int x, int y) override {
        if (!X11ConnectionLost()) XMoveWindow(dpy_, window_, x, y);
    }
    void show(bool visible) override {
        if (X11ConnectionLost()) return;
        visible ? XMapRaised(dpy_, window_) : XUnmapWindow(dpy_, window_);
        XFlush(dpy_);
    }
    void setTitle(const std::string& title) override {
        if (X11ConnectionLost()) return;
        // Titles are ANSI; the window manager reads UTF-8.
        std::string utf8;
        for (unsigned char c : title) AppendUtf8(utf8, AnsiToUnicode(c));
        const Atom name = XInternAtom(dpy_, "_NET_WM_NAME", False);
        const Atom type = XInternAtom(dpy_, "UTF8_STRING", False);
        XChangeProperty(dpy_, window_, name, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        // The older WM_NAME property gets the title's bytes unconverted, for window managers that
        // do not read _NET_WM_NAME.
        XStoreName(dpy_, window_, title.c_str());
    }
    void present(const RECT& area) override {
        if (X11ConnectionLost()) return;
        cairo_t* cr = cairo_create(shown_);
        // The clip limits the copy to the given area. The image is laid at 0,0, so a point has the
        // same coordinates in the image and in the window.
        cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
        cairo_clip(cr);
        cairo_set_source_surface(cr, image_->surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // The two flushes work on different layers and need this order: Cairo first hands its
        // pending drawing to Xlib, then Xlib sends its buffer to the server. Without the second,
        // the pixels could wait until some later call.
        cairo_surface_flush(shown_);
        XFlush(dpy_);
    }

private:
    Display* dpy_;
    ::Window window_;
    std::unique_ptr<CairoDevice> image_;
    cairo_surface_t* shown_;
};

// A selection being sent in INCR steps to one requestor.
struct Transfer {
    ::Window requestor;
    Atom property;
    Atom type;
    // The transfer owns its bytes, so it can run to its end after the clipboard has been replaced
    // or cleared.
    std::vector<BYTE> data;
    std::size_t sent = 0;
};

class X11Display : public user::Display {
public:
    explicit X11Display(::Display* dpy) : dpy_(dpy) {
        const int screen = DefaultScreen(dpy);
        // This window is never mapped. It exists to own the selection and to receive the answers
        // when another program's clipboard is read, so the clipboard does not depend on any
        // visible window.
        clipboardOwner_ = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(dpy, clipboardOwner_, PropertyChangeMask);
        deleteWindow_ = atom("WM_DELETE_WINDOW");
        start_ = std::chrono::steady_clock::now();
        const long maxRequest = XExtendedMaxRequestSize(dpy) ? XExtendedMaxRequestSize(dpy) : XMaxRequestSize(dpy);
        // Xlib gives the limit in units of four bytes, and half of it is used so that the data and
        // the request's header fit well inside one request. A limit of 65535 units gives 65535 * 4
        // / 2 = 131070 bytes. The extended limit is 0 when the server has no large requests, and
        // then the plain one counts.
        chunk_ = std::max<std::size_t>(4096, static_cast<std::size_t>(maxRequest) * 4 / 2);
    }

    bool offscreen() const override { return false; }
    bool connected() const override { return !X11ConnectionLost(); }
    SIZE screenSize() const override {
        const int screen = DefaultScreen(dpy_);
        return {DisplayWidth(dpy_, screen), DisplayHeight(dpy_, screen)};
    }

    std::unique_ptr<user::DisplayWindow> createWindow(const RECT& r, const std::string& title,
                                                      [[maybe_unused]] bool popup,
                                                      user::DisplayWindow* owner) override {
        const int screen = DefaultScreen(dpy_);
        const int w = std::max(1, static_cast<int>(r.right - r.left)),
                  h = std::max(1, static_cast<int>(r.bottom - r.top));
        XSetWindowAttributes a{};
        // Never override-redirect: popup menus and drop-down lists are drawn inside their window's surface, so
        // every X window made here is a frame, a dialog or a message box, which the window manager places,
        // decorates and gives the keyboard focus.
        a.override_redirect = False;
        // With no background the server leaves exposed areas alone instead of filling them, so
        // nothing flashes before present copies the image there.
        a.background_pixmap = None;
        // These masks match the cases in translate: StructureNotifyMask brings ConfigureNotify,
        // for example. Selection events and client messages are missing from the list because X
        // delivers them without being asked.
        a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       ExposureMask | StructureNotifyMask | FocusChangeMask;
        const ::Window window =
            XCreateWindow(dpy_, RootWindow(dpy_, screen), r.left, r.top, w, h, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixmap | CWEventMask | CWOverrideRedirect, &a);
        // With this protocol set, the close button sends a message that translate turns into a
        // Close event. Without it, a window manager would typically cut the whole connection.
        XSetWMProtocols(dpy_, window, &deleteWindow_, 1);
        XSizeHints hints{};
        hints.flags = PPosition | PSize;
        hints.x = r.left;
        hints.y = r.top;
        hints.width = w;
        hints.height = h;
        XSetWMNormalHints(dpy_, window, &hints);
        if (owner) XSetTransientForHint(dpy_, window, static_cast<::Window>(owner->id()));
        XWMHints wm{};
        wm.flags = InputHint;
        wm.input = True;
        XSetWMHints(dpy_, window, &wm);
        auto made = std::make_unique<X11Window>(dpy_, window, w, h);
        made->setTitle(title);
        // The starting size is noted so that a first ConfigureNotify with the same size does not
        // count as a resize.
        sizes_[window] = {w, h};
        return made;
    }

    // Hands out one event. A negative timeout waits until an event comes or the connection is
    // lost, 0 looks once without waiting, and a positive one waits about that many milliseconds.
    // Clipboard requests from other programs are answered inside this loop too, so it has to run
    // for them to be served.
    bool nextEvent(user::InputEvent& event, int timeoutMs) override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            if (!queue_.empty()) {
                event = queue_.front();
                queue_.pop_front();
                return true;
            }
            if (!connected()) return false;
            // XPending must come before the poll. It sends buffered requests and finds events that
            // Xlib has already read from the socket, which poll could not see.
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                translate(e);
                // Reading stops at the first X event that yields something for the caller; the
                // rest stay in Xlib's queue for later calls.
                if (!queue_.empty()) break;
            }
            if (!queue_.empty()) continue;
            // Worked out again on each round, because some X events queue nothing. With a timeout
            // of 100, a clipboard request answered after 30 ms leaves a poll of about 70 and not a
            // fresh 100.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (timeoutMs >= 0 && left <= 0) return false;
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, timeoutMs < 0 ? -1 : static_cast<int>(left));
            // A closed connection reads as ready with nothing to read; Xlib then notes it as lost.
            if (p.revents & (POLLHUP | POLLERR)) XPending(dpy_);
        }
    }

    std::uint64_t now() const override {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
    }
    void step(std::uint64_t) override {}
    void inject(const user::InputEvent& event) override { queue_.push_back(event); }

    // Nothing is sent here apart from the claim to the selection. The items wait in clipboard_
    // until a SelectionRequest asks for one of them. An empty list still takes the selection, and
    // other programs then find no formats but TARGETS.
    void setClipboard(std::vector<user::ClipboardItem> items) override {
        if (X11ConnectionLost()) return;
        clipboard_ = std::move(items);
        XSetSelectionOwner(dpy_, atom("CLIPBOARD"), clipboardOwner_, CurrentTime);
        XFlush(dpy_);
    }

    bool readClipboard(const std::string& name, std::vector<BYTE>& data) override {
        if (X11ConnectionLost()) return false;
        // Our own items are read directly. A request to ourselves would need translate to answer
        // it, which does not run during the wait below, so it would end in the two-second timeout.
        if (XGetSelectionOwner(dpy_, atom("CLIPBOARD")) == clipboardOwner_) {
            for (const auto& item : clipboard_) {
                if (item.name == name) return data = item.data, true;
            }
            return false;
        }
        const Atom target = name == "TEXT" ? atom("UTF8_STRING") : targetOf(name);
        const Atom property = atom("VISTREL_CLIPBOARD");
        XConvertSelection(dpy_, atom("CLIPBOARD"), target, property, clipboardOwner_, CurrentTime);
        XFlush(dpy_);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            XEvent e;
            // Takes just the answer to the request and leaves every other event in Xlib's queue,
            // so keys and clicks that arrive during the wait still reach nextEvent.
            if (XCheckTypedWindowEvent(dpy_, clipboardOwner_, SelectionNotify, &e)) {
                // None as the property is the owner's way of saying that it cannot give this
                // format.
                if (e.xselection.property == None) return false;
                return readProperty(property, name == "TEXT", data);
            }
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            // The wait is cut into short pieces so that the two-second limit is checked even when
            // the owner never answers.
            poll(&p, 1, 50);
        }
        return false;
    }

    void beep() override {
        if (!X11ConnectionLost()) XBell(dpy_, 0);
    }

private:
    Atom atom(const char* name) { return XInternAtom(dpy_, name, False); }

    // The X target a clipboard format goes out as.
    Atom targetOf(const std::string& name) {
        if (name == "Rich Text Format") return atom("text/rtf");
        return atom(name.c_str());
    }

    bool readProperty(Atom property, bool utf8ToAnsi, std::vector<BYTE>& data) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* bytes = nullptr;
        // The length counts units of four bytes, so 1 << 24 allows 64 MiB. True deletes the
        // property after it has been read to its end, which leaves the name free for the next
        // read.
        if (XGetWindowProperty(dpy_, clipboardOwner_, property, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                               &count, &after, &bytes) != Success) {
            return false;
        }
        std::string text(reinterpret_cast<char*>(bytes), count * (format / 8));
        XFree(bytes);
        // A selection sent in steps is not read here.
        if (type == atom("INCR")) return false;
        data.assign(text.begin(), text.end());
        if (utf8ToAnsi) data = fromUtf8(text);
        return true;
    }

    // The lead byte gives the sequence length and the top bits, and each following byte adds six.
    // E2 82 AC starts with 0x02, becomes 0x82 and ends as 0x20AC. The 256 ANSI codes are then
    // searched for one with that value, and a character without one becomes a question mark.
    static std::vector<BYTE> fromUtf8(const std::string& text) {
        std::vector<BYTE> out;
        for (std::size_t i = 0; i < text.size();) {
            const auto b = static_cast<unsigned char>(text[i]);
            char32_t u = b;
            std::size_t n = 1;
            if (b >= 0xF0)
                u = b & 0x07, n = 4;
            else if (b >= 0xE0)
                u = b & 0x0F, n = 3;
            else if (b >= 0xC0)
                u = b & 0x1F, n = 2;
            for (std::size_t k = 1; k < n && i + k < text.size(); ++k) u = (u << 6) | (text[i + k] & 0x3F);
            i += n;
            int ansi = -1;
            for (int c = 0; c < 256; ++c) {
                if (AnsiToUnicode(static_cast<unsigned char>(c)) == u) {
                    ansi = c;
                    break;
                }
            }
            out.push_back(ansi < 0 ? '?' : static_cast<BYTE>(ansi));
        }
        return out;
    }

    // Text on the clipboard is ANSI; the other programs get it as UTF-8 or Latin-1.
    std::vector<BYTE> convertFor(const user::ClipboardItem& item, Atom target) {
        if (item.name != "TEXT") return item.data;
        // Latin-1 holds just the code points below 0x100, so an ANSI character that maps higher
        // becomes a question mark. The UTF-8 branch has no such loss.
        if (target == XA_STRING) {
            std::vector<BYTE> latin1;
            for (BYTE c : item.data) {
                const char32_t u = AnsiToUnicode(c);
                latin1.push_back(u < 0x100 ? static_cast<BYTE>(u) : '?');
            }
            return latin1;
        }
        std::string utf8;
        for (BYTE c : item.data) AppendUtf8(utf8, AnsiToUnicode(c));
        return std::vector<BYTE>(utf8.begin(), utf8.end());
    }

    // Finds the item that can serve a target, or null to refuse it. The names accepted here must
    // match those that targets() offers. The pointer leads into clipboard_, so it is valid only
    // until the clipboard changes.
    const user::ClipboardItem* itemFor(Atom target) {
        for (const auto& item : clipboard_) {
            if (item.name == "TEXT") {
                if (target == atom("UTF8_STRING") || target == XA_STRING || target == atom("TEXT") ||
                    target == atom("text/plain;charset=utf-8") || target == atom("text/plain")) {
                    return &item;
                }
            } else if (target == targetOf(item.name) || target == atom(item.name.c_str())) {
                return &item;
            }
        }
        return nullptr;
    }

    std::vector<Atom> targets() {
        std::vector<Atom> list{atom("TARGETS")};
        for (const auto& item : clipboard_) {
            if (item.name == "TEXT") {
                for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT"})
                    list.push_back(atom(t));
                list.push_back(XA_STRING);
            } else {
                list.push_back(targetOf(item.name));
                // A format with a target name of its own is offered under both names, as text/rtf
                // and Rich Text Format; the check keeps other formats from being listed twice.
                if (targetOf(item.name) != atom(item.name.c_str())) list.push_back(atom(item.name.c_str()));
            }
        }
        return list;
    }

    void answerRequest(const XSelectionRequestEvent& r) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        // Older clients may leave the property empty, and by convention the target's name then
        // serves as the property.
        reply.property = r.property ? r.property : r.target;
        if (r.target == atom("TARGETS")) {
            // Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
            // Atom is an unsigned long, so the list can be passed as it is.
            const std::vector<Atom> list = targets();
            XChangeProperty(dpy_, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        } else if (const user::ClipboardItem* item = itemFor(r.target)) {
            std::vector<BYTE> data = convertFor(*item, r.target);
            // TEXT lets the owner choose the encoding, so the reply must name the one really used.
            const Atom type = r.target == atom("TEXT") ? atom("UTF8_STRING") : r.target;
            if (data.size() > chunk_) {
                // Too large for one request: announce the size and send it as the requestor deletes each part.
                const long size = static_cast<long>(data.size());
                // This must come before the INCR property is written. The requestor starts the
                // transfer by deleting that property, and the deletion would go unseen if it came
                // before we listened.
                XSelectInput(dpy_, r.requestor, PropertyChangeMask);
                XChangeProperty(dpy_, r.requestor, reply.property, atom("INCR"), 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                transfers_.push_back(Transfer{r.requestor, reply.property, type, std::move(data), 0});
            } else {
                XChangeProperty(dpy_, r.requestor, reply.property, type, 8, PropModeReplace, data.data(),
                                static_cast<int>(data.size()));
            }
        } else {
            reply.property = None;
        }
        // The notice goes out after the property is written, because the requestor reads the
        // property as soon as it hears. A refusal is sent as well, so that the requestor does not
        // wait for nothing.
        XSendEvent(dpy_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(dpy_);
    }

    // Sends one part each time the requestor deletes the last one. With a chunk of 4096, 10000
    // bytes go out as 4096, 4096, 1808 and then 0. Deletions that match no transfer are ignored,
    // and the return right after the erase keeps the dead iterator from being used.
    void continueTransfer(const XPropertyEvent& p) {
        if (p.state != PropertyDelete) return;
        for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
            if (it->requestor != p.window || it->property != p.atom) continue;
            const std::size_t n = std::min(chunk_, it->data.size() - it->sent);
            XChangeProperty(dpy_, it->requestor, it->property, it->type, 8, PropModeReplace, it->data.data() + it->sent,
                            static_cast<int>(n));
            it->sent += n;
            // The last part is empty, which tells the requestor that the transfer is complete.
            if (n == 0) transfers_.erase(it);
            XFlush(dpy_);
            return;
        }
    }

    void translate(XEvent& e) {
        user::InputEvent out;
        out.window = e.xany.window;
        switch (e.type) {
            case KeyPress:
            case KeyRelease: {
                char text[8] = {};
                KeySym sym = 0;
                const int n = XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
                out.type = e.type == KeyPress ? user::EventType::KeyDown : user::EventType::KeyUp;
                out.key = virtualKey(sym);
                out.modifiers = modifiersOf(e.xkey.state);
                if (n == 1) out.character = static_cast<BYTE>(text[0]);
                // Shift+Tab arrives as a keysym of its own; virtualKey makes it a plain Tab, and
                // the flag here keeps the direction.
                if (sym == XK_ISO_Left_Tab) out.modifiers |= user::kShift;
                // Either half is enough: a semicolon has no virtual code but does have a
                // character, while an arrow key has a code and no character. A key with neither,
                // such as Caps Lock, is dropped.
                if (out.key || out.character) queue_.push_back(out);
                break;
            }
            case ButtonPress:
            case ButtonRelease:
                out.x = e.xbutton.x;
                out.y = e.xbutton.y;
                out.modifiers = modifiersOf(e.xbutton.state);
                if (e.xbutton.button == Button4 || e.xbutton.button == Button5) {
                    // X reports a wheel notch as a press and a release of button 4 or 5, so the
                    // release is skipped to count each notch once.
                    if (e.type == ButtonPress) {
                        out.type = user::EventType::Wheel;
                        out.wheel = e.xbutton.button == Button4 ? 1 : -1;
                        queue_.push_back(out);
                    }
                } else if (e.xbutton.button <= Button3) {
                    out.type = e.type == ButtonPress ? user::EventType::ButtonDown : user::EventType::ButtonUp;
                    out.button = static_cast<int>(e.xbutton.button);
                    queue_.push_back(out);
                }
                break;
            case MotionNotify:
                out.type = user::EventType::MouseMove;
                out.x = e.xmotion.x;
                out.y = e.xmotion.y;
                out.modifiers = modifiersOf(e.xmotion.state);
                queue_.push_back(out);
                break;
            case Expose:
                out.type = user::EventType::Uncovered;
                // The right and bottom edges lie just outside the area: x 10 and width 20 give 10
                // to 30.
                out.area =
                    RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height};
                queue_.push_back(out);
                break;
            case ConfigureNotify: {
                auto& size = sizes_[e.xconfigure.window];
                // ConfigureNotify also comes for moves, so a Resize is queued only when the size
                // differs from the last one noted.
                if (size.cx != e.xconfigure.width || size.cy != e.xconfigure.height) {
                    size = {e.xconfigure.width, e.xconfigure.height};
                    out.type = user::EventType::Resize;
                    out.x = size.cx;
                    out.y = size.cy;
                    queue_.push_back(out);
                }
                break;
            }
            case ClientMessage:
                if (static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow_) {
                    out.type = user::EventType::Close;
                    queue_.push_back(out);
                }
                break;
            case FocusIn:
            case FocusOut:
                out.type = e.type == FocusIn ? user::EventType::GotFocus : user::EventType::LostFocus;
                queue_.push_back(out);
                break;
            case SelectionRequest:
                answerRequest(e.xselectionrequest);
                break;
            case SelectionClear:
                // Another program owns the selection now, so our items can no longer be asked for.
                clipboard_.clear();
                break;
            case PropertyNotify:
                continueTransfer(e.xproperty);
                break;
            default:
                break;
        }
    }

    ::Display* dpy_;
    ::Window clipboardOwner_;
    Atom deleteWindow_;
    std::chrono::steady_clock::time_point start_;
    std::size_t chunk_;
    std::deque<user::InputEvent> queue_;
    std::vector<user::ClipboardItem> clipboard_;
    std::vector<Transfer> transfers_;
    std::map<::Window, SIZE> sizes_;
};

}  // namespace

namespace {

// Shared by the display and all its windows. It is never set back, so a lost connection stays lost
// for the rest of the process.
bool connectionLost = false;

// Xlib's own handlers print and end the program; a library does neither. A failed request is dropped, and a
// lost connection ends the message loop.
int ignoreRequestError(::Display*, XErrorEvent*) {
    // This also covers a requestor that goes away in the middle of a transfer: writing to its
    // window fails and the program carries on.
    return 0;
}

// Returning is not enough to keep the program alive, since Xlib would then exit. The exit handler
// set in OpenX11Display takes the place of that exit and sets the flag.
int quietLostConnection(::Display*) {
    return 0;
}

void noteLostConnection(::Display*, void*) {
    connectionLost = true;
}

}  // namespace

bool X11ConnectionLost() {
    return connectionLost;
}

user::Display* OpenX11Display() {
    // The connection is opened once. A failure is kept as well, so later calls return null without
    // trying again.
    static X11Display* display = []() -> X11Display* {
        ::Display* dpy = XOpenDisplay(nullptr);
        if (!dpy) return nullptr;
        // The handlers go in before the X11Display is built, because its constructor already sends
        // requests. The first two hold for the whole process, the third for this connection.
        XSetErrorHandler(ignoreRequestError);
        XSetIOErrorHandler(quietLostConnection);
        XSetIOErrorExitHandler(dpy, noteLostConnection, nullptr);
        return new X11Display(dpy);
    }();
    return display;
}

}  // namespace vistrel::drivers
