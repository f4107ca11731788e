// The choice of the camera folder on a card. Card contents come from
// strangers' cameras: names are taken only in the two fixed shapes, and
// every listing is bounded.
#include "CardFolder.h"

#include <cstdio>
#include <cstring>

namespace share {

namespace {

constexpr int kMaxEntries = 100000;  // entries looked at in one folder listing
constexpr int kMaxFolderNumber = 999;
constexpr int kMaxFileNumber = 9999;
constexpr int kFirstFolderNumber = 100;
constexpr const char* kOwnSuffix = "__BRX";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool preferredSuffix(const char* name) {
    return std::strcmp(name + 3, "CDPFP") == 0 || std::strcmp(name + 3, "_PANA") == 0;
}

// Calls `take` with every entry of the listing `pattern` (at most kMaxEntries).
template <typename Take>
void listFolder(const std::string& pattern, Take take) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    int seen = 0;
    do {
        take(data);
    } while (++seen < kMaxEntries && FindNextFileA(find, &data));
    FindClose(find);
}

// The highest camera file number among the folder's JPEGs, 0 when none.
int highestFileNumber(const std::string& folder) {
    int highest = 0;
    listFolder(folder + "\\*.jpg", [&](const WIN32_FIND_DATAA& data) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return;
        const int n = DcfFileNumber(data.cFileName);
        if (n > highest)
            highest = n;
    });
    return highest;
}

// A new folder numbered after the highest other one; none past 999.
DcfTarget newFolder(const std::string& dcim, int highestOther) {
    DcfTarget target;
    const int number = highestOther + 1;
    if (number > kMaxFolderNumber)
        return target;
    char name[32];
    std::snprintf(name, sizeof name, "%3d%s", number, kOwnSuffix);
    const std::string path = dcim + name;
    // An existing folder of that name is used as it is.
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return target;
    target.folder = path;
    return target;
}

// The folder when `count` more numbers fit after its highest, else a new one.
DcfTarget fillOrNew(const std::string& dcim, const char* name, int count, int highestOther) {
    const std::string path = dcim + name;
    const int last = highestFileNumber(path);
    if (count + last > kMaxFileNumber)
        return newFolder(dcim, highestOther);
    return {path, last};
}

}  // namespace

std::string FormatDcfName(int number) {
    if (number < 0 || number > kMaxFileNumber)
        return "";
    char name[32];
    std::snprintf(name, sizeof name, "IMGA%1d%1d%1d%1d", number / 1000, number / 100 % 10, number / 10 % 10, number % 10);
    return name;
}

int DcfFileNumber(const char* name) {
    if (!name || std::strlen(name) != 12)
        return -1;
    int n = 0;
    for (int i = 4; i < 8; ++i) {
        if (!isDigit(name[i]))
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

int DcfFolderNumber(const char* name) {
    if (!name || std::strlen(name) != 8 || !isDigit(name[0]) || !isDigit(name[1]) || !isDigit(name[2]))
        return -1;
    return (name[0] - '0') * 100 + (name[1] - '0') * 10 + (name[2] - '0');
}

DcfTarget ChooseDcfFolder(char drive, int count) {
    const std::string dcim = std::string(1, drive) + ":\\DCIM\\";
    int candidate = -1, highestOther = kFirstFolderNumber - 1;
    std::string candidateName, otherName;
    listFolder(dcim + "*", [&](const WIN32_FIND_DATAA& data) {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        const int n = DcfFolderNumber(data.cFileName);
        if (n < 0)
            return;
        if (preferredSuffix(data.cFileName)) {
            if (n > candidate) {
                candidate = n;
                candidateName = data.cFileName;
            }
        } else if (n > highestOther) {
            // The highest-numbered other folder, whatever the listing's order.
            highestOther = n;
            otherName = data.cFileName;
        }
    });
    if (candidate >= 0) {
        if (candidate < kFirstFolderNumber)
            return newFolder(dcim, highestOther);
        if (candidate >= kMaxFolderNumber)
            return {};
        return fillOrNew(dcim, candidateName.c_str(), count, highestOther);
    }
    if (highestOther >= kMaxFolderNumber)
        return {};
    if (highestOther >= kFirstFolderNumber)
        return fillOrNew(dcim, otherName.c_str(), count, highestOther);
    return newFolder(dcim, highestOther);
}

}  // namespace share
