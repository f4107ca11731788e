// The system device enumerator through COM: registration, the video input
// category over synthetic devices, the friendly names, and empty categories.
#include "dshow/CaptureDevices.h"
#include "dshow/dshow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using lh::dshow::SyntheticDevice;

// Follows the path an application takes to a camera: enumerator, moniker, then property bag or
// filter. The fixture registers the classes, starts COM and points the V4L2 search at an empty
// folder, so the synthetic list alone decides what is found. Tests that enumerate set that list
// before they ask for an enumerator. Both settings outlive the fixture, so TearDown resets them.
extern "C" HRESULT WINAPI DllRegisterServer();

namespace {

class DeviceEnumTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs; that is why it checks
    // devEnum_ for null.
    void SetUp() override {
        ASSERT_EQ(DllRegisterServer(), S_OK);
        // SUCCEEDED also takes S_FALSE, which means COM was already started on this thread and
        // still needs its matching CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // No V4L2 nodes: an empty folder stands for a machine without cameras.
        const char* sandbox = std::getenv("LH_SANDBOX");
        ASSERT_NE(sandbox, nullptr);
        fs::path none = fs::path(sandbox) / "no-video-devices";
        fs::create_directories(none);
        lh::dshow::setV4l2DeviceFolder(none.string());
        ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                   reinterpret_cast<void**>(&devEnum_)),
                  S_OK);
        ASSERT_NE(devEnum_, nullptr);
    }
    void TearDown() override {
        if (devEnum_)
            devEnum_->Release();
        lh::dshow::setSyntheticDevices(nullptr);
        lh::dshow::setV4l2DeviceFolder("");
        CoUninitialize();
    }

    // Failures come back as marker strings instead of ending the test, so the caller's comparison
    // shows which step went wrong.
    static std::u16string friendlyName(IMoniker* m) {
        IPropertyBag* bag = nullptr;
        if (m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)) != S_OK)
            return u"<no bag>";
        VARIANT v;
        // Read takes the incoming type as the one wanted, and VT_EMPTY leaves the choice to the
        // bag.
        VariantInit(&v);
        std::u16string name = u"<no name>";
        if (bag->Read(reinterpret_cast<LPCOLESTR>(u"FriendlyName"), &v, nullptr) == S_OK && v.vt == VT_BSTR) {
            // The length comes from the BSTR's own count, not from a search for the terminator;
            // the next check then proves that a terminator follows the counted characters.
            name.assign(reinterpret_cast<const char16_t*>(v.bstrVal), SysStringLen(v.bstrVal));
            EXPECT_EQ(v.bstrVal[name.size()], 0);
        }
        // Frees the BSTR, which is possible only because the name has been copied.
        VariantClear(&v);
        bag->Release();
        return name;
    }

    ICreateDevEnum* devEnum_ = nullptr;
};

TEST_F(DeviceEnumTest, ListsSyntheticDevicesByNameInOrder) {
    // The names are UTF-8: C3 BC is U+00FC. The literal is split after \xBC because the "be" that
    // follows would otherwise be read as more hex digits of the same escape.
    const std::vector<SyntheticDevice> devices = {
        {"Gone camera", false, 320, 240},
        {"Kamera \xC3\xBC" "ber dem Tisch", true, 320, 240},
    };
    lh::dshow::setSyntheticDevices(&devices);

    IEnumMoniker* list = nullptr;
    ASSERT_EQ(devEnum_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0), S_OK);
    ASSERT_NE(list, nullptr);

    IMoniker* got[3] = {};
    ULONG fetched = 0;
    // Three are asked for and two exist, so the answer is S_FALSE with a count of 2. The third
    // slot started null, and the release loop below skips null slots.
    EXPECT_EQ(list->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(friendlyName(got[0]), u"Gone camera");
    EXPECT_EQ(friendlyName(got[1]), u"Kamera \u00FCber dem Tisch");

    // The device that went away is listed but cannot be bound.
    IUnknown* filter = nullptr;
    EXPECT_FALSE(SUCCEEDED(got[0]->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter))));
    EXPECT_EQ(filter, nullptr);
    // A property bag is the only storage.
    void* other = reinterpret_cast<void*>(1);
    // The pointer starts as 1, so finding it null proves that the failing call cleared it.
    EXPECT_EQ(got[1]->BindToStorage(nullptr, nullptr, IID_IMoniker, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    for (IMoniker* m : got)
        if (m)
            m->Release();

    // Skip, Reset and Clone walk the same list.
    EXPECT_EQ(list->Next(1, got, nullptr), S_FALSE);
    EXPECT_EQ(list->Reset(), S_OK);
    EXPECT_EQ(list->Skip(1), S_OK);
    IEnumMoniker* copy = nullptr;
    // The copy is taken at position 1 of 2. Skip(2) then runs the original off its end with
    // S_FALSE, while the copy still yields the second device, so the two positions are
    // independent.
    ASSERT_EQ(list->Clone(&copy), S_OK);
    EXPECT_EQ(list->Skip(2), S_FALSE);
    ASSERT_EQ(copy->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(friendlyName(got[0]), u"Kamera \u00FCber dem Tisch");
    got[0]->Release();
    copy->Release();
    list->Release();
}

TEST_F(DeviceEnumTest, PropertyBagRefusesWhatItDoesNotHold) {
    const std::vector<SyntheticDevice> devices = {{"Only", true, 320, 240}};
    lh::dshow::setSyntheticDevices(&devices);
    IEnumMoniker* list = nullptr;
    ASSERT_EQ(devEnum_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0), S_OK);
    IMoniker* m = nullptr;
    ASSERT_EQ(list->Next(1, &m, nullptr), S_OK);
    IPropertyBag* bag = nullptr;
    ASSERT_EQ(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(bag->Read(reinterpret_cast<LPCOLESTR>(u"NoSuchProperty"), &v, nullptr), E_INVALIDARG);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // Asks for the name as an integer, which is refused rather than converted.
    v.vt = VT_I4;
    EXPECT_EQ(bag->Read(reinterpret_cast<LPCOLESTR>(u"FriendlyName"), &v, nullptr), E_INVALIDARG);
    // The variant still asks for VT_I4, yet the answer is E_POINTER: the null name is what
    // decides.
    EXPECT_EQ(bag->Read(nullptr, &v, nullptr), E_POINTER);
    bag->Release();
    m->Release();
    list->Release();
}

TEST_F(DeviceEnumTest, EmptyOrUnknownCategoryGivesNoEnumerator) {
    struct Case {
        const char* what;
        const std::vector<SyntheticDevice>* synthetic;
        const CLSID* category;
    };
    const std::vector<SyntheticDevice> none;
    const std::vector<SyntheticDevice> one = {{"Camera", true, 320, 240}};
    const std::vector<Case> cases = {
        {"no V4L2 device, no synthetic device", &none, &CLSID_VideoInputDeviceCategory},
        {"another category", &one, &CLSID_AudioInputDeviceCategory},
    };
    for (const Case& c : cases) {
        lh::dshow::setSyntheticDevices(c.synthetic);
        // A non-null start value shows that the enumerator is set to null. S_FALSE passes
        // SUCCEEDED, so callers must test for S_OK or for the pointer.
        IEnumMoniker* list = reinterpret_cast<IEnumMoniker*>(1);
        EXPECT_EQ(devEnum_->CreateClassEnumerator(*c.category, &list, 0), S_FALSE) << c.what;
        EXPECT_EQ(list, nullptr) << c.what;
    }
    // The last case left one camera in the list, so the null out pointer is the only reason for
    // the refusal.
    EXPECT_EQ(devEnum_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, nullptr, 0), E_POINTER);
}

TEST_F(DeviceEnumTest, SyntheticSwitchTurnsTheTestPatternOn) {
    // A null list, unlike an empty one, stands for no list at all and leaves the choice to the
    // environment variable.
    lh::dshow::setSyntheticDevices(nullptr);
    setenv("LH_VIDGRAB_SOURCE", "synthetic", 1);
    auto devices = lh::dshow::captureDevices();
    // Unset before the first ASSERT, as a failure there would leave the variable set for later
    // tests. The last check shows that it is read anew on each call.
    unsetenv("LH_VIDGRAB_SOURCE");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Synthetic test pattern");
    EXPECT_EQ(devices[0].width, 320);
    EXPECT_EQ(devices[0].height, 240);
    EXPECT_TRUE(lh::dshow::captureDevices().empty());
}

}  // namespace
