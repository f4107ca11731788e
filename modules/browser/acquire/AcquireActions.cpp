/*
 * Turns a chosen device into an acquisition and follows it to its end. A drive goes to the photo
 * wizard; a scanner goes either to a companion process or to the in-process TWAIN path, and both
 * scanner ways first need a target folder that passes the check. Images then come in one at a time
 * and are written to disk, each success being noted so that the end of the acquisition can name
 * the last file. The end handler uses that name, or else the naming record, to move the main
 * screen to the pictures.
 */
#include "AcquireActions.h"

#include "AcquiredImage.h"
#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenSet.h"
#include "BrowserUtilities.h"
#include "CardScan.h"
#include "CompanionWatch.h"
#include "ScanAcquireCommand.h"
#include "tree/TreeEnvironment.h"
#include "views/ViewManager.h"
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

// Runs the scan in a separate process. `folderCreated` tells that the target check has just made
// the folder, so the too-long case can take it away again; RemoveDirectoryA deletes only an empty
// folder.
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
        ShowAcquireMessage(c.owner, kStrCommandTooLong, device.name.c_str(), MB_ICONEXCLAMATION);
        return kChoiceTooLong;
    }
    char exeFolder[MAX_PATH] = "";
    GetExeFolder(exeFolder);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA wants a writable command line, so the text gets a buffer of its own, with the
    // terminator added by hand.
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                       exeFolder[0] ? exeFolder : nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        // Kept to see the program end: then the browser shows where its pictures went.
        WatchCompanion(c.owner, process.hProcess);
    }
    return kChoiceCompanion;
}

// C:\Pics gets a closing backslash and a path that has one is unchanged. Empty text becomes a lone
// backslash, which OnAcquireEnded compares with when the main screen shows no folder.
std::string withBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

bool isFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Where the pictures of an acquisition went, ending in "\\"; "" when that folder is not there.
std::string picturesFolder(const AcquireNaming& naming, const std::string& file) {
    char folder[MAX_PATH] = "";
    if (!file.empty())
        SplitFolderOfPath(file.c_str(), folder);
    else if (naming.folder[0])
        lstrcpynA(folder, naming.folder, MAX_PATH);
    else
        GetMyPicturesPath(folder);
    // An empty buffer fails this test too, so a lookup that found nothing gives "" and not a lone
    // backslash.
    return PathIsDirectoryA(folder) ? withBackslash(folder) : std::string();
}

}  // namespace

void ShowAcquireMessage(HWND owner, int id, const char* arg, UINT icon) {
    char format[1024] = "", text[1400] = "", caption[MAX_PATH] = "";
    ResLibrary::LoadString(id, format, sizeof format);
    ResLibrary::LoadString(kStrCaption, caption, sizeof caption);
    // The string serves as a format only when there is an argument and a %s to take it; otherwise
    // it is copied as it stands. That %s must be its only conversion, since one argument is
    // passed.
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
    // Both scanner ways write to this folder, so it is settled before either starts.
    if (!CheckAcquireTarget(c.naming, &created)) {
        ShowAcquireMessage(c.owner, kStrFolderRefused, c.naming.folder, MB_ICONEXCLAMATION);
        return kChoiceRefused;
    }
    if (NeedsCompanionAcquire(device->name.c_str()))
        return companion(c, *device, created);
    TwainScanSettings settings;
    settings.showUI = c.scan.showUI;
    settings.pixelType = c.scan.pixelType;
    settings.resolution = c.scan.resolution;
    lstrcpynA(settings.device, device->device.c_str(), sizeof settings.device);
    // TwainAcquire is not given these settings as arguments, so they have to be in place before it
    // runs.
    SetTwainScanSettings(settings);
    SetTwainScanOptions(c.memoryScan, c.multiScan);
    // A source of the list is chosen by its position (its device name tells
    // apart sources of one model), any other by its name.
    const char* sourceName = device->name.c_str();
    std::vector<TW_IDENTITY> listed(kMostListedSources);
    listed.resize(size_t(ListTwainSourceIdentities(listed.data(), int(listed.size()))));
    // With two sources of one model at positions 0 and 1, a device text equal to that of entry 1
    // selects position 1. If the selection fails the search goes on, and without any success the
    // name is used.
    for (size_t i = 0; i < listed.size(); ++i)
        if (!device->device.empty() && device->device == listed[i].Version.Info && SelectTwainSource(int(i))) {
            sourceName = nullptr;
            break;
        }
    int started = TwainAcquire(c.owner, sourceName, c.fileTransfer);
    if (started != 1) {
        ShowAcquireMessage(c.owner, kStrScanFailed, nullptr, MB_ICONEXCLAMATION);
        return kChoiceScanFailed;
    }
    return kChoiceScan;
}

int OnAcquiredImage(HGLOBAL dib, const AcquireNaming& naming, std::string* written, HGLOBAL pathBlock) {
    std::string path;
    const int ok = WriteAcquiredResult(dib, pathBlock, naming, &path);
    if (ok)
        TwainNoteWritten(path.c_str());
    // The path is handed over whatever the result, so the return value, not the text, tells
    // success.
    if (written)
        *written = path;
    return ok;
}

int OnAcquireEnded(const AcquireNaming& naming, const char* file) {
    // The sender's text is copied at once; a name of no file names nothing.
    std::string written;
    if (file && *file) {
        char copy[MAX_PATH] = "";
        lstrcpynA(copy, file, MAX_PATH);
        if (isFile(copy))
            written = copy;
    }
    // dynamic_cast of a null pointer gives null, so an absent screen 0 ends here just as one of
    // another type does.
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    if (!main || !main->Window())
        return 0;
    std::string folder = picturesFolder(naming, written);
    const char* shown = main->Views() ? main->Views()->Folder() : "";
    if (folder.empty() || lstrcmpiA(folder.c_str(), withBackslash(shown ? shown : "").c_str()) == 0)
        return 0;
    ClearSelection();
    if (!written.empty())
        AddSelection(written.c_str());
    // The former value is put back afterwards instead of 0, so a caller that had already raised
    // the flag keeps it.
    const int kept = g_KeepPathList;
    g_KeepPathList = 1;
    // This is a direct call and `folder` is a local, so the pointer is good only until the handler
    // returns.
    main->OnSkinNotify(nullptr, kMsgGoToFolder, reinterpret_cast<WPARAM>(folder.c_str()), 0);
    g_KeepPathList = kept;
    return 1;
}

void OnDeviceChange(DeviceList* devices, int reportAll, char* newDrive) {
    // Old entries go before the list is filled again, so a device that has gone does not stay in
    // it.
    if (devices)
        devices->ClearDevices();
    RefreshDeviceList(devices, newDrive, reportAll, DriveTables());
}

}  // namespace browser
