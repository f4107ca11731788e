// Media types, samples, pins and the filter base.
#include "Filters_p.h"

#include "dshow/FrameConvert.h"
#include "win32/module.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {

// Frees what the struct points to but not the struct itself, so it suits types held on the stack
// or in a field. Pointers and length are reset, which makes a second call on the same struct
// harmless.
void WINAPI FreeMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return;
    CoTaskMemFree(mt->pbFormat);
    mt->pbFormat = nullptr;
    mt->cbFormat = 0;
    if (mt->pUnk) {
        mt->pUnk->Release();
        mt->pUnk = nullptr;
    }
}

// For blocks that themselves came from CoTaskMemAlloc, such as those from newMediaType; a type
// held in a local or a field must go to FreeMediaType instead.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* mt) {
    FreeMediaType(mt);
    CoTaskMemFree(mt);
}

}  // extern "C"

// Puts the code in the first field of the standard FOURCC media GUID. YUY2, stored as 0x32595559,
// gives 32595559-0000-0010-8000-00AA00389B71.
GUID lhFourccSubtype(uint32_t fourcc) {
    return GUID{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

namespace lh::dshow {

HINSTANCE libraryInstance() {
    HMODULE self = nullptr;
    // Looks the module up by an address inside it, so the result is the module this code is linked
    // into, even when that is a DLL rather than the host program. The reference count is left
    // alone, so callers must not free the handle.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&libraryInstance), &self);
    return self;
}

void registerWindowClass(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    // A class already registered under this name is kept as it is, with its existing window
    // procedure, so repeated calls do nothing.
    if (GetClassInfoA(libraryInstance(), name, &wc))
        return;
    wc.lpfnWndProc = proc;
    wc.hInstance = libraryInstance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

VideoType rgbType(int width, int height) {
    return VideoType{MEDIASUBTYPE_RGB24, width, height, 24, BI_RGB, DWORD(rgbStride(width) * size_t(height))};
}

// The caller owns the format block and frees it with FreeMediaType. When allocation fails,
// pbFormat stays null and cbFormat 0, which newMediaType checks for and readVideoType rejects.
AM_MEDIA_TYPE makeMediaType(const VideoType& v) {
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = v.subtype;
    // Only uncompressed frames have one size for a given width and height.
    mt.bFixedSizeSamples = v.compression == BI_RGB;
    mt.bTemporalCompression = FALSE;
    mt.lSampleSize = v.imageSize;
    mt.formattype = FORMAT_VideoInfo;
    auto* vih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
    if (vih) {
        std::memset(vih, 0, sizeof *vih);
        // In units of 100 ns, so about 33.3 ms a frame, or 30 frames a second.
        vih->AvgTimePerFrame = 333333;
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih->bmiHeader.biWidth = v.width;
        vih->bmiHeader.biHeight = v.height;
        vih->bmiHeader.biPlanes = 1;
        vih->bmiHeader.biBitCount = v.bitCount;
        vih->bmiHeader.biCompression = v.compression;
        vih->bmiHeader.biSizeImage = v.imageSize;
        mt.cbFormat = sizeof(VIDEOINFOHEADER);
        mt.pbFormat = reinterpret_cast<BYTE*>(vih);
    }
    return mt;
}

// Returns either a complete type or null: if the format block could not be allocated, the outer
// block is freed too. The caller releases the result with DeleteMediaType.
AM_MEDIA_TYPE* newMediaType(const VideoType& v) {
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!mt)
        return nullptr;
    *mt = makeMediaType(v);
    if (!mt->pbFormat) {
        CoTaskMemFree(mt);
        return nullptr;
    }
    return mt;
}

AM_MEDIA_TYPE copyMediaType(const AM_MEDIA_TYPE& from) {
    AM_MEDIA_TYPE mt = from;
    // The struct copy above still shares the source's format block. Clearing the pointer first
    // means a failed allocation leaves an empty format rather than two owners of one block.
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    if (from.cbFormat && from.pbFormat) {
        mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(from.cbFormat));
        if (mt.pbFormat) {
            std::memcpy(mt.pbFormat, from.pbFormat, from.cbFormat);
            mt.cbFormat = from.cbFormat;
        }
    }
    // The copy holds its own reference, matching the Release in FreeMediaType.
    if (mt.pUnk)
        mt.pUnk->AddRef();
    return mt;
}

// Reads the type into out, which is left untouched on failure. A format block longer than
// VIDEOINFOHEADER is accepted and its tail ignored.
bool readVideoType(const AM_MEDIA_TYPE& mt, VideoType& out) {
    if (!(mt.majortype == MEDIATYPE_Video) || !(mt.formattype == FORMAT_VideoInfo) ||
        mt.cbFormat < sizeof(VIDEOINFOHEADER) || !mt.pbFormat)
        return false;
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, mt.pbFormat, sizeof vih);
    const BITMAPINFOHEADER& b = vih.bmiHeader;
    // Requiring a height of at least 1 also turns away top-down bitmaps, which carry a negative
    // height: 640 by -480 fails here.
    if (b.biWidth < 1 || b.biWidth > kMaxFrameSide || b.biHeight < 1 || b.biHeight > kMaxFrameSide)
        return false;
    out = VideoType{mt.subtype, int(b.biWidth), int(b.biHeight), b.biBitCount, b.biCompression, b.biSizeImage};
    return true;
}

namespace {

// One sample over a buffer the deliverer owns for the length of the call.
class Sample final : public Counted<IMediaSample> {
public:
    Sample(const uint8_t* data, size_t length) : data_(const_cast<uint8_t*>(data)), length_(LONG(length)) {}

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IMediaSample) {
            AddRef();
            *out = static_cast<IMediaSample*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HRESULT GetPointer(BYTE** buffer) override {
        if (!buffer)
            return E_POINTER;
        *buffer = data_;
        return S_OK;
    }
    LONG GetSize() override { return length_; }
    // Samples carry no time stamps; the setters accept a value and discard it.
    HRESULT GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return VFW_E_WRONG_STATE; }
    HRESULT SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
    HRESULT IsSyncPoint() override { return S_OK; }
    HRESULT SetSyncPoint(BOOL) override { return S_OK; }
    HRESULT IsPreroll() override { return S_FALSE; }
    HRESULT SetPreroll(BOOL) override { return S_OK; }
    LONG GetActualDataLength() override { return length_; }
    HRESULT SetActualDataLength(LONG length) override { return length <= length_ ? S_OK : E_INVALIDARG; }
    HRESULT GetMediaType(AM_MEDIA_TYPE** mt) override {
        if (mt)
            *mt = nullptr;
        // S_FALSE with a null type tells the receiver that the format has not changed since the
        // connection was made.
        return S_FALSE;
    }
    HRESULT SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT IsDiscontinuity() override { return S_FALSE; }
    HRESULT SetDiscontinuity(BOOL) override { return S_OK; }
    HRESULT GetMediaTime(int64_t*, int64_t*) override { return VFW_E_WRONG_STATE; }
    HRESULT SetMediaTime(int64_t*, int64_t*) override { return S_OK; }

private:
    uint8_t* data_;
    LONG length_;
};

// A VideoType owns nothing, so keep and drop have no work to do. Each give allocates a fresh media
// type for the caller to free, or yields null when memory runs out.
struct NewMediaTypes {
    static void keep(const VideoType&) {}
    static void drop(const VideoType&) {}
    static AM_MEDIA_TYPE* give(const VideoType& v) { return newMediaType(v); }
};
using MediaTypeList = SnapshotList<IEnumMediaTypes, AM_MEDIA_TYPE*, VideoType, NewMediaTypes>;

// Copies into task memory, which the caller frees with CoTaskMemFree. The extra unit holds the
// terminator: "XForm In" has 8 characters and takes 9 units.
LPWSTR taskString(const std::u16string& s) {
    auto* out = static_cast<WCHAR*>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
    if (out) {
        std::memcpy(out, s.data(), s.size() * sizeof(WCHAR));
        out[s.size()] = 0;
    }
    return out;
}

void copyName(const std::u16string& name, WCHAR* to) {
    // Longer names are cut to leave room for the terminator in the fixed array.
    const size_t n = std::min<size_t>(name.size(), kMaxFilterName - 1);
    std::memcpy(to, name.data(), n * sizeof(WCHAR));
    to[n] = 0;
}

}  // namespace

HRESULT makePinList(const std::vector<Pin*>& pins, IEnumPins** out) {
    // Converts each Pin* to its IPin base, giving the enumerator a list of its own that later
    // changes to the filter's pins do not touch.
    std::vector<IPin*> items(pins.begin(), pins.end());
    *out = new (std::nothrow) SnapshotList<IEnumPins, IPin*, IPin*, HeldPointers<IPin>>(IID_IEnumPins, std::move(items));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT makeFilterList(const std::vector<IBaseFilter*>& filters, IEnumFilters** out) {
    *out = new (std::nothrow)
        SnapshotList<IEnumFilters, IBaseFilter*, IBaseFilter*, HeldPointers<IBaseFilter>>(IID_IEnumFilters, filters);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- pins ----

Pin::Pin(Filter& filter, PIN_DIRECTION dir, std::u16string name) : filter_(filter), dir_(dir), name_(std::move(name)) {}

// Runs from the filter's destructor and drops whatever a connection still holds. The
// disconnected() hook is not called here.
Pin::~Pin() {
    if (sink_)
        sink_->Release();
    if (connected_)
        connected_->Release();
    FreeMediaType(&type_);
}

HRESULT Pin::QueryInterface(REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IPin)
        *out = static_cast<IPin*>(this);
    else
        *out = extraInterface(riid);
    if (!*out)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// A pin has no count of its own. A reference to a pin keeps its whole filter alive, and the pin
// lives exactly as long as the filter that owns it.
ULONG Pin::AddRef() { return filter_.AddRef(); }
ULONG Pin::Release() { return filter_.Release(); }

// Called on the output pin, which drives the negotiation. It tries candidate types in order until
// both this pin's accepts() and the receiver's ReceiveConnection agree on one.
HRESULT Pin::Connect(IPin* receive, const AM_MEDIA_TYPE* mt) {
    if (!receive)
        return E_POINTER;
    if (dir_ != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    if (connected_)
        return VFW_E_ALREADY_CONNECTED;
    if (filter_.state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    std::vector<AM_MEDIA_TYPE> tries;
    // A type with the video major type is the only candidate tried. With null or another major
    // type, the pin's own offers are used. Both branches store owned copies, so the loop below can
    // free them alike.
    if (mt && mt->majortype == MEDIATYPE_Video)
        tries.push_back(copyMediaType(*mt));
    else
        for (const VideoType& v : offered())
            tries.push_back(makeMediaType(v));
    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    // The loop runs on after a success so that the remaining candidates are freed; the connected_
    // test keeps them from being tried.
    for (AM_MEDIA_TYPE& t : tries) {
        if (!connected_ && accepts(t) && receive->ReceiveConnection(this, &t) == S_OK) {
            receive->AddRef();
            connected_ = receive;
            // A receiver without IMemInputPin still counts as connected, but deliver() then
            // returns VFW_E_NOT_CONNECTED.
            if (receive->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&sink_)) != S_OK)
                sink_ = nullptr;
            type_ = copyMediaType(t);
            connectedWith(type_);
            result = S_OK;
        }
        FreeMediaType(&t);
    }
    return result;
}

// The input side of Connect. It takes its own reference on the connector and its own copy of the
// type, since the connecting pin frees the candidate afterwards.
HRESULT Pin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
    if (!connector || !mt)
        return E_POINTER;
    if (dir_ != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    if (connected_)
        return VFW_E_ALREADY_CONNECTED;
    if (filter_.state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (!accepts(*mt))
        return VFW_E_TYPE_NOT_ACCEPTED;
    connector->AddRef();
    connected_ = connector;
    type_ = copyMediaType(*mt);
    connectedWith(type_);
    return S_OK;
}

// Undoes this side only; the peer pin keeps its own reference and type until Disconnect is called
// on it as well.
HRESULT Pin::Disconnect() {
    if (!connected_)
        return S_FALSE;
    if (filter_.state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (sink_)
        sink_->Release();
    sink_ = nullptr;
    // The fields are cleared before the peer is released, so anything that release sets off
    // already finds this pin disconnected.
    IPin* was = connected_;
    connected_ = nullptr;
    FreeMediaType(&type_);
    // FreeMediaType leaves the GUIDs and flags in place, so the struct is reset as a whole.
    type_ = AM_MEDIA_TYPE{};
    was->Release();
    disconnected();
    return S_OK;
}

HRESULT Pin::ConnectedTo(IPin** pin) {
    if (!pin)
        return E_POINTER;
    *pin = connected_;
    if (!connected_)
        return VFW_E_NOT_CONNECTED;
    connected_->AddRef();
    return S_OK;
}

HRESULT Pin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return E_POINTER;
    if (!connected_) {
        *mt = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    *mt = copyMediaType(type_);
    return S_OK;
}

HRESULT Pin::QueryPinInfo(PIN_INFO* info) {
    if (!info)
        return E_POINTER;
    info->pFilter = &filter_;
    // This reference belongs to the caller, who must release info->pFilter.
    filter_.AddRef();
    info->dir = dir_;
    copyName(name_, info->achName);
    return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* dir) {
    if (!dir)
        return E_POINTER;
    *dir = dir_;
    return S_OK;
}

// The id is the pin's name, the same string that Filter::FindPin compares against.
HRESULT Pin::QueryId(LPWSTR* id) {
    if (!id)
        return E_POINTER;
    *id = taskString(name_);
    return *id ? S_OK : E_OUTOFMEMORY;
}

HRESULT Pin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (!mt)
        return E_POINTER;
    return accepts(*mt) ? S_OK : S_FALSE;
}

HRESULT Pin::EnumMediaTypes(IEnumMediaTypes** out) {
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) MediaTypeList(IID_IEnumMediaTypes, offered());
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Wraps the buffer without copying it and passes it to the connected input within this call. The
// receiver's result is returned unchanged.
HRESULT Pin::deliver(const uint8_t* data, size_t length) {
    if (!sink_)
        return VFW_E_NOT_CONNECTED;
    auto* sample = new (std::nothrow) Sample(data, length);
    if (!sample)
        return E_OUTOFMEMORY;
    HRESULT hr = sink_->Receive(sample);
    sample->Release();
    return hr;
}

void* InputPin::extraInterface(REFIID riid) {
    return riid == IID_IMemInputPin ? static_cast<IMemInputPin*>(this) : nullptr;
}

HRESULT InputPin::Receive(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    // Paused is enough to receive; only a stopped filter refuses samples.
    if (!connected() || filter_.state() == State_Stopped)
        return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    if (sample->GetPointer(&data) != S_OK || !data)
        return E_POINTER;
    const LONG length = sample->GetActualDataLength();
    // Checked before the cast, as a negative length would turn into a huge size_t.
    if (length < 0)
        return E_INVALIDARG;
    return filter_.receive(*this, data, size_t(length));
}

// Stops at the first result other than S_OK, S_FALSE included, and processed counts only those
// before it. If the third of five samples is refused, processed is 2.
HRESULT InputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
    if (!samples || !processed)
        return E_POINTER;
    *processed = 0;
    for (LONG i = 0; i < count; ++i) {
        HRESULT hr = Receive(samples[i]);
        if (hr != S_OK)
            return hr;
        ++*processed;
    }
    return S_OK;
}

// ---- filters ----

Filter::~Filter() {
    // Deleted directly, because the pins' AddRef and Release only forward to this filter's count.
    for (Pin* p : pins_)
        delete p;
}

// The filter takes ownership of the pin, and FindPin searches in the order pins were added.
Pin* Filter::addPin(Pin* pin) {
    pins_.push_back(pin);
    return pin;
}

HRESULT Filter::QueryInterface(REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter || riid == IID_IBaseFilter)
        *out = static_cast<IBaseFilter*>(this);
    else
        *out = extraInterface(riid);
    if (!*out)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT Filter::GetClassID(CLSID* out) {
    if (!out)
        return E_POINTER;
    *out = clsid_;
    return S_OK;
}

HRESULT Filter::Stop() {
    // stopping() runs while state_ still holds the old state, and is skipped when the filter is
    // already stopped.
    if (state_ != State_Stopped)
        stopping();
    state_ = State_Stopped;
    return S_OK;
}

// starting() runs only when leaving Stopped, not on the way from Running to Paused. If it fails,
// the filter stays Stopped.
HRESULT Filter::Pause() {
    if (state_ == State_Stopped) {
        HRESULT hr = starting();
        if (FAILED(hr))
            return hr;
    }
    state_ = State_Paused;
    return S_OK;
}

HRESULT Filter::Run(REFERENCE_TIME) {
    if (state_ == State_Stopped) {
        // Going through Pause means starting() runs once on the way from Stopped to Running. The
        // start time is not used.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    state_ = State_Running;
    return S_OK;
}

// The timeout is ignored, since state changes are finished by the time Stop, Pause or Run returns.
HRESULT Filter::GetState(DWORD, FILTER_STATE* state) {
    if (!state)
        return E_POINTER;
    *state = state_;
    return S_OK;
}

HRESULT Filter::GetSyncSource(IReferenceClock** clock) {
    if (!clock)
        return E_POINTER;
    *clock = nullptr;
    return S_OK;
}

HRESULT Filter::EnumPins(IEnumPins** out) {
    if (!out)
        return E_POINTER;
    return makePinList(pins_, out);
}

HRESULT Filter::FindPin(LPCWSTR id, IPin** out) {
    if (!id || !out)
        return E_POINTER;
    *out = nullptr;
    const std::u16string want(reinterpret_cast<const char16_t*>(id));
    for (Pin* p : pins_) {
        LPWSTR name = nullptr;
        if (p->QueryId(&name) == S_OK) {
            const bool same = want == reinterpret_cast<const char16_t*>(name);
            CoTaskMemFree(name);
            if (same) {
                // The caller owns this reference, which in effect is one on the filter.
                p->AddRef();
                *out = p;
                return S_OK;
            }
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT Filter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info)
        return E_POINTER;
    copyName(name_, info->achName);
    info->pGraph = graph_;
    if (graph_)
        graph_->AddRef();
    return S_OK;
}

HRESULT Filter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    // Stored without AddRef: the graph holds its filters, so a counted pointer back would keep
    // both alive. Leaving the graph, with a null argument, clears the pointer and the name.
    graph_ = graph;
    name_ = graph && name ? std::u16string(reinterpret_cast<const char16_t*>(name)) : std::u16string();
    return S_OK;
}

// ---- transform filters ----

class TransformInput final : public InputPin {
public:
    explicit TransformInput(TransformFilter& f) : InputPin(f, PINDIR_INPUT, u"XForm In"), owner_(f) {}

protected:
    bool accepts(const AM_MEDIA_TYPE& mt) override {
        VideoType v;
        return readVideoType(mt, v) && owner_.acceptsInput(v);
    }
    // Records the input size and format in the filter, where the output pin's offers and receive()
    // read them.
    void connectedWith(const AM_MEDIA_TYPE& mt) override { readVideoType(mt, owner_.inType_); }
    void disconnected() override { owner_.inType_ = VideoType{}; }

private:
    TransformFilter& owner_;
};

class TransformOutput final : public Pin {
public:
    explicit TransformOutput(TransformFilter& f) : Pin(f, PINDIR_OUTPUT, u"XForm Out"), owner_(f) {}

protected:
    // RGB24 of the input's size, once the input is connected.
    std::vector<VideoType> offered() override {
        // Without an input there is no size to offer, and the empty list makes Connect return
        // VFW_E_NO_ACCEPTABLE_TYPES. With a 640 by 480 input, the single offer is 640 by 480
        // RGB24.
        if (!owner_.input_->connected())
            return {};
        return {rgbType(owner_.inType_.width, owner_.inType_.height)};
    }
    // Holds proposed types to the same rule as offered(): a connected input, RGB24 and exactly the
    // input's size, so no scaling is ever agreed to.
    bool accepts(const AM_MEDIA_TYPE& mt) override {
        VideoType v;
        return owner_.input_->connected() && readVideoType(mt, v) && v.subtype == MEDIASUBTYPE_RGB24 &&
               v.width == owner_.inType_.width && v.height == owner_.inType_.height;
    }

private:
    TransformFilter& owner_;
};

TransformFilter::TransformFilter(const CLSID& clsid) : Filter(clsid) {
    input_ = static_cast<InputPin*>(addPin(new TransformInput(*this)));
    output_ = addPin(new TransformOutput(*this));
}

// Converts into buffer_, which is reused from frame to frame, then sends it on. The transform runs
// even when no output is connected, and the downstream result goes back to the upstream caller.
HRESULT TransformFilter::receive(InputPin&, const uint8_t* data, size_t length) {
    if (!transform(inType_, data, length, buffer_))
        return S_OK;  // a frame that cannot be read is dropped; the stream goes on
    if (!output_->connected())
        return S_OK;
    return output_->deliver(buffer_.data(), buffer_.size());
}

}  // namespace lh::dshow
