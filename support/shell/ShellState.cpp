// The shell's module-wide state and the library entry.
#include "support/AppShell.h"

#include "commons/SharedObjectIds.h"
#include "support/LibraryClasses.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/UiSettings.h"

#include <algorithm>
#include <cstring>

namespace {

// Borrowed, not copied: the values given to AppShellBind must stay alive until AppShellDetach has
// run, which still reads keepsUiSettings. ShellValues dereferences the pointer unchecked, so it
// needs a bind first.
const ModuleShellValues* g_values = nullptr;
HINSTANCE g_instance = nullptr;
int g_resourcesComplete = 0;

struct HeldItem {
    long item;
    void (*release)(long);
};
std::vector<HeldItem>& heldItems() {
    static std::vector<HeldItem> items;
    return items;
}

// The resource library's full path: the module library's own path with its
// file name replaced.
void resourceLibraryPath(char* out, const char* name) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(g_instance, path, MAX_PATH);
    char* slash = std::strrchr(path, '\\');
    char* tail = slash ? slash + 1 : path;
    // Space left behind the folder part, terminator included. For C:\app\mod.dll the tail starts
    // at 7, so 253 of the 260 bytes remain and a longer name is cut.
    std::size_t room = MAX_PATH - static_cast<std::size_t>(tail - path);
    lstrcpynA(tail, name, static_cast<int>(room));
    lstrcpynA(out, path, MAX_PATH);
}

}  // namespace

const ModuleShellValues& ShellValues() { return *g_values; }
HINSTANCE ShellInstance() { return g_instance; }
int ShellResourcesComplete() { return g_resourcesComplete; }

// Also null when the director's module of that id is of another class, so callers must check the
// result.
AppModule* ShellModule() {
    if (!g_IDirector || !g_values)
        return nullptr;
    return dynamic_cast<AppModule*>(g_IDirector->GetModule(g_values->moduleId));
}

long SendMiniBrowser(unsigned message, long w, long l) {
    return InterfaceOBJ(kMiniBrowserObject, message, 0, w, l);
}

int AppShellAttach(HINSTANCE instance, const ModuleShellValues* values) {
    AppShellBind(instance, values);
    RegisterModuleOnce<AppModule>(values->moduleId);
    return 1;
}

void AppShellBind(HINSTANCE instance, const ModuleShellValues* values) {
    g_instance = instance;
    g_values = values;
    UseDirectorForSharedObjects();
    SetModuleSkinFolderName(values->skinFolder);
    SetModuleLayoutFile(values->layoutFile);
    SetSkinModuleTables(values->skinTables);
    SetSupportVariant(&values->variant);
    if (values->keepsUiSettings)
        SupportModuleAttach();
    char path[MAX_PATH];
    resourceLibraryPath(path, values->resLibraryName);
    g_resourcesComplete = ResLibrary::Load(path);
}

void AppShellDetach() {
    ModuleFrame::CloseAll();
    // The releases run before the skin tables and the resource library go. They must not hold or
    // release items themselves, as the list is being walked.
    for (const HeldItem& held : heldItems())
        held.release(held.item);
    heldItems().clear();
    // Mirrors the condition in AppShellBind, so SupportModuleDetach runs only where
    // SupportModuleAttach did.
    if (g_values && g_values->keepsUiSettings)
        SupportModuleDetach();
    else
        TheSkinImageTable().FreeAll(), TheSkinStateTable().FreeAll();
    ResLibrary::Unload();
    // The module's window classes would outlive its library, their cursors
    // its resources.
    UnregisterLibraryClasses();
    g_resourcesComplete = 0;
    SetSupportVariant(nullptr);
    SetSkinModuleTables(nullptr);
    SetSharedObjectSender(nullptr);
    SOBJModuleHook::SetTransferFileHandler(nullptr);
}

// A zero item, a null release and an item already held are ignored; for a repeated item the first
// release function stays.
void HoldHandOverItem(long item, void (*release)(long item)) {
    if (item && release && !HoldsHandOverItem(item))
        heldItems().push_back(HeldItem{item, release});
}

int HoldsHandOverItem(long item) {
    const auto& items = heldItems();
    return std::any_of(items.begin(), items.end(), [item](const HeldItem& h) { return h.item == item; }) ? 1 : 0;
}

int ReleaseHandOverItem(long item) {
    auto& items = heldItems();
    auto it = std::find_if(items.begin(), items.end(), [item](const HeldItem& h) { return h.item == item; });
    if (it == items.end())
        return 0;
    // Copied out and erased before the release runs, so a release that comes back to this list
    // finds the item gone and cannot run twice.
    HeldItem held = *it;
    items.erase(it);
    held.release(held.item);
    return 1;
}
