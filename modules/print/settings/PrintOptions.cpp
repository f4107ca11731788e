// PrintOptions, the print module's folders and its packed product version.
#include "PrintOptions.h"

#include "support/Paths.h"
#include "win32.h"

#include <cstdio>
#include <string>
#include <cstring>
#include <string>
#include <vector>

namespace print {

namespace {

constexpr char kUser[] = "USER";
constexpr char kPerUserSection[] = "User";
constexpr char kRuler[] = "RULER";
// Stands for a missing key: ToggleRulerIn writes 0 or 1, so a stored choice does not collide with
// it.
constexpr int kRulerUnset = 2;

int readInt(const char* section, const char* key, int fallback, const char* file) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, file));
}

// A path kept for the life of the program. The getters below hold it in a static, so the pointer
// they return stays valid.
struct StoredPath {
    char text[MAX_PATH] = "";
    bool ready = false;
};

// The module folder followed by `tail`, computed on first use.
const char* moduleRelative(StoredPath& stored, const char* tail) {
    // Once filled, `tail` is ignored, so each path needs a StoredPath of its own. The tails passed
    // in have no leading backslash and rely on the folder ending with one.
    if (!stored.ready) {
        char folder[MAX_PATH] = "";
        GetModuleFolder(folder);
        lstrcpynA(stored.text, (std::string(folder) + tail).c_str(), MAX_PATH);
        stored.ready = true;
    }
    return stored.text;
}

}  // namespace

void PrintOptions::Load() { LoadFrom(GetSetFilePath(), GetPrintSetFilePath(), GetIniFilePath()); }

void PrintOptions::LoadFrom(const char* setFile, const char* printSet, const char* iniFile) {
    noPim = readInt(kUser, "NOPIM", 1, setFile);
    dpi = readInt(kUser, "DPI", 180, printSet);
    borderlessPrinting = readInt(kUser, "BorderlessPrinting", 0, printSet);
    // The user's own choice in the ini file wins over the print set. With no ini entry and RULER=1
    // in the set the ruler is on; after a toggle the ini holds 0, and that counts from then on.
    ruler = readInt(kPerUserSection, kRuler, kRulerUnset, iniFile);
    if (ruler == kRulerUnset)
        ruler = readInt(kUser, kRuler, 0, printSet);
    hidePrinter = readInt(kUser, "HidePrinter", 0, printSet);
    hidePaperBrand = readInt(kUser, "HidePaperBrand", 0, printSet);
    hidePaperName = readInt(kUser, "HidePaperName", 0, printSet);
}

void PrintOptions::ToggleRuler() { ToggleRulerIn(GetIniFilePath()); }

void PrintOptions::ToggleRulerIn(const char* iniFile) {
    // Any nonzero value turns to 0, so what is stored is 0 or 1.
    ruler = ruler ? 0 : 1;
    char text[16];
    std::snprintf(text, sizeof text, "%d", ruler);
    WritePrivateProfileStringA(kPerUserSection, kRuler, text, iniFile);
}

const char* GetPrintSetFilePath() {
    static StoredPath stored;
    return moduleRelative(stored, "LH_Print.set");
}

const char* GetPrintSkinFolder() {
    static StoredPath stored;
    return moduleRelative(stored, "ui_Print\\");
}

const char* GetPrintSkinArchivePath() {
    static StoredPath stored;
    return moduleRelative(stored, "ui_Print\\BUTTON\\Default\\ui.ufz");
}

const char* GetPrintSkinLayoutPath() {
    static StoredPath stored;
    return moduleRelative(stored, "ui_Print\\udf_Lumenharbor5 Print.ui");
}

const char* GetPrintSkinImagePath() {
    static StoredPath stored;
    return moduleRelative(stored, "ui_Print\\img_Lumenharbor5 Print.ui");
}

const char* GetTemplateFolder() {
    static StoredPath stored;
    return moduleRelative(stored, "Template\\");
}

const char* GetForPrintFolder() {
    static StoredPath stored;
    if (!stored.ready) {
        char folder[MAX_PATH] = "";
        SetVersionPartCount(3);
        BuildUserDataFolder(folder);
        // Here the tail brings its own backslash, unlike the tails given to moduleRelative.
        lstrcpynA(stored.text, (std::string(folder) + "\\Projects\\ForPrint\\").c_str(), MAX_PATH);
        stored.ready = true;
    }
    return stored.text;
}

// Returns 0 as soon as a lookup fails or the text does not parse, so 0 means an unknown version.
// Otherwise the four parts are packed with the first in the top byte.
uint32_t PackProductVersionOf(const char* path) {
    if (!path || !*path)
        return 0;
    DWORD size = GetFileVersionInfoSizeA(path, nullptr);
    if (size == 0)
        return 0;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path, 0, size, block.data()))
        return 0;
    // This pointer and `text` below point into `block`, which must outlive them. The first
    // language and code page pair is the one used.
    WORD* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        !translation || length < 2 * sizeof(WORD))
        return 0;
    char query[64];
    // Language 0x0409 with code page 0x04b0 gives "\StringFileInfo\040904b0\ProductVersion".
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0],
                  translation[1]);
    char* text = nullptr;
    if (!VerQueryValueA(block.data(), query, reinterpret_cast<void**>(&text), &length) || !text)
        return 0;
    // The copy is bounded by the reported length and gives sscanf a terminated string.
    std::string version(text, strnlen(text, length));
    int a = 0, b = 0, c = 0, d = 0;
    // All four numbers must be there, separated by dots: "5.1.2" yields three and returns 0.
    if (std::sscanf(version.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d) != 4)
        return 0;
    return (uint32_t(a) & 0xFF) << 24 | (uint32_t(b) & 0xFF) << 16 | (uint32_t(c) & 0xFF) << 8 | (uint32_t(d) & 0xFF);
}

uint32_t GetPackedProductVersion() {
    HMODULE self = nullptr;
    // Looking the module up by this function's own address finds the one that holds this code,
    // even when another program has loaded it. The reference count is left alone, so there is no
    // handle to release.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&GetPackedProductVersion), &self))
        return 0;
    char path[MAX_PATH] = "";
    if (GetModuleFileNameA(self, path, MAX_PATH) == 0)
        return 0;
    return PackProductVersionOf(path);
}

}  // namespace print
