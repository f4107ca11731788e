/*
 * Fills the device list from the TWAIN sources and the removable drives, notices drives that have
 * gained a "DCIM" folder, and collects the photos below a folder. RefreshDeviceList does the first
 * two in one pass: it marks the drives present now, then compares these marks with those of an
 * earlier look. The marks live in a PhotoDriveTables, so callers that pass the same one share what
 * counts as new. The photo search keeps no state between calls.
 */
#include "CardScan.h"

#include "slide_show/TwainAcquire.h"
#include "util/PathTests.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace browser {

namespace {


bool isDotName(const char* name) { return !std::strcmp(name, ".") || !std::strcmp(name, ".."); }

// Judges by the text after the last dot and ignores case: "IMG_1.JPG" passes, "a.jpg.txt" does
// not. The file itself is not opened.
bool isPhotoName(const char* name) {
    static const char* const kExtensions[] = {".jpg", ".jpeg", ".jpe", ".bmp", ".png", ".tif", ".tiff", ".gif"};
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    for (const char* ext : kExtensions)
        if (!lstrcmpiA(dot, ext))
            return true;
    return false;
}

struct ListedSource {
    std::string name;    // the source's product name
    std::string device;  // its device name, which the manager puts in the version text
};

// The manager's sources in its order, at most as many as the old name block held.
std::vector<ListedSource> listTwainSources() {
    std::vector<TW_IDENTITY> listed(kMostListedSources);
    // The vector is first sized for the most sources the call may write, then cut to the number it
    // reports.
    listed.resize(size_t(ListTwainSourceIdentities(listed.data(), kMostListedSources)));
    std::vector<ListedSource> out;
    for (const TW_IDENTITY& source : listed)
        out.push_back({source.ProductName, source.Version.Info});
    return out;
}

void addTwainSources(DeviceList* devices) {
    for (const ListedSource& source : listTwainSources()) {
        if (source.name.empty())
            continue;
        // Two devices of one make and model share a name: the later ones are
        // shown with their position, so every device shows once, and each
        // entry keeps its own device name to be opened by.
        std::string shown = source.name;
        // AddDevice refuses a name already listed, and its refusal drives the loop: with "Cam"
        // taken, "Cam (2)" is tried next, then "Cam (3)", up to "Cam (99)". A source whose names
        // are all taken is left out.
        for (int n = 2; !devices->AddDevice(shown.c_str(), kDeviceTwain, source.device.c_str()) && n < 100; ++n)
            shown = source.name + " (" + std::to_string(n) + ")";
    }
}

void walk(const std::string& folder, std::vector<std::string>& out) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> files, folders;
    do {
        if (isDotName(entry.cFileName))
            continue;
        std::string path = folder + "\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!LhIsSymbolicLinkA(path.c_str()))
                folders.push_back(path);
        } else if (isPhotoName(entry.cFileName)) {
            files.push_back(path);
        }
    } while (FindNextFileA(find, &entry));
    // Closed before the recursion below, so a deep tree never holds more than one search open.
    FindClose(find);
    // Sorting compares bytes, so "IMG_10.jpg" comes before "IMG_2.jpg". A folder's own photos
    // precede those of its subfolders.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    out.insert(out.end(), files.begin(), files.end());
    for (const std::string& sub : folders)
        walk(sub, out);
}

}  // namespace

PhotoDriveTables& DriveTables() {
    static PhotoDriveTables tables;
    return tables;
}

// Entries already in `devices` stay, so the caller empties the list first: a TWAIN source still
// listed would be added again as "Name (2)". Without `devices` only the drive tables are brought
// up to date.
void RefreshDeviceList(DeviceList* devices, char* newDrive, int reportAll, PhotoDriveTables& tables) {
    if (devices && IsWindowsNt())
        addTwainSources(devices);
    std::memset(tables.newFlags, 0, sizeof tables.newFlags);
    DWORD mask = GetLogicalDrives();
    // Bit n of the mask stands for the letter 'A' + n; starting at 1 leaves out A:.
    for (int letter = 1; letter < 26; ++letter) {
        if (!(mask & (1u << letter)))
            continue;
        char root[4] = {static_cast<char>('A' + letter), ':', '\\', '\0'};
        if (GetDriveTypeA(root) != DRIVE_REMOVABLE)
            continue;
        char photos[8] = {root[0], ':', '\\', 'D', 'C', 'I', 'M', '\0'};
        if (!PathIsDirectoryA(photos))
            continue;
        if (devices)
            devices->AddDevice(photos, kDeviceDrive);
        tables.newFlags[letter] = 1;
    }
    if (newDrive) {
        newDrive[0] = '\0';
        for (int i = 0; i < 26; ++i) {
            // The flags are 0 or 1, so "greater" means absent at the last look and present now. If
            // G: and H: arrive together, only "G:\" is reported, and the copy below makes both old
            // for the next look.
            bool arrived = tables.newFlags[i] > tables.oldFlags[i];
            bool again = reportAll && tables.newFlags[i] && tables.oldFlags[i];
            if (!newDrive[0] && (arrived || again)) {
                newDrive[0] = static_cast<char>('A' + i);
                newDrive[1] = ':';
                newDrive[2] = '\\';
                newDrive[3] = '\0';
            }
        }
        // Only a look that asks for new drives moves the old table on.
        std::memcpy(tables.oldFlags, tables.newFlags, sizeof tables.oldFlags);
    }
}

std::vector<std::string> FindPhotosBelow(const char* folder) {
    std::vector<std::string> out;
    if (!folder || !*folder)
        return out;
    std::string root = folder;
    // The walk adds its own backslash, so "G:\" is cut to "G:" and searched as "G:\*.*".
    while (!root.empty() && root.back() == '\\')
        root.pop_back();
    walk(root, out);
    return out;
}

int CountPhotosBelow(const char* folder) { return static_cast<int>(FindPhotosBelow(folder).size()); }

std::string DrivePart(const char* path) {
    if (!path || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':')
        return "";
    return std::string{static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))), ':'};
}

}  // namespace browser
