// BjDriverExtension: the borderless extension of printer drivers that export
// BJDeviceMode, through which driver items the DEVMODE does not carry are
// read (operation 2) and written (3): 1 the interface version, 4 the media,
// 21 borderless. The printer model owns one while the BorderlessPrinting
// option is on. Items are read and written on a copy of the printer's
// DEVMODE, handed to the driver in its wide form with UTF-16 names.
#pragma once

#include "win32.h"
#include "win32/print.h"
#include "win32/winspool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace print {

// The wide DEVMODE the driver takes: the names as 32 UTF-16 units each.
struct DevModeWide {
    char16_t dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra;
    DWORD dmFields;
    short dmOrientation, dmPaperSize, dmPaperLength, dmPaperWidth, dmScale, dmCopies, dmDefaultSource,
        dmPrintQuality, dmColor, dmDuplex, dmYResolution, dmTTOption, dmCollate;
    char16_t dmFormName[CCHFORMNAME];
    BYTE rest[sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels)];
};
static_assert(sizeof(DevModeWide) == sizeof(DEVMODEA) + 64);

// The ANSI DEVMODE with its driver bytes in the wide form, and back.
std::vector<BYTE> WidenDevMode(const DEVMODEA* dm);
std::vector<BYTE> NarrowDevMode(const DevModeWide* dm, size_t bytes);

typedef int (*BjDeviceModeProc)(HANDLE printer, const char* device, const char* port, int operation, int item,
                                void* devmode, int32_t* value);

enum : int {
    kBjRead = 2,
    kBjWrite = 3,
    kBjFailed = 3,
    kBjItemVersion = 1,
    kBjItemMedia = 4,
    kBjItemBorderless = 21,
    kBjMediaPhoto = 26,
};

struct BjPaper {
    int32_t position;
    char name[64];
    int16_t id;
    int32_t width, length;  // tenths of a millimetre
};

class BjDriverExtension {
public:
    BjDriverExtension();
    virtual ~BjDriverExtension();
    BjDriverExtension(const BjDriverExtension&) = delete;
    BjDriverExtension& operator=(const BjDriverExtension&) = delete;

    // 1 on 16-bit drivers (never here), 2 NT 4 or lower, 3 NT 5 or later.
    int SystemMode() const { return mode_; }
    void Bind(HANDLE printer, PRINTER_INFO_2A* info);
    int IsBjDriver(const char* printerName);
    int IsBj() const { return isBj_; }
    int Item(int operation, int item, int32_t* value);
    int Borderless(int write);
    int Media(int write, int value);
    int GetBorderless() const { return borderless_; }
    void SetBorderlessField(int on) { borderless_ = on ? 1 : 0; }
    virtual int ReadPaperList();
    virtual int FindPaperById(int id) const;
    virtual int FindPaperBySize(int width, int length) const;
    virtual int ApplyPaper(int write);
    int CopyDevMode();
    int ApplyDevMode();
    // The set-up for a page of width x length tenths of a millimetre;
    // answers whether the borderless state changed.
    int SetUp(const char* printerName, int width, int length);
    const std::vector<BjPaper>& Papers() const { return papers_; }
    void SetPaperToApply(int16_t id, int16_t length, int16_t width) {
        applyId_ = id;
        applyLength_ = length;
        applyWidth_ = width;
    }
    int16_t PaperToApply() const { return applyId_; }

protected:
    // The list ReadPaperList fills (a driver with its own list fills it here).
    std::vector<BjPaper>& PaperList() { return papers_; }

private:
    void Release();
    std::string PortName() const;

    int mode_ = 3;
    HANDLE printer_ = nullptr;
    PRINTER_INFO_2A* info_ = nullptr;
    std::vector<BYTE> devmode_;
    HMODULE library_ = nullptr;
    std::string driverPath_, deviceName_;
    BjDeviceModeProc entry_ = nullptr;
    int isBj_ = 0;
    int borderless_ = 0;
    int32_t media_ = 0;
    std::vector<BjPaper> papers_;
    int16_t applyId_ = -1, applyLength_ = 0, applyWidth_ = 0;
};

}  // namespace print
