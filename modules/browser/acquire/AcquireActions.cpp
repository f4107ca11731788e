#include "AcquireActions.h"

#include "AcquiredImage.h"
#include "CardScan.h"
#include "ScanAcquireCommand.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace browser {

namespace {

constexpr int kStrCaption = 51;
constexpr int kStrScanFailed = 54;
constexpr int kStrFolderRefused = 7011;
constexpr int kStrCommandTooLong = 8531;

DeviceChoice companion(DeviceChoiceContext& c, const DeviceEntry& device, int folderCreated) {
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    ScanAcquireRequest request;
    request.source = device.name;
    request.fileTransfer = c.fileTransfer;
    request.format = c.naming.format;
    request.folder = c.naming.folder;
    request.prefix = c.naming.prefix;
    request.memoryScan = c.memoryScan;
    request.multiScan = c.multiScan;
    std::string line = BuildScanAcquireCommandLine(folder, request);
    if (line.empty()) {
        if (folderCreated)
            RemoveDirectoryA(c.naming.folder);
        ShowAcquireMessage(c.owner, kStrCommandTooLong, nullptr, MB_ICONEXCLAMATION);
        return kChoiceTooLong;
    }
    char exeFolder[MAX_PATH] = "";
    GetExeFolder(exeFolder);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                       exeFolder[0] ? exeFolder : nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return kChoiceCompanion;
}

}  // namespace

void ShowAcquireMessage(HWND owner, int id, const char* arg, UINT icon) {
    char format[1024] = "", text[1400] = "", caption[MAX_PATH] = "";
    ResLibrary::LoadString(id, format, sizeof format);
    ResLibrary::LoadString(kStrCaption, caption, sizeof caption);
    if (arg && std::strstr(format, "%s"))
        std::snprintf(text, sizeof text, format, arg);  // NOLINT: the format is our own resource text
    else
        lstrcpynA(text, format, sizeof text);
    MessageBoxA(owner, text, caption, icon | MB_OK);
}

DeviceChoice OnDeviceChosen(DeviceChoiceContext& c, const char* name) {
    if (!name || !*name || !c.devices)
        return kChoiceNothing;
    const DeviceEntry* device = c.devices->FindDevice(name);
    if (!device)
        return kChoiceNothing;
    if (device->kind == kDeviceDrive) {
        // A card's photos go through the wizard, which asks for the folder itself.
        if (c.steps)
            RunGetPhotosFlow(device->name.c_str(), *c.steps, false);
        return kChoiceCard;
    }
    int created = 0;
    if (!CheckAcquireTarget(c.naming, &created)) {
        ShowAcquireMessage(c.owner, kStrFolderRefused, c.naming.folder, MB_ICONEXCLAMATION);
        return kChoiceRefused;
    }
    if (NeedsCompanionAcquire(device->name.c_str()))
        return companion(c, *device, created);
    int started = CurrentScan().Start(c.owner, device->name.c_str(), c.scan);
    if (started != 1) {
        ShowAcquireMessage(c.owner, kStrScanFailed, nullptr, MB_ICONEXCLAMATION);
        return kChoiceScanFailed;
    }
    return kChoiceScan;
}

int OnAcquiredImage(HGLOBAL dib, const AcquireNaming& naming, std::string* written) {
    return WriteAcquiredImage(dib, naming, written);
}

void OnDeviceChange(DeviceList* devices, int reportAll, char* newDrive) {
    if (devices)
        devices->ClearDevices();
    RefreshDeviceList(devices, newDrive, reportAll, DriveTables());
}

}  // namespace browser
