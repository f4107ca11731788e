/*
 * Feeds arbitrary bytes to four readers of the Win32 layer: shell links, profile files, the
 * registry store and version resources. Each entry first puts the input into a file, because these
 * calls take paths or read a store on disk, and returns 0 if that fails. After that it makes the
 * calls a program would, often with buffers too small for the answer. The temporary and registry
 * folders come from the environment, so EnterPrivateFolders belongs before the first entry.
 */
#include "Win32FuzzEntries.h"

#include "win32.h"
#include "win32/shelllink.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lh::fuzz {

namespace {

// Writes the bytes to a file of the layer's temporary folder and answers its
// Windows path ("" when the folder cannot be written).
std::string writeTempFile(const char* name, const uint8_t* data, size_t size) {
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    // A result as large as the buffer means the path did not fit, and the buffer then holds no
    // usable folder.
    if (n == 0 || n >= sizeof folder)
        return {};
    std::string path = std::string(folder) + name;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return {};
    DWORD wrote = 0;
    // A short write counts as failure, since the reader would otherwise see only part of the
    // input.
    bool ok = size == 0 || (WriteFile(f, data, static_cast<DWORD>(size), &wrote, nullptr) && wrote == size);
    CloseHandle(f);
    return ok ? path : std::string();
}

std::u16string utf16(const std::string& s) {
    // The length -1 makes the count include the terminator, so "a.b" needs 4 units. If the
    // conversion fails, the result is a single null, which reads as an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::u16string out(n > 0 ? n : 1, u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, reinterpret_cast<LPWSTR>(out.data()), n);
    return out;
}

// Visits a key's values and subkeys, a few levels down, through the calls a
// caller uses; every buffer is exactly as large as the call was told.
void walkKey(HKEY key, int depth) {
    // Bounds the work for each key. An entry that fails for another reason, such as a name too
    // long for the buffer, is passed over and the next index tried.
    for (DWORD i = 0; i < 64; ++i) {
        char name[256];
        DWORD nameLen = sizeof name;
        DWORD type = 0;
        BYTE value[512];
        DWORD valueLen = sizeof value;
        LSTATUS s = RegEnumValueA(key, i, name, &nameLen, nullptr, &type, value, &valueLen);
        if (s == ERROR_NO_MORE_ITEMS)
            break;
        if (s == ERROR_SUCCESS) {
            // Asks for the size alone first, then reads into 4 bytes, so a longer value has to be
            // reported as not fitting.
            DWORD len = 0;
            RegQueryValueExA(key, name, nullptr, &type, nullptr, &len);
            BYTE small[4];
            len = sizeof small;
            RegQueryValueExA(key, name, nullptr, &type, small, &len);
        }
    }
    // The starting key has depth 0, so values are read down to depth 6 and nothing below that is
    // opened.
    if (depth >= 6)
        return;
    for (DWORD i = 0; i < 64; ++i) {
        char name[256];
        DWORD nameLen = sizeof name;
        LSTATUS s = RegEnumKeyExA(key, i, name, &nameLen, nullptr, nullptr, nullptr, nullptr);
        if (s != ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            walkKey(sub, depth + 1);
            RegCloseKey(sub);
        }
    }
}

}  // namespace

// Does nothing when both folders are already given. Otherwise it makes a fresh pair, and setenv's
// last argument of 0 keeps whichever variable was set before.
void EnterPrivateFolders() {
    if (std::getenv("LH_TEMP_DIR") && std::getenv("LH_REGISTRY_DIR"))
        return;
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/lhfuzz.XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    std::string temp = std::string(folder) + "/temp", registry = std::string(folder) + "/registry";
    mkdir(temp.c_str(), 0700);
    mkdir(registry.c_str(), 0700);
    setenv("LH_TEMP_DIR", temp.c_str(), 0);
    setenv("LH_REGISTRY_DIR", registry.c_str(), 0);
}

// Loads the input as a shortcut and asks for its target twice: once with room and find data, once
// as the raw path into 3 bytes. The interfaces are released before CoUninitialize, since they must
// not be used after it.
int ShellLinkReader(const uint8_t* data, size_t size) {
    std::string path = writeTempFile("fuzz.lnk", data, size);
    if (path.empty())
        return 0;
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                         reinterpret_cast<void**>(&link)) == S_OK) {
        IPersistFile* file = nullptr;
        if (link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK) {
            std::u16string wide = utf16(path);
            if (file->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), STGM_READ) == S_OK) {
                char target[MAX_PATH];
                WIN32_FIND_DATAA found;
                link->GetPath(target, sizeof target, &found, 0);
                char tiny[3];
                link->GetPath(tiny, sizeof tiny, nullptr, SLGP_RAWPATH);
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return 0;
}

int ProfileReader(const uint8_t* data, size_t size) {
    std::string path = writeTempFile("fuzz.ini", data, size);
    if (path.empty())
        return 0;
    const char* file = path.c_str();
    std::vector<char> names(4096);
    DWORD n = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), file);
    std::vector<char> buffer(4096);
    int sections = 0;
    // The names lie one after another, each ended by a null, with an empty one closing the list.
    // For "a", "bc" the position goes 0, 2, 5 and stops there. The limit of 16 bounds the time for
    // one input.
    for (DWORD at = 0; at < n && names[at] && sections < 16; at += static_cast<DWORD>(strlen(&names[at])) + 1, ++sections) {
        const char* section = &names[at];
        GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), file);
        // A null key asks for the section's key names, which replace the section text just read
        // into the same buffer.
        DWORD keysLen = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
        int keys = 0;
        for (DWORD k = 0; k < keysLen && buffer[k] && keys < 16; k += static_cast<DWORD>(strlen(&buffer[k])) + 1, ++keys) {
            std::string key = &buffer[k];
            // Room for 4 characters and the null, so longer values have to be cut.
            char value[5];
            GetPrivateProfileStringA(section, key.c_str(), "d", value, sizeof value, file);
            GetPrivateProfileIntA(section, key.c_str(), -1, file);
        }
    }
    // A write into a damaged file must keep what it can read of the rest.
    WritePrivateProfileStringA("Fuzz", "Key", "Value", file);
    GetPrivateProfileStringA("Fuzz", "Key", "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
    return 0;
}

int RegistryReader(const uint8_t* data, size_t size) {
    const char* folder = std::getenv("LH_REGISTRY_DIR");
    // The path is used directly in POSIX calls, so only an absolute one will do.
    if (!folder || folder[0] != '/')
        return 0;
    // Written beside and renamed over, so the layer sees a new store file.
    std::string store = std::string(folder) + "/HKEY_CURRENT_USER.reg";
    std::string part = store + ".fuzz";
    int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 0;
    bool ok = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (!ok || rename(part.c_str(), store.c_str()) != 0)
        return 0;
    walkKey(HKEY_CURRENT_USER, 0);
    HKEY key = nullptr;
    // Follows the walk, so that a key and a value are also added to a registry built from the
    // input.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        DWORD one = 1;
        RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        RegCloseKey(key);
    }
    return 0;
}

int VersionInfoReader(const uint8_t* data, size_t size) {
    std::string path = writeTempFile("fuzz.dll", data, size);
    if (path.empty())
        return 0;
    DWORD handle = 0;
    DWORD need = GetFileVersionInfoSizeA(path.c_str(), &handle);
    // The size derives from the input, so blocks above 16 MiB are skipped to limit memory.
    if (need == 0 || need > (16u << 20))
        return 0;
    std::vector<uint8_t> block(need);
    if (!GetFileVersionInfoA(path.c_str(), handle, need, block.data()))
        return 0;
    // Mixes ordinary queries with unfinished ones, a doubled separator and an empty string, so
    // that odd paths are tried too.
    static const char* const queries[] = {
        "\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904b0\\ProductName",
        "\\StringFileInfo\\040904E4\\CompanyName", "\\StringFileInfo", "\\StringFileInfo\\\\", "",
    };
    for (const char* q : queries) {
        void* value = nullptr;
        UINT len = 0;
        if (VerQueryValueA(block.data(), q, &value, &len) && value && len) {
            // Whatever is answered must lie inside the block.
            auto* p = static_cast<const uint8_t*>(value);
            // Both ends are checked: in a block of 100 bytes, a value at offset 96 with length 8
            // would end at 104 and abort.
            if (p < block.data() || p + len > block.data() + block.size())
                std::abort();
        }
    }
    return 0;
}

}  // namespace lh::fuzz
