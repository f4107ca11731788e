/*
 * Gives a module its resource library and its channel to shared objects. ResLibrary::Load or
 * SetInstance caches the library's exported functions, and the menu, dialog, text and font calls
 * then use those slots or the same handle. Messages to shared objects pass through one sender
 * function, and without it the answer is kNotHandled. Other module state sits in plain globals
 * with no locking. VerifyExports reads the main window from there to close it when exports are
 * missing, so the window must be set before Load for that to happen.
 */
#include "support/ModuleShell.h"

#include "support/Paths.h"
#include "support/SkinPackage.h"
#include "support/SkinTables.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

HINSTANCE g_resLibrary = nullptr;
// The library Load loaded (and so frees), and its entries.
HINSTANCE g_loadedResLibrary = nullptr;
// The slots follow kEntryNames and kExtraNames. Code below uses fixed indexes, such as 6 for
// ResLogFont, so reordering the names changes which function is called.
FARPROC g_resEntries[ResLibrary::kEntryCount] = {};
FARPROC g_resExtras[ResLibrary::kExtraCount] = {};
SharedObjectSender g_sender = nullptr;
ModuleProgressHook g_progress = &NoOperation;
int g_textOffset = 0;
RECT g_hintAnchor = {0, 0, 0, 0};
char g_layoutPath[MAX_PATH] = "";
HWND g_mainWindow = nullptr;

}  // namespace

const char* const ResLibrary::kEntryNames[ResLibrary::kEntryCount] = {
    "ResFontName", "ResFontSize", "ResFontOffsetV", "ResFontSet", "ResFontHeigh", "ResGetConst", "ResLogFont",
};

const char* const ResLibrary::kExtraNames[ResLibrary::kExtraCount] = {
    "ResUIFontName", "ResNoFrameFontHeigh", "ResDragPhotoFontRatio",
};

// Takes no ownership: Unload frees just what Load loaded. A null instance, or an export the
// library lacks, leaves a null slot.
void ResLibrary::SetInstance(HINSTANCE instance) {
    g_resLibrary = instance;
    for (int i = 0; i < kEntryCount; ++i)
        g_resEntries[i] = instance ? GetProcAddress(instance, kEntryNames[i]) : nullptr;
    for (int i = 0; i < kExtraCount; ++i)
        g_resExtras[i] = instance ? GetProcAddress(instance, kExtraNames[i]) : nullptr;
}

HINSTANCE ResLibrary::Instance() { return g_resLibrary; }

// The previous library goes first, even if the new path turns out bad. When exports are missing
// the result is 0, but the new library stays in use until Unload or the next Load.
int ResLibrary::Load(const char* path, Binding binding) {
    Unload();
    HINSTANCE library = path && *path ? LoadLibraryA(path) : nullptr;
    if (reinterpret_cast<uintptr_t>(library) < 32) {
        SetInstance(nullptr);
        return 0;
    }
    g_loadedResLibrary = library;
    SetInstance(library);
    return VerifyExports(binding);
}

void ResLibrary::Unload() {
    if (!g_loadedResLibrary)
        return;
    // The slots point into the library, so they are cleared before FreeLibrary. If SetInstance has
    // since chosen another library, its slots are left alone.
    if (g_resLibrary == g_loadedResLibrary)
        SetInstance(nullptr);
    FreeLibrary(g_loadedResLibrary);
    g_loadedResLibrary = nullptr;
}

// PhotoBook may lack ResLogFont but needs each extra. Calendar may lack it too but needs
// ResUIFontName. Other bindings need all entries and no extras.
int ResLibrary::VerifyExports(Binding binding) {
    bool whole = true;
    const bool logFontOptional = binding == Binding::PhotoBook || binding == Binding::Calendar;
    for (int i = 0; i < kEntryCount; ++i)
        if (!g_resEntries[i] && !(logFontOptional && i == 6))
            whole = false;
    if (binding == Binding::PhotoBook)
        for (FARPROC extra : g_resExtras)
            whole = whole && extra;
    if (binding == Binding::Calendar)
        whole = whole && g_resExtras[0];
    if (whole)
        return 1;
    // Only a window that still exists is asked to close.
    HWND window = GetModuleMainWindow();
    if (window && IsWindow(window))
        SendMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}

FARPROC ResLibrary::Entry(int index) {
    return index >= 0 && index < kEntryCount ? g_resEntries[index] : nullptr;
}

FARPROC ResLibrary::ExtraEntry(int index) {
    return index >= 0 && index < kExtraCount ? g_resExtras[index] : nullptr;
}

const char* ResLibrary::UIFontName() {
    auto entry = reinterpret_cast<const char* (*)()>(g_resExtras[0]);
    const char* name = entry ? entry() : nullptr;
    return name ? name : "";
}

float ResLibrary::DragPhotoFontRatio() {
    auto entry = reinterpret_cast<float (*)()>(g_resExtras[2]);
    return entry ? entry() : 1.0f;
}

HMENU ResLibrary::LoadMenu(int id) { return g_resLibrary ? LoadMenuA(g_resLibrary, MAKEINTRESOURCEA(id)) : nullptr; }

HCURSOR ResLibrary::LoadCursor(int id) {
    return g_resLibrary ? LoadCursorA(g_resLibrary, MAKEINTRESOURCEA(id)) : nullptr;
}

HICON ResLibrary::LoadIcon(int id) { return g_resLibrary ? LoadIconA(g_resLibrary, MAKEINTRESOURCEA(id)) : nullptr; }

INT_PTR ResLibrary::DialogBoxParam(int id, HWND owner, ResDialogProc procedure, LPARAM parameter) {
    if (!g_resLibrary)
        return -1;
    return DialogBoxParamA(g_resLibrary, MAKEINTRESOURCEA(id), owner, procedure, parameter);
}

int ResLibrary::MessageBox(int textId, HWND owner, int captionId, UINT style) {
    constexpr int kTextSize = 1024;
    char text[kTextSize];
    char caption[kTextSize];
    LoadString(textId, text, kTextSize);
    LoadString(captionId, caption, kTextSize);
    if (owner)
        EnableWindow(owner, FALSE);
    int pressed = MessageBoxA(owner, text, caption, style);
    if (owner)
        EnableWindow(owner, TRUE);
    return pressed;
}

// The format is a string resource, so its conversions must match the arguments passed. The va_list
// is used up here, and a caller must not read on from it.
int ResLibrary::MessageBoxV(int textId, HWND owner, int captionId, UINT style, va_list arguments) {
    constexpr int kTextSize = 1024;
    char format[kTextSize];
    char caption[kTextSize];
    char text[kTextSize];
    LoadString(textId, format, kTextSize);
    LoadString(captionId, caption, kTextSize);
    // The text is formatted into its own buffer, never past it: a long path
    // in the arguments is cut, not written over the stack.
    std::vsnprintf(text, sizeof text, format, arguments);
    return MessageBoxA(owner, text, caption, style);
}

int ResLibrary::MessageBoxF(int textId, HWND owner, int captionId, UINT style, ...) {
    va_list arguments;
    va_start(arguments, style);
    int pressed = MessageBoxV(textId, owner, captionId, style, arguments);
    va_end(arguments);
    return pressed;
}

int ResLibrary::WarnBox(int textId, HWND owner) { return MessageBox(textId, owner, 51, MB_ICONEXCLAMATION); }

int ResLibrary::LoadString(int id, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Emptied first, so MessageBox can show the buffer even when there is no library.
    buffer[0] = '\0';
    if (!g_resLibrary)
        return 0;
    return LoadStringA(g_resLibrary, static_cast<UINT>(id), buffer, size);
}

int ResLibrary::GetLogFont(LOGFONTA* out, int index) {
    if (!out || !g_resLibrary)
        return 0;
    auto entry = reinterpret_cast<ResLogFontFn>(g_resEntries[6]);
    if (!entry)
        return 0;
    // The entry may answer with this buffer or with a structure of its own, so the answer is what
    // gets copied. On failure out stays untouched.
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

// Null puts NoOperation back, so g_progress can be called without a test.
void SetModuleProgressHook(ModuleProgressHook hook) { g_progress = hook ? hook : &NoOperation; }

void ReportModuleProgress(int percent, const char* text) { g_progress(percent, text); }

int GetModuleTextOffset() { return g_textOffset; }

void SetModuleTextOffset(int offset) { g_textOffset = offset; }

void LoadModuleTextOffset() {
    // Starts from the current offset, so a message that is handled without writing an answer
    // changes nothing.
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

// Appends skinFile to the module folder, which already ends in a backslash. After a 20-character
// folder 240 bytes remain, terminator included, and a longer name is cut. Null leaves just the
// folder.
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
    // The archive must stay set while both tables load, and the shared pointer is reset before the
    // delete so that it never names a dead object. Only the image table's result is returned.
    SetOpenSkinArchive(archive);
    int loaded = TheSkinImageTable().LoadAll();
    TheSkinStateTable().LoadAll();
    SetOpenSkinArchive(nullptr);
    delete archive;
    return loaded;
}

// Four bytes of the answer are compared: "flat" gives flag 0. Another text gives 1, and so does no
// answer, since the buffer starts zeroed. Both tables are then freed, and nothing here loads them
// again.
void OnHostSkinStyleChanged() {
    char style[8] = {};
    SendToSharedObject(8, 2, 6, 0, reinterpret_cast<long>(style));
    TheSkinImageTable().SetStyleFlag(std::memcmp(style, "flat", 4) == 0 ? 0 : 1);
    TheSkinImageTable().FreeAll();
    TheSkinStateTable().FreeAll();
}
