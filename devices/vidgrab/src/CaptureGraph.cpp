// The capture graph: the devices the system's enumerator lists, the chosen
// device's capture filter rendered through the decompressor and the
// frame-grab filter into a video window, its teardown, and the frames taken
// from the grab filter.
#include "Vidgrab_p.h"

#include "ezrgb24/FrameGrab.h"

#include <cstring>
#include <memory>
#include <vector>

namespace vidgrab {

namespace {

// The interfaces take 16-bit characters; u"" literals have that width whatever the size of wchar_t
// on the host.
const WCHAR* wide(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }

template <class T>
bool make(const CLSID& clsid, const IID& iid, Ref<T>& out) {
    // Both the exact S_OK and a non-null pointer are asked for, so callers may use out without
    // another check.
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out.putVoid()) == S_OK && out.p;
}

// The video input category's monikers; false when there is none.
bool videoInputs(Ref<IEnumMoniker>& list) {
    Ref<ICreateDevEnum> devices;
    if (!make(CLSID_SystemDeviceEnum, IID_ICreateDevEnum, devices))
        return false;
    // For an empty category the enumerator answers S_FALSE, a success code, with a null list;
    // comparing with S_OK turns that into false.
    return devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, list.put(), 0) == S_OK && list.p;
}

// The capture filter of device `index`; null when it cannot be bound.
bool bindCaptureDevice(int index, Ref<IBaseFilter>& out) {
    // Dropped before anything can fail, so after a failed bind the caller's reference is null and
    // not the previous device's filter.
    out.reset();
    CaptureState& s = State();
    Ref<IEnumMoniker> list;
    if (s.count <= 0 || index < 0 || index >= s.count || !videoInputs(list))
        return false;
    list->Reset();
    // Walks a fresh enumerator to the device: index 2 skips two monikers and takes the third. Skip
    // answers S_FALSE when fewer are left, as when a device was unplugged since the list was read.
    if (index > 0 && list->Skip(ULONG(index)) != S_OK)
        return false;
    Ref<IMoniker> moniker;
    if (list->Next(1, moniker.put(), nullptr) != S_OK || !moniker.p)
        return false;
    return moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, out.putVoid()) == S_OK && out.p;
}

bool offersVideo(IPin* pin) {
    Ref<IEnumMediaTypes> types;
    if (pin->EnumMediaTypes(types.put()) != S_OK || !types.p)
        return false;
    bool video = false;
    AM_MEDIA_TYPE* mt = nullptr;
    while (!video && types->Next(1, &mt, nullptr) == S_OK && mt) {
        video = mt->majortype == MEDIATYPE_Video;
        // Each media type from Next belongs to the caller, so it is freed whether it matched or
        // not.
        DeleteMediaType(mt);
        mt = nullptr;
    }
    return video;
}

// The capture filter's first output pin that offers video.
bool findOutputPin(Ref<IPin>& out) {
    out.reset();
    Ref<IEnumPins> pins;
    if (!State().capture.p || State().capture->EnumPins(pins.put()) != S_OK || !pins.p)
        return false;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK && pin) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (pin->QueryDirection(&direction) == S_OK && direction == PINDIR_OUTPUT && offersVideo(pin)) {
            // The reference that Next added passes to out without another AddRef; pins that do not
            // match are released below. The reset at the top matters because this plain assignment
            // would not release an older pin.
            out.p = pin;
            return true;
        }
        pin->Release();
        pin = nullptr;
    }
    return false;
}

bool videoWindow(Ref<IVideoWindow>& out) {
    return State().graph.p && State().graph.p->QueryInterface(IID_IVideoWindow, out.putVoid()) == S_OK && out.p;
}

bool mediaControl(Ref<IMediaControl>& out) {
    return State().graph.p && State().graph.p->QueryInterface(IID_IMediaControl, out.putVoid()) == S_OK && out.p;
}

// The frame-grab filter, the decompressor and the colour converter.
bool makeDownstream() {
    // Stops at the first filter that cannot be made and leaves the earlier ones in the state;
    // assembleGraph releases them when that happens.
    CaptureState& s = State();
    return make(CLSID_FrameGrabFilter, IID_IBaseFilter, s.grab) && make(CLSID_AVIDec, IID_IBaseFilter, s.decompressor) &&
           make(CLSID_Colour, IID_IBaseFilter, s.colour);
}

// The first two added under their names and the capture pin rendered
// through them (the graph adds the video renderer).
bool renderCapturePin() {
    CaptureState& s = State();
    Ref<IPin> pin;
    // Filters already in the graph are tried first when Render looks for a way to connect the pin,
    // so both have to be added before it.
    if (s.graph->AddFilter(s.grab.p, wide(u"Dib Filter")) != S_OK ||
        s.graph->AddFilter(s.decompressor.p, wide(u"AVI Decompress")) != S_OK || !findOutputPin(pin))
        return false;
    // Any success code will do, including the one for a pin that was only partly rendered.
    return SUCCEEDED(s.graph->Render(pin.p));
}

// Every filter the output pins of `filter` lead to, depth first, disconnected
// and taken out of the graph.
void removeDownstream(IBaseFilter* filter) {
    // Walks the connections from the given filter, which itself stays in the graph. Filters
    // disconnect only while stopped, so callers stop the graph first.
    CaptureState& s = State();
    Ref<IEnumPins> pins;
    if (!filter || filter->EnumPins(pins.put()) != S_OK || !pins.p)
        return;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK && pin) {
        Ref<IPin> own;
        // The wrapper takes over the reference from Next, so every continue below releases the
        // pin.
        own.p = pin;
        pin = nullptr;
        PIN_DIRECTION direction = PINDIR_INPUT;
        Ref<IPin> next;
        if (own->QueryDirection(&direction) != S_OK || direction != PINDIR_OUTPUT ||
            own->ConnectedTo(next.put()) != S_OK || !next.p)
            continue;
        PIN_INFO info{};
        if (next->QueryPinInfo(&info) != S_OK || !info.pFilter)
            continue;
        Ref<IBaseFilter> downstream;
        // QueryPinInfo adds a reference to the filter it reports; holding it here releases it and
        // keeps the filter alive until it has been removed.
        downstream.p = info.pFilter;
        // The recursion comes before the disconnecting, since the connections are the only way to
        // reach the filters further down. With device, decompressor and renderer in a row, the
        // renderer is removed first.
        removeDownstream(downstream.p);
        // Disconnect breaks only the side it is given, so both pins of the connection need a call.
        s.graph->Disconnect(next.p);
        s.graph->Disconnect(own.p);
        s.graph->RemoveFilter(downstream.p);
    }
}

void releaseDownstream() {
    CaptureState& s = State();
    s.grab.reset();
    s.decompressor.reset();
    s.colour.reset();
}

// Gives up the references only; taking the filters out of the graph is left to DestroyGraph, which
// does it before calling this.
void releaseAll() {
    CaptureState& s = State();
    releaseDownstream();
    s.capture.reset();
    s.graph.reset();
    s.builder.reset();
}

// The graph for the capture filter already bound: the builder, the graph and
// the filters made, added and rendered; everything released on a failure.
bool assembleGraph() {
    CaptureState& s = State();
    if (!make(CLSID_CaptureGraphBuilder, IID_ICaptureGraphBuilder, s.builder) ||
        !make(CLSID_FilterGraph, IID_IGraphBuilder, s.graph) || s.builder->SetFiltergraph(s.graph.p) != S_OK ||
        !makeDownstream() || s.graph->AddFilter(s.capture.p, wide(u"Video Device")) != S_OK ||
        !renderCapturePin()) {
        // DestroyGraph returns at once when there is no graph, so releaseAll is called as well: it
        // drops the builder and the bound capture filter if the graph itself could not be made.
        if (s.graph.p)
            DestroyGraph();
        releaseAll();
        return false;
    }
    return true;
}

// A dialog of the driver's own (IAMVfwCaptureDialogs); false without one.
bool driverDialog(int which, HWND parent) {
    // The capture filter must be bound; both callers check it. True means that the driver has such
    // dialogs, not that the user changed anything, as the result of ShowDialog is not looked at.
    Ref<IAMVfwCaptureDialogs> dialogs;
    if (State().capture.p->QueryInterface(IID_IAMVfwCaptureDialogs, dialogs.putVoid()) != S_OK || !dialogs.p)
        return false;
    dialogs->ShowDialog(which, parent);
    return true;
}

void showPropertyPages(IUnknown* object, HWND parent) {
    Ref<ISpecifyPropertyPages> specify;
    if (!object || object->QueryInterface(IID_ISpecifyPropertyPages, specify.putVoid()) != S_OK || !specify.p)
        return;
    CAUUID pages{};
    if (specify->GetPages(&pages) != S_OK)
        return;
    OleCreatePropertyFrame(parent, 30, 30, nullptr, 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr);
    // GetPages allocates the array of page ids and leaves it to the caller to free.
    CoTaskMemFree(pages.pElems);
}

void rebuildDownstream() {
    if (makeDownstream())
        renderCapturePin();
    // Rendering again creates a new video renderer, whose window has to be given its owner, place
    // and size anew.
    PlaceVideoWindow();
}

}  // namespace

namespace {

// Made on first use and held by pointer, so that ResetStateForTests can replace the whole state at
// once.
std::unique_ptr<CaptureState>& stateHolder() {
    static std::unique_ptr<CaptureState> state = std::make_unique<CaptureState>();
    return state;
}

}  // namespace

CaptureState& State() { return *stateHolder(); }

// The graph is torn down while the old state still holds it. References obtained from State()
// before this call dangle afterwards.
void ResetStateForTests() {
    DestroyGraph();
    stateHolder() = std::make_unique<CaptureState>();
}

bool EnumerateCaptureDevices() {
    Ref<IEnumMoniker> list;
    if (!videoInputs(list))
        return false;
    CaptureState& s = State();
    // Reached only once an enumerator exists, so a failed call keeps the earlier list.
    s.count = 0;
    list->Reset();
    IMoniker* moniker = nullptr;
    while (s.count < kVidgrabMaxDevices && list->Next(1, &moniker, nullptr) == S_OK && moniker) {
        char* name = s.names[s.count];
        // A device whose name cannot be read is still counted, with an empty name; otherwise the
        // list's indexes would no longer match the enumerator positions that bindCaptureDevice
        // skips to.
        name[0] = '\0';
        Ref<IPropertyBag> bag;
        if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid()) == S_OK && bag.p) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            if (bag->Read(wide(u"FriendlyName"), &value, nullptr) == S_OK && value.vt == VT_BSTR && value.bstrVal) {
                // The call answers 0 when the name does not fit in 80 bytes and may then leave it
                // without an end; the zero in the last byte cuts it to 79.
                if (!WideCharToMultiByte(CP_ACP, 0, value.bstrVal, -1, name, kVidgrabNameSize, nullptr, nullptr))
                    name[kVidgrabNameSize - 1] = '\0';
                name[kVidgrabNameSize - 1] = '\0';
            }
            // Frees the string that Read allocated.
            VariantClear(&value);
        }
        moniker->Release();
        moniker = nullptr;
        ++s.count;
    }
    return true;
}

int BuildGraphForDevice(int index) {
    CaptureState& s = State();
    // An existing graph is kept whatever index is asked for, so a change of device needs
    // DestroyGraph first, as in OnChoseDevice.
    if (s.graph.p)
        return s.deviceNumber;
    if (s.count == 0)
        EnumerateCaptureDevices();
    if (!bindCaptureDevice(index, s.capture)) {
        showNoDevice(s.parent, MB_ICONINFORMATION);
        return 0;
    }
    if (!assembleGraph())
        return 0;
    PlaceVideoWindow();
    return s.deviceNumber;
}

void PlaceVideoWindow() {
    CaptureState& s = State();
    Ref<IVideoWindow> window;
    // Does nothing until the dialog has stored its window in the state, so the dialog calls it
    // again from WM_INITDIALOG for a graph built earlier.
    if (!s.dialog || !videoWindow(window))
        return;
    window->put_Owner(reinterpret_cast<OAHWND>(s.dialog));
    window->put_WindowStyle(WS_CHILD);
    RECT area = {};
    if (HWND frame = GetDlgItem(s.dialog, kVidgrabPreviewArea)) {
        GetWindowRect(frame, &area);
        // From screen to dialog coordinates, since the video window becomes a child of the dialog;
        // the rectangle is converted as two points.
        MapWindowPoints(nullptr, s.dialog, reinterpret_cast<POINT*>(&area), 2);
    }
    LONG left = area.left, top = area.top, width = area.right - area.left, height = area.bottom - area.top;
    Ref<IAMStreamConfig> config;
    AM_MEDIA_TYPE* mt = nullptr;
    if (s.builder.p &&
        s.builder->FindInterface(&PIN_CATEGORY_PREVIEW, s.capture.p, IID_IAMStreamConfig, config.putVoid()) == S_OK &&
        config.p && config->GetFormat(&mt) == S_OK && mt) {
        if (mt->formattype == FORMAT_VideoInfo && mt->pbFormat && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            const LONG videoWidth = info->bmiHeader.biWidth;
            // A negative height marks rows stored top first; only its size matters here.
            const LONG videoHeight = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
            // Smaller than the area: centred at its own size; else the area's extent.
            if (videoWidth > 0 && videoWidth < width) {
                // An area 320 wide at left 10 with a video 160 wide gives left 10 + 80 = 90 and
                // width 160.
                left += (width - videoWidth) / 2;
                width = videoWidth;
            }
            if (videoHeight > 0 && videoHeight < height) {
                top += (height - videoHeight) / 2;
                height = videoHeight;
            }
        }
        DeleteMediaType(mt);
    }
    window->SetWindowPosition(left, top, width, height);
    // -1 is the automation value for true.
    window->put_Visible(-1);
}

}  // namespace vidgrab

using namespace vidgrab;

extern "C" {

// The count from the last enumeration; asking for it does not look for devices.
LH_EXPORT int GetCapDeviceCount() { return State().count; }

LH_EXPORT const char* GetNthCapDeviceName(int index) {
    const CaptureState& s = State();
    if (s.count == 0 || index < 0 || index >= s.count)
        return nullptr;
    // Points into the shared state: the next enumeration overwrites the text, so a caller that
    // keeps the name must copy it.
    return s.names[index];
}

LH_EXPORT void OnChoseDevice(int index) {
    CaptureState& s = State();
    if (index < 0 || index >= s.count)
        return;
    // Remembered before StopRender clears the flag, so that the new device starts only if the old
    // one was running.
    const int wasRunning = s.running;
    if (wasRunning)
        StopRender();
    DestroyGraph();
    BuildGraphForDevice(index);
    if (wasRunning)
        StartRender();
}

LH_EXPORT int BuildRenderGraph() {
    CaptureState& s = State();
    if (s.graph.p)
        return s.deviceNumber;
    if (s.count == 0)
        EnumerateCaptureDevices();
    int bound = -1;
    // Takes the first device that binds: if device 0 fails and device 1 works, the answer is 2.
    for (int i = 0; i < s.count && bound < 0; ++i)
        if (bindCaptureDevice(i, s.capture))
            bound = i;
    if (bound < 0) {
        showNoDevice(s.parent, MB_ICONINFORMATION);
        return 0;
    }
    s.deviceNumber = bound + 1;
    if (!assembleGraph()) {
        s.deviceNumber = 0;
        return 0;
    }
    Ref<IVideoWindow> window;
    if (videoWindow(window)) {
        window->put_Owner(reinterpret_cast<OAHWND>(s.parent));
        window->put_WindowStyle(WS_CHILD);
        // Kept at zero size under the parent until PlaceVideoWindow gives it a place in the
        // dialog.
        window->SetWindowPosition(0, 0, 0, 0);
        window->put_Visible(-1);
    }
    return s.deviceNumber;
}

LH_EXPORT int StartRender() {
    CaptureState& s = State();
    if (s.running)
        return 1;
    Ref<IMediaControl> control;
    // Run may answer S_FALSE while the filters are still starting, which counts as success here.
    if (!s.grab.p || !mediaControl(control) || FAILED(control->Run()))
        return 0;
    s.running = 1;
    return 1;
}

LH_EXPORT int StopRender() {
    CaptureState& s = State();
    if (!s.running)
        return 1;
    Ref<IMediaControl> control;
    // On a failure the running flag stays set, so a later call tries again.
    if (!mediaControl(control) || FAILED(control->Stop()))
        return 0;
    s.running = 0;
    return 1;
}

LH_EXPORT HGLOBAL GetRenderDib() {
    CaptureState& s = State();
    Ref<IFrameGrab> grab;
    if (!s.running || !s.grab.p || s.grab.p->QueryInterface(IID_IFrameGrab, grab.putVoid()) != S_OK || !grab.p)
        return nullptr;
    HGLOBAL frame = nullptr;
    LONG width = 0, height = 0;
    if (grab->GetFrame(&frame, &width, &height) != S_OK || !frame || width <= 0 || height <= 0)
        return nullptr;
    // The lock brackets the copy out of the filter's block, and each path below reaches the
    // matching Lock(0). The size check multiplies as size_t, not as LONG: 640 x 480 needs 921600
    // bytes. Only the new DIB passes to the caller.
    grab->Lock(1);
    HGLOBAL dib = nullptr;
    // The block holds at least the frame it told of; a smaller one is refused.
    if (GlobalSize(frame) >= size_t(width) * size_t(height) * 3)
        if (const auto* rows = static_cast<const uint8_t*>(GlobalLock(frame))) {
            dib = frameToDib(rows, int(width), int(height));
            GlobalUnlock(frame);
        }
    grab->Lock(0);
    return dib;
}

LH_EXPORT int DestroyGraph() {
    CaptureState& s = State();
    if (!s.graph.p)
        return 1;
    // Stopped first, because the pins cannot be disconnected while the graph runs.
    if (s.running)
        StopRender();
    removeDownstream(s.capture.p);
    if (s.capture.p)
        s.graph->RemoveFilter(s.capture.p);
    Ref<IVideoWindow> window;
    if (videoWindow(window)) {
        window->put_Owner(0);
        window->SetWindowPosition(0, 0, 0, 0);
        window->put_Visible(0);
    }
    // Filters that the walk from the capture pin did not reach are gathered first and removed
    // afterwards, as removing one puts the enumerator out of step with the graph.
    std::vector<IBaseFilter*> left;
    Ref<IEnumFilters> list;
    if (s.graph->EnumFilters(list.put()) == S_OK && list.p) {
        IBaseFilter* filter = nullptr;
        while (list->Next(1, &filter, nullptr) == S_OK && filter) {
            left.push_back(filter);
            filter = nullptr;
        }
    }
    list.reset();
    for (IBaseFilter* filter : left) {
        s.graph->RemoveFilter(filter);
        // Gives back the reference that Next added.
        filter->Release();
    }
    releaseAll();
    s.running = 0;
    return 1;
}

LH_EXPORT void WDMSetVideoSource(HWND parent) {
    CaptureState& s = State();
    if (s.deviceNumber > 0 && s.deviceNumber <= s.count &&
        std::strcmp(s.names[s.deviceNumber - 1], "Sound Vision Stream Driver") == 0) {
        MessageBeep(0);
        return;
    }
    if (parent)
        s.parent = parent;
    // The dialogs are modal but still dispatch messages, so a second request can arrive while one
    // is open; the two flags turn it away.
    if (s.sourceOpen || s.formatOpen || !s.capture.p)
        return;
    s.sourceOpen = 1;
    const int wasRunning = s.running;
    if (wasRunning)
        StopRender();
    // The driver's dialog may change what the device delivers, so the chain behind it is taken
    // out, released and rendered anew. The property pages leave the connections as they are.
    if (driverDialog(VfwCaptureDialog_Source, s.parent)) {
        removeDownstream(s.capture.p);
        releaseDownstream();
        rebuildDownstream();
    } else {
        showPropertyPages(s.capture.p, s.parent);
    }
    if (wasRunning)
        StartRender();
    s.sourceOpen = 0;
}

LH_EXPORT void WDMSetVideoFormat(HWND parent) {
    CaptureState& s = State();
    if (parent)
        s.parent = parent;
    if (s.sourceOpen || s.formatOpen)
        return;
    s.formatOpen = 1;
    s.dialogActive = 0;
    const int wasRunning = s.running;
    if (wasRunning)
        StopRender();
    if (s.capture.p) {
        if (driverDialog(VfwCaptureDialog_Format, s.parent)) {
            removeDownstream(s.capture.p);
        } else {
            // The pin's format changes only while it is not connected.
            removeDownstream(s.capture.p);
            Ref<IPin> pin;
            // The pin is looked up after the disconnecting and its own pages are shown, not the
            // filter's; without a video output pin no pages appear, but the chain is still
            // rebuilt.
            if (findOutputPin(pin))
                showPropertyPages(pin.p, s.parent);
            if (s.parent)
                InvalidateRect(s.parent, nullptr, TRUE);
        }
        releaseDownstream();
        rebuildDownstream();
        if (s.parent)
            SetFocus(s.parent);
        if (wasRunning)
            StartRender();
    }
    // Cleared on every way out, so that a later dialog can open.
    s.formatOpen = 0;
    s.dialogActive = 1;
}

}  // extern "C"
