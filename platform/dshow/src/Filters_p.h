// Building blocks of the library's filters: media types, samples, pins that
// connect and push samples, and a filter base that owns its pins.
#pragma once

#include "DeviceEnum.h"
#include "dshow/CaptureDevices.h"
#include "dshow/filters.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace lh::dshow {

// A video media type with a VIDEOINFOHEADER, as the library's pins speak it.
struct VideoType {
    GUID subtype{};
    int width = 0, height = 0;
    WORD bitCount = 24;
    DWORD compression = 0;  // BI_RGB or the driver's four-character code
    DWORD imageSize = 0;
};

// Bytes per row of an RGB24 sample: rows are padded to 4 bytes.
inline size_t rgbStride(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

LHDSHOW_API VideoType rgbType(int width, int height);
// A new media type (format block from CoTaskMemAlloc).
LHDSHOW_API AM_MEDIA_TYPE makeMediaType(const VideoType& v);
LHDSHOW_API AM_MEDIA_TYPE* newMediaType(const VideoType& v);
LHDSHOW_API AM_MEDIA_TYPE copyMediaType(const AM_MEDIA_TYPE& mt);
// The video fields of a type; false when it is not video with a VIDEOINFOHEADER
// of a size the layer takes.
LHDSHOW_API bool readVideoType(const AM_MEDIA_TYPE& mt, VideoType& out);

// A held interface pointer, released when it goes.
template <class T>
struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { reset(); }
    void reset() {
        if (p)
            p->Release();
        p = nullptr;
    }
    T** put() {
        reset();
        return &p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// IDispatch's calls, which no caller of the graph's interfaces makes.
template <class Base>
class NoDispatch : public Base {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

// This library's instance, and its window classes registered once.
HINSTANCE libraryInstance();
void registerWindowClass(const char* name, WNDPROC proc);

class Filter;

// A pin of a filter; its references are the filter's.
class LHDSHOW_API Pin : public IPin {
public:
    Pin(Filter& filter, PIN_DIRECTION dir, std::u16string name);
    virtual ~Pin();

    HRESULT QueryInterface(REFIID riid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Connect(IPin* receive, const AM_MEDIA_TYPE* mt) override;
    HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* dir) override;
    HRESULT QueryId(LPWSTR* id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
    HRESULT QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
    HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    bool connected() const { return connected_ != nullptr; }
    IPin* peer() const { return connected_; }
    const AM_MEDIA_TYPE& mediaType() const { return type_; }
    PIN_DIRECTION direction() const { return dir_; }
    // Output pins: pushes one sample to the connected input pin.
    HRESULT deliver(const uint8_t* data, size_t length);

protected:
    // The types the pin offers, best first (an output pin connects with the first
    // one the other side takes).
    virtual std::vector<VideoType> offered() { return {}; }
    virtual bool accepts(const AM_MEDIA_TYPE& mt) = 0;
    virtual void connectedWith(const AM_MEDIA_TYPE&) {}
    virtual void disconnected() {}
    // Further interfaces of the pin (IMemInputPin, IAMStreamConfig, ...).
    virtual void* extraInterface(REFIID) { return nullptr; }

    Filter& filter_;

private:
    PIN_DIRECTION dir_;
    std::u16string name_;
    IPin* connected_ = nullptr;
    IMemInputPin* sink_ = nullptr;
    AM_MEDIA_TYPE type_{};
};

// An input pin that takes samples and hands them to its filter.
class LHDSHOW_API InputPin : public Pin, public IMemInputPin {
public:
    using Pin::Pin;
    HRESULT QueryInterface(REFIID riid, void** out) override { return Pin::QueryInterface(riid, out); }
    ULONG AddRef() override { return Pin::AddRef(); }
    ULONG Release() override { return Pin::Release(); }

    HRESULT GetAllocator(IMemAllocator**) override { return VFW_E_NO_INTERFACE; }
    HRESULT NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    HRESULT ReceiveCanBlock() override { return S_FALSE; }

protected:
    void* extraInterface(REFIID riid) override;
};

class LHDSHOW_API Filter : public Counted<IBaseFilter> {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT GetClassID(CLSID* out) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;
    HRESULT SetSyncSource(IReferenceClock*) override { return S_OK; }
    HRESULT GetSyncSource(IReferenceClock** clock) override;
    HRESULT EnumPins(IEnumPins** out) override;
    HRESULT FindPin(LPCWSTR id, IPin** out) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    FILTER_STATE state() const { return state_; }
    // Called on the streaming thread with each sample of an input pin.
    virtual HRESULT receive(InputPin& pin, const uint8_t* data, size_t length) = 0;

protected:
    explicit Filter(const CLSID& clsid) : clsid_(clsid) {}
    ~Filter() override;
    // Takes ownership of the pin.
    Pin* addPin(Pin* pin);
    virtual HRESULT starting() { return S_OK; }
    virtual void stopping() {}
    virtual void* extraInterface(REFIID) { return nullptr; }
    IFilterGraph* graph() const { return graph_; }

private:
    CLSID clsid_;
    std::vector<Pin*> pins_;
    IFilterGraph* graph_ = nullptr;  // not held: the graph holds the filter
    std::u16string name_;
    // Read by input pins on the streaming thread.
    std::atomic<FILTER_STATE> state_{State_Stopped};
};

// A filter with one input and one output pin whose output is RGB24 of the
// input's size: `transform` turns each input sample into an RGB24 sample
// (rows padded to 4 bytes, bottom row first) or answers false to drop it.
class LHDSHOW_API TransformFilter : public Filter {
protected:
    explicit TransformFilter(const CLSID& clsid);
    // Whether the input pin takes the type.
    virtual bool acceptsInput(const VideoType& v) = 0;
    virtual bool transform(const VideoType& in, const uint8_t* data, size_t length, std::vector<uint8_t>& out) = 0;
    HRESULT receive(InputPin& pin, const uint8_t* data, size_t length) override;

    InputPin* input_;
    Pin* output_;
    VideoType inType_;

private:
    friend class TransformInput;
    friend class TransformOutput;
    std::vector<uint8_t> buffer_;
};

HRESULT createFilterGraph(REFIID riid, void** out);
HRESULT createCaptureGraphBuilder(REFIID riid, void** out);
HRESULT createDecompressor(REFIID riid, void** out);
HRESULT createColourConverter(REFIID riid, void** out);
HRESULT createVideoRenderer(REFIID riid, void** out);
HRESULT createProcAmpPage(REFIID riid, void** out);
HRESULT createStreamConfigPage(REFIID riid, void** out);
// The capture filter over one device; VFW_E_NOT_FOUND when it cannot be opened.
HRESULT createCaptureFilter(const CaptureDevice& device, REFIID riid, void** out);

// A class an in-process server of filters serves.
struct ServerClass {
    typedef HRESULT (*Maker)(REFIID riid, void** out);
    const CLSID* clsid;
    const char* name;
    Maker make;
};
// DllGetClassObject over the table.
LHDSHOW_API HRESULT serveClass(std::span<const ServerClass> classes, REFCLSID clsid, REFIID riid, void** out);
// Registers the classes under HKEY_CLASSES_ROOT\CLSID with the path of the
// library that holds `inLibrary`.
LHDSHOW_API HRESULT registerServer(std::span<const ServerClass> classes, const void* inLibrary);
LHDSHOW_API HRESULT unregisterServer(std::span<const ServerClass> classes);

template <class T>
HRESULT handOut(T* object, REFIID riid, void** out) {
    if (!object)
        return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

}  // namespace lh::dshow
