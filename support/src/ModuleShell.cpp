#include "support/ModuleShell.h"

#include "support/Paths.h"
#include "support/SkinPackage.h"
#include "support/SkinTables.h"

#include <cstring>

namespace {

HINSTANCE g_resLibrary = nullptr;
SharedObjectSender g_sender = nullptr;
ModuleProgressHook g_progress = &NoOperation;
int g_textOffset = 0;
RECT g_hintAnchor = {0, 0, 0, 0};
char g_layoutPath[MAX_PATH] = "";
HWND g_mainWindow = nullptr;

}  // namespace

void ResLibrary::SetInstance(HINSTANCE instance) { g_resLibrary = instance; }

HINSTANCE ResLibrary::Instance() { return g_resLibrary; }

int ResLibrary::LoadString(int id, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (!g_resLibrary)
        return 0;
    return LoadStringA(g_resLibrary, static_cast<UINT>(id), buffer, size);
}

int ResLibrary::GetLogFont(LOGFONTA* out, int index) {
    if (!out || !g_resLibrary)
        return 0;
    auto entry = reinterpret_cast<ResLogFontFn>(GetProcAddress(g_resLibrary, "ResLogFont"));
    if (!entry)
        return 0;
    LOGFONTA filled = {};
    const LOGFONTA* answer = entry(&filled, index);
    if (!answer)
        return 0;
    *out = *answer;
    return 1;
}

void SetSharedObjectSender(SharedObjectSender sender) { g_sender = sender; }

long SendToSharedObject(long object, unsigned long message, unsigned long subCode, long w, long l) {
    if (!g_sender)
        return kNotHandled;
    return g_sender(object, message, subCode, w, l);
}

HBITMAP GetHostSkinHandle() {
    HBITMAP bitmap = nullptr;
    SendToSharedObject(8, 1, 5, 0, reinterpret_cast<long>(&bitmap));
    return bitmap;
}

void NoOperation(int, const char*) {}

void SetModuleProgressHook(ModuleProgressHook hook) { g_progress = hook ? hook : &NoOperation; }

void ReportModuleProgress(int percent, const char* text) { g_progress(percent, text); }

int GetModuleTextOffset() { return g_textOffset; }

void SetModuleTextOffset(int offset) { g_textOffset = offset; }

void LoadModuleTextOffset() {
    int offset = g_textOffset;
    if (SendToSharedObject(10, 0x80000001ul, 5, 0, reinterpret_cast<long>(&offset)) != kNotHandled)
        g_textOffset = offset;
}

const RECT* GetHintAnchorRect() { return &g_hintAnchor; }

void SetHintAnchorRect(const RECT* rect) {
    if (rect)
        g_hintAnchor = *rect;
    else
        g_hintAnchor = RECT{0, 0, 0, 0};
}

const char* GetModuleLayoutPath() { return g_layoutPath; }

void SetModuleLayoutPath(const char* path) { lstrcpynA(g_layoutPath, path ? path : "", MAX_PATH); }

void SetModuleLayoutFile(const char* skinFile) {
    char path[MAX_PATH];
    GetModuleFolder(path);
    std::size_t have = std::strlen(path);
    if (skinFile && have < MAX_PATH - 1)
        lstrcpynA(path + have, skinFile, int(MAX_PATH - have));
    SetModuleLayoutPath(path);
}

HWND GetModuleMainWindow() { return g_mainWindow; }

void SetModuleMainWindow(HWND window) { g_mainWindow = window; }

int LoadModuleSkinTables() {
    char path[MAX_PATH];
    GetButtonFolder(path);
    std::size_t have = std::strlen(path);
    if (have < MAX_PATH - 1)
        lstrcpynA(path + have, "ui.ufz", int(MAX_PATH - have));
    auto* archive = new SkinPackage(path);
    SetOpenSkinArchive(archive);
    int loaded = TheSkinImageTable().LoadAll();
    TheSkinStateTable().LoadAll();
    SetOpenSkinArchive(nullptr);
    delete archive;
    return loaded;
}

void OnHostSkinStyleChanged() {
    char style[8] = {};
    SendToSharedObject(8, 2, 6, 0, reinterpret_cast<long>(style));
    TheSkinImageTable().SetStyleFlag(std::memcmp(style, "flat", 4) == 0 ? 0 : 1);
    TheSkinImageTable().FreeAll();
    TheSkinStateTable().FreeAll();
}
