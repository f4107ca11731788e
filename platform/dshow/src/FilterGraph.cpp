// The filter graph (filters by name, rendering a pin through the filters in
// the graph, run and stop, the video window of its renderer) and the capture
// graph builder over it.
#include "Filters_p.h"

#include <algorithm>
#include <new>
#include <string>

namespace lh::dshow {

HRESULT makeFilterList(const std::vector<IBaseFilter*>& filters, IEnumFilters** out);

namespace {

// Render goes no deeper than this many filters below the pin.
constexpr int kMaxRenderDepth = 8;

std::vector<IPin*> pinsOf(IBaseFilter* f, PIN_DIRECTION want) {
    std::vector<IPin*> out;
    ComRef<IEnumPins> list;
    if (f->EnumPins(list.put()) != S_OK)
        return out;
    IPin* pin = nullptr;
    while (list->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (pin->QueryDirection(&d) == S_OK && d == want)
            out.push_back(pin);
        else
            pin->Release();
    }
    return out;
}

void releaseAll(std::vector<IPin*>& pins) {
    for (IPin* p : pins)
        p->Release();
    pins.clear();
}

IBaseFilter* ownerOf(IPin* pin) {
    PIN_INFO info{};
    if (pin->QueryPinInfo(&info) != S_OK)
        return nullptr;
    IBaseFilter* f = info.pFilter;
    if (f)
        f->Release();  // the graph holds it
    return f;
}

bool isConnected(IPin* pin) {
    IPin* other = nullptr;
    if (pin->ConnectedTo(&other) != S_OK)
        return false;
    other->Release();
    return true;
}

void breakConnection(IPin* out) {
    IPin* in = nullptr;
    if (out->ConnectedTo(&in) == S_OK) {
        in->Disconnect();
        in->Release();
    }
    out->Disconnect();
}

class FilterGraph final : public Counted<IGraphBuilder>, public NoDispatch<IMediaControl>, public NoDispatch<IVideoWindow> {
public:
    ~FilterGraph() override {
        Stop();
        while (!filters_.empty())
            RemoveFilter(filters_.back().filter);
    }

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder)
            *out = static_cast<IGraphBuilder*>(this);
        else if (riid == IID_IMediaControl)
            *out = static_cast<IMediaControl*>(this);
        else if (riid == IID_IVideoWindow)
            *out = static_cast<IVideoWindow*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return Counted<IGraphBuilder>::AddRef(); }
    ULONG Release() override { return Counted<IGraphBuilder>::Release(); }

    // ---- IFilterGraph ----
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
        if (!filter)
            return E_POINTER;
        for (const Entry& e : filters_)
            if (e.filter == filter)
                return E_INVALIDARG;
        std::u16string base = name ? std::u16string(reinterpret_cast<const char16_t*>(name)) : u"Filter";
        std::u16string unique = base;
        // A name already taken gets a number, as " 0001".
        for (int n = 1; named(unique); ++n) {
            char16_t digits[8];
            for (int i = 0, v = n; i < 4; ++i, v /= 10)
                digits[3 - i] = char16_t(u'0' + v % 10);
            unique = base + u" " + std::u16string(digits, 4);
        }
        HRESULT hr = filter->JoinFilterGraph(this, reinterpret_cast<LPCWSTR>(unique.c_str()));
        if (FAILED(hr))
            return hr;
        filter->AddRef();
        filters_.push_back({filter, unique});
        if (state_ != State_Stopped)
            filter->Run(0);
        return unique == base ? S_OK : VFW_S_DUPLICATE_NAME;
    }
    HRESULT RemoveFilter(IBaseFilter* filter) override {
        auto at = std::find_if(filters_.begin(), filters_.end(), [filter](const Entry& e) { return e.filter == filter; });
        if (at == filters_.end())
            return VFW_E_NOT_FOUND;
        filter->Stop();
        for (PIN_DIRECTION d : {PINDIR_INPUT, PINDIR_OUTPUT}) {
            std::vector<IPin*> pins = pinsOf(filter, d);
            for (IPin* p : pins)
                breakConnection(p);
            releaseAll(pins);
        }
        filters_.erase(at);
        filter->JoinFilterGraph(nullptr, nullptr);
        filter->Release();
        return S_OK;
    }
    HRESULT EnumFilters(IEnumFilters** out) override {
        if (!out)
            return E_POINTER;
        std::vector<IBaseFilter*> list;
        for (const Entry& e : filters_)
            list.push_back(e.filter);
        return makeFilterList(list, out);
    }
    HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** out) override {
        if (!name || !out)
            return E_POINTER;
        *out = nullptr;
        for (const Entry& e : filters_)
            if (e.name == reinterpret_cast<const char16_t*>(name)) {
                e.filter->AddRef();
                *out = e.filter;
                return S_OK;
            }
        return VFW_E_NOT_FOUND;
    }
    HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override {
        if (!out || !in)
            return E_POINTER;
        if (state_ != State_Stopped)
            return VFW_E_NOT_STOPPED;
        return out->Connect(in, mt);
    }
    HRESULT Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT Disconnect(IPin* pin) override {
        if (!pin)
            return E_POINTER;
        return pin->Disconnect();
    }
    HRESULT SetDefaultSyncSource() override { return S_OK; }

    // ---- IGraphBuilder ----
    HRESULT Connect(IPin* out, IPin* in) override {
        if (!out || !in)
            return E_POINTER;
        if (state_ != State_Stopped)
            return VFW_E_NOT_STOPPED;
        return out->Connect(in, nullptr);
    }
    HRESULT Render(IPin* out) override {
        if (!out)
            return E_POINTER;
        if (state_ != State_Stopped)
            return VFW_E_NOT_STOPPED;
        PIN_DIRECTION d;
        if (out->QueryDirection(&d) != S_OK || d != PINDIR_OUTPUT)
            return VFW_E_INVALID_DIRECTION;
        if (isConnected(out))
            return VFW_E_ALREADY_CONNECTED;
        return renderPin(out, 0) ? S_OK : VFW_E_CANNOT_RENDER;
    }
    HRESULT RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    HRESULT SetLogFile(DWORD_PTR) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }

    // ---- IMediaControl ----
    HRESULT Run() override {
        if (state_ == State_Running)
            return S_OK;
        // Downstream filters first, so that the first frames find them running.
        for (auto e = filters_.rbegin(); e != filters_.rend(); ++e) {
            HRESULT hr = e->filter->Run(0);
            if (FAILED(hr)) {
                Stop();
                return hr;
            }
        }
        state_ = State_Running;
        return S_OK;
    }
    HRESULT Pause() override {
        for (auto e = filters_.rbegin(); e != filters_.rend(); ++e)
            e->filter->Pause();
        state_ = State_Paused;
        return S_OK;
    }
    // Sources first, so that no frame is pushed into a stopped filter.
    HRESULT Stop() override {
        for (const Entry& e : filters_)
            e.filter->Stop();
        state_ = State_Stopped;
        return S_OK;
    }
    HRESULT GetState(LONG, OAFilterState* state) override {
        if (!state)
            return E_POINTER;
        *state = state_;
        return S_OK;
    }
    HRESULT RenderFile(BSTR) override { return E_NOTIMPL; }
    HRESULT AddSourceFilter(BSTR, IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
    HRESULT StopWhenReady() override { return Stop(); }

    // ---- IVideoWindow: the renderer's in the graph ----
#define LH_FORWARD(call, ...)                                                                                   \
    {                                                                                                           \
        ComRef<IVideoWindow> window_;                                                                              \
        if (!videoWindow(window_.put()))                                                                        \
            return E_NOINTERFACE;                                                                               \
        return window_->call(__VA_ARGS__);                                                                        \
    }
    HRESULT put_Caption(BSTR v) override LH_FORWARD(put_Caption, v)
    HRESULT get_Caption(BSTR* v) override LH_FORWARD(get_Caption, v)
    HRESULT put_WindowStyle(LONG v) override LH_FORWARD(put_WindowStyle, v)
    HRESULT get_WindowStyle(LONG* v) override LH_FORWARD(get_WindowStyle, v)
    HRESULT put_WindowStyleEx(LONG v) override LH_FORWARD(put_WindowStyleEx, v)
    HRESULT get_WindowStyleEx(LONG* v) override LH_FORWARD(get_WindowStyleEx, v)
    HRESULT put_AutoShow(LONG v) override LH_FORWARD(put_AutoShow, v)
    HRESULT get_AutoShow(LONG* v) override LH_FORWARD(get_AutoShow, v)
    HRESULT put_WindowState(LONG v) override LH_FORWARD(put_WindowState, v)
    HRESULT get_WindowState(LONG* v) override LH_FORWARD(get_WindowState, v)
    HRESULT put_BackgroundPalette(LONG v) override LH_FORWARD(put_BackgroundPalette, v)
    HRESULT get_BackgroundPalette(LONG* v) override LH_FORWARD(get_BackgroundPalette, v)
    HRESULT put_Visible(LONG v) override LH_FORWARD(put_Visible, v)
    HRESULT get_Visible(LONG* v) override LH_FORWARD(get_Visible, v)
    HRESULT put_Left(LONG v) override LH_FORWARD(put_Left, v)
    HRESULT get_Left(LONG* v) override LH_FORWARD(get_Left, v)
    HRESULT put_Width(LONG v) override LH_FORWARD(put_Width, v)
    HRESULT get_Width(LONG* v) override LH_FORWARD(get_Width, v)
    HRESULT put_Top(LONG v) override LH_FORWARD(put_Top, v)
    HRESULT get_Top(LONG* v) override LH_FORWARD(get_Top, v)
    HRESULT put_Height(LONG v) override LH_FORWARD(put_Height, v)
    HRESULT get_Height(LONG* v) override LH_FORWARD(get_Height, v)
    HRESULT put_Owner(OAHWND v) override LH_FORWARD(put_Owner, v)
    HRESULT get_Owner(OAHWND* v) override LH_FORWARD(get_Owner, v)
    HRESULT put_MessageDrain(OAHWND v) override LH_FORWARD(put_MessageDrain, v)
    HRESULT get_MessageDrain(OAHWND* v) override LH_FORWARD(get_MessageDrain, v)
    HRESULT get_BorderColor(LONG* v) override LH_FORWARD(get_BorderColor, v)
    HRESULT put_BorderColor(LONG v) override LH_FORWARD(put_BorderColor, v)
    HRESULT get_FullScreenMode(LONG* v) override LH_FORWARD(get_FullScreenMode, v)
    HRESULT put_FullScreenMode(LONG v) override LH_FORWARD(put_FullScreenMode, v)
    HRESULT SetWindowForeground(LONG v) override LH_FORWARD(SetWindowForeground, v)
    HRESULT NotifyOwnerMessage(OAHWND h, LONG m, LONG_PTR w, LONG_PTR l) override
        LH_FORWARD(NotifyOwnerMessage, h, m, w, l)
    HRESULT SetWindowPosition(LONG l, LONG t, LONG w, LONG h) override LH_FORWARD(SetWindowPosition, l, t, w, h)
    HRESULT GetWindowPosition(LONG* l, LONG* t, LONG* w, LONG* h) override LH_FORWARD(GetWindowPosition, l, t, w, h)
    HRESULT GetMinIdealImageSize(LONG* w, LONG* h) override LH_FORWARD(GetMinIdealImageSize, w, h)
    HRESULT GetMaxIdealImageSize(LONG* w, LONG* h) override LH_FORWARD(GetMaxIdealImageSize, w, h)
    HRESULT GetRestorePosition(LONG* l, LONG* t, LONG* w, LONG* h) override LH_FORWARD(GetRestorePosition, l, t, w, h)
    HRESULT HideCursor(LONG v) override LH_FORWARD(HideCursor, v)
    HRESULT IsCursorHidden(LONG* v) override LH_FORWARD(IsCursorHidden, v)
#undef LH_FORWARD

private:
    static constexpr HRESULT VFW_S_DUPLICATE_NAME = 0x0004022DL;

    struct Entry {
        IBaseFilter* filter;
        std::u16string name;
    };

    bool named(const std::u16string& name) const {
        return std::any_of(filters_.begin(), filters_.end(), [&](const Entry& e) { return e.name == name; });
    }

    bool videoWindow(IVideoWindow** out) {
        for (const Entry& e : filters_)
            if (e.filter->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(out)) == S_OK)
                return true;
        return false;
    }

    // Every unconnected output pin of the filter rendered; a filter without
    // output pins ends the chain.
    bool renderOutputs(IBaseFilter* f, int depth) {
        std::vector<IPin*> outs = pinsOf(f, PINDIR_OUTPUT);
        bool ok = true;
        for (IPin* p : outs)
            if (ok && !isConnected(p))
                ok = renderPin(p, depth + 1);
        releaseAll(outs);
        return ok;
    }

    // Connects `in` and renders what follows it; undoes the connection when
    // the rest cannot be rendered.
    bool tryInput(IPin* out, IPin* in, IBaseFilter* f, int depth) {
        if (isConnected(in) || out->Connect(in, nullptr) != S_OK)
            return false;
        if (renderOutputs(f, depth))
            return true;
        breakConnection(out);
        return false;
    }

    bool tryFilter(IPin* out, IBaseFilter* f, int depth) {
        std::vector<IPin*> ins = pinsOf(f, PINDIR_INPUT);
        bool ok = false;
        for (IPin* in : ins)
            if (!ok)
                ok = tryInput(out, in, f, depth);
        releaseAll(ins);
        return ok;
    }

    // The pin through the filters already in the graph; else into a new video
    // renderer, or through a new decompressor into one.
    bool renderPin(IPin* out, int depth) {
        if (depth > kMaxRenderDepth)
            return false;
        IBaseFilter* self = ownerOf(out);
        std::vector<IBaseFilter*> candidates;
        for (const Entry& e : filters_)
            if (e.filter != self)
                candidates.push_back(e.filter);
        for (IBaseFilter* f : candidates)
            if (tryFilter(out, f, depth))
                return true;
        for (auto make : {createVideoRenderer, createDecompressor}) {
            ComRef<IBaseFilter> added;
            if (make(IID_IBaseFilter, added.putVoid()) != S_OK)
                continue;
            const char16_t* name = make == createVideoRenderer ? u"Video Renderer" : u"AVI Decompressor";
            if (FAILED(AddFilter(added.p, reinterpret_cast<LPCWSTR>(name))))
                continue;
            if (tryFilter(out, added.p, depth))
                return true;
            RemoveFilter(added.p);
        }
        return false;
    }

    std::vector<Entry> filters_;
    FILTER_STATE state_ = State_Stopped;
};

class CaptureGraphBuilder final : public Counted<ICaptureGraphBuilder> {
public:
    ~CaptureGraphBuilder() override {
        if (graph_)
            graph_->Release();
    }
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_ICaptureGraphBuilder) {
            AddRef();
            *out = static_cast<ICaptureGraphBuilder*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HRESULT SetFiltergraph(IGraphBuilder* graph) override {
        if (!graph)
            return E_POINTER;
        if (graph_)
            return E_UNEXPECTED;
        graph->AddRef();
        graph_ = graph;
        return S_OK;
    }
    HRESULT GetFiltergraph(IGraphBuilder** graph) override {
        if (!graph)
            return E_POINTER;
        *graph = graph_;
        if (!graph_)
            return E_UNEXPECTED;
        graph_->AddRef();
        return S_OK;
    }
    HRESULT SetOutputFileName(const GUID*, LPCOLESTR, IBaseFilter**, IFileSinkFilter**) override { return E_NOTIMPL; }
    HRESULT FindInterface(const GUID* category, IBaseFilter* filter, REFIID riid, void** out) override {
        if (!out || !filter)
            return E_POINTER;
        *out = nullptr;
        if (category && !(*category == PIN_CATEGORY_CAPTURE) && !(*category == PIN_CATEGORY_PREVIEW))
            return E_NOINTERFACE;
        // The capture pin first, the filter itself after.
        if (IPin* pin = capturePin(filter)) {
            HRESULT hr = pin->QueryInterface(riid, out);
            pin->Release();
            if (hr == S_OK)
                return S_OK;
        }
        if (category)
            return E_NOINTERFACE;
        return filter->QueryInterface(riid, out);
    }
    HRESULT RenderStream(const GUID* category, IUnknown* source, IBaseFilter*, IBaseFilter*) override {
        if (!graph_)
            return E_UNEXPECTED;
        if (category && !(*category == PIN_CATEGORY_CAPTURE) && !(*category == PIN_CATEGORY_PREVIEW))
            return E_INVALIDARG;
        ComRef<IBaseFilter> filter;
        if (!source || source->QueryInterface(IID_IBaseFilter, filter.putVoid()) != S_OK)
            return E_INVALIDARG;
        IPin* pin = capturePin(filter.p);
        if (!pin)
            return VFW_E_NOT_FOUND;
        HRESULT hr = graph_->Render(pin);
        pin->Release();
        return hr;
    }
    HRESULT ControlStream(const GUID*, IBaseFilter*, REFERENCE_TIME*, REFERENCE_TIME*, WORD, WORD) override {
        return E_NOTIMPL;
    }
    HRESULT AllocCapFile(LPCOLESTR, uint64_t) override { return E_NOTIMPL; }
    HRESULT CopyCaptureFile(LPOLESTR, LPOLESTR, int, IAMCopyCaptureFileProgress*) override { return E_NOTIMPL; }

private:
    // The first output pin that offers video.
    static IPin* capturePin(IBaseFilter* f) {
        std::vector<IPin*> outs = pinsOf(f, PINDIR_OUTPUT);
        IPin* found = nullptr;
        for (IPin* p : outs) {
            if (found)
                continue;
            ComRef<IEnumMediaTypes> types;
            if (p->EnumMediaTypes(types.put()) != S_OK)
                continue;
            AM_MEDIA_TYPE* mt = nullptr;
            while (!found && types->Next(1, &mt, nullptr) == S_OK) {
                if (mt->majortype == MEDIATYPE_Video) {
                    found = p;
                    found->AddRef();
                }
                DeleteMediaType(mt);
            }
        }
        releaseAll(outs);
        return found;
    }

    IGraphBuilder* graph_ = nullptr;
};

}  // namespace

HRESULT createFilterGraph(REFIID riid, void** out) { return handOut(new (std::nothrow) FilterGraph, riid, out); }
HRESULT createCaptureGraphBuilder(REFIID riid, void** out) {
    return handOut(new (std::nothrow) CaptureGraphBuilder, riid, out);
}

}  // namespace lh::dshow
