// The clipboard: ownership of the data, opening rules, formats, the viewer
// chain, and the link to a display's session clipboard (with a stand-in display).
#include "clipboard_p.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace lh::win32;

namespace {

// One recorded clipboard notice. clipProc appends these to g_msgs as windows receive them, and a
// test calls take() to drain them: once before an action to drop old notices, once after it to see
// exactly what that action sent, and in what order.
struct Msg {
    HWND window;
    UINT msg;
    WPARAM w;
    LPARAM l;
};
std::mutex g_mutex;
std::vector<Msg> g_msgs;
// Slot i holds the link of the viewer in g_viewers[i]. The slots outlive a test, so a test that
// fills g_viewers clears its entries before it ends; otherwise a later window with an equal handle
// would start forwarding notices.
HWND g_nextViewer[8];
HWND g_viewers[8];

LRESULT CALLBACK clipProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DRAWCLIPBOARD || msg == WM_CHANGECBCHAIN || msg == WM_DESTROYCLIPBOARD) {
        {
            // The lock is held for the push alone. SendMessageA below can re-enter clipProc for
            // the next viewer on this same thread, and locking a std::mutex that the thread
            // already holds is undefined behaviour.
            std::lock_guard lock(g_mutex);
            g_msgs.push_back({h, msg, w, l});
        }
        // A viewer passes the notices on to the next one, as viewers must.
        for (int i = 0; i < 8; ++i)
            if (g_viewers[i] == h) {
                // For WM_CHANGECBCHAIN, w is the window that leaves and l the one after it. A
                // viewer whose own link points at the leaving window relinks to l and stops there;
                // otherwise the notice travels on. WM_DESTROYCLIPBOARD concerns the old owner
                // alone and is not forwarded.
                if (msg == WM_CHANGECBCHAIN && reinterpret_cast<HWND>(w) == g_nextViewer[i])
                    g_nextViewer[i] = reinterpret_cast<HWND>(l);
                else if (g_nextViewer[i] && msg != WM_DESTROYCLIPBOARD)
                    SendMessageA(g_nextViewer[i], msg, w, l);
            }
        return 0;
    }
    return DefWindowProcA(h, msg, w, l);
}

// Swaps the record with an empty vector under the lock, so a second call straight afterwards
// returns nothing.
std::vector<Msg> take() {
    std::lock_guard lock(g_mutex);
    std::vector<Msg> out;
    out.swap(g_msgs);
    return out;
}

HGLOBAL textBlock(const std::string& s) {
    // The extra byte is the terminator that CF_TEXT data needs. Once SetClipboardData accepts the
    // handle the block belongs to the clipboard, and the test must not free it.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
    GlobalUnlock(h);
    return h;
}

std::string textOf(HANDLE h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    // strnlen stops at the block's size, so data without a terminator is not read past its end. A
    // handle that cannot be locked gives an empty string, which fails a comparison instead of
    // crashing.
    std::string s = p ? std::string(p, strnlen(p, GlobalSize(h))) : std::string();
    GlobalUnlock(h);
    return s;
}

struct ClipboardTest : ::testing::Test {
    HWND a = nullptr, b = nullptr;
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = clipProc;
        wc.lpszClassName = "ClipWatcher";
        // SetUp runs before each test, so the class may already be registered from an earlier one.
        // The result is therefore ignored.
        RegisterClassA(&wc);
        a = CreateWindowExA(0, "ClipWatcher", "a", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        b = CreateWindowExA(0, "ClipWatcher", "b", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        // Drops whatever was recorded earlier, including notices left by the previous test, so
        // that a test's first take() starts from its own actions.
        take();
    }
    // Only the windows go; the clipboard content is not emptied here. Tests that need a known
    // content put their own, and put() empties first.
    void TearDown() override {
        DestroyWindow(a);
        DestroyWindow(b);
    }
    // Makes the content exactly one format, owned by the given window. The order matters:
    // EmptyClipboard is what makes the opener the owner, and it has to come before
    // SetClipboardData or the new block would be freed with the old content.
    static void put(HWND owner, UINT format, HGLOBAL h) {
        ASSERT_TRUE(OpenClipboard(owner));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_EQ(SetClipboardData(format, h), h);
        ASSERT_TRUE(CloseClipboard());
    }
};

TEST_F(ClipboardTest, DataBelongsToTheClipboardUntilEmptied) {
    HGLOBAL text = textBlock("caf\xC3\xA9 au lait");
    put(a, CF_TEXT, text);
    EXPECT_EQ(GetClipboardOwner(), a);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

    // Opening with no window leaves a as the owner; the ownership changes only at the
    // EmptyClipboard further down, after which GetClipboardOwner gives null.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "caf\xC3\xA9 au lait");
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    UINT dibFormat = RegisterClipboardFormatA("Lumen Mask");
    HGLOBAL mask = textBlock("mask");
    EXPECT_EQ(SetClipboardData(dibFormat, mask), mask);  // added without emptying
    // Enumeration starts from 0, takes the previous format to get the next, and ends with 0. The
    // order is the order of setting: CF_TEXT, then the registered format.
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), dibFormat);
    EXPECT_EQ(EnumClipboardFormats(dibFormat), 0u);
    EXPECT_EQ(CountClipboardFormats(), 2);
    // Emptying frees the blocks and tells the old owner.
    EXPECT_TRUE(EmptyClipboard());
    // A size of 0 stands for a handle that is no longer a live block. Both blocks are checked
    // because they were added in two separate openings.
    EXPECT_EQ(GlobalSize(text), 0u);
    EXPECT_EQ(GlobalSize(mask), 0u);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_TRUE(CloseClipboard());
    auto msgs = take();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].window, a);
    EXPECT_EQ(msgs[0].msg, static_cast<UINT>(WM_DESTROYCLIPBOARD));
}

TEST_F(ClipboardTest, OneOpenerAtATimeAndNothingWithoutOpening) {
    // With the clipboard closed, setting, emptying, reading and closing must all fail, and setting
    // must also leave ERROR_CLIPBOARD_NOT_OPEN as the last error.
    EXPECT_EQ(SetClipboardData(CF_TEXT, textBlock("x")), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(GetOpenClipboardWindow(), a);
    BOOL otherOpened = TRUE;
    // The join makes the write to otherOpened visible before it is read. The attempt is made for b
    // while a still holds the clipboard, so it has to be refused.
    std::thread([&] { otherOpened = OpenClipboard(b); }).join();
    EXPECT_FALSE(otherOpened);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);  // no rendering on request
    EXPECT_TRUE(CloseClipboard());
    // The second attempt comes after a has closed. The same thread closes again, so nothing stays
    // open for the following tests.
    std::thread([&] {
        otherOpened = OpenClipboard(b);
        CloseClipboard();
    }).join();
    EXPECT_TRUE(otherOpened);
}

// An open clipboard belongs to the window (or, with none, the thread) that
// opened it: another window cannot open it meanwhile, and it is let go when
// its holder ends without closing it.
TEST_F(ClipboardTest, AnOpenClipboardBelongsToItsHolderAndGoesWithIt) {
    // How the first holder stands when the second open is tried: still holding on this thread,
    // gone because its thread ended, or gone because its window was destroyed while the thread
    // runs on.
    enum class Hold { ThisThread, ThreadEnded, WindowDestroyed };
    struct Row {
        const char* name;
        Hold hold;
        bool holderWindow;  // the holder opened with a window of its own (else NULL)
        bool secondWithA;   // the second open is by window a (else NULL)
        bool opens;
    };
    // The third row shows that a window's hold is not shared with its thread: a opened it, so an
    // open with NULL from the same thread is refused. The second row opens with NULL twice and
    // succeeds, since the holder is then the same task.
    const Row rows[] = {
        {"same window again", Hold::ThisThread, true, true, true},
        {"same task again", Hold::ThisThread, false, false, true},
        {"another window of the thread", Hold::ThisThread, true, false, false},
        {"a thread that ended with it open (task)", Hold::ThreadEnded, false, true, true},
        {"a window destroyed with it open", Hold::WindowDestroyed, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // held tells the test that the holder has opened the clipboard and, if it had a window,
        // destroyed it. tried tells the holder that the second open is over and that it may end.
        std::promise<void> held, tried;
        std::thread holder;
        if (row.hold == Hold::ThisThread) {
            ASSERT_TRUE(OpenClipboard(row.holderWindow ? a : nullptr));
        } else {
            holder = std::thread([&, f = tried.get_future()]() mutable {
                HWND own = row.holderWindow ? CreateWindowExA(0, "ClipWatcher", "h", WS_OVERLAPPEDWINDOW, 0, 0, 9, 9,
                                                              nullptr, nullptr, nullptr, nullptr)
                                            : nullptr;
                EXPECT_TRUE(OpenClipboard(own));
                if (own)
                    DestroyWindow(own);
                held.set_value();
                // Waiting here keeps the two ways of letting go apart. If this thread ended too, a
                // successful second open would not show that destroying the window was enough.
                if (row.hold == Hold::WindowDestroyed)
                    f.wait();  // the thread lives on while the second open is tried
            });
            held.get_future().wait();
            // held is set before the thread function returns, so the signal alone does not prove
            // that the thread is gone. Only after the join has it surely ended.
            if (row.hold == Hold::ThreadEnded)
                holder.join();
        }
        // Clears any older error, so the ERROR_ACCESS_DENIED checked below must come from this
        // OpenClipboard.
        SetLastError(0);
        BOOL second = OpenClipboard(row.secondWithA ? a : nullptr);
        EXPECT_EQ(second != FALSE, row.opens);
        if (!second) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
        // Only the window row still has a thread waiting here. In the ended-thread row the holder
        // was joined above, and in the same-thread rows it was never started. Destroying a
        // joinable std::thread would terminate the program.
        if (row.hold != Hold::ThreadEnded && holder.joinable()) {
            tried.set_value();
            holder.join();
        }
        // Whatever is open here is this thread's now.
        while (CloseClipboard()) {
        }
    }
}

TEST_F(ClipboardTest, TheContentOutlivesItsOwnerAndViewersHearOfIt) {
    // The slot is filled before joining, because SetClipboardViewer sends the new viewer a
    // WM_DRAWCLIPBOARD at once and clipProc then looks up its link.
    g_viewers[0] = b;
    g_nextViewer[0] = nullptr;
    SetClipboardViewer(b);
    HWND owner = CreateWindowExA(0, "ClipWatcher", "o", WS_OVERLAPPEDWINDOW, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr);
    put(owner, CF_TEXT, textBlock("kept"));
    take();
    // The owner's end must produce exactly one notice, WM_DRAWCLIPBOARD to the viewer. No
    // WM_DESTROYCLIPBOARD goes to the owner, since the content is not emptied: the text is still
    // readable afterwards, with a null owner.
    DestroyWindow(owner);
    auto msgs = take();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].window, b);
    EXPECT_EQ(msgs[0].msg, static_cast<UINT>(WM_DRAWCLIPBOARD));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "kept");
    EXPECT_TRUE(CloseClipboard());
    ChangeClipboardChain(b, nullptr);
    g_viewers[0] = nullptr;
}

namespace {

// Copies the bytes as they are and adds no terminator. A caller with text counts it in: the wide
// test string has 4 characters, so it passes (4 + 1) * 2 = 10 bytes.
HGLOBAL bytesBlock(const void* data, std::size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

// A handle of size 0 gives an empty vector without being locked, so callers check the size before
// they look at the bytes.
std::vector<uint8_t> bytesOf(HANDLE h) {
    std::vector<uint8_t> out(GlobalSize(h));
    if (!out.empty()) {
        std::memcpy(out.data(), GlobalLock(h), out.size());
        GlobalUnlock(h);
    }
    return out;
}

// A 2 x 1 bottom-up 24-bit DIB: red, then blue.
std::vector<uint8_t> twoPixelDib() {
    // 40 bytes of header and one row. Two 3-byte pixels take 6 bytes, and DIB rows are padded to a
    // multiple of 4, which makes 8; the last two bytes stay zero.
    std::vector<uint8_t> dib(40 + 8, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(dib.data(), &h, sizeof h);
    const uint8_t px[] = {0, 0, 255, 255, 0, 0};  // BGR BGR
    std::memcpy(dib.data() + 40, px, sizeof px);
    return dib;
}

// The colour (0xRRGGBB) of pixel x of the bottom row of a packed 24- or 32-bit DIB.
uint32_t dibPixel(const std::vector<uint8_t>& dib, int x) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    // A 40-byte header with compression 3 (BI_BITFIELDS) is followed by three 4-byte colour masks,
    // hence the 12; larger headers hold the masks inside. For twoPixelDib and x = 1 the offset is
    // 40 + 0 + 3 = 43, where 255, 0, 0 in BGR order reads as 0x0000FF.
    const uint8_t* p = dib.data() + h.biSize + (h.biCompression == 3 && h.biSize == 40 ? 12 : 0) + x * (h.biBitCount / 8);
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Reads row 0, the only row of the bitmaps used here. The old object is selected back before the
// DC is deleted, which leaves the bitmap free for later use. COLORREF keeps red in its low byte,
// so the channels are reassembled into the 0xRRGGBB form that dibPixel also returns.
uint32_t bitmapPixel(HBITMAP bm, int x) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    COLORREF c = GetPixel(dc, x, 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

}  // namespace

// What is set in one form is offered in the others once the clipboard is
// closed, listed after the real formats and converted on request.
TEST_F(ClipboardTest, TextAndPicturesAreOfferedInTheirOtherForms) {
    const std::u16string wide = u"caf\u00e9";
    const std::string narrow = "caf\xC3\xA9";
    auto dib = twoPixelDib();
    struct Row {
        const char* name;
        UINT set;
        std::vector<UINT> listed;  // after the close, in order
    };
    const Row rows[] = {
        {"text", CF_TEXT, {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT, CF_LOCALE}},
        {"wide text", CF_UNICODETEXT, {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT, CF_LOCALE}},
        {"DIB", CF_DIB, {CF_DIB, CF_BITMAP, CF_DIBV5}},
        {"bitmap", CF_BITMAP, {CF_BITMAP, CF_DIB, CF_DIBV5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HANDLE data = nullptr;
        if (row.set == CF_TEXT)
            data = textBlock(narrow);
        else if (row.set == CF_UNICODETEXT)
            data = bytesBlock(wide.c_str(), (wide.size() + 1) * 2);
        else if (row.set == CF_DIB)
            data = bytesBlock(dib.data(), dib.size());
        else {
            // Passing no bits leaves the pixels undefined, so both are painted through a memory
            // DC: red, then blue, the same picture as the DIB. That lets the two picture rows
            // share their checks.
            data = CreateBitmap(2, 1, 1, 32, nullptr);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, data);
            SetPixel(dc, 0, 0, RGB(255, 0, 0));
            SetPixel(dc, 1, 0, RGB(0, 0, 255));
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        ASSERT_TRUE(OpenClipboard(a));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_EQ(SetClipboardData(row.set, data), data);
        // While it is open only what was set is there.
        EXPECT_EQ(EnumClipboardFormats(0), row.set);
        // No converted form is listed yet; the others appear only after CloseClipboard.
        EXPECT_EQ(EnumClipboardFormats(row.set), 0u);
        ASSERT_TRUE(CloseClipboard());

        for (UINT f : row.listed)
            EXPECT_TRUE(IsClipboardFormatAvailable(f)) << f;
        ASSERT_TRUE(OpenClipboard(nullptr));
        std::vector<UINT> listed;
        // Collects the whole enumeration, so the comparison below catches a wrong order, a
        // duplicate or an extra format, which the availability checks alone would miss.
        for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
            listed.push_back(f);
        EXPECT_EQ(listed, row.listed);
        EXPECT_EQ(CountClipboardFormats(), static_cast<int>(row.listed.size()));
        if (row.set == CF_TEXT || row.set == CF_UNICODETEXT) {
            EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), narrow);
            EXPECT_EQ(textOf(GetClipboardData(CF_OEMTEXT)), narrow);
            auto w = bytesOf(GetClipboardData(CF_UNICODETEXT));
            // The converted text must include its terminator: 4 characters and the zero make 10
            // bytes, whichever text form was set.
            ASSERT_EQ(w.size(), (wide.size() + 1) * 2);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.data()), wide.size()), wide);
            auto locale = bytesOf(GetClipboardData(CF_LOCALE));
            ASSERT_EQ(locale.size(), 4u);
            LCID lcid;
            std::memcpy(&lcid, locale.data(), 4);
            EXPECT_EQ(lcid, GetUserDefaultLCID());
        } else {
            HANDLE bm = GetClipboardData(CF_BITMAP);
            ASSERT_EQ(GetObjectType(bm), static_cast<DWORD>(OBJ_BITMAP));
            EXPECT_EQ(bitmapPixel(static_cast<HBITMAP>(bm), 0), 0xFF0000u);
            EXPECT_EQ(bitmapPixel(static_cast<HBITMAP>(bm), 1), 0x0000FFu);
            auto plain = bytesOf(GetClipboardData(CF_DIB));
            auto v5 = bytesOf(GetClipboardData(CF_DIBV5));
            // Lower bounds that keep dibPixel inside the data: 40 + 8 = 48 for a header and one
            // padded row, and 124 + 6 = 130 for the larger header and two 3-byte pixels.
            ASSERT_GE(plain.size(), 48u);
            ASSERT_GE(v5.size(), 130u);
            // The first byte is the low byte of the header's size field, which tells the two
            // layouts apart: 40 for BITMAPINFOHEADER and 124 for BITMAPV5HEADER.
            EXPECT_EQ(plain[0], 40);
            EXPECT_EQ(v5[0], 124);
            for (auto* d : {&plain, &v5}) {
                EXPECT_EQ(dibPixel(*d, 0), 0xFF0000u);
                EXPECT_EQ(dibPixel(*d, 1), 0x0000FFu);
            }
        }
        EXPECT_TRUE(CloseClipboard());

        // The display serves the same forms to other programs.
        auto shared = clipboardSnapshotFormats();
        // The check asks for one form per kind, whatever was set. In the wide text row, for
        // example, CF_TEXT has to come out of content that was set as CF_UNICODETEXT.
        const UINT served = row.set == CF_TEXT || row.set == CF_UNICODETEXT ? CF_TEXT : CF_DIB;
        EXPECT_NE(std::find(shared.begin(), shared.end(), served), shared.end());
        auto snap = clipboardSnapshot(served);
        if (served == CF_TEXT) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(snap.data()),
                                  strnlen(reinterpret_cast<const char*>(snap.data()), snap.size())),
                      narrow);
        } else {
            // A non-empty result shows that the snapshot is a DIB the PNG converter accepts, also
            // when the content was set as a bitmap.
            EXPECT_FALSE(pngFromDib(snap.data(), snap.size()).empty());
        }
    }
}

// A bitmap handed over is the clipboard's from then on; anything else under
// CF_BITMAP is refused.
TEST_F(ClipboardTest, ABitmapIsTakenOnlyAsABitmap) {
    ASSERT_TRUE(OpenClipboard(a));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL notABitmap = textBlock("x");
    EXPECT_EQ(SetClipboardData(CF_BITMAP, notABitmap), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The refused handle still belongs to the caller, who has to free it. An accepted one, as with
    // bm below, must be left to the clipboard.
    GlobalFree(notABitmap);
    HBITMAP bm = CreateBitmap(1, 1, 1, 32, nullptr);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bm), bm);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetObjectType(bm), 0u);  // deleted with the content
    EXPECT_TRUE(CloseClipboard());
}

// Registered names are compared without regard to case and get numbers from 0xC000 up; an empty
// name gets 0. An 8-byte buffer takes 7 characters and the terminator, so the name comes back as
// "Lumenha" with a length of 7. CF_TEXT is predefined and has no registered name, so the length is
// 0.
TEST_F(ClipboardTest, RegisteredFormatsByName) {
    UINT f = RegisterClipboardFormatA("Lumenharbor Path");
    EXPECT_GE(f, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("LUMENHARBOR path"), f);
    EXPECT_NE(RegisterClipboardFormatA("Another"), f);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    char name[8];
    EXPECT_EQ(GetClipboardFormatNameA(f, name, sizeof name), 7);
    EXPECT_STREQ(name, "Lumenha");
    EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
}

TEST_F(ClipboardTest, ViewerChainGetsChangesAndLeavesCleanly) {
    g_viewers[0] = a;
    g_viewers[1] = b;
    EXPECT_EQ(SetClipboardViewer(a), nullptr);
    g_nextViewer[0] = nullptr;
    // SetClipboardViewer puts the new window at the head and returns the former head, which the
    // new viewer must keep as its link. Without that the notices would stop at b.
    HWND next = SetClipboardViewer(b);
    EXPECT_EQ(next, a);
    g_nextViewer[1] = next;
    EXPECT_EQ(GetClipboardViewer(), b);
    auto joined = take();
    // Each on joining (b learns its next window only from the answer, after the message).
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].window, a);
    EXPECT_EQ(joined[1].window, b);

    put(nullptr, CF_TEXT, textBlock("changed"));
    auto changed = take();
    // One change gives two records: the system tells only the head b, and clipProc passes the
    // notice on to a. The order of the records shows that path.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].window, b);
    EXPECT_EQ(changed[0].msg, static_cast<UINT>(WM_DRAWCLIPBOARD));
    EXPECT_EQ(changed[1].window, a);

    // a leaves: the head (b) is told and drops it from its link.
    EXPECT_TRUE(ChangeClipboardChain(a, nullptr));
    auto left = take();
    // Only b records the departure. Its link equals the leaving window, so it takes over the null
    // successor from l and does not forward the notice to a.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].window, b);
    EXPECT_EQ(left[0].msg, static_cast<UINT>(WM_CHANGECBCHAIN));
    EXPECT_EQ(reinterpret_cast<HWND>(left[0].w), a);
    EXPECT_EQ(g_nextViewer[1], nullptr);
    put(nullptr, CF_TEXT, textBlock("again"));
    EXPECT_EQ(take().size(), 1u);

    // The head leaves: nobody needs telling.
    EXPECT_TRUE(ChangeClipboardChain(b, nullptr));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(GetClipboardViewer(), nullptr);
    g_viewers[0] = g_viewers[1] = nullptr;
}

TEST_F(ClipboardTest, EditControlsCopyAndPasteThroughTheClipboard) {
    HWND from = CreateWindowExA(0, "Edit", "copy me", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, a, nullptr, nullptr, nullptr);
    HWND to = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 20, 40, 20, a, nullptr, nullptr, nullptr);
    ASSERT_TRUE(from && to);
    // Selects characters 0 up to but not including 4, so WM_COPY puts "copy" on the clipboard and
    // not the whole text.
    SendMessageA(from, EM_SETSEL, 0, 4);
    SendMessageA(from, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "copy");
    CloseClipboard();
    // put() closes the clipboard again before WM_PASTE, because the edit control has to open it
    // itself.
    put(nullptr, CF_TEXT, textBlock("pasted"));
    SendMessageA(to, WM_PASTE, 0, 0);
    char buf[32] = {};
    GetWindowTextA(to, buf, sizeof buf);
    EXPECT_STREQ(buf, "pasted");
}

// A display whose session clipboard an outside program owns.
struct FakeDisplay : ClipboardBackend {
    // True while the outside program owns the session clipboard. layerChanged clears it, since
    // content set by this process takes the ownership away from that program.
    bool outside = true;
    std::string text = "from outside";
    int fetches = 0, changes = 0;
    // Also offers CF_HDROP, which fetch cannot deliver; this gives the tests a format that is
    // listed but has no data.
    bool outsideOwner(std::vector<UINT>& formats) override {
        if (outside)
            formats = {CF_TEXT, CF_HDROP};
        return outside;
    }
    // Counts each request, including those that fail, so a test can tell a kept answer from a new
    // fetch. The text is returned with its terminator.
    std::vector<uint8_t> fetch(UINT format) override {
        ++fetches;
        if (format != CF_TEXT)
            return {};
        return std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1);
    }
    void layerChanged() override {
        ++changes;
        outside = false;
    }
};

TEST_F(ClipboardTest, OutsideContentIsFetchedOnceAndOwnContentServed) {
    FakeDisplay display;
    // The clipboard refers to this local object from here on, so the backend is set back to null
    // before the test returns.
    setClipboardBackend(&display);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    // Two reads and one fetch: the second came from the kept copy. This is checked before CF_HDROP
    // is asked for, because that request may reach fetch too.
    EXPECT_EQ(display.fetches, 1);
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);  // offered, but could not be had
    // The snapshot covers what this process offers to others. Content that came from outside is
    // not offered back.
    EXPECT_TRUE(clipboardSnapshotFormats().empty());
    EXPECT_TRUE(CloseClipboard());

    put(a, CF_TEXT, textBlock("ours"));
    // put() empties and sets, yet the display is told once for the whole opening.
    EXPECT_EQ(display.changes, 1);
    // With the forms made from it (the display serves CF_TEXT from any of them).
    EXPECT_EQ(clipboardSnapshotFormats(), (std::vector<UINT>{CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT, CF_LOCALE}));
    auto bytes = clipboardSnapshot(CF_TEXT);
    // Built without a length, so it relies on the snapshot holding the terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "ours");
    setClipboardBackend(nullptr);
}

// A second outside program that takes the clipboard with the same formats
// brings its own data: what was fetched from the first is not served again.
TEST_F(ClipboardTest, ANewOutsideOwnerWithTheSameFormatsIsFetchedAnew) {
    FakeDisplay display;
    setClipboardBackend(&display);
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_TRUE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(display.fetches, 1);  // the same owner: kept

    // Changing the text alone would go unnoticed, as the format list stays the same.
    // clipboardChangedOutside is what drops the kept copy, so the next read makes the second
    // fetch.
    display.text = "from another";
    clipboardChangedOutside();
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from another");
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(display.fetches, 2);
    setClipboardBackend(nullptr);
}

// Private formats (0x200..0x2FF) stay in the process: setting only them keeps
// the session's content and tells the display nothing; shared formats and an
// empty-and-close behave as before.
TEST_F(ClipboardTest, PrivateFormatsLeaveTheSharedContentAlone) {
    FakeDisplay display;
    setClipboardBackend(&display);
    // 0x2FF is the last private format. put() calls EmptyClipboard as well, but with only a
    // private format set by the close, the outside text stays and can be read beside the private
    // one.
    put(a, 0x2FF, textBlock("Z:\\books\\Trip.prj"));
    EXPECT_EQ(display.changes, 0);
    EXPECT_TRUE(clipboardSnapshotFormats().empty());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(textOf(GetClipboardData(0x2FF)), "Z:\\books\\Trip.prj");
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_TRUE(CloseClipboard());

    // While an empty over that content is pending, it reads as gone.
    ASSERT_TRUE(OpenClipboard(a));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(CountClipboardFormats(), 0);
    EXPECT_TRUE(CloseClipboard());
    // An empty with nothing set lets it go, as before.
    EXPECT_EQ(display.changes, 1);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

    // The process's own content is freed by any empty, as on Windows.
    HGLOBAL ours = textBlock("ours");
    put(a, CF_TEXT, ours);
    EXPECT_EQ(display.changes, 2);
    // 0x200 is the first private format. Here the shared content was the process's own, so the
    // empty inside put() frees it. The display hears of it, the third change, because nothing
    // shared is left to serve.
    put(a, 0x200, textBlock("private"));
    EXPECT_EQ(GlobalSize(ours), 0u);
    EXPECT_TRUE(clipboardSnapshotFormats().empty());
    EXPECT_EQ(display.changes, 3);
    // 0x300 is an ordinary format again.
    put(a, 0x300, textBlock("shared"));
    EXPECT_EQ(clipboardSnapshotFormats(), std::vector<UINT>{0x300});
    setClipboardBackend(nullptr);
}

}  // namespace
