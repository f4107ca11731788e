// The X11 display's clipboard and drops against a private Xvfb server: text
// both ways and pictures with xclip as the other program, and a small XDND
// source dropping two files on a window.
#include "X11Presenter.h"
#include "XvfbRun.h"
#include "clipboard_p.h"
#include "dragdrop_p.h"
#include "win32.h"
#include "window_p.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lh::display::x11 {

namespace {

using Clock = std::chrono::steady_clock;
// This is an upper bound and not a delay: waitFor and DragSource::await return as soon as they see
// what they want, so a generous value costs time only when something fails.
constexpr auto kPatience = std::chrono::seconds(10);

// Drains this thread's message queue without blocking. The tests have no message loop, so waitFor
// and DragSource::await call this between polls; window procedures such as dropProc run inside
// DispatchMessageA.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

// Polls done, pumping messages between tries. A condition that already holds returns before a
// message is dispatched. The predicate runs repeatedly, so callers let it refill captured
// variables, which then hold the last try's result for the checks that follow. The clock is read
// between tries: a slow predicate is not interrupted and can overrun the patience.
bool waitFor(const std::function<bool()>& done, Clock::duration patience = kPatience) {
    for (auto end = Clock::now() + patience; Clock::now() < end;) {
        if (done())
            return true;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look, because the final pump or sleep may have brought the change after the
    // previous check.
    return done();
}

// Runs a command through the shell and returns its standard output, blocking until the command
// closes it. This thread dispatches no messages meanwhile, so an answer to xclip about our own
// clipboard cannot depend on pump(). The exit status is dropped, and a failed start gives an empty
// string.
std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        // Appending by count keeps zero bytes, which the PNG data read through here contains.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Replaces the clipboard with one format. SetClipboardData wants movable memory and owns the
// handle once it succeeds, so it is not freed here. The ASSERT macros need a void function, and a
// failure leaves just this function: the calling test goes on.
void putClipboard(UINT format, const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(SetClipboardData(format, h));
    ASSERT_TRUE(CloseClipboard());
}

// An empty result means either that the clipboard could not be opened or that the format is
// absent. The handle stays the clipboard's, so its bytes are copied before closing. GlobalSize may
// exceed the size asked for, so callers find the real end themselves, by the terminating zero of a
// text or the header of a DIB.
std::vector<uint8_t> getClipboard(UINT format) {
    std::vector<uint8_t> out;
    if (!OpenClipboard(nullptr))
        return out;
    if (HANDLE h = GetClipboardData(format)) {
        auto* p = static_cast<const uint8_t*>(GlobalLock(h));
        out.assign(p, p + GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

std::string sandbox() { return std::getenv("LH_SANDBOX"); }

// A 3 x 2 picture of distinct colours as a bottom-up 24-bit DIB.
std::vector<uint8_t> testDib() {
    // Values are 0xRRGGBB. No two are alike, so a flipped picture, a mirrored row or swapped red
    // and blue all show up as wrong pixels.
    const uint32_t colours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x102030, 0xFFFFFF, 0x808000}};  // top row first
    // A row is 3 x 3 = 9 bytes, padded to 12 because DIB rows end on a four-byte boundary; the
    // padding stays zero.
    std::vector<uint8_t> dib(40 + 12 * 2, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(dib.data(), &h, sizeof h);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The top row is stored last: for x = 2, y = 0 the offset is 40 + 12 + 6 = 58, and
            // 0x0000FF is written there as FF 00 00, blue first.
            uint8_t* p = dib.data() + 40 + (1 - y) * 12 + 3 * x;
            p[0] = colours[y][x] & 0xFF, p[1] = (colours[y][x] >> 8) & 0xFF, p[2] = colours[y][x] >> 16;
        }
    return dib;
}

// The colour of a pixel (top-down coordinates) of a bottom-up 24-bit DIB.
uint32_t pixel(const std::vector<uint8_t>& dib, int x, int y) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    // Rounds the row's bits up to whole 32-bit words: width 3 gives (72 + 31) / 32 = 3 words, 12
    // bytes; width 6000 gives 18000 bytes.
    std::size_t stride = ((h.biWidth * 24 + 31) / 32) * 4;
    // Holds for a positive biHeight and pixels directly after the header. Nothing is
    // bounds-checked, so callers first make sure that the DIB is there and x and y lie inside it.
    const uint8_t* p = dib.data() + h.biSize + (h.biHeight - 1 - y) * stride + 3 * x;
    return (uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
}

}  // namespace

TEST(X11Clipboard, TextGoesBothWays) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xclip"))
        GTEST_SKIP() << "xclip is missing";
    std::string why;
    auto p = X11Presenter::open(&why);
    ASSERT_TRUE(p) << why;

    // The literal is split because a hex escape takes as many hex digits as follow: the "e" would
    // otherwise become part of \x9F.
    std::string ours = "Gr\xC3\xBC\xC3\x9F" "e aus dem Hafen";
    // CF_TEXT ends with a zero byte, hence size() + 1; xclip must get the text without it.
    putClipboard(CF_TEXT, std::vector<uint8_t>(ours.c_str(), ours.c_str() + ours.size() + 1));
    std::string got;
    EXPECT_TRUE(waitFor([&] { return (got = output("xclip -selection clipboard -o -t UTF8_STRING")) == ours; }))
        << got;
    EXPECT_NE(output("xclip -selection clipboard -o -t TARGETS").find("UTF8_STRING"), std::string::npos);

    // A viewer of the layer's chain hears when another program takes the clipboard.
    static int drawn = 0;
    WNDCLASSA wc{};
    // A lambda converts to a window procedure only if it captures nothing, which is why the
    // counter is static.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DRAWCLIPBOARD)
            ++drawn;
        return DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "X11ClipViewer";
    RegisterClassA(&wc);
    HWND viewer = CreateWindowExA(0, "X11ClipViewer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetClipboardViewer(viewer);
    // Joining the chain can itself deliver WM_DRAWCLIPBOARD, so the count starts again here and
    // the later check needs a message that comes after this point.
    drawn = 0;

    std::string theirs = "from another program \xE2\x82\xAC";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xclip reads it.
    std::ofstream(sandbox() + "/text.txt") << theirs;
    ASSERT_EQ(lh::testing::runCommand("xclip -selection clipboard -i " + sandbox() + "/text.txt"), 0);
    std::vector<uint8_t> text;
    // Our earlier text may still be readable until the takeover is noticed, so the wait is for the
    // new content and not merely for some text.
    EXPECT_TRUE(waitFor([&] {
        text = getClipboard(CF_TEXT);
        return !text.empty() && std::string(reinterpret_cast<const char*>(text.data())) == theirs;
    }));
    // The owner is now another X program, which has no window handle to report.
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(waitFor([] { return drawn > 0; }));
    // The viewer leaves the chain while its handle is still valid; destroying it first would leave
    // a dead window in the chain.
    ChangeClipboardChain(viewer, nullptr);
    DestroyWindow(viewer);
    p->close();
}

TEST(X11Clipboard, PicturesArriveAsDibsAtExactPixels) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xclip"))
        GTEST_SKIP() << "xclip is missing";
    std::string why;
    auto p = X11Presenter::open(&why);
    ASSERT_TRUE(p) << why;

    auto dib = testDib();
    auto png = win32::pngFromDib(dib.data(), dib.size());
    ASSERT_FALSE(png.empty());
    {
        std::ofstream out(sandbox() + "/in.png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    ASSERT_EQ(lh::testing::runCommand("xclip -selection clipboard -t image/png -i " + sandbox() + "/in.png"), 0);
    ASSERT_TRUE(waitFor([] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
    auto got = getClipboard(CF_DIB);
    // The header copy below needs these 40 bytes.
    ASSERT_GE(got.size(), 40u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, got.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 24);
    struct Expect {
        int x, y;
        uint32_t colour;
    } expect[] = {{0, 0, 0xFF0000}, {1, 0, 0x00FF00}, {2, 0, 0x0000FF}, {0, 1, 0x102030}, {1, 1, 0xFFFFFF},
                  {2, 1, 0x808000}};
    for (auto& e : expect)
        EXPECT_EQ(pixel(got, e.x, e.y), e.colour) << e.x << "," << e.y;

    // Our picture, read by another program as PNG.
    putClipboard(CF_DIB, dib);
    std::vector<uint8_t> back;
    EXPECT_TRUE(waitFor([&] {
        std::string out = output("xclip -selection clipboard -o -t image/png");
        back = win32::dibFromPng(reinterpret_cast<const uint8_t*>(out.data()), out.size());
        return !back.empty();
    }));
    ASSERT_FALSE(back.empty());
    for (auto& e : expect)
        EXPECT_EQ(pixel(back, e.x, e.y), e.colour) << e.x << "," << e.y;
    p->close();
}

// A photo far larger than one X request (24 megapixels, 72 MB as BMP) reaches
// another program whole, sent in pieces.
TEST(X11Clipboard, ALargePhotoPastesIntoAnotherProgramInPieces) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xclip"))
        GTEST_SKIP() << "xclip is missing";
    std::string why;
    auto p = X11Presenter::open(&why);
    ASSERT_TRUE(p) << why;
    const int w = 6000, h = 4000;
    // 6000 x 3 = 18000 is already a multiple of four, so rows need no padding and the pixels take
    // 72,000,000 bytes.
    const std::size_t stride = std::size_t(w) * 3;
    std::vector<uint8_t> dib(40 + stride * h);
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    std::memcpy(dib.data(), &bi, sizeof bi);
    // Every pixel its own: blue and green from x, red from y.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = dib.data() + 40 + std::size_t(h - 1 - y) * stride + 3 * std::size_t(x);
            // The casts keep the low byte: x = 5999 (0x176F) gives blue 0x6F and green 0x17, and y
            // = 3999 (0xF9F) gives red 0x9F, so red repeats every 256 rows.
            px[0] = uint8_t(x), px[1] = uint8_t(x >> 8), px[2] = uint8_t(y);
        }
    putClipboard(CF_DIB, dib);
    const std::string file = sandbox() + "/large.bmp";
    std::vector<uint8_t> back;
    // A paste that stalls on a loaded machine is ended and asked for again,
    // so that one stuck reader cannot use up the whole test's time.
    int status = 0;
    std::string errors;
    EXPECT_TRUE(waitFor(
        [&] {
            // The redirections truncate both files, so a retry does not see the remains of an
            // earlier paste. The 60 second limit leaves room for a second try within the 120
            // seconds of patience.
            status = lh::testing::runCommand("timeout 60 xclip -selection clipboard -o -t image/bmp > " + file + " 2> " +
                                             file + ".err");
            errors = output("cat " + file + ".err");
            std::error_code ec;
            std::vector<uint8_t> bmp(std::filesystem::file_size(file, ec));
            std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(bmp.data()), std::streamsize(bmp.size()));
            back = win32::dibFromBmpFile(bmp.data(), bmp.size());
            return !back.empty();
        },
        std::chrono::seconds(120)))
        << "xclip's last status " << status << ": " << errors;
    ASSERT_GE(back.size(), dib.size());
    BITMAPINFOHEADER got;
    std::memcpy(&got, back.data(), sizeof got);
    EXPECT_EQ(got.biWidth, w);
    EXPECT_EQ(got.biHeight, h);
    // The four corners and one inner point show a shifted, cut or misordered piece. At (1234,
    // 2345), or 0x4D2 and 0x929, the colour must be 0x2904D2.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{1234, 2345}, std::pair{0, h - 1},
                        std::pair{w - 1, h - 1}})
        EXPECT_EQ(pixel(back, x, y), (uint32_t(uint8_t(y)) << 16) | (uint32_t(uint8_t(x >> 8)) << 8) | uint8_t(x))
            << x << "," << y;
    p->close();
}

TEST(X11Clipboard, FileListsTravelAsUriLists) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xclip"))
        GTEST_SKIP() << "xclip is missing";
    std::string why;
    auto p = X11Presenter::open(&why);
    ASSERT_TRUE(p) << why;
    // The host's root is drive Z:, so "/a/b" becomes "Z:\a\b".
    auto win = [](std::string host) {
        for (auto& c : host)
            if (c == '/')
                c = '\\';
        return "Z:" + host;
    };
    std::vector<std::string> ours{win(sandbox() + "/one photo.jpg"), win(sandbox() + "/two.png")};
    putClipboard(CF_HDROP, win32::buildDropFiles(ours, POINT{0, 0}, false));
    std::string uris;
    EXPECT_TRUE(waitFor([&] {
        uris = output("xclip -selection clipboard -o -t text/uri-list");
        // Each entry ends in CRLF, the last one too, and the space is percent-encoded while the
        // slashes stay. The sandbox path is compared as it is, so it must hold no character that
        // needs encoding.
        return uris == "file://" + sandbox() + "/one%20photo.jpg\r\nfile://" + sandbox() + "/two.png\r\n";
    })) << uris;

    // The http entry names no local file and must be left out: the expected list holds just the
    // first path, with %20 decoded.
    std::ofstream(sandbox() + "/list.txt") << "file://" << sandbox() << "/three%20x.jpg\r\nhttp://example.org/no\r\n";
    ASSERT_EQ(lh::testing::runCommand("xclip -selection clipboard -t text/uri-list -i " + sandbox() + "/list.txt"), 0);
    // Our own list stays on offer until xclip has taken the clipboard over,
    // which a loaded machine can delay: wait for the other program's list.
    const std::vector<std::string> theirs{win(sandbox() + "/three x.jpg")};
    std::vector<std::string> got;
    EXPECT_TRUE(waitFor([&] {
        if (!IsClipboardFormatAvailable(CF_HDROP))
            return false;
        auto drop = getClipboard(CF_HDROP);
        got = win32::readDropFiles(drop.data(), drop.size());
        return got == theirs;
    }));
    EXPECT_EQ(got, theirs);
    p->close();
}

namespace {

// Set by dropProc and read by the test, since a window procedure has no captured state. The handle
// stays valid after the message because dropProc does not finish it; the test does so with
// DragFinish.
HDROP g_drop = nullptr;
LRESULT CALLBACK dropProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DROPFILES) {
        g_drop = reinterpret_cast<HDROP>(w);
        return 0;
    }
    return DefWindowProcA(h, msg, w, l);
}

// A minimal XDND source on a connection of its own.
struct DragSource {
    // A separate connection makes this a different client from the presenter, with its own event
    // queue. It is null if the server cannot be reached, so the test checks it before init().
    Display* dpy = XOpenDisplay(nullptr);
    ::Window self = 0;
    Atom aware, enter, position, status, drop, finished, selection, uriList, copy;
    ~DragSource() {
        if (dpy)
            XCloseDisplay(dpy);
    }
    // Must run before send and await, which use the window and atoms set here. The window is not
    // mapped; it serves as the source's identity and as owner of XdndSelection, from which the
    // target fetches the file list.
    void init() {
        self = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        auto atom = [&](const char* n) { return XInternAtom(dpy, n, False); };
        aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition");
        status = atom("XdndStatus"), drop = atom("XdndDrop"), finished = atom("XdndFinished");
        selection = atom("XdndSelection"), uriList = atom("text/uri-list"), copy = atom("XdndActionCopy");
        XSetSelectionOwner(dpy, selection, self, CurrentTime);
    }
    void send(::Window to, Atom type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        // XDND messages from the source carry its window in the first slot, so callers pass just
        // the other four.
        e.xclient.data.l[0] = static_cast<long>(self);
        e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2, e.xclient.data.l[3] = l3, e.xclient.data.l[4] = l4;
        XSendEvent(dpy, to, False, NoEventMask, &e);
        // Nothing is read from the server right after this, so the request could otherwise sit in
        // the output buffer.
        XFlush(dpy);
    }
    // Waits for a client message of a type, answering selection requests with `data` meanwhile.
    bool await(Atom type, XClientMessageEvent& got, const std::string& data) {
        // The target window belongs to this same thread, so its messages are pumped here too.
        // Client messages of other types are discarded, such as a late status while waiting for
        // the finish.
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            pump();
            // XNextEvent blocks on an empty queue, which would stop the pumping and the timeout.
            while (XPending(dpy)) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type == ClientMessage && e.xclient.message_type == type) {
                    got = e.xclient;
                    return true;
                }
                if (e.type == SelectionRequest) {
                    XSelectionRequestEvent& r = e.xselectionrequest;
                    XEvent reply{};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.requestor = r.requestor;
                    reply.xselection.selection = r.selection;
                    reply.xselection.target = r.target;
                    reply.xselection.time = r.time;
                    // Property 0 (None) tells the requestor that the conversion was refused; it
                    // stays so for targets other than text/uri-list.
                    reply.xselection.property = 0;
                    if (r.target == uriList) {
                        // The data must be in place before SelectionNotify goes out, because the
                        // requestor reads the property when that event arrives.
                        XChangeProperty(dpy, r.requestor, r.property, uriList, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(data.data()),
                                        static_cast<int>(data.size()));
                        reply.xselection.property = r.property;
                    }
                    XSendEvent(dpy, r.requestor, False, 0, &reply);
                    XFlush(dpy);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

}  // namespace

TEST(X11Drops, FilesDraggedFromAFileManagerArriveAsWindowsPaths) {
    LH_RUN_UNDER_XVFB();
    std::string why;
    auto p = X11Presenter::open(&why);
    ASSERT_TRUE(p) << why;
    WNDCLASSA wc{};
    wc.lpfnWndProc = dropProc;
    wc.lpszClassName = "X11DropTarget";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, "X11DropTarget", "drop here", WS_POPUP | WS_VISIBLE, 100, 80, 200, 150, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    DragAcceptFiles(h, TRUE);
    win32::WindowDrawTarget t;
    ASSERT_TRUE(win32::windowDrawTarget(h, true, t));
    p->shown(h, t.surface, POINT{100, 80});
    ASSERT_TRUE(waitFor([&] { return p->xWindowOf(h) != 0; }));
    ::Window target = p->xWindowOf(h);

    DragSource src;
    ASSERT_TRUE(src.dpy);
    src.init();
    // A source may address just windows that carry XdndAware, so the drag waits for the property.
    // The read does not delete it, and the returned buffer is freed even if the check fails.
    ASSERT_TRUE(waitFor([&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool aware = XGetWindowProperty(src.dpy, target, src.aware, 0, 1, False, XA_ATOM, &type, &format, &items,
                                        &after, &data) == Success &&
                     items == 1;
        if (data)
            XFree(data);
        return aware;
    }));

    std::string a = sandbox() + "/dropped photo.jpg", b = sandbox() + "/\xC3\xA9t\xC3\xA9.png";
    std::string uris = "file://" + sandbox() + "/dropped%20photo.jpg\r\nfile://" + sandbox() + "/%C3%A9t%C3%A9.png\r\n";
    // The top byte is the protocol version, 5. The low bit is clear, meaning that the offered
    // types fit in the three slots that follow; one is used.
    src.send(target, src.enter, 5L << 24, static_cast<long>(src.uriList), 0, 0);
    // Root coordinates are packed as x in the high and y in the low 16 bits: (150, 120).
    src.send(target, src.position, 0, (150L << 16) | 120L, CurrentTime, static_cast<long>(src.copy));
    XClientMessageEvent reply{};
    ASSERT_TRUE(src.await(src.status, reply, uris));
    EXPECT_EQ(reply.data.l[1] & 1, 1) << "the window accepts files";
    src.send(target, src.drop, 0, CurrentTime, 0, 0);
    // The target may ask for the file list after the drop, so await also serves the selection
    // here, with the same URIs.
    ASSERT_TRUE(src.await(src.finished, reply, uris));
    EXPECT_EQ(reply.data.l[1] & 1, 1);
    // The finish message can arrive before WM_DROPFILES has been dispatched, so pumping goes on
    // until dropProc has run.
    ASSERT_TRUE(waitFor([] { return g_drop != nullptr; }));

    auto win = [](std::string host) {
        for (auto& c : host)
            if (c == '/')
                c = '\\';
        return "Z:" + host;
    };
    // Index 0xFFFFFFFF asks for the number of files instead of a name.
    ASSERT_EQ(DragQueryFileA(g_drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    char path[MAX_PATH];
    DragQueryFileA(g_drop, 0, path, sizeof path);
    EXPECT_EQ(std::string(path), win(a));
    DragQueryFileA(g_drop, 1, path, sizeof path);
    EXPECT_EQ(std::string(path), win(b));
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(g_drop, &pt));
    // The drop point is relative to the window: root (150, 120) less its origin (100, 80) is (50,
    // 40).
    EXPECT_EQ(pt.x, 50);
    EXPECT_EQ(pt.y, 40);
    DragFinish(g_drop);
    DestroyWindow(h);
    p->close();
}

}  // namespace lh::display::x11
