// The capture layer's test program: a window with the synthetic source's video
// window running in it and the capture filter's property frame opened over it.
// It prints where the video window and the frame's first slider are on the
// screen ("video L T R B", "slider L T R B"), so that a test can drive it with
// the mouse; closing the frame ends the program.
#include "dshow/CaptureDevices.h"
#include "dshow/filters.h"
#include "win32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

// Builds a capture graph in main, shows its video inside a host window and hands over to a message
// loop. The kOpenFrame message that main posts makes hostProc open the modal property frame from
// that loop. While the frame waits for input, its WM_ENTERIDLE messages let hostProc look for the
// slider, and the frame's return posts the quit message. The two globals carry the capture filter
// and the print state into the callbacks. Exit codes 2 to 6 tell which stage of the setup failed.
extern "C" HRESULT WINAPI DllRegisterServer();

namespace {

constexpr UINT kOpenFrame = WM_APP + 1;

// main fills this before it posts kOpenFrame and releases it last; openFrame only borrows it.
IBaseFilter* g_capture = nullptr;
// WM_ENTERIDLE comes again and again, so this keeps the slider line to one print. It is set only
// once a bar is found, so earlier idle messages just retry.
bool g_printedSlider = false;

void printRect(const char* what, HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    std::printf("%s %ld %ld %ld %ld\n", what, long(r.left), long(r.top), long(r.right), long(r.bottom));
    // Output to a file or pipe is buffered, so without the flush a waiting test would not see the
    // line while the program runs.
    std::fflush(stdout);
}

// EnumChildWindows calls this for descendants at every depth. lParam points to the best handle so
// far, null at first. With top edges 120, 90, 90 the second bar wins, as an equal top does not
// replace it.
BOOL CALLBACK topmostBar(HWND child, LPARAM lParam) {
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    auto* best = reinterpret_cast<HWND*>(lParam);
    if (strcasecmp(cls, "ScrollBar") == 0) {
        RECT a, b;
        GetWindowRect(child, &a);
        // The comma expression fills b only when there is a best so far; with none, the test is
        // true before b is read.
        if (!*best || (GetWindowRect(*best, &b), a.top < b.top))
            *best = child;
    }
    return TRUE;
}

void openFrame(HWND host) {
    ISpecifyPropertyPages* spec = nullptr;
    if (g_capture->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&spec)) != S_OK)
        return;
    CAUUID pages{};
    if (spec->GetPages(&pages) == S_OK) {
        IUnknown* object = g_capture;
        // The call is modal: it runs its own message loop and returns when the frame closes. The
        // page array came from GetPages, so it is freed only after that.
        OleCreatePropertyFrame(host, 30, 30, nullptr, 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr);
        CoTaskMemFree(pages.pElems);
    }
    spec->Release();
}

LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kOpenFrame:
        openFrame(hwnd);
        // Reached also when the filter has no property pages, so the program ends rather than
        // waits for a frame that never opened.
        PostQuitMessage(0);
        return 0;
    case WM_ENTERIDLE:
        if (!g_printedSlider) {
            HWND bar = nullptr;
            // For a modal dialog, lParam of WM_ENTERIDLE is the dialog's handle, so the search
            // covers the frame and not the host's video child.
            EnumChildWindows(reinterpret_cast<HWND>(lParam), topmostBar, reinterpret_cast<LPARAM>(&bar));
            if (bar) {
                printRect("slider", bar);
                g_printedSlider = true;
            }
        }
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// T must be the interface that i names, since the pointer passes through void*. The caller owns
// the reference; a failure gives null.
template <class T>
T* make(const CLSID& c, const IID& i) {
    void* out = nullptr;
    return CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, i, &out) == S_OK ? static_cast<T*>(out) : nullptr;
}

// The pin returned keeps the reference that Next gave it, so the caller releases it; pins passed
// over are released here. Null means no output pin.
IPin* outputPin(IBaseFilter* f) {
    IEnumPins* pins = nullptr;
    IPin* found = nullptr;
    if (f->EnumPins(&pins) != S_OK)
        return nullptr;
    IPin* p = nullptr;
    while (!found && pins->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (p->QueryDirection(&d) == S_OK && d == PINDIR_OUTPUT)
            found = p;
        else
            p->Release();
    }
    pins->Release();
    return found;
}

}  // namespace

int main() {
    const std::vector<lh::dshow::SyntheticDevice> devices = {{"Synthetic test pattern", true, 320, 240, {}, true}};
    lh::dshow::setSyntheticDevices(&devices);
    // With no device nodes to find, the first moniker below is the synthetic device whatever
    // cameras the machine has.
    lh::dshow::setV4l2DeviceFolder("/nonexistent");
    if (DllRegisterServer() != S_OK || FAILED(CoInitialize(nullptr)))
        return 2;

    WNDCLASSA wc{};
    wc.lpfnWndProc = hostProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = "CaptureWindowHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "CaptureWindowHost", "Capture", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 320,
                                nullptr, nullptr, nullptr, nullptr);

    ICreateDevEnum* devEnum = make<ICreateDevEnum>(CLSID_SystemDeviceEnum, IID_ICreateDevEnum);
    IEnumMoniker* list = nullptr;
    IMoniker* moniker = nullptr;
    // Each step needs the pointer from the one before, so the order matters. An empty category
    // answers S_FALSE, a success code, with a null list; hence the comparison with S_OK.
    if (!host || !devEnum || devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0) != S_OK ||
        list->Next(1, &moniker, nullptr) != S_OK ||
        moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&g_capture)) != S_OK)
        return 3;
    moniker->Release();
    list->Release();
    devEnum->Release();

    IGraphBuilder* graph = make<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    IBaseFilter* decompressor = make<IBaseFilter>(CLSID_AVIDec, IID_IBaseFilter);
    IPin* pin = outputPin(g_capture);
    if (!graph || !decompressor || !pin)
        return 4;
    graph->AddFilter(g_capture, reinterpret_cast<LPCWSTR>(u"Video Device"));
    graph->AddFilter(decompressor, reinterpret_cast<LPCWSTR>(u"AVI Decompress"));
    // Anything but S_OK is refused, so a success code for a partial render also ends the program.
    if (graph->Render(pin) != S_OK)
        return 5;
    pin->Release();
    IVideoWindow* window = nullptr;
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    window->put_Owner(reinterpret_cast<OAHWND>(host));
    window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
    // The position counts from the host's client area, because the window is already its child by
    // now.
    window->SetWindowPosition(10, 10, 320, 240);
    window->put_Visible(-1);
    if (control->Run() != S_OK)
        return 6;
    HWND video = nullptr;
    OAHWND owner = 0;
    window->get_Owner(&owner);
    // IVideoWindow gives out no handle of its own window, so it is found as the first child of its
    // owner.
    video = GetWindow(reinterpret_cast<HWND>(owner), GW_CHILD);
    if (video)
        printRect("video", video);
    PostMessageA(host, kOpenFrame, 0, 0);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    control->Stop();
    control->Release();
    window->put_Visible(0);
    // Hidden and detached first, so that destroying the host does not destroy the video window as
    // its child.
    window->put_Owner(0);
    window->Release();
    DestroyWindow(host);
    graph->RemoveFilter(decompressor);
    graph->RemoveFilter(g_capture);
    decompressor->Release();
    graph->Release();
    g_capture->Release();
    CoUninitialize();
    return 0;
}
