// The system device enumerator: one moniker per capture device of the video
// input category, each with a property bag holding its friendly name.
#include "Filters_p.h"

#include "dshow/CaptureDevices.h"
#include "win32/text.h"

#include <atomic>
#include <new>
#include <string>
#include <vector>

extern "C" {
// Values as the interfaces are documented.
const CLSID CLSID_SystemDeviceEnum = {0x62BE5D10, 0x60EB, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const CLSID CLSID_VideoInputDeviceCategory = {
    0x860BB310, 0x5D01, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const CLSID CLSID_AudioInputDeviceCategory = {
    0x33D9A762, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const IID IID_ICreateDevEnum = {0x29840822, 0x5B84, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const IID IID_IEnumMoniker = {0x00000102, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistStream = {0x00000109, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPropertyBag = {0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
}

namespace lh::dshow {

std::atomic<int> gLiveObjects{0};

namespace {

template <class T>
HRESULT hand(T* object, void** out) {
    object->AddRef();
    *out = object;
    return S_OK;
}

std::u16string wide(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()),
                            reinterpret_cast<LPWSTR>(out.data()), n);
    return out;
}

class PropertyBag final : public Counted<IPropertyBag> {
public:
    explicit PropertyBag(const CaptureDevice& d) : device_(d) {}

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IPropertyBag)
            return hand(static_cast<IPropertyBag*>(this), out);
        return E_NOINTERFACE;
    }
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        if (!name || !value)
            return E_POINTER;
        std::u16string key(reinterpret_cast<const char16_t*>(name));
        if (key == u"FriendlyName" || key == u"DevicePath") {
            if (value->vt != VT_EMPTY && value->vt != VT_BSTR)
                return E_INVALIDARG;
            std::u16string text = wide(key == u"FriendlyName" ? device_.name : device_.path);
            BSTR b = SysAllocStringLen(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<UINT>(text.size()));
            if (!b)
                return E_OUTOFMEMORY;
            value->vt = VT_BSTR;
            value->bstrVal = b;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return E_FAIL; }

private:
    CaptureDevice device_;
};

class DeviceMoniker final : public Counted<IMoniker> {
public:
    explicit DeviceMoniker(const CaptureDevice& d) : device_(d) {}

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IMoniker || riid == IID_IPersist || riid == IID_IPersistStream)
            return hand(static_cast<IMoniker*>(this), out);
        return E_NOINTERFACE;
    }
    HRESULT GetClassID(CLSID* out) override {
        if (!out)
            return E_POINTER;
        *out = CLSID_SystemDeviceEnum;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream*) override { return E_NOTIMPL; }
    HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(uint64_t*) override { return E_NOTIMPL; }

    // The capture filter over the device; a device that cannot be opened fails.
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!device_.bindable)
            return E_FAIL;
        return createCaptureFilter(device_, riid, out);
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!(riid == IID_IPropertyBag))
            return E_NOINTERFACE;
        auto* bag = new (std::nothrow) PropertyBag(device_);
        if (!bag)
            return E_OUTOFMEMORY;
        HRESULT hr = bag->QueryInterface(riid, out);
        bag->Release();
        return hr;
    }
    HRESULT Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
        if (!reduced)
            return E_POINTER;
        AddRef();
        *reduced = this;
        return MK_S_REDUCED_TO_SELF;
    }
    HRESULT ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
    HRESULT Enum(BOOL, IEnumMoniker** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return S_OK;
    }
    HRESULT IsEqual(IMoniker* other) override { return other == this ? S_OK : S_FALSE; }
    HRESULT Hash(DWORD* hash) override {
        if (!hash)
            return E_POINTER;
        *hash = static_cast<DWORD>(std::hash<std::string>{}(device_.name + '\n' + device_.path));
        return S_OK;
    }
    HRESULT IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    HRESULT GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    HRESULT Inverse(IMoniker**) override { return E_NOTIMPL; }
    HRESULT CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT IsSystemMoniker(DWORD* kind) override {
        if (!kind)
            return E_POINTER;
        *kind = 0;
        return S_FALSE;
    }

private:
    static constexpr HRESULT MK_S_REDUCED_TO_SELF = 0x000401E2L;
    CaptureDevice device_;
};

struct MonikerOfDevice {
    static void keep(const CaptureDevice&) {}
    static void drop(const CaptureDevice&) {}
    static IMoniker* give(const CaptureDevice& d) { return new (std::nothrow) DeviceMoniker(d); }
};
using MonikerList = SnapshotList<IEnumMoniker, IMoniker*, CaptureDevice, MonikerOfDevice>;

class DeviceEnumerator final : public Counted<ICreateDevEnum> {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_ICreateDevEnum)
            return hand(static_cast<ICreateDevEnum*>(this), out);
        return E_NOINTERFACE;
    }
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!(category == CLSID_VideoInputDeviceCategory))
            return S_FALSE;
        std::vector<CaptureDevice> devices = captureDevices();
        if (devices.empty())
            return S_FALSE;
        *out = new (std::nothrow) MonikerList(IID_IEnumMoniker, std::move(devices));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
};

}  // namespace

HRESULT createDeviceEnumerator(REFIID riid, void** out) {
    auto* e = new (std::nothrow) DeviceEnumerator;
    if (!e)
        return E_OUTOFMEMORY;
    HRESULT hr = e->QueryInterface(riid, out);
    e->Release();
    return hr;
}

}  // namespace lh::dshow
