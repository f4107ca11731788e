// The capture graph as the capture library builds it: two synthetic devices of
// which the first cannot be bound, the capture pin rendered through the
// decompressor into the frame-grab filter and a video renderer, frames after
// Run, the video window's pixels, the device controls and formats through
// their property pages, and a teardown that leaves no object alive.
#include "Filters_p.h"
#include "TestServers.h"
#include "dshow/CaptureDevices.h"
#include "dshow/DeviceStream.h"
#include "dshow/filters.h"
#include "ezrgb24/FrameGrab.h"
#include "win32.h"
#include "win32/combobox.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <strings.h>
#include <vector>

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using lh::dshow::SyntheticDevice;

// Drives the real COM classes from registration to teardown, with synthetic cameras in place of
// hardware and a headless screen whose pixels can be read. SetUp prepares devices and a host
// window, build() assembles and renders the graph, and a test then runs, reconfigures or rewires
// it. Frames and painting are awaited through pumpUntil, which keeps this thread's messages
// moving. Modal property frames are worked from inside by g_steps, which hostProc runs one by one.
// Every local interface must be released before destroy() and the final DllCanUnloadNow check, or
// the live count stays above zero.
extern "C" HRESULT WINAPI DllCanUnloadNow();

namespace {

template <class T>
using Ref = lh::dshow::ComRef<T>;

// The cast holds as long as WCHAR is 16 bits wide, like char16_t.
const WCHAR* w(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

// Pumps the thread's messages until `done` holds; false after 30 s (a failure,
// not a pacing wait).
bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tested before any message is handled, so one that already holds returns at
    // once.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        // Empties the queue in each round; the renderer's posted repaint requests and its WM_PAINT
        // are delivered here.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
    return true;
}

CLSID classOf(IPin* pin) {
    PIN_INFO info{};
    CLSID c{};
    if (pin->QueryPinInfo(&info) == S_OK && info.pFilter) {
        info.pFilter->GetClassID(&c);
        // QueryPinInfo hands out the filter with a reference added, which has to be given back.
        info.pFilter->Release();
    }
    return c;
}

// The pin returned keeps the reference that Next gave it, and the caller takes it over. The tests
// therefore store it straight into a Ref's p without another AddRef. Pins of the other direction
// are released on the way.
IPin* firstPin(IBaseFilter* f, PIN_DIRECTION want) {
    Ref<IEnumPins> pins;
    if (f->EnumPins(pins.put()) != S_OK)
        return nullptr;
    IPin* p = nullptr;
    while (pins->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        if (d == want)
            return p;
        p->Release();
    }
    return nullptr;
}

// The downstream pin's filter class of an output pin.
CLSID nextClass(IPin* out) {
    Ref<IPin> in;
    // An unconnected pin gives the null class id, so a missing connection shows up as a failed
    // comparison.
    if (out->ConnectedTo(in.put()) != S_OK)
        return CLSID{};
    return classOf(in.p);
}

std::vector<std::u16string> filterNames(IGraphBuilder* graph) {
    std::vector<std::u16string> names;
    Ref<IEnumFilters> list;
    graph->EnumFilters(list.put());
    IBaseFilter* f = nullptr;
    while (list->Next(1, &f, nullptr) == S_OK) {
        FILTER_INFO info{};
        f->QueryFilterInfo(&info);
        names.emplace_back(reinterpret_cast<const char16_t*>(info.achName));
        // QueryFilterInfo adds a reference to the graph; keeping it would leave the graph alive
        // after the teardown.
        if (info.pGraph)
            info.pGraph->Release();
        f->Release();
    }
    return names;
}

// A private copy of one frame: bottom-up rows, three bytes a pixel, without padding.
struct Grabbed {
    LONG width = 0, height = 0;
    std::vector<uint8_t> rows;
};

bool grab(IFrameGrab* g, Grabbed& out) {
    HGLOBAL frame = nullptr;
    // Before the first frame GetFrame succeeds with a null handle. Counting that as false lets
    // pumpUntil simply try again.
    if (g->GetFrame(&frame, &out.width, &out.height) != S_OK || !frame)
        return false;
    g->Lock(1);
    const auto* bits = static_cast<const uint8_t*>(GlobalLock(frame));
    // The bytes are copied while the filter is locked, so the picture can be compared later at
    // leisure. The size has no padding in it: 320 by 240 gives 230400 bytes.
    out.rows.assign(bits, bits + size_t(out.width) * size_t(out.height) * 3);
    GlobalUnlock(frame);
    g->Lock(0);
    return true;
}

// Blue, green, red of the pixel (x, y from the top) of bottom-up rows.
std::vector<int> pixel(const Grabbed& g, int x, int y) {
    // Rows are stored bottom first, so y is flipped. For (60, 10) in a 320 by 240 frame the row is
    // 229 and the offset (229 * 320 + 60) * 3 = 220020.
    const uint8_t* p = g.rows.data() + (size_t(g.height - 1 - y) * size_t(g.width) + size_t(x)) * 3;
    return {p[0], p[1], p[2]};
}

std::vector<std::function<void(HWND)>> g_steps;  // one per idle turn of a modal frame
// Index of the next step. Whoever fills g_steps sets it back to 0, and at the end it equals the
// number of steps if all of them ran.
size_t g_next = 0;

LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A modal dialog sends WM_ENTERIDLE to its owner when its message queue runs empty, with the
    // dialog's handle in lParam. So each step finds the effects of the previous one already
    // processed.
    if (msg == WM_ENTERIDLE && g_next < g_steps.size()) {
        // The index moves on before the step is called, so a step that pumps messages itself can't
        // be started a second time.
        g_steps[g_next++](reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Found {
    std::vector<HWND> bars;
    std::vector<std::string> texts;
    HWND combo = nullptr;
};

// Sorts the dialog's descendants by window class. Anything that is neither scroll bar nor combo
// box adds its text if it has one, so button captions land in texts too. With several combo boxes
// the last one found would win.
BOOL CALLBACK collect(HWND child, LPARAM lParam) {
    auto* f = reinterpret_cast<Found*>(lParam);
    char cls[64] = "", text[128] = "";
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, text, sizeof text);
    if (strcasecmp(cls, "ScrollBar") == 0)
        f->bars.push_back(child);
    else if (strcasecmp(cls, "ComboBox") == 0)
        f->combo = child;
    else if (text[0])
        f->texts.push_back(text);
    return TRUE;
}

Found controlsOf(HWND dialog) {
    Found f;
    EnumChildWindows(dialog, collect, reinterpret_cast<LPARAM>(&f));
    // Top to bottom, as the page lays its rows out.
    std::sort(f.bars.begin(), f.bars.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top < rb.top;
    });
    return f;
}

// Posted, not sent: the step returns first, and the dialog then closes from its own message loop.
void pressButton(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, WPARAM(id), 0); }

// Holds the interfaces of one graph as members, so that build() can stop at a failed assertion and
// destroy() still releases whatever was obtained.
class CaptureGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion inside a helper leaves just that helper; this wrapper makes SetUp stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(lh::dshow::testing::registerCaptureServers());
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        const char* sandbox = std::getenv("LH_SANDBOX");
        ASSERT_NE(sandbox, nullptr);
        fs::path none = fs::path(sandbox) / "no-video-devices";
        // An empty folder stands in for the device folder, so cameras of the machine running the
        // test don't join the list.
        fs::create_directories(none);
        lh::dshow::setV4l2DeviceFolder(none.string());
        // The first camera is listed but can't be bound, which makes bindFirst step over it. The
        // second offers 320 by 240 and two further sizes.
        const std::vector<SyntheticDevice> devices = {
            {"Gone Camera", false, 320, 240, {}, false},
            {"Desk Camera", true, 320, 240, {{160, 120}, {640, 480}}, false},
        };
        lh::dshow::setSyntheticDevices(&devices);

        WNDCLASSA wc{};
        wc.lpfnWndProc = hostProc;
        wc.lpszClassName = "CaptureGraphHost";
        // When several tests share a process, the class exists from the second one on. The result
        // is ignored because the earlier registration names the same procedure.
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "CaptureGraphHost", "Capture", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 320,
                                nullptr, nullptr, nullptr, nullptr);
        // The steps are globals and would otherwise carry over from the test before.
        g_steps.clear();
        g_next = 0;
        hl::clearPromptCalls();
    }
    void TearDown() override {
        // The hook, the device list and the folder are process-wide, so they are put back for
        // whatever test follows.
        hl::setAnswerHook({});
        lh::dshow::setSyntheticDevices(nullptr);
        lh::dshow::setV4l2DeviceFolder("");
        DestroyWindow(host_);
        CoUninitialize();
    }

    // Binds the first device that binds, as the capture library does; its position.
    int bindFirst(IBaseFilter** capture) {
        Ref<ICreateDevEnum> devEnum;
        EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                   devEnum.putVoid()),
                  S_OK);
        Ref<IEnumMoniker> list;
        // An empty category is reported as S_FALSE, which counts as success; hence the comparison
        // with S_OK.
        if (devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, list.put(), 0) != S_OK)
            return -1;
        IMoniker* m = nullptr;
        // The position counts the devices that failed to bind as well, so the second device is 1.
        for (int i = 0; list->Next(1, &m, nullptr) == S_OK; ++i) {
            HRESULT hr = m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(capture));
            // Released before the result is looked at, so both outcomes give the moniker back.
            m->Release();
            if (hr == S_OK)
                return i;
            // A failed bind must leave the caller's pointer null, or the next attempt would start
            // with a stale one.
            EXPECT_EQ(*capture, nullptr);
        }
        return -1;
    }

    template <class T>
    static void make(const CLSID& c, const IID& i, Ref<T>& out) {
        ASSERT_EQ(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, i, out.putVoid()), S_OK);
    }

    // Capture filter, frame-grab filter and decompressor added under the capture
    // library's names, the capture pin rendered.
    void build() {
        // Position 1 proves that the unbindable camera at 0 was tried and passed over.
        ASSERT_EQ(bindFirst(capture_.put()), 1);
        make(CLSID_CaptureGraphBuilder, IID_ICaptureGraphBuilder, builder_);
        make(CLSID_FilterGraph, IID_IGraphBuilder, graph_);
        ASSERT_EQ(builder_->SetFiltergraph(graph_.p), S_OK);
        make(CLSID_FrameGrabFilter, IID_IBaseFilter, grabFilter_);
        make(CLSID_AVIDec, IID_IBaseFilter, decompressor_);
        // Created but not added to the graph, so Render can't use it; destroy() still has to
        // release it.
        make(CLSID_Colour, IID_IBaseFilter, colour_);
        ASSERT_EQ(graph_->AddFilter(capture_.p, w(u"Video Device")), S_OK);
        ASSERT_EQ(graph_->AddFilter(grabFilter_.p, w(u"Dib Filter")), S_OK);
        ASSERT_EQ(graph_->AddFilter(decompressor_.p, w(u"AVI Decompress")), S_OK);
        capturePin_.p = firstPin(capture_.p, PINDIR_OUTPUT);
        ASSERT_NE(capturePin_.p, nullptr);
        // The grab filter and the decompressor are already in the graph, so Render has them at
        // hand to connect; the video renderer is the graph's own addition.
        ASSERT_EQ(graph_->Render(capturePin_.p), S_OK);
        ASSERT_EQ(grabFilter_.p->QueryInterface(IID_IFrameGrab, grab_.putVoid()), S_OK);
        ASSERT_EQ(graph_.p->QueryInterface(IID_IMediaControl, control_.putVoid()), S_OK);
        ASSERT_EQ(graph_.p->QueryInterface(IID_IVideoWindow, window_.putVoid()), S_OK);
    }

    // Tears the graph down as the capture library does and releases everything.
    void destroy() {
        // The pointer checks let this run after a build() that stopped halfway.
        if (control_.p)
            control_->Stop();
        if (window_.p) {
            // Hidden and detached from the host while the graph can still reach the window, so
            // that it is no longer a child of host_ afterwards.
            window_->put_Visible(0);
            window_->put_Owner(0);
        }
        if (graph_.p)
            for (IBaseFilter* f : {grabFilter_.p, decompressor_.p, capture_.p})
                if (f)
                    graph_->RemoveFilter(f);
        window_.reset();
        control_.reset();
        grab_.reset();
        capturePin_.reset();
        // colour_ was in no graph, so this is its one release. The graph goes after the filters,
        // and the builder, which was given the graph, goes last.
        for (Ref<IBaseFilter>* r : {&capture_, &grabFilter_, &decompressor_, &colour_})
            r->reset();
        graph_.reset();
        builder_.reset();
    }

    // Waits for a frame whose pixel (x, y) is `want`.
    bool frameWith(int x, int y, const std::vector<int>& want, Grabbed& g) {
        // Each round grabs afresh, so frames from before a change are passed over until the wanted
        // colour arrives. On success g holds the matching frame.
        return pumpUntil([&] { return grab(grab_.p, g) && pixel(g, x, y) == want; });
    }

    HWND host_ = nullptr;
    Ref<IBaseFilter> capture_, grabFilter_, decompressor_, colour_;
    Ref<ICaptureGraphBuilder> builder_;
    Ref<IGraphBuilder> graph_;
    // Filled from firstPin and thus the owner of that reference; destroy() drops it before the
    // capture filter's.
    Ref<IPin> capturePin_;
    Ref<IFrameGrab> grab_;
    Ref<IMediaControl> control_;
    Ref<IVideoWindow> window_;
};

}  // namespace

// Follows one picture through the whole chain: first the connections, then the grabbed bytes, then
// the pixels on the screen.
TEST_F(CaptureGraphTest, RenderGoesThroughTheDecompressorToTheGrabFilterAndFramesFollowRun) {
    build();
    // Capture → decompressor → frame grab → a video renderer the graph added.
    EXPECT_EQ(nextClass(capturePin_.p), CLSID_AVIDec);
    Ref<IPin> decOut, grabOut;
    decOut.p = firstPin(decompressor_.p, PINDIR_OUTPUT);
    grabOut.p = firstPin(grabFilter_.p, PINDIR_OUTPUT);
    EXPECT_EQ(nextClass(decOut.p), CLSID_FrameGrabFilter);
    EXPECT_EQ(nextClass(grabOut.p), CLSID_VideoRenderer);
    // The three filters added by build() come in the order of their AddFilter calls, followed by
    // the renderer that Render added.
    EXPECT_EQ(filterNames(graph_.p),
              (std::vector<std::u16string>{u"Video Device", u"Dib Filter", u"AVI Decompress", u"Video Renderer"}));
    EXPECT_EQ(graph_->Render(capturePin_.p), VFW_E_ALREADY_CONNECTED);
    // These locals would outlive the live-object check at the end of the test, so they are
    // released by hand, as config is further down.
    decOut.reset();
    grabOut.reset();

    // The preview stream's format, as the video window is placed by it.
    Ref<IAMStreamConfig> config;
    ASSERT_EQ(builder_->FindInterface(&PIN_CATEGORY_PREVIEW, capture_.p, IID_IAMStreamConfig, config.putVoid()), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(config->GetFormat(&mt), S_OK);
    ASSERT_EQ(mt->formattype, FORMAT_VideoInfo);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
    EXPECT_EQ(vih->bmiHeader.biWidth, 320);
    EXPECT_EQ(vih->bmiHeader.biHeight, 240);
    // GetFormat allocates the media type and its format block for the caller.
    DeleteMediaType(mt);

    // No frame before Run.
    HGLOBAL none = reinterpret_cast<HGLOBAL>(1);
    // The handle starts as a non-null marker, so the null found afterwards must have been written
    // by GetFrame.
    LONG fw = -1, fh = -1;
    ASSERT_EQ(grab_->GetFrame(&none, &fw, &fh), S_OK);
    EXPECT_EQ(none, nullptr);

    ASSERT_EQ(window_->put_Owner(reinterpret_cast<OAHWND>(host_)), S_OK);
    // Replaces the whole style, which removes caption and borders. The client area is then the
    // full 320 by 240 set below, the frame is drawn without scaling, and screen pixels can be
    // compared exactly.
    ASSERT_EQ(window_->put_WindowStyle(WS_CHILD), S_OK);
    ASSERT_EQ(window_->SetWindowPosition(20, 10, 320, 240), S_OK);
    ASSERT_EQ(window_->put_Visible(-1), S_OK);
    ASSERT_EQ(control_->Run(), S_OK);

    Grabbed g;
    ASSERT_TRUE(pumpUntil([&] { return grab(grab_.p, g); }));
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 240);
    // The pattern's rows, bottom first, unpadded; a few pixels spelled out.
    const std::vector<uint8_t> topDown = lh::dshow::syntheticPicture(320, 240, 0, 0);
    std::vector<uint8_t> bottomUp(topDown.size());
    // A row has 320 * 3 = 960 bytes; the top row 0 goes to position 239 and row 239 to position 0.
    for (int y = 0; y < 240; ++y)
        std::memcpy(bottomUp.data() + size_t(239 - y) * 960, topDown.data() + size_t(y) * 960, 960);
    EXPECT_TRUE(g.rows == bottomUp);
    // Values are in the order blue, green, red, so yellow reads 0, 255, 255.
    EXPECT_EQ(pixel(g, 0, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixel(g, 60, 10), (std::vector<int>{0, 255, 255}));   // yellow
    EXPECT_EQ(pixel(g, 260, 10), (std::vector<int>{255, 0, 0}));    // blue
    EXPECT_EQ(pixel(g, 319, 239), (std::vector<int>{255, 255, 255}));

    // The window shows the frame where it was placed in the host's client area.
    POINT origin{20, 10};
    ClientToScreen(host_, &origin);
    const COLORREF yellow = RGB(255, 255, 0), blue = RGB(0, 0, 255);
    // Painting runs through posted messages, so the pixels turn up some time after the frame has
    // been grabbed.
    EXPECT_TRUE(pumpUntil([&] {
        return hl::screenPixel(origin.x + 60, origin.y + 10) == yellow &&
               hl::screenPixel(origin.x + 260, origin.y + 10) == blue;
    }));

    // A format cannot change under a connection.
    AM_MEDIA_TYPE* other = nullptr;
    // Entry 1 is the 160 by 120 size, which differs from the connected 320 by 240.
    ASSERT_EQ(config->GetStreamCaps(1, &other, nullptr), S_OK);
    EXPECT_EQ(config->SetFormat(other), VFW_E_ALREADY_CONNECTED);
    DeleteMediaType(other);
    config.reset();

    ASSERT_EQ(control_->Stop(), S_OK);
    destroy();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);  // no object kept alive by a cycle
}

// Runs the property frame twice on the same running device, first closed with OK and then with
// Cancel, and reads the effect from the picture as well as from the control.
TEST_F(CaptureGraphTest, ControlsPageMovesTheDeviceAndCancelPutsItBack) {
    build();
    ASSERT_EQ(control_->Run(), S_OK);
    Grabbed g;
    // The grey ramp's left end is black until the brightness changes it.
    ASSERT_TRUE(frameWith(0, 239, {0, 0, 0}, g));

    Ref<ISpecifyPropertyPages> spec;
    ASSERT_EQ(capture_.p->QueryInterface(IID_ISpecifyPropertyPages, spec.putVoid()), S_OK);
    CAUUID pages{};
    ASSERT_EQ(spec->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);

    // Lets dialogs really open so that the steps can work them; any other prompt is answered with
    // IDOK.
    hl::setAnswerHook([](const hl::PromptCall& c) { return c.kind == hl::PromptKind::Dialog ? hl::kShowPrompt : IDOK; });
    Found seen;
    std::vector<int> during;
    auto pageRight = [](HWND dialog) {
        Found f = controlsOf(dialog);
        ASSERT_FALSE(f.bars.empty());
        // Scroll messages go to the bar's parent, with the bar's handle telling which one moved.
        // The bars are sorted from the top, so the first is the brightness.
        PostMessageA(GetParent(f.bars[0]), WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(f.bars[0]));
    };
    IUnknown* object = capture_.p;
    for (int pass = 0; pass < 2; ++pass) {
        const bool ok = pass == 0;
        g_next = 0;
        // In the first pass two page steps raise the brightness from 0 to 40. The second pass
        // starts from the kept 40 and reaches 80 before Cancel takes it back.
        g_steps = {
            [&](HWND dialog) { seen = controlsOf(dialog); },
            pageRight,
            pageRight,
            // The frames behind the frame change while it is open.
            [&](HWND) {
                Grabbed now;
                const int want = ok ? 40 : 80;
                // Pumps messages from inside a step, so the changed picture is seen before the
                // dialog is closed.
                EXPECT_TRUE(frameWith(0, 239, {want, want, want}, now));
            },
            [ok](HWND dialog) { pressButton(dialog, ok ? IDOK : IDCANCEL); },
        };
        ASSERT_EQ(OleCreatePropertyFrame(host_, 30, 30, nullptr, 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr),
                  S_OK);
        // Catches a frame that closed early, which would have skipped the checks in the remaining
        // steps.
        EXPECT_EQ(g_next, g_steps.size());
    }
    // GetPages allocated the array for the caller; both passes use it, so it is freed after the
    // loop.
    CoTaskMemFree(pages.pElems);

    // The controls in order with their values; two page steps of 20 each.
    EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), "Brightness"), seen.texts.end());
    EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), "Contrast"), seen.texts.end());
    EXPECT_EQ(seen.bars.size(), 2u);
    Ref<IAMVideoProcAmp> amp;
    ASSERT_EQ(capture_.p->QueryInterface(IID_IAMVideoProcAmp, amp.putVoid()), S_OK);
    LONG value = 0, flags = 0;
    ASSERT_EQ(amp->Get(VideoProcAmp_Brightness, &value, &flags), S_OK);
    EXPECT_EQ(value, 40);  // OK kept 40; the second pass's 80 was cancelled
    EXPECT_TRUE(frameWith(0, 239, {40, 40, 40}, g));
    // No control has the id 99, so this must be refused as unsupported.
    EXPECT_EQ(amp->Set(99, 1, VideoProcAmp_Flags_Manual), E_PROP_ID_UNSUPPORTED);
    amp.reset();
    spec.reset();
    destroy();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Takes the downstream filters away, picks another size on the capture pin's page, rebuilds the
// chain and expects frames of the new size.
TEST_F(CaptureGraphTest, FormatPageSetsTheFrameSizeWhileDisconnected) {
    build();
    // Everything downstream removed, as the capture library does before the format dialog.
    Ref<IBaseFilter> renderer;
    ASSERT_EQ(graph_->FindFilterByName(w(u"Video Renderer"), renderer.put()), S_OK);
    // Removing the filters must also break their connections, which the query on the capture pin
    // then confirms; with a connection left, the format could not be changed.
    for (IBaseFilter* f : {grabFilter_.p, decompressor_.p, renderer.p})
        ASSERT_EQ(graph_->RemoveFilter(f), S_OK);
    renderer.reset();
    Ref<IPin> peer;
    EXPECT_EQ(capturePin_->ConnectedTo(peer.put()), VFW_E_NOT_CONNECTED);

    Ref<ISpecifyPropertyPages> spec;
    ASSERT_EQ(capturePin_.p->QueryInterface(IID_ISpecifyPropertyPages, spec.putVoid()), S_OK);
    CAUUID pages{};
    ASSERT_EQ(spec->GetPages(&pages), S_OK);
    hl::setAnswerHook([](const hl::PromptCall& c) { return c.kind == hl::PromptKind::Dialog ? hl::kShowPrompt : IDOK; });
    std::vector<std::string> sizes;
    g_steps = {
        [&](HWND dialog) {
            Found f = controlsOf(dialog);
            ASSERT_NE(f.combo, nullptr);
            for (int i = 0; i < int(SendMessageA(f.combo, CB_GETCOUNT, 0, 0)); ++i) {
                char text[64] = "";
                SendMessageA(f.combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                sizes.push_back(text);
            }
            // Entry 2 is 640 by 480. CB_SETCURSEL sends no notification, so the page learns of the
            // choice from the CBN_SELCHANGE posted next.
            SendMessageA(f.combo, CB_SETCURSEL, 2, 0);
            PostMessageA(GetParent(f.combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(f.combo), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(f.combo));
        },
        [](HWND dialog) { pressButton(dialog, IDOK); },
    };
    // The page belongs to the pin here, not to the filter as the controls page does.
    IUnknown* object = capturePin_.p;
    ASSERT_EQ(OleCreatePropertyFrame(host_, 30, 30, nullptr, 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr),
              S_OK);
    CoTaskMemFree(pages.pElems);
    // The current size comes first, then the device's further sizes in the order they were given
    // in SetUp.
    EXPECT_EQ(sizes, (std::vector<std::string>{"320 x 240 (BGR3)", "160 x 120 (BGR3)", "640 x 480 (BGR3)"}));

    // Rebuilt downstream: the new size reaches the grab filter.
    make(CLSID_FrameGrabFilter, IID_IBaseFilter, grabFilter_);
    make(CLSID_AVIDec, IID_IBaseFilter, decompressor_);
    ASSERT_EQ(graph_->AddFilter(grabFilter_.p, w(u"Dib Filter")), S_OK);
    ASSERT_EQ(graph_->AddFilter(decompressor_.p, w(u"AVI Decompress")), S_OK);
    ASSERT_EQ(graph_->Render(capturePin_.p), S_OK);
    // Asked for anew, because the earlier interface belongs to the grab filter that was removed.
    // The graph itself stayed, so control_ remains usable.
    ASSERT_EQ(grabFilter_.p->QueryInterface(IID_IFrameGrab, grab_.putVoid()), S_OK);
    EXPECT_EQ(nextClass(capturePin_.p), CLSID_AVIDec);
    {
        // The block releases both pins before destroy() and the live-object check.
        Ref<IPin> decOut, grabOut;
        decOut.p = firstPin(decompressor_.p, PINDIR_OUTPUT);
        grabOut.p = firstPin(grabFilter_.p, PINDIR_OUTPUT);
        EXPECT_EQ(nextClass(decOut.p), CLSID_FrameGrabFilter);
        EXPECT_EQ(nextClass(grabOut.p), CLSID_VideoRenderer);
    }
    ASSERT_EQ(control_->Run(), S_OK);
    Grabbed g;
    ASSERT_TRUE(pumpUntil([&] { return grab(grab_.p, g); }));
    // The chosen 640 by 480 must have travelled through the new decompressor to the new grab
    // filter.
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    spec.reset();
    destroy();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(CaptureGraphTest, PinsRefuseWrongConnections) {
    build();
    ASSERT_EQ(control_->Stop(), S_OK);
    Ref<IPin> decIn, grabIn;
    decIn.p = firstPin(decompressor_.p, PINDIR_INPUT);
    grabIn.p = firstPin(grabFilter_.p, PINDIR_INPUT);
    // The grab filter takes RGB24 only; the capture pin gives the driver's format.
    Ref<IPin> decOut;
    decOut.p = firstPin(decompressor_.p, PINDIR_OUTPUT);
    // Disconnect acts on one end, so both pins of each connection are named. S_OK for all four
    // shows that each was still connected when its turn came.
    for (IPin* p : {capturePin_.p, decIn.p, decOut.p, grabIn.p})
        ASSERT_EQ(graph_->Disconnect(p), S_OK);
    EXPECT_EQ(graph_->ConnectDirect(capturePin_.p, grabIn.p, nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
    // S_FALSE means there was nothing to disconnect: the refused connection left no trace on the
    // pin.
    EXPECT_EQ(graph_->Disconnect(grabIn.p), S_FALSE);
    // Until its input is connected the decompressor has nothing to offer.
    EXPECT_EQ(decOut->Connect(grabIn.p, nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
    // The same pair in three calls: it connects once, is refused while connected, and is refused
    // when the call starts from the input pin.
    EXPECT_EQ(capturePin_->Connect(decIn.p, nullptr), S_OK);
    EXPECT_EQ(capturePin_->Connect(decIn.p, nullptr), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(decIn->Connect(capturePin_.p, nullptr), VFW_E_INVALID_DIRECTION);
    // A running graph keeps its connections.
    ASSERT_EQ(control_->Run(), S_OK);
    // The refusal must leave the connection in place; the graph is stopped before the teardown.
    EXPECT_EQ(capturePin_->Disconnect(), VFW_E_NOT_STOPPED);
    ASSERT_EQ(control_->Stop(), S_OK);
    for (Ref<IPin>* r : {&decIn, &grabIn, &decOut})
        r->reset();
    destroy();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// The installation step registers the frame-grab filter like any server: its
// class is found through the registry, in the user's store.
TEST(FrameGrabRegistration, InstallStepRegistersTheFilter) {
    // Reads a key's default value and tells two failures apart: a key that doesn't exist, and one
    // whose value can't be read or isn't text.
    auto queryText = [](const char* key) {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return std::string("<missing>");
        char buf[2048] = "";
        DWORD size = sizeof buf, type = 0;
        const LSTATUS e = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(k);
        return e == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : std::string("<bad>");
    };
    const char* key = "CLSID\\{40AF8200-4E6E-11D4-878D-00C0F6B0D1A7}\\InprocServer32";
    // The registration tool runs as a process of its own, so what the test reads afterwards must
    // have come through the registry.
    ASSERT_EQ(std::system((std::string(LH_REGSVR_PATH) + " " + LH_EZRGB24_PATH).c_str()), 0);
    const std::string path = queryText(key);
    EXPECT_NE(path.find("ezrgb24.ax"), std::string::npos) << path;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FrameGrabFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    // The object has to go before CoUninitialize, which may unload the library holding its code.
    if (filter)
        filter->Release();
    CoUninitialize();
    ASSERT_EQ(std::system((std::string(LH_REGSVR_PATH) + " /u " + LH_EZRGB24_PATH).c_str()), 0);
    // The missing marker shows that the key itself is gone, not just its value.
    EXPECT_EQ(queryText(key), "<missing>");
}
