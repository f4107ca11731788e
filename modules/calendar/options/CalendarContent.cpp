// The calendar's content names, clip-art albums, twelve-month labels and the
// remembered clip-art collection.
#include "CalendarContent.h"

#include "Catalogs.h"
#include "ContentAlbum.h"
#include "calendar/CalendarDates.h"
#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "support/Catalog.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace calendar {

namespace {

// Turns a calendar choice, orientation or page size into the relative names that content is loaded
// by, tops up clip-art albums from folders of metafiles, and makes the label pictures shown under
// designs. The album build runs from the ini file to the root folder, then folder by folder
// through opening, adding and saving one album. For a label, TwelveMonthLabelText finds the
// wording and MakeLabelPicture returns it drawn as a DIB handle for the caller to keep. Nothing is
// remembered here between calls: results come back by value, as a handle or in the caller's
// buffer.
constexpr const char* kClipArtScreen = "proj_selectclipart";
constexpr const char* kClipArtCombo = "SelectClipart";
constexpr const char* kClipArtKind = "ClipArts";
constexpr COLORREF kLabelBack = 0x00F2F1F0;
constexpr COLORREF kLabelText = 0x006B615E;

// The pattern must take exactly two strings. A result longer than MAX_PATH - 1 characters is cut
// to fit the buffer.
std::string format(const char* pattern, const char* a, const char* b) {
    char out[MAX_PATH];
    std::snprintf(out, sizeof out, pattern, a, b);
    return out;
}

const char* typeFolder(int choice) { return choice == kChoiceYearly ? "Yearly" : "Monthly"; }

// Null and "" both give "", not a lone backslash, so BuildClipArtAlbums can still tell that it was
// given no root.
std::string withBackslash(const char* folder) {
    std::string s = folder ? folder : "";
    if (!s.empty() && s.back() != '\\')
        s += '\\';
    return s;
}

// The record's stored path replaced by `path` (which fits the field).
void setRecordPath(HGLOBAL record, const std::string& path) {
    auto* r = static_cast<uint8_t*>(GlobalLock(record));
    if (!r)
        return;
    // The field holds kAlbumItemMaxPath characters and a terminator. Clearing all of it first
    // removes the tail of a longer old path and supplies the terminator, which the copy below
    // leaves out.
    std::memset(r + offsetof(folivra::AlbumItem, path), 0, kAlbumItemMaxPath + 1);
    std::memcpy(r + offsetof(folivra::AlbumItem, path), path.c_str(), path.size());
    GlobalUnlock(record);
}

// One clip-art file into the album: its picture flattened over white.
int addClipArt(folivra::ContentAlbum& album, const std::string& file, const std::string& relative) {
    HGLOBAL image = OrloOpenFileAsImage(file.c_str(), 0, nullptr);
    if (!image)
        return 0;
    HGLOBAL dib = OrloImageCropToDib(image, -1, nullptr, nullptr);
    // The image is released before the DIB is tested, so a failed conversion does not leak it.
    OrloImageDelete(image);
    if (!dib)
        return 0;
    HGLOBAL record = folivra::ContentAlbum::MakeItem(dib, file.c_str(), "", 1, 1, 1);
    GlobalFree(dib);
    if (!record)
        return 0;
    // MakeItem was given the full path; the record must end up with the relative one, because that
    // is what BuildClipArtAlbums looks up to recognise a file it has already added.
    setRecordPath(record, relative);
    return album.AddItem(record) >= 0 ? 1 : 0;
}

}  // namespace

std::string ContentFolder() {
    char folder[MAX_PATH] = "";
    GetCalendarContentFolder(folder);
    return folder;
}

std::vector<std::string> ListNames(const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    // No match and an unreadable folder both give an empty list. There is no search handle to
    // close in this case.
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // FindFirstFileA returns files and folders alike, so the attribute decides which kind is
        // kept.
        if (isFolder != folders || std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0)
            continue;
        names.emplace_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

const char* OrientationName(int orientation) { return orientation == 1 ? "Port" : "Land"; }

std::string DesignAlbumName(int choice, int orientation) {
    return format("%s_%s.fls", typeFolder(choice), OrientationName(orientation));
}

// For the yearly choice and orientation 1 this gives "Yearly\Port", and DesignAlbumName gives
// "Yearly_Port.fls".
std::string DesignContentName(int choice, int orientation) {
    return format("%s\\%s", typeFolder(choice), OrientationName(orientation));
}

std::string BackgroundAlbumName(int width, int height) {
    char out[64];
    std::snprintf(out, sizeof out, "%d-%d-%s", width, height, "bk.fls");
    return out;
}

std::string BackgroundContentName(int width, int height) {
    char out[64];
    std::snprintf(out, sizeof out, "%s\\%d-%d", "background", width, height);
    return out;
}

std::string TwelveMonthContentName() { return format("%s\\%s", "12Month", "Thumb"); }

std::string PreviewContentName(int flag, int choice, int width, int height) {
    // A nonzero flag makes the page size decide alone; the choice is then not looked at.
    if (flag)
        return width > 0 && height > 0 ? BackgroundContentName(width, height) : std::string();
    switch (choice) {
    case kChoiceMonthly:
        return "Monthly";
    case kChoiceYearly:
        return "Yearly";
    case kChoiceTwelveMonth:
        return "12Month";
    default:
        return "";
    }
}

int BuildClipArtAlbums(const char* root) {
    const std::string base = withBackslash(root);
    if (base.empty())
        return -1;
    WIN32_FIND_DATAA probe{};
    // ListNames returns an empty list for a root that cannot be listed as well as for one without
    // subfolders. This probe separates the two: -1 for the first, 0 for the second.
    HANDLE h = FindFirstFileA((base + "*").c_str(), &probe);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    FindClose(h);
    int added = 0;
    for (const std::string& folder : ListNames(base + "*", true)) {
        if (!IsCleanFolderName(folder.c_str()))
            continue;
        const std::vector<std::string> files = ListNames(base + folder + "\\*.emf", false);
        if (files.empty())
            continue;  // a folder without clip art gets no album; the others still do
        const std::string albumPath = format("%s%s.fls", base.c_str(), folder.c_str());
        if (albumPath.size() >= MAX_PATH)
            continue;
        folivra::ContentAlbum album;
        album.Open(albumPath.c_str());
        // The album may already hold records, so additions are counted as a difference: 10 records
        // before and 13 after add 3 to the total. A file that addClipArt could not read therefore
        // counts for nothing.
        int before = album.Count();
        for (const std::string& name : files) {
            if (!IsCleanFolderName(name.c_str()))
                continue;
            // The double-size buffer lets an overlong relative path reach the length test below
            // instead of being cut to MAX_PATH first.
            char relative[MAX_PATH * 2];
            std::snprintf(relative, sizeof relative, "%s\\%s\\%s", "ClipArts", folder.c_str(), name.c_str());
            const std::string file = base + folder + "\\" + name;
            // Both forms are measured because both go into a record: MakeItem receives the full
            // path and setRecordPath the relative one, which it copies without a length check.
            if (std::strlen(relative) > kAlbumItemMaxPath || file.size() > kAlbumItemMaxPath)
                continue;
            // This makes the build repeatable: a second run over the same folders finds the paths
            // and adds nothing.
            if (album.FindPath(relative) >= 0)
                continue;
            addClipArt(album, file, relative);
        }
        added += album.Count() - before;
        album.Save(albumPath.c_str());
        album.Clear();
    }
    return added;
}

ClipArtBuild ReadClipArtBuild(const char* iniPath) {
    ClipArtBuild build;
    // Without a path the defaults are returned, and make = 0 reads as no build wanted.
    if (!iniPath)
        return build;
    build.make = int(GetPrivateProfileIntA("CLIPARTS", "bMake", 0, iniPath));
    // A missing key gives an empty path, which BuildClipArtAlbumsWhenAsked treats like a build
    // that was not asked for.
    GetPrivateProfileStringA("CLIPARTS", "Path", "", build.path, sizeof build.path, iniPath);
    return build;
}

void ClipArtIniPath(char* out) {
    char folder[MAX_PATH] = "";
    // The file name is appended without a separator, so the folder is expected to end in a
    // backslash. The caller's buffer must hold MAX_PATH characters.
    GetModuleFolder(folder);
    lstrcpynA(out, (std::string(folder) + "cliparts.ini").c_str(), MAX_PATH);
}

int BuildClipArtAlbumsWhenAsked() {
    char ini[MAX_PATH];
    ClipArtIniPath(ini);
    const ClipArtBuild build = ReadClipArtBuild(ini);
    if (!build.make || !*build.path)
        return 0;
    return BuildClipArtAlbums(build.path);
}

void TwelveMonthLabelText(const char* entryPath, char* out) {
    *out = '\0';
    if (!entryPath)
        return;
    // After the loop name points just past the last separator of either kind.
    // "12Month\Thumb\Sea.v2.jpg" gives "Sea.v2.jpg", and cutting at the last dot leaves "Sea.v2"
    // as the key for the catalog.
    const char* name = entryPath;
    for (const char* p = entryPath; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    char stem[MAX_PATH];
    lstrcpynA(stem, name, sizeof stem);
    if (char* dot = std::strrchr(stem, '.'))
        *dot = '\0';
    const std::string catalog = ContentFolder() + "12Month\\Theme.xml";
    // An entry that exists but has an empty name also falls back to the stem, so the label is not
    // left blank.
    if (!FindCatalogName(catalog.c_str(), stem, out) || !*out)
        lstrcpynA(out, stem, MAX_PATH);
}

int CutLabelText(char* text, const LOGFONTA& font, int width) {
    // A memory DC is enough here, since text is only measured and not drawn.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, f);
    int n = int(std::strlen(text));
    SIZE extent{};
    // Characters go from the end one at a time until the text is narrower than the limit: for a
    // width of 60 it must measure 119 or less. MakeLabelPicture wraps at the single width, so this
    // leaves roughly two lines of text. A failed measurement ends the loop and keeps what is left.
    while (n > 0 && GetTextExtentPoint32A(dc, text, n, &extent) && extent.cx >= 2 * width)
        --n;
    text[n] = '\0';
    // The font must be out of the DC before it is deleted, so the old object is selected back
    // first.
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    return n;
}

HGLOBAL MakeLabelPicture(const char* text, int width, int height, const LOGFONTA& font) {
    if (width <= 0 || height <= 0)
        return nullptr;
    HGLOBAL picture = OrloDibNew(width, height, 24, 72, kLabelBack);
    if (!picture)
        return nullptr;
    char label[MAX_PATH];
    lstrcpynA(label, text ? text : "", sizeof label);
    // Empty text skips the drawing, and the caller still gets a picture in the plain background
    // colour.
    if (CutLabelText(label, font, width) > 0) {
        TextBlockStyle style;
        GetDefaultTextStyle(&style);
        style.colour = kLabelText;
        style.format = kTextAlignCentre | kTextAlignTop;
        style.wrapWidth = width;
        DibDrawTextBlock(picture, label, &font, &style);
    }
    return picture;
}

int FillClipArtCombo() {
    HWND screen = TrlFindScreen(kClipArtScreen);
    char catalog[MAX_PATH];
    folivra::CatalogFileOfKind(kClipArtKind, catalog);
    const std::string remembered = folivra::ReadDefaultSetting(kClipArtKind);
    folivra::CatalogItems items;
    if (!folivra::ReadCatalogItems(catalog, remembered.c_str(), &items))
        return 0;
    for (const std::string& name : items.names)
        TrlComboAddString(screen, kClipArtCombo, name.c_str());
    // The index counts within items.names, so it fits the combo because the names were added in
    // that same order. A negative value means the remembered choice was not found, and nothing is
    // selected.
    if (items.selected >= 0)
        TrlComboSetItemSelected(screen, kClipArtCombo, items.selected, 1);
    return 1;
}

void SaveClipArtDefault() {
    char text[MAX_PATH] = "";
    TrlGetComboText(TrlFindScreen(kClipArtScreen), kClipArtCombo, text, sizeof text);
    folivra::StoreCatalogChoice(kClipArtKind, text);
}

}  // namespace calendar
