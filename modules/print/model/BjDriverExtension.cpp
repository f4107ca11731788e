/*
 * Talks to a printer driver through its exported BJDeviceMode function to read and write the media
 * and borderless items, then picks a driver paper that fits a page. The work is done on devmode_,
 * a private copy of the printer's DEVMODE: Bind or CopyDevMode fills it, Item passes it to the
 * driver in wide form and takes it back, and ApplyDevMode merges it into the caller's DEVMODE.
 * Bind has to come first and IsBjDriver next, since Item fails without an entry point. SetUp runs
 * the whole sequence for one page size.
 */
#include "BjDriverExtension.h"

#include <cstring>

namespace print {

namespace {

constexpr int32_t kVersionLow = 0x10000;
constexpr int32_t kVersionHigh = 0x1FFFF;
constexpr int kSizeTolerance = 10;  // tenths of a millimetre
constexpr size_t kMaxDevModeBytes = 1 << 16;

size_t DevModeBytes(const DEVMODEA* dm) { return size_t(dm->dmSize) + dm->dmDriverExtra; }

}  // namespace

// Answers an empty vector for a null, too short or oversized DEVMODE, and callers test for that.
// Otherwise the result is 64 bytes longer than the ANSI form: a public part of 156 bytes with 1000
// driver bytes becomes 220 + 1000 = 1220.
std::vector<BYTE> WidenDevMode(const DEVMODEA* dm) {
    std::vector<BYTE> out;
    if (!dm || dm->dmSize < sizeof(DEVMODEA) || DevModeBytes(dm) > kMaxDevModeBytes)
        return out;
    out.assign(sizeof(DevModeWide) + dm->dmDriverExtra, 0);
    auto* w = reinterpret_cast<DevModeWide*>(out.data());
    // Each byte becomes one UTF-16 unit of the same value, with no code page conversion.
    for (int i = 0; i < CCHDEVICENAME; ++i)
        w->dmDeviceName[i] = dm->dmDeviceName[i];
    std::memcpy(&w->dmSpecVersion, &dm->dmSpecVersion, offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
    for (int i = 0; i < CCHFORMNAME; ++i)
        w->dmFormName[i] = dm->dmFormName[i];
    std::memcpy(w->rest, &dm->dmLogPixels, sizeof w->rest);
    // The block copied above brought the ANSI dmSize along. It must name the wide size, because
    // the driver's bytes are found at dmSize from the start and NarrowDevMode refuses any other
    // value.
    w->dmSize = WORD(sizeof(DevModeWide));
    // The driver's own bytes follow the public part in either form.
    std::memcpy(out.data() + sizeof(DevModeWide), reinterpret_cast<const BYTE*>(dm) + dm->dmSize, dm->dmDriverExtra);
    return out;
}

// The reverse of WidenDevMode. The buffer length is checked against the sizes the structure itself
// claims, since the driver may have changed them, and a mismatch gives an empty vector.
std::vector<BYTE> NarrowDevMode(const DevModeWide* w, size_t bytes) {
    std::vector<BYTE> out;
    if (!w || bytes < sizeof(DevModeWide) || w->dmSize != sizeof(DevModeWide) ||
        bytes < size_t(w->dmSize) + w->dmDriverExtra)
        return out;
    out.assign(sizeof(DEVMODEA) + w->dmDriverExtra, 0);
    auto* dm = reinterpret_cast<DEVMODEA*>(out.data());
    // A unit of 0x80 or above has no plain ASCII byte and becomes a question mark.
    for (int i = 0; i < CCHDEVICENAME; ++i)
        dm->dmDeviceName[i] = w->dmDeviceName[i] < 0x80 ? BYTE(w->dmDeviceName[i]) : '?';
    std::memcpy(&dm->dmSpecVersion, &w->dmSpecVersion, offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
    for (int i = 0; i < CCHFORMNAME; ++i)
        dm->dmFormName[i] = w->dmFormName[i] < 0x80 ? BYTE(w->dmFormName[i]) : '?';
    std::memcpy(&dm->dmLogPixels, w->rest, sizeof w->rest);
    dm->dmSize = WORD(sizeof(DEVMODEA));
    std::memcpy(out.data() + sizeof(DEVMODEA), reinterpret_cast<const BYTE*>(w) + sizeof(DevModeWide), w->dmDriverExtra);
    return out;
}

BjDriverExtension::BjDriverExtension() {
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
    // If the version call fails, mode_ keeps its initial 3.
    if (GetVersionExA(&v))
        mode_ = v.dwPlatformId != VER_PLATFORM_WIN32_NT ? 1 : v.dwMajorVersion <= 4 ? 2 : 3;
}

BjDriverExtension::~BjDriverExtension() { Release(); }

// The entry point lies inside the library, so both are dropped together; a kept entry_ would point
// into unloaded code.
void BjDriverExtension::Release() {
    if (library_)
        FreeLibrary(library_);
    library_ = nullptr;
    entry_ = nullptr;
    isBj_ = 0;
}

// Handle and info are borrowed, not owned: the caller must keep them alive while this object uses
// them and bind again after reopening the printer.
void BjDriverExtension::Bind(HANDLE printer, PRINTER_INFO_2A* info) {
    printer_ = printer;
    info_ = info;
    CopyDevMode();
}

// Keeps the first port of a comma-separated list, so "LPT1:,LPT2:" gives "LPT1:". Without a comma,
// find answers npos and the whole text stays.
std::string BjDriverExtension::PortName() const {
    std::string port = info_ && info_->pPortName ? info_->pPortName : "";
    return port.substr(0, port.find(','));
}

// Loads the driver's own library and accepts it only if it exports the entry point and reports a
// version in the expected range. Every refusal leaves no library loaded, and on success it stays
// loaded for Item.
int BjDriverExtension::IsBjDriver(const char* printerName) {
    Release();
    // Drivers of the 16-bit systems are reached only through a thunk
    // library, which this system does not have.
    if (!printer_ || mode_ == 1 || !printerName)
        return 0;
    deviceName_ = printerName;
    DWORD needed = 0;
    // The first call has no buffer and only asks for the size.
    GetPrinterDriverA(printer_, nullptr, 2, nullptr, 0, &needed);
    if (needed == 0 || needed > (1u << 24))
        return 0;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverA(printer_, nullptr, 2, buffer.data(), needed, &needed))
        return 0;
    const char* path = reinterpret_cast<DRIVER_INFO_2A*>(buffer.data())->pDriverPath;
    if (!path || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return 0;
    driverPath_ = path;
    library_ = LoadLibraryA(path);
    if (!library_)
        return 0;
    entry_ = reinterpret_cast<BjDeviceModeProc>(GetProcAddress(library_, "BJDeviceMode"));
    int32_t version = 0;
    const std::string port = PortName();
    if (entry_ && entry_(printer_, deviceName_.c_str(), port.c_str(), kBjRead, kBjItemVersion, nullptr, &version) == 0 &&
        version >= kVersionLow && version <= kVersionHigh) {
        isBj_ = 1;
        return 1;
    }
    Release();
    return 0;
}

int BjDriverExtension::CopyDevMode() {
    devmode_.clear();
    const DEVMODEA* dm = info_ ? info_->pDevMode : nullptr;
    if (!dm || dm->dmSize < sizeof(DEVMODEA) || DevModeBytes(dm) > kMaxDevModeBytes)
        return 0;
    const BYTE* from = reinterpret_cast<const BYTE*>(dm);
    devmode_.assign(from, from + DevModeBytes(dm));
    return 1;
}

// Merges the private copy into the DEVMODE that info_ points to, so the owner of that structure
// sees the new settings.
int BjDriverExtension::ApplyDevMode() {
    DEVMODEA* out = info_ ? info_->pDevMode : nullptr;
    if (!printer_ || !out || devmode_.empty())
        return 0;
    return DocumentPropertiesA(nullptr, printer_, const_cast<LPSTR>(deviceName_.c_str()), out,
                               reinterpret_cast<DEVMODEA*>(devmode_.data()), DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK
               ? 1
               : 0;
}

// Answers 0 on success, as its callers test. Items 1 and 2 are refused here; IsBjDriver reads the
// version by calling the entry point directly.
int BjDriverExtension::Item(int operation, int item, int32_t* value) {
    if (!printer_ || !entry_ || devmode_.empty() || item == 1 || item == 2 || !value)
        return kBjFailed;
    auto* dm = reinterpret_cast<DEVMODEA*>(devmode_.data());
    // Lets the driver validate and complete the copy before the item call works on it.
    DocumentPropertiesA(nullptr, printer_, const_cast<LPSTR>(deviceName_.c_str()), dm, dm,
                        DM_IN_BUFFER | DM_OUT_BUFFER);
    const std::string port = PortName();
    if (mode_ == 1)
        return entry_(printer_, deviceName_.c_str(), port.c_str(), operation, item, dm, value);
    std::vector<BYTE> wide = WidenDevMode(dm);
    if (wide.empty())
        return kBjFailed;
    const int result = entry_(printer_, deviceName_.c_str(), port.c_str(), operation, item, wide.data(), value);
    std::vector<BYTE> back = NarrowDevMode(reinterpret_cast<const DevModeWide*>(wide.data()), wide.size());
    // The returned DEVMODE replaces the copy, which is how a written item reaches ApplyDevMode
    // later. If it can't be narrowed, the former copy stays.
    if (!back.empty())
        devmode_ = std::move(back);
    return result;
}

// A write sends the current borderless_ field, so callers set that first. A read replaces the
// field, and any value but 1 counts as off.
int BjDriverExtension::Borderless(int write) {
    int32_t value = borderless_ ? 1 : 0;
    if (Item(write ? kBjWrite : kBjRead, kBjItemBorderless, &value) != 0)
        return 0;
    if (!write)
        borderless_ = value == 1 ? 1 : 0;
    return 1;
}

// Reads the item back even after a write, so media_ holds what the driver accepted and not what
// was asked for.
int BjDriverExtension::Media(int write, int value) {
    int32_t v = value;
    if (write && Item(kBjWrite, kBjItemMedia, &v) != 0)
        return 0;
    if (Item(kBjRead, kBjItemMedia, &media_) != 0)
        return 0;
    return 1;
}

int BjDriverExtension::ReadPaperList() {
    papers_.clear();
    if (!info_ || devmode_.empty())
        return 0;
    const auto* dm = reinterpret_cast<const DEVMODEA*>(devmode_.data());
    const char* name = deviceName_.empty() ? info_->pPrinterName : deviceName_.c_str();
    const int64_t count = DeviceCapabilitiesA(name, info_->pPortName, DC_PAPERS, nullptr, dm);
    if (count <= 0 || count > 512)
        return 0;
    std::vector<WORD> ids(static_cast<size_t>(count));
    std::vector<POINT> sizes(static_cast<size_t>(count));
    std::vector<char> names(static_cast<size_t>(count) * 64);
    // The three lists are matched by index, so each answer must have the same count. A name field
    // is 64 bytes and may lack a terminator; copying 63 into a zeroed entry supplies one.
    if (DeviceCapabilitiesA(name, info_->pPortName, DC_PAPERS, reinterpret_cast<LPSTR>(ids.data()), dm) != count ||
        DeviceCapabilitiesA(name, info_->pPortName, DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()), dm) != count ||
        DeviceCapabilitiesA(name, info_->pPortName, DC_PAPERNAMES, names.data(), dm) != count)
        return 0;
    for (int64_t i = 0; i < count; ++i) {
        BjPaper p{};
        p.position = int32_t(i);
        std::memcpy(p.name, names.data() + i * 64, 63);
        p.id = int16_t(ids[size_t(i)]);
        p.width = sizes[size_t(i)].x;
        p.length = sizes[size_t(i)].y;
        papers_.push_back(p);
    }
    return 1;
}

int BjDriverExtension::FindPaperById(int id) const {
    for (size_t i = 0; i < papers_.size(); ++i)
        if (papers_[i].id == id)
            return int(i);
    return -1;
}

// Accepts either orientation, each side less than 1 mm off: 1016 x 1524 matches a request for 1520
// x 1020, with differences of 4 on both sides.
int BjDriverExtension::FindPaperBySize(int width, int length) const {
    auto near = [](int a, int b) { return std::abs(a - b) < kSizeTolerance; };
    for (size_t i = 0; i < papers_.size(); ++i) {
        const BjPaper& p = papers_[i];
        if ((near(p.width, width) && near(p.length, length)) || (near(p.width, length) && near(p.length, width)))
            return int(i);
    }
    return -1;
}

int BjDriverExtension::ApplyPaper(int write) {
    if (devmode_.empty())
        return 0;
    auto* dm = reinterpret_cast<DEVMODEA*>(devmode_.data());
    if (!write) {
        applyId_ = dm->dmPaperSize;
        applyLength_ = dm->dmPaperLength;
        applyWidth_ = dm->dmPaperWidth;
        return 1;
    }
    // Id 256 carries its own size, so both sides must be positive. Any other id of 0 or more is
    // enough by itself.
    if (applyId_ < 0 || (applyId_ == 256 && (applyLength_ <= 0 || applyWidth_ <= 0)))
        return 0;
    dm->dmPaperSize = applyId_;
    dm->dmFields |= DM_PAPERSIZE;
    if (applyId_ == 256) {
        dm->dmPaperLength = applyLength_;
        dm->dmPaperWidth = applyWidth_;
        dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
    if (!printer_)
        return 0;
    return DocumentPropertiesA(nullptr, printer_, const_cast<LPSTR>(deviceName_.c_str()), dm, dm,
                               DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK
               ? 1
               : 0;
}

// Steps depend on each other: media and borderless are settled first, because the paper list is
// read from the DEVMODE they change.
int BjDriverExtension::SetUp(const char* printerName, int width, int length) {
    const int before = borderless_;
    deviceName_ = printerName ? printerName : "";
    CopyDevMode();
    if (!IsBjDriver(printerName)) {
        borderless_ = 0;
        return before != borderless_;
    }
    Media(0, 0);
    if (media_ != kBjMediaPhoto)
        Media(1, kBjMediaPhoto);
    Borderless(0);
    if (!borderless_) {
        borderless_ = 1;
        Borderless(1);
        // Reads the state back, since the driver may have turned the request down.
        Borderless(0);
    }
    ReadPaperList();
    int found = FindPaperBySize(width, length);
    // With no matching paper while borderless, the list is read once more with borderless off
    // before a custom size is used.
    if (found < 0 && borderless_) {
        borderless_ = 0;
        Borderless(1);
        Borderless(0);
        ReadPaperList();
        found = FindPaperBySize(width, length);
    }
    if (found >= 0)
        SetPaperToApply(papers_[size_t(found)].id, 0, 0);
    else
        SetPaperToApply(256, int16_t(std::clamp(length, 1, 32767)), int16_t(std::clamp(width, 1, 32767)));
    ApplyPaper(1);
    ApplyDevMode();
    return before != borderless_;
}

}  // namespace print
