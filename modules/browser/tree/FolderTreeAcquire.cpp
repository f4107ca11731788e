// Frames captured by the video capture dialog (message 1034) are written into
// the acquire folder under the first free "<prefix>_<n>.<format>" name; when
// the browser shows another folder it switches to the one with the new file.
#include "FolderTree.h"

#include "TreeEnvironment.h"
#include "orlo/OrloDLL.h"
#include "tree_p.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include <cstdio>
#include <string>

namespace browser {

using namespace tree_detail;

namespace {

constexpr UINT kMsgBeforeFrameSaved = 2128;

bool isFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string targetFolder(const char* filePath) {
    char pictures[MAX_PATH] = "";
    std::string folder = filePath ? filePath : "";
    if (!folder.empty() && !isFolder(folder))
        CreateDirectoryA(withoutBackslash(folder).c_str(), nullptr);
    if (folder.empty() || !isFolder(folder)) {
        if (!GetMyPicturesPath(pictures))
            return {};
        folder = pictures;
    }
    return withBackslash(folder);
}

// Writes the frame in the format; false for an unknown format or a failed write.
bool writeFrame(const std::string& file, HGLOBAL dib, const char* format) {
    if (lstrcmpiA(format, "BMP") == 0)
        return OrloDumpBmpFile(file.c_str(), dib, 0) != 0;
    if (lstrcmpiA(format, "JPEG") == 0)
        return OrloDumpJpgFile(file.c_str(), dib, 90, 0) != 0;
    if (lstrcmpiA(format, "TIF") == 0)
        return OrloDumpTifFile(file.c_str(), dib, 0) != 0;
    if (lstrcmpiA(format, "PNG") == 0)
        return OrloDumpPngFile(file.c_str(), dib, 1, 0) != 0;
    return false;
}

bool knownFormat(const char* format) {
    for (const char* known : {"BMP", "JPEG", "TIF", "PNG"})
        if (lstrcmpiA(format, known) == 0)
            return true;
    return false;
}

}  // namespace

LRESULT FolderTree::SaveAcquiredImage(const void* packedDib) {
    if (g_BrowserFrame && IsWindow(g_BrowserFrame))
        SendMessageA(g_BrowserFrame, kMsgBeforeFrameSaved, 0, 0);
    auto dib = static_cast<HGLOBAL>(const_cast<void*>(packedDib));
    if (!dib)
        return 1;
    char extend[MAX_PATH] = "", filePath[MAX_PATH] = "", prefix[MAX_PATH] = "";
    TreeAcquireSettings(extend, filePath, prefix);
    std::string folder = targetFolder(filePath);
    std::string file;
    if (!folder.empty() && knownFormat(extend)) {
        std::string base = folder + (prefix[0] ? prefix : "Sample");
        // The name is taken by creating the file exclusively, so a file that
        // appeared meanwhile is never replaced.
        for (int n = 1; n < 100000; ++n) {
            char name[MAX_PATH * 2];
            std::snprintf(name, sizeof name, "%s_%d.%s", base.c_str(), n, extend);
            if (std::string(name).size() >= MAX_PATH)
                break;
            HANDLE reserved = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (reserved != INVALID_HANDLE_VALUE) {
                CloseHandle(reserved);
                file = name;
                break;
            }
            if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
        if (!file.empty() && !writeFrame(file, dib, extend)) {
            DeleteFileA(file.c_str());
            file.clear();
        }
    }
    // The capture dialog hands every frame over: the receiver frees it.
    GlobalFree(dib);
    if (file.empty() || GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 1;
    std::string shown = TreeScanFolder();
    if (lstrcmpiA(folder.c_str(), withBackslash(shown).c_str()) != 0) {
        TreeSetPathListTo(file.c_str());
        g_KeepPathList = 1;
        TreeSwitchToFolder(folder.c_str());
        g_KeepPathList = 0;
    }
    return 1;
}

}  // namespace browser
