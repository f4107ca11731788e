// The driver interface library of print matching behind EPDI and EPDI_PIM.
#include "pim/Epdi.h"

#include "win32/winspool.h"

#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

// The spooler's calls, taken from the spooler library the printing caller
// has loaded. Linking it here would load it (and the printer provider it
// installs into the layer) into every module that only asks CheckIsPIM;
// without a loaded spooler no printer is reached and Init answers 0.
struct Spooler {
    // decltype only reads the declarations in the header, so the pointers get the exact signatures
    // without a link reference to the spooler.
    decltype(&::OpenPrinterA) open = nullptr;
    decltype(&::ClosePrinter) close = nullptr;
    decltype(&::GetPrinterA) get = nullptr;
    decltype(&::GetPrinterDriverA) driver = nullptr;
    // The four calls count only as a set: with one missing, the spooler is treated as absent.
    bool ok() const { return open && close && get && driver; }
};

const Spooler& Spool() {
    // Asked again until the spooler is there; once found it stays loaded.
    static Spooler s;
    if (s.ok())
        return s;
    // RTLD_NOLOAD answers a handle only if the library is already in the process. That handle is a
    // reference of its own and is not closed here, which keeps the stored pointers valid.
    void* library = dlopen("liblhspooler.so", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return s;
    s.open = reinterpret_cast<decltype(s.open)>(dlsym(library, "OpenPrinterA"));
    s.close = reinterpret_cast<decltype(s.close)>(dlsym(library, "ClosePrinter"));
    s.get = reinterpret_cast<decltype(s.get)>(dlsym(library, "GetPrinterA"));
    s.driver = reinterpret_cast<decltype(s.driver)>(dlsym(library, "GetPrinterDriverA"));
    return s;
}

BOOL OpenPrinterNamed(const char* name, HANDLE* printer) {
    return Spool().ok() ? Spool().open(name, printer, nullptr) : FALSE;
}

void ClosePrinterHandle(HANDLE printer) {
    if (Spool().ok())
        Spool().close(printer);
}

// The target must hold MAX_PATH bytes. Null becomes an empty text and longer texts are cut;
// strncpy writes no terminator when it cuts, so the last byte is set separately.
void CopyText(char* to, const char* from) {
    std::strncpy(to, from ? from : "", MAX_PATH - 1);
    to[MAX_PATH - 1] = 0;
}

// A spooler record of `level`, sized by a first call.
bool ReadPrinterRecord(HANDLE printer, DWORD level, std::vector<BYTE>& buffer, bool driver) {
    // The first call passes no buffer and is expected to fail; only the size it leaves in `needed`
    // matters.
    DWORD needed = 0;
    if (!Spool().ok())
        return false;
    if (driver)
        Spool().driver(printer, nullptr, level, nullptr, 0, &needed);
    else
        Spool().get(printer, level, nullptr, 0, &needed);
    // Zero means that no size was given, and anything above 16 MiB is refused before memory is
    // allocated for it.
    if (needed == 0 || needed > (1u << 24))
        return false;
    // The strings and the DEVMODE of a record are reached by pointers into this same buffer, so
    // callers must copy what they keep before the buffer goes.
    buffer.assign(needed, 0);
    return driver ? Spool().driver(printer, nullptr, level, buffer.data(), needed, &needed)
                  : Spool().get(printer, level, buffer.data(), needed, &needed);
}

// T comes from the member passed in, so nothing checks that the name and the function type belong
// together: each pair in GetEPDIProcAddress has to be matched by hand. A missing name stores null.
template <class T>
bool Find(HMODULE library, const char* name, T* proc) {
    *proc = reinterpret_cast<T>(GetProcAddress(library, name));
    return *proc != nullptr;
}

}  // namespace

EPDI::EPDI(const char* printerName) { CopyText(printerName_, printerName); }

EPDI::~EPDI() {
    // The session is closed first because close_ points into the library that is freed next.
    if (handle_)
        Close();
    if (library_)
        FreeLibrary(library_);
    if (printer_)
        ClosePrinterHandle(printer_);
}

// A copy takes references of its own to the printer and the library and
// no open driver session: two objects never close one handle twice.
EPDI::EPDI(const EPDI& other) { *this = other; }

EPDI& EPDI::operator=(const EPDI& other) {
    if (this == &other)
        return *this;
    // What this object held is released in the destructor's order. A copy under construction
    // starts with null handles and skips all three steps.
    if (handle_)
        Close();
    if (library_)
        FreeLibrary(library_);
    if (printer_)
        ClosePrinterHandle(printer_);
    // The new references are collected in locals, since the memcpy below overwrites every field,
    // including printer_ and library_.
    HANDLE printer = nullptr;
    HMODULE library = nullptr;
    if (other.printer_)
        OpenPrinterNamed(other.printerName_, &printer);
    if (other.library_)
        library = LoadLibraryA(other.libraryPath_);
    // Copies the names, the paths and the entry points in one go. The pointers stay usable because
    // the library was loaded again from the same path, which adds a reference to it.
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(EPDI));
    printer_ = printer;
    library_ = library;
    // The session stays with the source object; a copy has to call Open for one of its own.
    handle_ = 0;
    // Without a library the copied pointers could outlive the code they point to. Once cleared,
    // the forwarding members answer their failure value instead.
    if (!library_)
        open_ = nullptr, getDriverInfo_ = nullptr, close_ = nullptr, deleteDC_ = nullptr, resetDC_ = nullptr,
        setData_ = nullptr, createDC_ = nullptr, getRange_ = nullptr, getData_ = nullptr, getDevMode_ = nullptr,
        updateDevMode_ = nullptr, getCommandLevel_ = nullptr;
    return *this;
}

// Answers 1 at once when the printer is already open, so Init and GetDefaultDevMode can both call
// it without leaking a handle.
int EPDI::OpenPrinterA() {
    if (printer_)
        return 1;
    return OpenPrinterNamed(printerName_, &printer_) ? 1 : 0;
}

int EPDI::GetEPDIDLLPath() {
    std::vector<BYTE> buffer;
    if (!printer_ || !ReadPrinterRecord(printer_, 2, buffer, true))
        return 0;
    const char* driver = reinterpret_cast<DRIVER_INFO_2A*>(buffer.data())->pDriverPath;
    if (!driver)
        return 0;
    const char* slash = std::strrchr(driver, '\\');
    // The folder keeps its trailing backslash: for "C:\drv\x.dll" it is 7 bytes, and the 12 bytes
    // of the library name with its terminator follow. Without a backslash the bare name is used.
    size_t folder = slash ? size_t(slash - driver + 1) : 0;
    // Checked before either copy, so a path that is too long leaves libraryPath_ as it was.
    if (folder + sizeof kEpdiLibraryName > MAX_PATH)
        return 0;
    std::memcpy(libraryPath_, driver, folder);
    std::memcpy(libraryPath_ + folder, kEpdiLibraryName, sizeof kEpdiLibraryName);
    return 1;
}

int EPDI::GetPortName() {
    std::vector<BYTE> buffer;
    if (!printer_ || !ReadPrinterRecord(printer_, 2, buffer, false))
        return 0;
    const char* port = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pPortName;
    if (!port)
        return 0;
    CopyText(portName_, port);
    return 1;
}

// The search stops at the first missing name, so after a 0 some pointers may be set and others
// null. That is why each forwarding member tests its own pointer.
int EPDI::GetEPDIProcAddress() {
    if (!library_)
        return 0;
    return Find(library_, "EPDM_Open", &open_) && Find(library_, "EPDM_GetDriverInfo", &getDriverInfo_) &&
                   Find(library_, "EPDM_Close", &close_) && Find(library_, "EPDM_DeleteDC", &deleteDC_) &&
                   Find(library_, "EPDM_ResetDC", &resetDC_) && Find(library_, "EPDM_SetData", &setData_) &&
                   Find(library_, "EPDM_CreateDC", &createDC_) && Find(library_, "EPDM_GetRange", &getRange_) &&
                   Find(library_, "EPDM_GetData", &getData_) && Find(library_, "EPDM_GetDevMode", &getDevMode_) &&
                   Find(library_, "EPDM_UpdateDevMode", &updateDevMode_) &&
                   Find(library_, "EPDM_GetCommandLevel", &getCommandLevel_)
               ? 1
               : 0;
}

int EPDI::Init() {
    // The order matters: both lookups need the open printer, and the load below needs the path.
    // The port name is kept for Open.
    if (!OpenPrinterA() || !GetEPDIDLLPath() || !GetPortName())
        return 0;
    // A library loaded by an earlier Init is kept, so repeated calls add no reference that the
    // destructor would not give back.
    if (!library_ && GetFileAttributesA(libraryPath_) != INVALID_FILE_ATTRIBUTES)
        library_ = LoadLibraryA(libraryPath_);
    return library_ && GetEPDIProcAddress() ? 1 : 0;
}

// A member called before Init found its entry point answers failure (-1).
int EPDI::Open(int mode, DEVMODEA* devmode) {
    // The driver writes the session into handle_, which the other members then pass on.
    return open_ ? open_(printerName_, portName_, mode, devmode, &handle_) : -1;
}
int EPDI::GetDriverInfo(tag_EPDM_DriverInfo* info) { return getDriverInfo_ ? getDriverInfo_(handle_, info) : -1; }
int EPDI::GetCommandLevel(int level) { return getCommandLevel_ ? getCommandLevel_(handle_, level) : -1; }
int EPDI::GetRange(int item, EpdmRange* range) { return getRange_ ? getRange_(handle_, item, range) : -1; }
int EPDI::GetData(int item, void* buffer) { return getData_ ? getData_(handle_, item, buffer) : -1; }
int EPDI::SetData(int item, int value) { return setData_ ? setData_(handle_, item, value) : -1; }
HDC EPDI::CreateDCA() { return createDC_ ? createDC_(handle_) : nullptr; }
HDC EPDI::ResetDCA(HDC dc) { return resetDC_ ? resetDC_(handle_, dc) : nullptr; }
int EPDI::DeleteDC(HDC dc) { return deleteDC_ ? deleteDC_(handle_, dc) : -1; }
// Answers 0 rather than -1 without an entry point, because here a result of 0 is the failure:
// EPDI_PIM::GetDevMode reads the answer to a null buffer as a size.
int EPDI::GetDevMode(DEVMODEA* devmode) { return getDevMode_ ? getDevMode_(handle_, devmode) : 0; }
int EPDI::UpdateDevMode() { return updateDevMode_ ? updateDevMode_(handle_) : -1; }
int EPDI::Close() {
    if (!close_)
        return -1;
    int result = close_(handle_);
    // Cleared whatever the driver answered, so the destructor does not close the session a second
    // time.
    handle_ = 0;
    return result;
}

EPDI_PIM::EPDI_PIM(const char* printerName) : EPDI(printerName) {}

// The DEVMODE lives in a BYTE array, since driver data follows the structure, and has to be freed
// as that type.
EPDI_PIM::~EPDI_PIM() { delete[] reinterpret_cast<BYTE*>(devmode_); }

int EPDI_PIM::Is_AutoColor() {
    uint16_t values[4] = {};
    // Only the first and the last of the four values decide: 1, 0, 0, 2 answers 1. A failed read,
    // including the -1 of a missing entry point, answers 0.
    return GetData(kEpdmItemColor, values) == 0 && values[0] == 1 && values[3] == 2 ? 1 : 0;
}

int EPDI_PIM::Is_ExistPIM() {
    EpdmRange range{};
    // The first call, with a null `values`, only learns the count and the element size. Elements
    // narrower than 16 bits are refused because the loop below reads two bytes from each.
    if (GetRange(kEpdmItemPim, &range) != 0 || range.count == 0 || range.elementSize < sizeof(uint16_t))
        return 0;
    const size_t bytes = size_t(range.count) * range.elementSize;
    std::vector<BYTE> values(bytes);
    range.values = values.data();
    const uint16_t count = range.count, size = range.elementSize;
    // The buffer was sized from the first answer; if the second reports another count or size, its
    // contents cannot be walked with the old ones.
    if (GetRange(kEpdmItemPim, &range) != 0 || range.count != count || range.elementSize != size)
        return 0;
    for (size_t i = 0; i < count; ++i) {
        uint16_t v = 0;
        // Steps by the driver's element size but reads only the first two bytes. With 3 elements
        // of 4 bytes, the reads are at offsets 0, 4 and 8.
        std::memcpy(&v, values.data() + i * size, sizeof v);
        if (v == kEpdmPimOn)
            return 1;
    }
    return 0;
}

int EPDI_PIM::Is_AvailablePIM() { return Is_AutoColor() && Is_ExistPIM() ? 1 : 0; }

int EPDI_PIM::GetDefaultDevMode() {
    std::vector<BYTE> buffer;
    if (!OpenPrinterA() || !ReadPrinterRecord(printer_, 2, buffer, false))
        return 0;
    const DEVMODEA* dm = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pDevMode;
    if (!dm || dm->dmSize < sizeof(DEVMODEA))
        return 0;
    // The driver's private data follows the public part directly, so both lengths are copied
    // together.
    const size_t bytes = size_t(dm->dmSize) + dm->dmDriverExtra;
    auto* copy = new BYTE[bytes];
    std::memcpy(copy, dm, bytes);
    // The old copy is freed only once the new one is complete, so a failed call leaves DevMode()
    // as it was.
    delete[] reinterpret_cast<BYTE*>(devmode_);
    devmode_ = reinterpret_cast<DEVMODEA*>(copy);
    return 1;
}

int EPDI_PIM::GetDevMode() {
    const int size = EPDI::GetDevMode(nullptr);
    // sizeof is cast to int so that a negative answer compares as negative instead of turning into
    // a huge unsigned number. Sizes above 1 MiB are refused as well.
    if (size < int(sizeof(DEVMODEA)) || size > (1 << 20))
        return 0;
    auto* copy = new BYTE[size_t(size)]();
    if (!EPDI::GetDevMode(reinterpret_cast<DEVMODEA*>(copy))) {
        delete[] copy;
        return 0;
    }
    delete[] reinterpret_cast<BYTE*>(devmode_);
    devmode_ = reinterpret_cast<DEVMODEA*>(copy);
    return 1;
}
