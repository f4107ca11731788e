// The printer side of print matching: the driver's interface library
// "EPSET32.DLL" in the printer driver's folder, reached through EPDI and
// EPDI_PIM. Callers may hold either by value, so the field layout is part of
// the interface (64-bit: pointers 8 bytes, the range record's pointer at
// offset 8). Every forwarding member answers the entry point's result; the
// entry points answer 0 on success.
#pragma once

#include "win32.h"
#include "win32/print.h"

#include <cstddef>
#include <cstdint>

#define PIM_CLASS __attribute__((visibility("default")))

inline constexpr char kEpdiLibraryName[] = "EPSET32.DLL";

// Driver items the print module reads and writes.
enum : int {
    kEpdmItemColor = 70,  // four 16-bit values
    kEpdmItemPim = 201,   // a range of 16-bit values; 6 is print matching
    kEpdmPimOn = 6,
};

// What EPDM_GetRange fills: `count` values of `elementSize` bytes at
// `values` (a buffer the caller names on the second call).
struct EpdmRange {
    uint16_t count;
    uint16_t elementSize;
    void* values;
};
static_assert(offsetof(EpdmRange, values) == 8, "the range record's pointer sits at offset 8");

struct tag_EPDM_DriverInfo {
    int32_t size;
    int32_t version;
    char name[64];
};

typedef int (*EpdmOpenProc)(const char* printer, const char* port, int mode, DEVMODEA* devmode, int32_t* handle);
typedef int (*EpdmGetDriverInfoProc)(int32_t handle, tag_EPDM_DriverInfo* info);
typedef int (*EpdmCloseProc)(int32_t handle);
typedef int (*EpdmDeleteDCProc)(int32_t handle, HDC dc);
typedef HDC (*EpdmResetDCProc)(int32_t handle, HDC dc);
typedef int (*EpdmSetDataProc)(int32_t handle, int item, int value);
typedef HDC (*EpdmCreateDCProc)(int32_t handle);
typedef int (*EpdmGetRangeProc)(int32_t handle, int item, EpdmRange* range);
typedef int (*EpdmGetDataProc)(int32_t handle, int item, void* buffer);
typedef int (*EpdmGetDevModeProc)(int32_t handle, DEVMODEA* devmode);
typedef int (*EpdmUpdateDevModeProc)(int32_t handle);
typedef int (*EpdmGetCommandLevelProc)(int32_t handle, int level);

class PIM_CLASS EPDI {
public:
    explicit EPDI(const char* printerName);
    ~EPDI();
    EPDI(const EPDI& other);
    EPDI& operator=(const EPDI& other);

    // Opens the printer, finds the interface library beside its driver and
    // the twelve entry points; 0 when any step fails.
    int Init();
    int OpenPrinterA();
    int GetEPDIDLLPath();
    int GetPortName();
    int GetEPDIProcAddress();

    int Open(int mode, DEVMODEA* devmode);
    int GetDriverInfo(tag_EPDM_DriverInfo* info);
    int GetCommandLevel(int level);
    int GetRange(int item, EpdmRange* range);
    int GetData(int item, void* buffer);
    int SetData(int item, int value);
    HDC CreateDCA();
    HDC ResetDCA(HDC dc);
    int DeleteDC(HDC dc);
    int GetDevMode(DEVMODEA* devmode);
    int UpdateDevMode();
    int Close();

    const char* PrinterName() const { return printerName_; }
    const char* PortName() const { return portName_; }
    const char* LibraryPath() const { return libraryPath_; }

protected:
    HANDLE printer_ = nullptr;
    char libraryPath_[MAX_PATH] = "";
    char printerName_[MAX_PATH] = "";
    char portName_[MAX_PATH] = "";
    int32_t handle_ = 0;
    HMODULE library_ = nullptr;
    EpdmOpenProc open_ = nullptr;
    EpdmGetDriverInfoProc getDriverInfo_ = nullptr;
    EpdmCloseProc close_ = nullptr;
    EpdmDeleteDCProc deleteDC_ = nullptr;
    EpdmResetDCProc resetDC_ = nullptr;
    EpdmSetDataProc setData_ = nullptr;
    EpdmCreateDCProc createDC_ = nullptr;
    EpdmGetRangeProc getRange_ = nullptr;
    EpdmGetDataProc getData_ = nullptr;
    EpdmGetDevModeProc getDevMode_ = nullptr;
    EpdmUpdateDevModeProc updateDevMode_ = nullptr;
    EpdmGetCommandLevelProc getCommandLevel_ = nullptr;
};

class PIM_CLASS EPDI_PIM : public EPDI {
public:
    explicit EPDI_PIM(const char* printerName);
    ~EPDI_PIM();
    EPDI_PIM(const EPDI_PIM&) = delete;
    EPDI_PIM& operator=(const EPDI_PIM&) = delete;

    int Is_AutoColor();
    int Is_ExistPIM();
    int Is_AvailablePIM();
    // The printer's own DEVMODE, or the driver's, into the owned copy.
    int GetDefaultDevMode();
    int GetDevMode();
    DEVMODEA* DevMode() const { return devmode_; }

private:
    DEVMODEA* devmode_ = nullptr;
};
