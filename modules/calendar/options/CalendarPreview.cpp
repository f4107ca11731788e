/*
 * Turns a content name into a picture in the option panel. Load asks CalendarPreviewPlace for an
 * INI key and a folder, shows the remembered album at its remembered position, and falls back to
 * the folder's first design file. The folder is kept in folder_, which ShowMissingItem falls back
 * on when the album's own name points nowhere better, so Load has to run first. For page designs
 * Load also hands the shown file to the workspace as its template.
 */
#include "CalendarPreview.h"

#include "CalendarModule.h"
#include "CalendarOptionEvents.h"
#include "CalendarOptions.h"
#include "CalendarWorkspace.h"

#include "calendar/CalendarAlbums.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "support/ModuleShell.h"
#include "orlo/OrloDLL.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace calendar {

namespace {

bool containsNoCase(const char* text, const char* part) {
    std::string t = text, p = part;
    for (char& c : t)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : p)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return t.find(p) != std::string::npos;
}

bool equalsNoCase(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// A folder under the calendar's content folder ("<program>\Contents\Calendar\").
std::string contentPath(const std::string& rest) { return ContentFolder() + rest; }

std::string iniPath() {
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    return ini;
}

bool isFile(const std::string& path) {
    // An empty path counts as no file without asking the file system, which lets Load pass an
    // unset album straight in.
    const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The page in the edit view, 0 x 0 without one.
bool pageSize(int* w, int* h) {
    *w = *h = 0;
    CalendarWorkspace* ws = Workspace();
    HGLOBAL page = ws && ws->View() ? ws->View()->Page() : nullptr;
    if (!page)
        return false;
    // The size is copied out while the page is locked. If the lock fails, both values stay 0 and
    // the result is false.
    if (const auto* image = static_cast<const LayeredImage*>(GlobalLock(page))) {
        *w = image->width;
        *h = image->height;
        GlobalUnlock(page);
    }
    return *w > 0 && *h > 0;
}

}  // namespace

// "monthly" with "Land" gives the key "Monthly_Land.fls" and the folder "Monthly\Land", whatever
// the case of the name. A background on an 1800 x 1200 page gives "1800-1200-bk.fls". A name that
// fits no branch keeps an empty key, which makes Load skip the album and go to the folder.
PreviewPlace CalendarPreviewPlace(const char* name, int orientation, int pageWidth, int pageHeight) {
    const char* o = OrientationName(orientation);
    const std::string base = name;
    PreviewPlace place;
    char key[MAX_PATH] = "";
    if (equalsNoCase(name, "Monthly") || equalsNoCase(name, "Yearly")) {
        std::snprintf(key, sizeof key, "%s_%s.fls", equalsNoCase(name, "Monthly") ? "Monthly" : "Yearly", o);
        place.folder = std::string(equalsNoCase(name, "Monthly") ? "Monthly" : "Yearly") + "\\" + o;
    } else if (containsNoCase(name, "12Month")) {
        std::snprintf(key, sizeof key, "%s", "12month.fls");
        place.folder = base;
    } else if (containsNoCase(name, "background")) {
        std::snprintf(key, sizeof key, "%d-%d-%s", pageWidth, pageHeight, "bk.fls");
        place.folder = base + "\\" + o;
        place.background = true;
    } else {
        place.folder = base + "\\" + o;
    }
    place.key = key;
    return place;
}

// Expects `folder` without a closing backslash, since one is added both for the search and for the
// result.
std::string FindFirstContentFile(const std::string& folder, const char* mask) {
    if (folder.empty())
        return "";
    // Sorted, so that "first" does not depend on the listing order.
    const std::vector<std::string> names = ContentFiles(folder + "\\", mask);
    return names.empty() ? "" : folder + "\\" + names.front();
}

const char* PreviewMask() {
    CalendarWorkspace* ws = Workspace();
    return ws && ws->Type() == kTwelveMonth ? "*.jpg" : "*.vlf";
}

int CalendarPreviewSource::Load(folivra::PreviewWnd& preview, const char* name) {
    int w = 0, h = 0;
    const bool hasPage = pageSize(&w, &h);
    const PreviewPlace place = CalendarPreviewPlace(name, Options().orientation, w, h);
    // A background's key is made from the page size, so without a page there is no album to look
    // up. The return comes before folder_ is changed.
    if (place.background && !hasPage)
        return 0;
    folder_ = contentPath(place.folder);
    std::string album;
    int position = 0;
    if (!place.key.empty()) {
        char value[MAX_PATH] = "";
        // A missing entry leaves an empty album path, which isFile turns down below, so the
        // folder's first design is shown instead.
        GetPrivateProfileStringA("FILEPATH", place.key.c_str(), "", value, sizeof value, iniPath().c_str());
        album = value;
        if (place.background) {
            GetPrivateProfileStringA("ALBUMPOS", place.key.c_str(), "", value, sizeof value, iniPath().c_str());
            // Text that is no number becomes 0, the first item. A negative number can come through
            // and is stopped by the position test below.
            position = std::atoi(value);
        } else {
            position = int(GetPrivateProfileIntA("ALBUMPOS", place.key.c_str(), 0, iniPath().c_str()));
        }
    }
    bool shown = false;
    if (isFile(album) && position >= 0) {
        preview.SetAlbumPath(album.c_str());
        shown = preview.ShowItem(position) != 0;
    }
    // No album, or its position is past its end: the folder's first design.
    if (!shown)
        preview.ShowFile(FindFirstContentFile(folder_, PreviewMask()).c_str(), true);
    // Designs become what a new calendar is built from; backgrounds and
    // twelve-month thumbnails are no page templates.
    if (!place.background && !containsNoCase(name, "12Month"))
        if (CalendarWorkspace* ws = Workspace())
            ws->SetTemplate(preview.ItemPath());
    return 1;
}

// Picks a folder from the album's file name and shows its first design. "Monthly_Land.fls" is cut
// to "Monthly_Land", which contains "Monthly". The orientation is then taken from the current
// options, not from the album name. A stem that fits no case keeps the folder of the last Load.
void CalendarPreviewSource::ShowMissingItem(folivra::PreviewWnd& preview) {
    // The stand-in folder follows the album's name.
    std::string stem = preview.AlbumPath();
    // The folder part goes first, so that a dot in a folder name is not taken for the start of the
    // extension.
    if (const std::size_t slash = stem.rfind('\\'); slash != std::string::npos)
        stem.erase(0, slash + 1);
    if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos)
        stem.resize(dot);
    const char* o = OrientationName(Options().orientation);
    std::string folder = folder_;
    if (containsNoCase(stem.c_str(), "Monthly"))
        folder = contentPath(std::string("Monthly\\") + o);
    else if (containsNoCase(stem.c_str(), "Yearly"))
        folder = contentPath(std::string("Yearly\\") + o);
    else if (equalsNoCase(stem.c_str(), "12Month"))
        folder = contentPath("12month\\thumb");
    preview.ShowFile(FindFirstContentFile(folder, PreviewMask()).c_str(), false);
}

void CalendarPreviewSource::Click() { OnSelectDesign(0, 0); }

HINSTANCE CalendarPreviewSource::CursorLibrary() { return ResLibrary::Instance(); }

}  // namespace calendar
