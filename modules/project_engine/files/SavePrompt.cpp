/*
 * Answers questions about a page's layers from the fields packed into their names, and asks the
 * user whether to save the project. QuerySaveProject asks only when a workspace view exists and
 * the project is modified; AskSaveProject always asks, then saves through that view. Callers must
 * stop what they were doing on kSaveCancelled, which also covers a save that failed.
 */
#include "project_engine/SavePrompt.h"

#include "../page/PageLock_p.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModuleState.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kPhotoBookModuleId = 13;
constexpr int kStringProjectPrefix = 1541;
constexpr int kStringNewlyCreated = 1542;
constexpr int kStringUntitled = 1543;
constexpr int kStringModified = 1548;

std::string baseNameOf(const char* name) { return SplitLayerName(name)[0]; }

}  // namespace

// Index -1 means the active layer. Either text buffer may be null; one that is given must hold
// kLayerNameSize bytes.
int GetLayerNameParts(const LayeredImage* page, int index, char* baseName, char* third) {
    if (!page)
        return 0;
    // The stored count is limited to the array's size, so a wrong count in the page cannot lead
    // past it.
    const int count = std::clamp(page->layerCount, 0, kOrloMaxLayers);
    if (index == -1)
        index = page->activeLayer;
    if (index < 0 || index >= count)
        return 0;
    const LayerNameFields f = SplitLayerName(page->layers[index].name);
    if (baseName)
        std::snprintf(baseName, kLayerNameSize, "%s", f[0].c_str());
    if (third) {
        // Everything after the last digit is cut: "12pt" gives "12", and a field without digits
        // gives an empty text.
        std::string t = f[2];
        while (!t.empty() && !std::isdigit(static_cast<unsigned char>(t.back())))
            t.pop_back();
        std::snprintf(third, kLayerNameSize, "%s", t.c_str());
    }
    return 1;
}

// The lowest matching index wins; -1 also stands for a page that cannot be locked.
int FindBackgroundLayer(HGLOBAL page) {
    PageLock p(page);
    if (!p)
        return -1;
    for (int i = 0; i < p.count(); ++i)
        if (strcasecmp(baseNameOf(p->layers[i].name).c_str(), "background") == 0)
            return i;
    return -1;
}

int IsReservedLayer(HGLOBAL page, int index) {
    PageLock p(page);
    if (!p)
        return 0;
    if (index == -1)
        index = p->activeLayer;
    if (index < 0 || index >= p.count())
        return 0;
    const std::string base = baseNameOf(p->layers[index].name);
    for (const char* n : {"Days", "Month", "Year", "background"})
        if (strcasecmp(base.c_str(), n) == 0)
            return 1;
    return 0;
}

int AskSaveProject(HWND owner) {
    const char* path = GetCurrentProjectPath();
    char prefix[MAX_PATH] = {}, name[MAX_PATH] = {}, suffix[MAX_PATH] = {};
    ResLibrary::LoadString(kStringProjectPrefix, prefix, MAX_PATH);
    if (*path) {
        char ext[MAX_PATH] = {};
        SplitPath(path, nullptr, nullptr, name, ext);
        std::strncat(name, ext, MAX_PATH - std::strlen(name) - 1);
        ResLibrary::LoadString(kStringModified, suffix, MAX_PATH);
    } else {
        ResLibrary::LoadString(kStringUntitled, name, MAX_PATH);
        ResLibrary::LoadString(kStringNewlyCreated, suffix, MAX_PATH);
    }
    char question[3 * MAX_PATH + 4];
    std::snprintf(question, sizeof question, "%s%s%s", prefix, name, suffix);
    char caption[MAX_PATH] = {};
    ResLibrary::LoadString(51, caption, MAX_PATH);
    // An owner that is missing or already destroyed is replaced by the main window, and if that is
    // gone too, the box is shown without one.
    if (!owner || !IsWindow(owner))
        owner = GetModuleMainWindow();
    if (owner && !IsWindow(owner))
        owner = nullptr;
    // Only an owner that was enabled is disabled and later enabled again; one the caller had
    // already disabled stays that way.
    const bool disable = owner && IsWindowEnabled(owner);
    if (disable)
        EnableWindow(owner, FALSE);
    const int answer = MessageBoxA(owner, question, caption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (disable)
        EnableWindow(owner, TRUE);
    switch (answer) {
    case IDCANCEL: return kSaveCancelled;
    // Declining leaves the modified flag set, so a later query asks again.
    case IDNO: return kSaveHandled;
    case IDYES: break;
    default: return kSaveNothingToAsk;
    }
    // A copy is needed, because `path` points at the very buffer that SetCurrentProjectPath writes
    // below.
    char target[MAX_PATH] = {};
    if (*path)
        std::snprintf(target, sizeof target, "%s", path);
    else if (!BrowseSaveProject(owner, target))
        return kSaveCancelled;
    if (!target[0])
        return kSaveCancelled;
    ProjectEditWnd* view = GetWorkspaceEditWnd();
    // A failed write keeps the work: the caller must not throw it away.
    if (!view) {
        ResLibrary::MessageBox(GetProjectModuleNames().saveFailedString, owner, 51, MB_ICONSTOP);
        return kSaveCancelled;
    }
    if (!view->SaveProject(target, kPhotoBookModuleId, 0))
        return kSaveCancelled;
    // Reached only after a successful write, so a failed one leaves the old path and the modified
    // flag as they were.
    SetCurrentProjectPath(target);
    SetProjectModified(0);
    AddRecentProject(target);
    return kSaveHandled;
}

int QuerySaveProject(HWND owner) {
    if (!GetWorkspaceEditWnd() || !GetProjectModified())
        return kSaveNothingToAsk;
    return AskSaveProject(owner);
}
