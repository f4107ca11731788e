/*
 * Translates between the paths of content pages, their thumbnails and their themes, remembers
 * chosen themes and album positions in the settings file, joins the binder strip to a page and
 * reads or switches option controls. Most paths are split, shortened with CutPathLevels and put
 * together again by the local format helper, whose failures are chained so that the first text
 * that does not fit ends the work. The control functions look their screen up by name on each call
 * and keep no state here.
 */
#include "ContentPaths.h"

#include "ContentAlbum.h"
#include "ContentState.h"

#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace folivra {

namespace {

// printf into a MAX_PATH buffer; 0 with "" when the text does not fit.
int format(char* buffer, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // vsnprintf answers the length the whole text needs, so a result of MAX_PATH or more means it
    // was cut. A cut path could name another file, so it is emptied.
    const int n = std::vsnprintf(buffer, MAX_PATH, fmt, args);
    va_end(args);
    if (n < 0 || n >= MAX_PATH) {
        *buffer = '\0';
        return 0;
    }
    return 1;
}

std::string iniPath() {
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    return ini;
}

struct Parts {
    char drive[MAX_PATH] = "", dir[MAX_PATH] = "", name[MAX_PATH] = "", ext[MAX_PATH] = "";
};

Parts split(const char* path) {
    Parts p;
    SplitPath(path, p.drive, p.dir, p.name, p.ext);
    return p;
}

// The last folder name of a directory part ("\a\b\" -> "b").
std::string lastFolder(const char* dir) {
    std::string d = dir;
    // Trailing backslashes go first, otherwise the last name would come out empty.
    while (!d.empty() && d.back() == '\\')
        d.pop_back();
    const std::size_t slash = d.rfind('\\');
    return slash == std::string::npos ? d : d.substr(slash + 1);
}

HWND screen(const char* name) { return TrlFindScreen(name); }

std::string resString(int id) {
    char text[MAX_PATH] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

}  // namespace

void CutPathLevels(char* path, int n) {
    if (!path || n <= 0)
        return;
    const int length = int(std::strlen(path));
    // With n = 2, "\a\b\c\" is cut at the backslash before "b" and leaves "\a". A path with fewer
    // levels stays unchanged.
    int found = 0;
    // Counting starts at the second-to-last character, so a trailing backslash is not a level.
    for (int i = length - 2; i >= 0; --i) {
        if (path[i] == '\\' && ++found == n) {
            path[i] = '\0';
            return;
        }
    }
}

int ThemeItemToPagePath(const char* itemPath, char* buffer) {
    if (!buffer)
        return 0;
    *buffer = '\0';
    if (!itemPath || !*itemPath)
        return 0;
    Parts p = split(itemPath);
    CutPathLevels(p.dir, 2);
    // Reverses the naming of LayoutThumbPath: "C:\Fv\Layout\3\Sea-01.jpg" loses two levels,
    // "Sea-01" becomes "Sea\01", and the result is "C:\Fv\Theme\Sea\01.vlf". Every hyphen becomes
    // a backslash, not just the first.
    std::replace(p.name, p.name + std::strlen(p.name), '-', '\\');
    char folder[MAX_PATH];
    return format(folder, "%s\\%s\\", p.dir, "Theme") && format(buffer, "%s%s%s.vlf", p.drive, folder, p.name);
}

int CountMaskLayers(const char* pagePath) {
    HGLOBAL page = pagePath && *pagePath ? OrloLoadVlfFileAsImage(pagePath) : nullptr;
    if (!page)
        return -1;
    LayeredImage image{};
    // -1 means that the page could not be read, which callers must tell apart from 0, a page
    // without masks.
    int masks = -1;
    if (CopyLayeredImageBlock(page, &image)) {
        masks = 0;
        // The count comes from the page, so it is limited to the size of the layer array before it
        // is used as an index.
        const int count = std::clamp(image.layerCount, 0, kOrloMaxLayers);
        for (int i = 0; i < count; ++i)
            if (std::strncmp(image.layers[i].name, "Mask-", 5) == 0)
                ++masks;
    }
    OrloImageDelete(page);
    return masks;
}

int LayoutThumbPath(const char* pagePath, char* buffer) {
    if (!buffer)
        return 0;
    *buffer = '\0';
    const int k = CountMaskLayers(pagePath);
    if (k < 0)
        return 0;
    Parts p = split(pagePath);
    // The theme name has to be taken before the cut below removes its folder. With three masks,
    // "C:\Fv\Theme\Sea\01.vlf" gives "C:\Fv\Layout\3\Sea-01.jpg".
    const std::string theme = lastFolder(p.dir);
    CutPathLevels(p.dir, 2);
    char name[MAX_PATH], folder[MAX_PATH];
    return format(name, "%s-%s", theme.c_str(), p.name) && format(folder, "%s\\%s\\%d\\", p.dir, "Layout", k) &&
           format(buffer, "%s%s%s.jpg", p.drive, folder, name);
}

int ThemeNameOf(const char* path, char* buffer) {
    if (!buffer)
        return 0;
    *buffer = '\0';
    // The word may stand anywhere in the path, with this letter case; the name returned is that of
    // the folder holding the file.
    if (!path || !std::strstr(path, "Theme"))
        return 0;
    const Parts p = split(path);
    const std::string theme = lastFolder(p.dir);
    return !theme.empty() && format(buffer, "%s", theme.c_str());
}

int WriteDefaultSetting(const char* key, const char* value) {
    if (!key || !value)
        return 0;
    return WritePrivateProfileStringA("DEFAULT", key, value, iniPath().c_str()) ? 1 : 0;
}

int RememberAlbumPos(const char* albumKey, const char* itemPath) {
    if (!albumKey || !itemPath)
        return 0;
    char album[MAX_PATH] = "";
    // The same key finds the album file under "FILEPATH" and, further down, stores the position
    // under "ALBUMPOS".
    GetPrivateProfileStringA("FILEPATH", albumKey, "", album, sizeof album, iniPath().c_str());
    if (!*album || !FileExists(album))
        return 0;
    ContentAlbum content;
    if (!content.Open(album))
        return 0;
    const int index = content.FindPath(itemPath);
    content.Clear();
    // An item the album does not hold leaves the remembered position as it was.
    if (index < 0)
        return 0;
    WriteAlbumPos(index, albumKey);
    return 1;
}

int RememberTheme(const char* pagePath) {
    char theme[MAX_PATH];
    if (!ThemeNameOf(pagePath, theme))
        return 0;
    WriteDefaultSetting("Theme", theme);
    char key[MAX_PATH];
    if (!format(key, "%s_%s_%s.fls", OrientationFolder(), "Theme", theme))
        return 0;
    // The result is ignored: the theme itself is already stored, so an album that is missing or
    // lacks the page does not make the call fail.
    RememberAlbumPos(key, pagePath);
    return 1;
}

int IsAlbumFile(const char* path) {
    if (!path || !FileExists(path))
        return 0;
    const std::size_t n = std::strlen(path);
    // The length test keeps path + n - 4 from pointing before the start of a short path.
    return n >= 4 && lstrcmpiA(path + n - 4, ".fls") == 0;
}

int IsCoverPage(const char* path) {
    char content[MAX_PATH] = "";
    if (!path || !GetContentFolder(content))
        return 0;
    const std::size_t n = std::strlen(content);
    // Only the first n characters are compared, ignoring letter case, so the path has to begin
    // with the content folder and be longer than it.
    if (std::strlen(path) <= n || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, int(n), content, int(n)) != CSTR_EQUAL)
        return 0;
    return lstrcmpiA(lastFolder(split(path).dir).c_str(), "Cover") == 0;
}

int SiblingFileExists(const char* path, char* buffer) {
    if (!buffer)
        return 0;
    *buffer = '\0';
    if (!path || !*path)
        return 0;
    Parts p = split(path);
    char folder[MAX_PATH];
    if (!format(folder, "%s%s", p.drive, p.dir))
        return 0;
    // For "C:\a\b\x.vlf" the folder becomes "C:\a\b" and then "C:\a", and the file looked for is
    // "C:\a\x.vlf".
    const std::size_t n = std::strlen(folder);
    if (n && folder[n - 1] == '\\')
        folder[n - 1] = '\0';
    // One level up: the folder's own name goes.
    char* slash = std::strrchr(folder, '\\');
    if (!slash)
        return 0;
    *slash = '\0';
    // When the file does not exist the answer is 0, but the buffer still holds the path that was
    // tried.
    return format(buffer, "%s\\%s%s", folder, p.name, p.ext) && FileExists(buffer);
}

int ThumbPathOf(const char* path, char* buffer) {
    if (!buffer)
        return 0;
    *buffer = '\0';
    if (!path || !*path)
        return 0;
    const Parts p = split(path);
    // The folder depends on the content kind in force at the time of the call, so the same path
    // can give two results.
    return format(buffer, "%s%s%s\\%s.jpg", p.drive, p.dir, GetContentKind() == kKindLayouts ? "Layout" : "Thumb",
                  p.name);
}

void GetBinderPath(char* buffer) { ProgramPath("Contents\\Fv\\Binder\\Binder-1.vlf", buffer); }

HGLOBAL AttachBinderStripFrom(HGLOBAL page, HGLOBAL binder) {
    DibView pv(page), bv(binder);
    // Both pictures have to be 24-bit. They remain the caller's; the result is a new block.
    if (!pv || !bv || pv.bitCount != 24 || bv.bitCount != 24)
        return nullptr;
    const int bw = bv.width, bh = bv.height, h = pv.height;
    HGLOBAL out = OrloDibNew(bw + pv.width, h, 24, int(pv.header->biXPelsPerMeter), 0xFFFFFF);
    if (!out)
        return nullptr;
    int copies = h / bh;
    // A strip is dropped when the rest is under half a strip, leaving wider margins. For h = 1000
    // and bh = 300 the rest of 100 reduces 3 to 2, and top is 200; for h = 1100 all 3 stay and top
    // is 100.
    if (h % bh < bh / 2)
        --copies;
    // A page much shorter than the strip reaches -1 above and gets no strip.
    copies = std::max(copies, 0);
    const int top = (h - copies * bh) / 2;
    for (int i = 0; i < copies; ++i)
        CopySubDib(out, binder, 0, top + i * bh);
    CopySubDib(out, page, bw, 0);
    return out;
}

HGLOBAL AttachBinderStrip(HGLOBAL page) {
    char path[MAX_PATH];
    GetBinderPath(path);
    HGLOBAL binder = *path ? OrloOpenFile(path, 0, 0) : nullptr;
    if (!binder)
        return nullptr;
    // AttachBinderStripFrom refuses anything but 24-bit, so a palette picture is converted first
    // and its original freed.
    if (DibView(binder).bitCount == 8) {
        HGLOBAL colour = OrloDibConvert8BitToTrueColor(binder);
        GlobalFree(binder);
        binder = colour;
    }
    HGLOBAL out = AttachBinderStripFrom(page, binder);
    GlobalFree(binder);
    return out;
}

void GetNoOptionPath(char* buffer) {
    char program[MAX_PATH] = "";
    ProgramPath("", program);
    // The -1 for a screen that is not open counts as edges here.
    if (IsEdgesChosen() != 0)
        format(buffer, "%s%s\\%s\\%s\\%s.jpg", program, "Contents", "Project", "Edges", "NoOption");
    else
        format(buffer, "%s%s\\%s\\%s\\%s.vlf", program, "Contents", "Project", "Frames", "NoOption");
}

void GetInstallRoot(char* buffer) {
    GetModuleFolderOf(buffer);
    CutPathLevels(buffer, 2);
}

int GetCustomizeChoice() {
    char text[MAX_PATH] = "";
    if (!TrlGetComboText(screen("folivra_options"), "Customize", text, sizeof text) || !*text)
        return 0;
    const int ids[4] = {1563, 1564, 1565, 1568};
    // The answer is the position in the list plus one, so text matching 1565 gives 3. Empty or
    // unknown text gives 0.
    for (int i = 0; i < 4; ++i)
        if (lstrcmpiA(text, resString(ids[i]).c_str()) == 0)
            return i + 1;
    return 0;
}

int IsEdgesChosen() {
    HWND panel = screen("folivra_custoption");
    if (!panel)
        return -1;
    char text[MAX_PATH] = "";
    TrlGetComboText(panel, "Customize", text, sizeof text);
    // Unlike in GetCustomizeChoice, letter case counts here.
    return std::strcmp(text, resString(1565).c_str()) == 0 ? 1 : 0;
}

void EnableTemplateCustomize(int flag) {
    HWND options = screen("folivra_options");
    if (!options)
        return;
    if (HWND button = TrlFindControl(options, "Template_customize"))
        EnableWindow(button, flag ? FALSE : TRUE);
    // Any nonzero flag disables the button, but only 1 also moves the choice to themes.
    if (flag == 1 && GetContentKind() != kKindThemes)
        TrlCheckRadio(options, "Template_themes");
}

int EnableFrameControls(int enable) {
    HWND panel = screen("folivra_custoption");
    if (!panel)
        return 0;
    // A control that is not found is skipped; the result depends only on the screen being open.
    for (const char* name : {"SelectFrame", "Customize"})
        if (HWND control = TrlFindControl(panel, name))
            EnableWindow(control, enable ? TRUE : FALSE);
    return 1;
}

}  // namespace folivra
