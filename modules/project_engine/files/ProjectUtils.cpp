/*
 * Finds the user's shell folders with fallbacks for systems that lack them, takes paths apart and
 * joins them, fits sizes into a box and copies one DIB into another. FolderPart and JoinPath
 * answer in one shared buffer, and GetModuleFilePath works through it too, so a result must be
 * copied before any of them is called again.
 */
#include "project_engine/ProjectUtils.h"

#include "FileOps_p.h"

#include "project_engine/ModuleFolders.h"
#include "dib/PackedDib.h"
#include "support/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool g_shellFunctions = true;

using SpecialFolderPathFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
using FolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);

constexpr int kMyDocuments = 5;
constexpr int kMyPictures = 39;
constexpr int kCreateFlag = 0x8000;

bool isAppData(int id) { return id == 26 || id == 28 || id == 35; }

void programFolderWithoutSlash(char* buffer) {
    GetProgramDir(buffer);
    std::size_t n = std::strlen(buffer);
    if (n && buffer[n - 1] == '\\')
        buffer[n - 1] = '\0';
}

char g_buffer[MAX_PATH * 2];

}  // namespace

namespace project_engine_testing {
void SetShellFolderFunctionsAvailable(bool available) { g_shellFunctions = available; }
}  // namespace project_engine_testing

// Answers 0 when the shell named the folder, 1 for a substitute path whose creation was asked for,
// 2 for the program's folder in place of an application data folder, 3 for a substitute path not
// created, and -1 for none. `buffer` must hold MAX_PATH bytes and is empty on -1.
int GetShellFolderPath(char* buffer, int csidl, int create) {
    if (!buffer)
        return -1;
    buffer[0] = '\0';
    HMODULE library = g_shellFunctions ? LoadLibraryA("Shell32.dll") : nullptr;
    auto special = library ? reinterpret_cast<SpecialFolderPathFn>(GetProcAddress(library, "SHGetSpecialFolderPathA"))
                           : nullptr;
    FolderPathFn folder = nullptr;
    // The first library is let go before the second is loaded, so the single FreeLibrary at the
    // end matches the one still held.
    if (library && !special) {
        FreeLibrary(library);
        library = LoadLibraryA("shfolder.dll");
        folder = library ? reinterpret_cast<FolderPathFn>(GetProcAddress(library, "SHGetFolderPathA")) : nullptr;
    }
    int answer = 0;
    if (special || folder) {
        if (special)
            special(nullptr, buffer, csidl, create);
        else
            folder(nullptr, csidl | kCreateFlag, nullptr, 0, buffer);
        // The shell calls' own results are not looked at: the buffer was emptied on entry, so
        // still empty means they failed.
        if (!buffer[0]) {
            if (isAppData(csidl)) {
                programFolderWithoutSlash(buffer);
                answer = 2;
            } else if (csidl == kMyPictures) {
                char documents[MAX_PATH];
                // Goes only one level deep, since the documents folder never takes this branch.
                GetShellFolderPath(documents, kMyDocuments, 1);
                project_files::CopyText(buffer, MAX_PATH, std::string(documents) + "\\My Pictures");
                if (create)
                    CreateFolderChain(buffer);
                answer = create ? 1 : 3;
            } else {
                answer = -1;
            }
        }
    } else if (csidl == kMyDocuments || csidl == kMyPictures) {
        std::strcpy(buffer, "C:\\My Documents");
        if (csidl == kMyPictures)
            std::strcat(buffer, "\\My Pictures");
        if (create)
            CreateFolderChain(buffer);
        answer = create ? 1 : 3;
    } else if (isAppData(csidl)) {
        programFolderWithoutSlash(buffer);
        answer = 2;
    } else {
        answer = -1;
    }
    if (library)
        FreeLibrary(library);
    return answer;
}

// The smaller factor wins, so both sides fit: 4000 x 3000 into 800 x 800 gives 0.2 and 800 x 600.
// Small sizes are enlarged as well, and fractions are cut off, so a very thin side can become 0.
double ScaleToFit(int* width, int* height, int maxWidth, int maxHeight) {
    if (!width || !height || *width == 0 || *height == 0)
        return 0.0;
    const double factor = std::min(double(maxWidth) / *width, double(maxHeight) / *height);
    *width = int(*width * factor);
    *height = int(*height * factor);
    return factor;
}

// Points into `path` itself. "C:\Pics\a.jpg" gives "a.jpg", but a path ending in a separator comes
// back whole.
const char* FileNamePart(const char* path) {
    if (!path)
        return nullptr;
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == ':')
            last = p;
    if (!last || last[1] == '\0')
        return path;
    return last + 1;
}

const char* FolderPart(const char* path) {
    if (!path || !*path)
        return nullptr;
    const char* name = FileNamePart(path);
    if (name == path)
        return nullptr;
    // The separator is dropped too: "C:\Pics\a.jpg" gives "C:\Pics", and "C:\a.jpg" gives "C:".
    std::size_t n = std::size_t(name - path - 1);
    std::memcpy(g_buffer, path, std::min(n, sizeof g_buffer - 1));
    g_buffer[std::min(n, sizeof g_buffer - 1)] = '\0';
    return g_buffer;
}

// `folder` and `name` must not point into the shared buffer, as a FolderPart result does, because
// it is being written while they are read.
const char* JoinPath(const char* folder, const char* name) {
    if (!folder)
        folder = "";
    if (!name)
        name = "";
    std::size_t n = std::strlen(folder);
    std::snprintf(g_buffer, sizeof g_buffer, "%s%s%s", folder, n && folder[n - 1] == '\\' ? "" : "\\", name);
    return g_buffer;
}

void GetModuleFolderOf(char* buffer) {
    if (!buffer)
        return;
    GetModuleFolder(buffer);
    std::size_t n = std::strlen(buffer);
    if (n && buffer[n - 1] == '\\')
        buffer[n - 1] = '\0';
}

void GetModuleFilePath(char* buffer, const char* name) {
    if (!buffer)
        return;
    char folder[MAX_PATH];
    GetModuleFolderOf(folder);
    lstrcpynA(buffer, JoinPath(folder, name), MAX_PATH);
}

// Copies all of the source or nothing. 8-bit pixels go over as bare indices, without a look at the
// colour tables.
int CopySubDib(HGLOBAL destination, HGLOBAL source, int x, int y) {
    if (!destination || !source || x < 0 || y < 0)
        return 0;
    DibView dst(destination);
    DibView src(source);
    if (!dst || !src || dst.bitCount != src.bitCount || (dst.bitCount != 8 && dst.bitCount != 24))
        return 0;
    // Added in 64 bits, so a huge `x` or `y` cannot overflow and pass the test.
    if (int64_t(x) + src.width > dst.width || int64_t(y) + src.height > dst.height)
        return 0;
    const int px = dst.bitCount / 8;
    // `y` is counted from the last row: with 100 rows, a source of 20 and `y` 10, the source lands
    // in rows 70..89.
    for (int r = 0; r < src.height; ++r)
        std::memcpy(dst.row(dst.height - y - src.height + r) + x * px, src.row(r), std::size_t(src.width) * px);
    return 1;
}
