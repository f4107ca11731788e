// What the main screen does when a device is chosen in the device panel, when
// a scanner delivers an image, and when devices change.
#pragma once

#include "AcquireSettings.h"
#include "DeviceList.h"
#include "GetPhotos.h"
#include "slide_show/TwainAcquire.h"

#include <string>

namespace browser {

// What an acquisition sends its receiver (the scanner's results, and the
// companion program's end as the browser's watch reports it).
inline constexpr UINT kMsgScanImage = kTwainMsgImage;      // (DIB, 0), (0, path block) or (0, 0)
inline constexpr UINT kMsgScanFailed = kTwainMsgNoMemory;  // the failure warning
inline constexpr UINT kMsgScanEnded = kTwainMsgEnded;      // (0, last file written or null)

struct ScanOptions {
    int showUI = 1;
    int pixelType = -1;   // TWPT_*; -1 leaves the source's choice
    int resolution = 0;   // dots per inch; 0 leaves the source's choice
};

enum DeviceChoice : int {
    kChoiceNothing = 0,     // no such device
    kChoiceRefused = 1,     // the target folder was refused (message 7011 shown)
    kChoiceCard = 2,        // the get-photos flow ran on the drive
    kChoiceScan = 3,        // the in-process acquisition started
    kChoiceScanFailed = 4,  // the source could not be opened or enabled (message 54 shown)
    kChoiceCompanion = 5,   // the companion program was started
    kChoiceTooLong = 6,     // its command line would be too long (warning 8531 shown)
};

struct DeviceChoiceContext {
    HWND owner = nullptr;
    DeviceList* devices = nullptr;
    AcquireNaming naming;
    GetPhotosSteps* steps = nullptr;  // the wizard's steps for a card
    ScanOptions scan;
    // Settings "MemoryScan", "MultiScan", "FileTrans" of section "USER".
    int memoryScan = 0, multiScan = 0, fileTransfer = 0;
};

// The user chose the device named `name` (its radio button's name).
DeviceChoice OnDeviceChosen(DeviceChoiceContext& context, const char* name);

// An image arrived (message 1024): a DIB, or a file transfer's 260-byte path
// block (freed here), written by the naming record; neither adds nothing.
// 1 when a file was written. The acquisition is told the file, to name it
// when it ends.
int OnAcquiredImage(HGLOBAL dib, const AcquireNaming& naming, std::string* written, HGLOBAL pathBlock = nullptr);

// An acquisition ended (message 1137; `file` the last file written, or null).
// The pictures' folder is the file's, or without a file the naming record's
// (My Pictures when it names none). When the main screen shows another folder
// (compared without case, both ending in "\"), the path list is emptied, the
// file added to it, and the pictures' folder shown with the path list kept
// over the tree's selection. 1 when the folder was shown.
int OnAcquireEnded(const AcquireNaming& naming, const char* file);

// A device change (message 2095): the list is rebuilt; the root of a newly
// arrived photo drive goes into `newDrive` (MAX_PATH), "" when none.
void OnDeviceChange(DeviceList* devices, int reportAll, char* newDrive);

// A message box of string `id` of the resource library formatted with `arg`.
void ShowAcquireMessage(HWND owner, int id, const char* arg, UINT icon);

}  // namespace browser
