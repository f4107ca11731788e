/*
 * Answers questions about a page's size and layers, makes scaled pictures of it, and manages the
 * numbered working projects on disk. The layer queries lock the page for one call and test the
 * index against the layer count before they read a name or flag. The path builders put their file
 * names behind workFolder(), and DeleteWorkProject uses the same builders, so a changed naming
 * pattern reaches the deletion too.
 */
#include "project_engine/PageRoutines.h"

#include "../files/FileOps_p.h"
#include "EditWnd_p.h"
#include "PageLock_p.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectModuleState.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"
#include "win32/dragdrop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

std::string firstField(const char* name) {
    const char* sep = std::strstr(name, "//");
    return sep ? std::string(name, sep) : std::string(name);
}

std::string workFolder() {
    char data[MAX_PATH] = {};
    BuildUserDataFolder(data);
    std::size_t n = std::strlen(data);
    // Cutting a trailing backslash keeps the join below from doubling the separator.
    if (n && data[n - 1] == '\\')
        data[n - 1] = '\0';
    return std::string(data) + "\\" + GetProjectModuleNames().workFolder;
}

// buffer must have room for MAX_PATH characters, the limit handed to CopyText.
void slotPath(char* buffer, const char* format, int slot) {
    char tail[64];
    std::snprintf(tail, sizeof tail, format, slot);
    project_files::CopyText(buffer, MAX_PATH, workFolder() + tail);
}

}  // namespace

HGLOBAL RenderImageToFit(HGLOBAL page, int maxWidth, int maxHeight) {
    if (!page || maxWidth <= 0 || maxHeight <= 0)
        return nullptr;
    HGLOBAL whole = OrloImageCropToDib(page, -1, nullptr, nullptr);
    int w = 0, h = 0;
    if (!whole || !OrloDibGetSize(whole, &w, &h))
        return whole;
    if (w <= maxWidth && h <= maxHeight)
        return whole;
    // The larger ratio decides, so both sides fit: 200x100 into 50x50 gives factor 4 and 50x25.
    // The lower bound of 1 matters for thin pages, where 1000x10 would otherwise shrink to a
    // height of 0.
    const double factor = std::max(double(w) / maxWidth, double(h) / maxHeight);
    HGLOBAL fitted = OrloDibResample(whole, std::max(1, int(w / factor)), std::max(1, int(h / factor)), 1);
    GlobalFree(whole);
    return fitted;
}

int FitAspectInRect(const RECT* box, int ratioWidth, int ratioHeight, RECT* out) {
    if (!box || !out || ratioWidth == 0 || ratioHeight == 0)
        return 0;
    // Box coordinates must fit in 16 bits, because they are narrowed here.
    const int left = int16_t(box->left), top = int16_t(box->top);
    const int bw = int16_t(box->right) - left, bh = int16_t(box->bottom) - top;
    if (bw <= 0 || bh <= 0)
        return 0;
    const double ratio = double(ratioWidth) / ratioHeight;
    // A wider ratio than the box fills the width and is centred vertically: 2:1 in a 100x100 box
    // gives height 50, from top 25 to bottom 75.
    if (ratio > double(bw) / bh) {
        const int h = int(bw / ratio);
        out->left = left;
        out->right = left + bw;
        out->top = top + (bh - h) / 2;
        out->bottom = out->top + h;
    } else {
        const int w = int(ratio * bh);
        out->top = top;
        out->bottom = top + bh;
        out->left = left + (bw - w) / 2;
        out->right = out->left + w;
    }
    return 1;
}

// A square page and a null page both count as landscape.
int IsLandscapePage(HGLOBAL page) {
    PageLock p(page);
    return !p || p->width >= p->height ? 1 : 0;
}

int IsLayerVisible(HGLOBAL page, int index) {
    PageLock p(page);
    return p && index >= 0 && index < p.count() && p->layers[index].visible == 1 ? 1 : 0;
}

int IsMaskLayer(HGLOBAL page, int index) {
    PageLock p(page);
    return p && index >= 0 && index < p.count() && IsMaskName(p->layers[index].name) ? 1 : 0;
}

int IsPhotoSlotLayer(HGLOBAL page, int index) {
    PageLock p(page);
    return p && index >= 0 && index < p.count() && IsPhotoSlotName(p->layers[index].name) ? 1 : 0;
}

int GetActivePhotoSlot(HGLOBAL page) {
    int active;
    {
        PageLock p(page);
        if (!p)
            return -1;
        active = p->activeLayer;
    }
    return IsPhotoSlotLayer(page, active) ? active : -1;
}

int FindFirstPhotoSlot(HGLOBAL page) {
    PageLock p(page);
    if (!p)
        return -1;
    // The part before "//" must match in full, ignoring case, so "My Photo-10" is not taken for
    // slot 1.
    for (int i = 0; i < p.count(); ++i)
        if (strcasecmp(firstField(p->layers[i].name).c_str(), "My Photo-1") == 0)
            return i;
    return -1;
}

int DeleteFilesInFolder(const char* folder) {
    if (!folder || !*folder)
        return 0;
    char pattern[MAX_PATH];
    std::snprintf(pattern, sizeof pattern, "%s\\*.*", folder);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        // Subfolders stay; continue still runs FindNextFileA in the loop condition.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        char path[MAX_PATH];
        // A path that would be cut short is skipped, since the shortened name could belong to
        // another file. The result is 1 even when a deletion fails.
        if (std::snprintf(path, sizeof path, "%s\\%s", folder, found.cFileName) < int(sizeof path))
            DeleteFileA(path);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return 1;
}

int FindDroppedProject(HDROP drop, char* buffer) {
    if (!drop || !buffer)
        return 0;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        if (!DragQueryFileA(drop, i, path, MAX_PATH))
            continue;
        std::size_t n = std::strlen(path);
        // The first project file in drop order wins, and buffer needs MAX_PATH characters for the
        // copy.
        if (n >= 4 && strcasecmp(path + n - 4, ".PRJ") == 0) {
            std::strcpy(buffer, path);
            return 1;
        }
    }
    return 0;
}

int ShowProjectTitle() {
    const ProjectModuleNames& names = GetProjectModuleNames();
    char module[MAX_PATH] = {}, project[MAX_PATH] = {};
    ResLibrary::LoadString(names.moduleNameString, module, MAX_PATH);
    const char* path = GetCurrentProjectPath();
    if (*path)
        SplitPath(path, nullptr, nullptr, project, nullptr);
    else
        ResLibrary::LoadString(names.untitledString, project, MAX_PATH);
    // Two names of at most 259 characters, the three of " - " and the terminator need 522 bytes,
    // so the title is not cut.
    char title[2 * MAX_PATH + 4];
    std::snprintf(title, sizeof title, "%s - %s", module, project);
    SendToSharedObject(3, 1, 0, reinterpret_cast<long>(title), 0);
    return 1;
}

int RunProjectWizard() {
    HWND screen = TrlFindScreen("folivra_screenproject");
    if (!screen)
        return 0;
    TrlRunDialog(screen, "folivra_wizarddlg");
    return 1;
}

void GetWorkProjectPath(char* buffer, int slot) {
    slotPath(buffer, "\\Project%d.prj", slot);
}

void GetWorkPreviewPath(char* buffer, int slot) {
    slotPath(buffer, "\\Project%d\\Preview.jpg", slot);
}

void GetTempProjectPath(char* buffer) {
    project_files::CopyText(buffer, MAX_PATH, workFolder() + "\\temp_project.prj");
}

void DeleteWorkProject(int slot) {
    if (slot < 0 || slot >= GetMaxProjectPageCount())
        return;
    char path[MAX_PATH];
    // The preview goes before the folder, because RemoveDirectoryA refuses a folder that still
    // holds files.
    GetWorkPreviewPath(path, slot);
    DeleteFileA(path);
    GetWorkProjectPath(path, slot);
    DeleteProjectFiles(path);
    slotPath(path, "\\Project%d", slot);
    RemoveDirectoryA(path);
}

// A negative count clears the full range of slots; a count that is too large is harmless, as
// DeleteWorkProject ignores slots past the limit.
void DeleteWorkProjects(int count) {
    if (count < 0)
        count = GetMaxProjectPageCount();
    for (int slot = 0; slot < count; ++slot)
        DeleteWorkProject(slot);
}

// With one layer and no valid sourceLayer, the handles are moved out of image, which leaves that
// layer without a picture.
bool TakeLayerPicture(HGLOBAL image, int sourceLayer, HGLOBAL* picture, HGLOBAL* mask, int* usedLayer) {
    if (!picture || !mask || !usedLayer)
        return false;
    *picture = *mask = nullptr;
    return edit_wnd::takePicture(image, sourceLayer, picture, mask, usedLayer);
}
