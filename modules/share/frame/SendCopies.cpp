/*
 * Works out how large the outgoing copies of photos become, which folder they go to and how much
 * they weigh. SendFileFolder gives the root, MakeMailFolder adds a numbered folder under it, and
 * CopyPath names the copies inside a folder. The estimate goes through TargetSize, so it follows
 * the same limits.
 */
#include "SendCopies.h"

#include "support/Paths.h"

#include <cstdio>

namespace share {

// The longer side becomes the limit: 4000 x 3000 at middle gives 500 x 375. Sides of zero or less
// come back unchanged, before any division.
SIZE TargetSize(int w, int h, int size) {
    const int limit = size == kSizeMiddle ? 500 : size == kSizeSmall ? 300 : 0;
    if (limit == 0 || (w <= limit && h <= limit) || w <= 0 || h <= 0)
        return SIZE{w, h};
    if (w < h)
        return SIZE{static_cast<LONG>(static_cast<double>(w) / h * limit), limit};
    return SIZE{limit, static_cast<LONG>(static_cast<double>(h) / w * limit)};
}

std::string SendFileFolder() {
    char data[MAX_PATH] = "";
    SetVersionPartCount(3);
    BuildUserDataFolder(data);
    std::string folder = std::string(data) + "\\Sendfile\\";
    CreateFolderChain(folder.c_str());
    return folder;
}

namespace {

void emptyInto(const std::string& folder) {
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            emptyInto(path + "\\");
            RemoveDirectoryA(path.c_str());
        } else {
            // DeleteFile refuses a read-only file, so the attribute is cleared first.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesA(path.c_str(), fd.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(find, &fd));
    FindClose(find);
}

}  // namespace

void EmptySendFileFolder(const std::string& folder) {
    // Without this check an empty name would become "\" and the sweep would start at the root of
    // the current drive.
    if (folder.empty())
        return;
    emptyInto(folder.back() == '\\' ? folder : folder + "\\");
}

std::string MakeMailFolder(const std::string& folder, DWORD* error) {
    if (error)
        *error = 0;
    for (int n = 1; n < 100000; ++n) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%smail%d", folder.c_str(), n);
        const DWORD attributes = GetFileAttributesA(name);
        if (attributes != INVALID_FILE_ATTRIBUTES)
            continue;  // taken, by a folder or by a file
        if (CreateDirectoryA(name, nullptr))
            return name;
        if (error)
            *error = GetLastError();
        return {};
    }
    if (error)
        *error = ERROR_ALREADY_EXISTS;
    return {};
}

std::string CopyPath(const std::string& folder, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "\\LH5Send%d.Jpg", k);
    return folder + name;
}

double EstimateKilobytes(const std::vector<ImageFacts>& images, int size) {
    double sum = 0;
    for (const ImageFacts& image : images) {
        const SIZE target = TargetSize(image.width, image.height, size);
        // A copy is taken as a tenth of its raw size: 500 x 375 at 24 bits is 562500 / 10240,
        // about 55.
        sum += static_cast<double>(target.cx) * target.cy * (image.bits / 8) / 10240.0;
    }
    return sum;
}

int TransferMinutes(double kilobytes) {
    if (kilobytes == 0)
        return 0;
    // Adding 1 before the cut gives a positive estimate at least 1: 100 comes to 2.79, so 2.
    return static_cast<int>(static_cast<float>(kilobytes) * (1.0f / 56.0f) + 1.0f);
}

}  // namespace share
