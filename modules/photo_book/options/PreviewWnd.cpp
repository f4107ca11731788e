#include "PreviewWnd.h"

#include "Catalogs.h"
#include "ContentPaths.h"
#include "ContentState.h"

#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectModuleState.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace folivra {

namespace {

// Taken once from the width and once from the height, so a centred picture keeps about 6 pixels
// free on each side, where the shadow falls.
constexpr int kFitMargin = 12;
constexpr int kShadowDx = 2, kShadowDy = 1, kShadowIntensity = 25;
constexpr int kCursorHand = 4;
constexpr int kStrNoFrame = 1596, kStrNoEdge = 1597;

// The message map holds plain functions, so these three cast the window back to PreviewWnd; they
// may stand only in a PreviewWnd map.
LRESULT callDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PreviewWnd*>(s)->OnButtonDown(w, l); }
LRESULT callUp(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PreviewWnd*>(s)->OnButtonUp(w, l); }
LRESULT callCursor(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PreviewWnd*>(s)->OnSetCursor(w, l); }

const MessageMapEntry kPreviewEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONDOWN, callDown},
    {kMapHandler, WM_LBUTTONUP, callUp},
    {kMapHandler, WM_SETCURSOR, callCursor},
    {kMapEnd, 0, nullptr},
};

// One runner serves all previews; while it is null, a click on a preview without a source does
// nothing.
PreviewButtonRunner g_buttonRunner = nullptr;

// `out` must hold MAX_PATH characters; a null input gives "" and a longer path is cut but still
// terminated.
void copyPath(char* out, const char* in) { std::snprintf(out, MAX_PATH, "%s", in ? in : ""); }

void freeDib(HGLOBAL& dib) {
    if (dib)
        GlobalFree(dib);
    dib = nullptr;
}

std::string iniPath() {
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    return ini;
}

// A missing section, key or file reads as "", which the callers take as nothing remembered.
std::string iniValue(const char* section, const char* key) {
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA(section, key, "", value, sizeof value, iniPath().c_str());
    return value;
}

// The first file (or folder) of `folder` matching the pattern, "" for none.
std::string firstMatch(const std::string& folder, const char* pattern, bool folders) {
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return "";
    std::string found;
    do {
        const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // "." and ".." are folders too, so a search for the first folder would otherwise return
        // one of them.
        if (isFolder == folders && std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0) {
            found = folder + "\\" + data.cFileName;
            break;
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

// A file as a 24-bit (or grey) DIB: its album thumbnail when there is one
// (unless `thumbFirst` is off: then the thumbnail only when the file fails).
HGLOBAL openShown(const char* path, bool thumbFirst = true) {
    if (!thumbFirst)
        if (HGLOBAL dib = OrloOpenFile(path, 0, 0))
            return dib;
    char source[MAX_PATH] = "";
    AlbumThumbSource(path, source);
    HGLOBAL dib = *source ? OrloOpenFile(source, 0, 0) : nullptr;
    // An empty source also differs from the path, so the file itself is opened when there is no
    // thumbnail; a source equal to the path is not tried twice.
    if (!dib && std::strcmp(source, path) != 0)
        dib = OrloOpenFile(path, 0, 0);
    return dib;
}

std::string resString(int id) {
    char text[MAX_PATH] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// Compares without folder, last extension and case: "C:\a\nooption.jpg" matches the stem
// "NoOption".
bool fileNameIs(const char* path, const char* stem) {
    const char* slash = std::strrchr(path, '\\');
    std::string name = slash ? slash + 1 : path;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return lstrcmpiA(name.c_str(), stem) == 0;
}

}  // namespace

SIZE PreviewFitSize(int clientWidth, int clientHeight, int width, int height) {
    const int boxW = clientWidth - kFitMargin, boxH = clientHeight - kFitMargin;
    if (width <= 0 || height <= 0 || boxW <= 0 || boxH <= 0)
        return SIZE{0, 0};
    // The tighter side decides. A client of 212 x 162 leaves a box of 200 x 150; a picture of 800
    // x 400 gives min(0.25, 0.375), so 200 x 100. A small picture is enlarged, and a very thin one
    // can truncate to 0 on one side.
    const double s = std::min(double(boxW) / width, double(boxH) / height);
    return SIZE{LONG(width * s), LONG(height * s)};
}

unsigned PreviewContentKind(int kind) {
    switch (kind) {
    case kPreviewBackground:
        return kKindBackgrounds;
    case kPreviewLayout:
        return kKindLayouts;
    case kPreviewDecoration:
        return IsEdgesChosen() != 0 ? kKindEdges : kKindFrames;
    default:
        return kKindThemes;
    }
}

// With the orientation folder "Land" and the setting "Simple", themes give
// "Land_Theme_Simple.fls". Backgrounds have no category in their key, and edges and frames share
// one album for both orientations. `out` must hold MAX_PATH characters.
void PreviewAlbumKey(unsigned contentKind, char* out) {
    const char* o = OrientationFolder();
    switch (contentKind) {
    case kKindThemes:
        std::snprintf(out, MAX_PATH, "%s_%s_%s.fls", o, "Theme", ReadDefaultSetting("Theme").c_str());
        break;
    case kKindLayouts:
        std::snprintf(out, MAX_PATH, "%s_%s_%s.fls", o, "Layout", ReadDefaultSetting("Layout").c_str());
        break;
    case kKindBackgrounds:
        std::snprintf(out, MAX_PATH, "%s_%s.fls", o, "Bk");
        break;
    case kKindEdges:
        copyPath(out, "Edges.fls");
        break;
    case kKindFrames:
        copyPath(out, "Frames.fls");
        break;
    default:
        *out = '\0';
    }
}

// `pattern` receives a string literal, so it stays valid after the call. A kind not listed here is
// treated as frames.
void PreviewDefaultFolder(unsigned contentKind, char* folder, const char** pattern) {
    char rest[MAX_PATH] = "";
    const char* o = OrientationFolder();
    *pattern = "*.jpg";
    switch (contentKind) {
    case kKindThemes:
        std::snprintf(rest, sizeof rest, "Contents\\Fv\\%s\\Theme", o);
        *pattern = "*.vlf";
        break;
    case kKindLayouts:
        std::snprintf(rest, sizeof rest, "Contents\\Fv\\%s\\Layout", o);
        break;
    case kKindBackgrounds:
        std::snprintf(rest, sizeof rest, "Contents\\Fv\\%s\\Bk", o);
        break;
    case kKindEdges:
        copyPath(rest, "Contents\\Project\\Edges");
        break;
    default:
        copyPath(rest, "Contents\\Project\\Frames");
        *pattern = "*.vlf";
        break;
    }
    ProgramPath(rest, folder);
}

// The names stand in the order of PreviewKind, so a new kind needs its name at the same index and
// a wider range check.
const char* PreviewButtonName(int kind) {
    static const char* const names[] = {"SelectBkground", "SelectLayout", "SelectFrame", "SelectThemes"};
    return kind >= 0 && kind < 4 ? names[kind] : "";
}

void SetPreviewButtonRunner(PreviewButtonRunner run) { g_buttonRunner = run; }

const MessageMap PreviewWnd::messageMap = {&UserWnd::messageMap, kPreviewEntries};

const MessageMap* PreviewWnd::GetMessageMap() const { return &messageMap; }

PreviewWnd::~PreviewWnd() {
    album_.Clear();
    freeDib(picture_);
    freeDib(canvas_);
    freeDib(composed_);
}

bool PreviewWnd::createWindow(HWND parent, const RECT& rect) {
    HWND hwnd = UserWnd::Create("PreviewWnd", "PreviewWnd", WS_CHILD | WS_VISIBLE, &rect, GetModuleInstance(), parent,
                                nullptr, nullptr);
    // The preview lies over the panel's skin place for it, and a new child goes below that.
    if (hwnd)
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return hwnd != nullptr;
}

// The kind is set and the window made before Load, which reads kind_ and fits the picture to the
// client area.
int PreviewWnd::Create(HWND parent, const RECT& rect, int kind) {
    kind_ = kind;
    if (!createWindow(parent, rect))
        return 0;
    Load();
    return 1;
}

// Returns 1 once the window exists, even when the source has nothing to show for `name`.
int PreviewWnd::CreateForContent(HWND parent, const RECT& rect, PreviewSource* source, const char* name) {
    source_ = source;
    if (!createWindow(parent, rect))
        return 0;
    LoadContent(name);
    return 1;
}

int PreviewWnd::LoadContent(const char* name) { return source_ ? source_->Load(*this, name ? name : "") : 0; }

void PreviewWnd::ShowFile(const char* path, bool thumbFirst) { showFile(path ? path : "", thumbFirst); }

// The INI file holds the album's path and the position in it under the same key. ShowItem returns
// 0 only when it showed nothing, and then the default file is used.
void PreviewWnd::Load() {
    const unsigned content = PreviewContentKind(kind_);
    char key[MAX_PATH] = "";
    PreviewAlbumKey(content, key);
    const std::string album = iniValue("FILEPATH", key);
    const int index = int(GetPrivateProfileIntA("ALBUMPOS", key, 0, iniPath().c_str()));
    if (!album.empty() && FileExists(album.c_str()) && index >= 0) {
        SetAlbumPath(album.c_str());
        if (ShowItem(index))
            return;
    }
    showDefault(content);
}

void PreviewWnd::SetAlbumPath(const char* path) { copyPath(albumPath_, path); }

void PreviewWnd::SetItemPath(const char* path) { copyPath(itemPath_, path); }

int PreviewWnd::ShowItem(int index) {
    if (!*albumPath_)
        return 0;
    album_.Clear();
    album_.Open(albumPath_);
    // An album without entries ends here too, as no index is below a count of 0.
    if (index < 0 || index >= album_.Count()) {
        album_.Clear();
        return 0;
    }
    album_.Refresh();
    char path[MAX_PATH] = "";
    album_.GetItemPath(index, path);
    HGLOBAL thumb = *path && FileExists(path) ? album_.GetThumbnail(index) : nullptr;
    if (thumb) {
        // SetPicture takes the thumbnail over even when it refuses it, so nothing is freed here.
        SetItemPath(path);
        SetPicture(thumb);
    } else {
        // The album points at a file that is gone: start the album over.
        const char* slash = std::strrchr(albumPath_, '\\');
        // The position is kept under the album's bare file name, the form PreviewAlbumKey gives,
        // so the next Load starts at entry 0.
        WritePrivateProfileStringA("ALBUMPOS", slash ? slash + 1 : albumPath_, "0", iniPath().c_str());
        if (source_)
            source_->ShowMissingItem(*this);
        else
            showDefault(PreviewContentKind(kind_));
        return 1;
    }
    Render();
    repaint();
    return 1;
}

void PreviewWnd::showDefault(unsigned contentKind) {
    char folder[MAX_PATH] = "";
    const char* pattern = "*.jpg";
    PreviewDefaultFolder(contentKind, folder, &pattern);
    std::string dir = folder;
    // Themes and layouts keep their files one folder further down.
    if (contentKind == kKindThemes || contentKind == kKindLayouts)
        dir = firstMatch(dir, "*", true);
    // With no subfolder the name stays "", and showFile then leaves just the canvas.
    const std::string file = dir.empty() ? "" : firstMatch(dir, pattern, false);
    showFile(file.c_str());
}

void PreviewWnd::showFile(const char* path, bool thumbFirst) {
    SetItemPath(path);
    HGLOBAL dib = *path ? openShown(path, thumbFirst) : nullptr;
    // A refused DIB leaves the earlier picture in place, which would no longer belong to the new
    // item path, so it is dropped.
    if (!SetPicture(dib))
        freeDib(picture_);
    Render();
    repaint();
}

// Owns `dib` from the call on, whatever it returns. On 0 the earlier picture_ is still there, and
// the caller decides whether it stays.
int PreviewWnd::SetPicture(HGLOBAL dib) {
    int w = 0, h = 0;
    if (!dib || !OrloDibGetSize(dib, &w, &h) || w <= 0 || h <= 0) {
        if (dib)
            GlobalFree(dib);
        return 0;
    }
    RECT client{};
    GetClientRect(&client);
    const SIZE fit = PreviewFitSize(client.right, client.bottom, w, h);
    // A picture that already has the fitted size is not resampled, and a fit of 0 on either side
    // cannot be, so that picture is kept as it is.
    if ((fit.cx != w || fit.cy != h) && fit.cx > 0 && fit.cy > 0) {
        if (HGLOBAL scaled = OrloDibResampleHQ(dib, fit.cx, fit.cy)) {
            GlobalFree(dib);
            dib = scaled;
        } else if (source_) {
            // A content-driven preview shows no unfitted picture: the old one stays.
            GlobalFree(dib);
            return 0;
        }
    }
    // The old picture is freed only now that the new one is certain.
    freeDib(picture_);
    picture_ = dib;
    return 1;
}

// Renders but does not repaint, so the caller has to invalidate the window. With null, Render
// makes a new white canvas.
void PreviewWnd::SetCanvas(HGLOBAL dib) {
    freeDib(canvas_);
    canvas_ = dib;
    Render();
}

// Returns a new DIB that the caller frees, and leaves canvas_ and picture_ untouched. Without a
// picture the result is the bare canvas; without a canvas a white one of the client size is used,
// and null comes back when the client area is empty.
HGLOBAL PreviewWnd::compose(bool labelled) const {
    RECT client{};
    const_cast<PreviewWnd*>(this)->GetClientRect(&client);
    HGLOBAL out = canvas_ ? OrloDibDuplicate(canvas_)
                          : (client.right > 0 && client.bottom > 0
                                 ? OrloDibNew(client.right, client.bottom, 24, 0, RGB(255, 255, 255))
                                 : nullptr);
    if (!out || !picture_)
        return out;
    // A copy is drawn on, because the label must not get into picture_, which later renders use
    // again.
    HGLOBAL picture = DibView(picture_).bitCount == 8 && !source_ ? OrloDibConvert8BitToTrueColor(picture_)
                                                      : OrloDibDuplicate(picture_);
    if (picture && labelled) {
        // The none choice names itself, cut until it is narrower than twice the picture.
        std::string label = resString(IsEdgesChosen() > 0 ? kStrNoEdge : kStrNoFrame);
        LOGFONTA font{};
        ResLibrary::GetLogFont(&font, 0);
        if (font.lfHeight == 0)
            font.lfHeight = 12;
        font.lfWeight = FW_NORMAL;
        const int pw = DibView(picture).width;
        HDC measure = CreateCompatibleDC(nullptr);
        HFONT f = CreateFontIndirectA(&font);
        HGDIOBJ old = SelectObject(measure, f);
        SIZE extent{};
        // Drops one character at a time from the end. With a picture 60 pixels wide the label is
        // cut until it measures less than 120; a failed measurement also ends the loop.
        while (!label.empty() && GetTextExtentPoint32A(measure, label.c_str(), int(label.size()), &extent) &&
               extent.cx >= 2 * pw)
            label.pop_back();
        // The font must be out of the DC before it is deleted.
        SelectObject(measure, old);
        DeleteObject(f);
        DeleteDC(measure);
        TextBlockStyle style;
        GetDefaultTextStyle(&style);
        style.colour = 0;
        style.format = kTextAlignCentre | kTextAlignMiddle;
        style.wrapWidth = pw;
        DibDrawTextBlock(picture, label.c_str(), &font, &style);
    }
    DibView to(out), from(picture);
    if (to.depth(24) && from.depth(24)) {
        // Centres the picture. At 200 x 100 on a canvas of 212 x 162 it starts at 6, 31. A picture
        // 232 wide starts at -10, so the copy begins at canvas column 0 and picture column 10,
        // with 3 bytes a pixel.
        const int x = (to.width - from.width) / 2, y = (to.height - from.height) / 2;
        for (int row = 0; row < from.height; ++row) {
            const int ty = y + row;
            if (ty < 0 || ty >= to.height)
                continue;
            const int left = std::max(0, x), right = std::min(to.width, x + from.width);
            if (right > left)
                std::memcpy(to.rowFromTop(ty) + left * 3, from.rowFromTop(row) + (left - x) * 3,
                            std::size_t(right - left) * 3);
        }
        if (from.width > 0 && from.height > 0)
            DibDrawSoftShadow(out, x, y, from.width, from.height, kShadowDx, kShadowDy, RGB(0, 0, 0),
                              kShadowIntensity, kShadowTopDown);
    }
    if (picture)
        GlobalFree(picture);
    return out;
}

// composed_ is freed first, so after a failure Draw paints plain white and not an outdated
// picture. A white canvas is made once and reused until SetCanvas replaces it.
int PreviewWnd::Render() {
    freeDib(composed_);
    RECT client{};
    GetClientRect(&client);
    if (!canvas_ && client.right > 0 && client.bottom > 0)
        canvas_ = OrloDibNew(client.right, client.bottom, 24, 0, RGB(255, 255, 255));
    if (!canvas_ && !picture_)
        return 0;
    composed_ = compose(false);
    return composed_ ? 1 : 0;
}

// The label applies only to a kind-driven edge or frame preview whose item file is named
// "NoOption"; everything else draws composed_.
HGLOBAL PreviewWnd::ComposeLabelled() const {
    if (source_ || kind_ != kPreviewDecoration || GetProjectTemplateMode() != 1 || !fileNameIs(itemPath_, "NoOption"))
        return nullptr;
    return compose(true);
}

int PreviewWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT client{};
    GetClientRect(&client);
    HGLOBAL labelled = ComposeLabelled();
    // The labelled picture is composed anew for each paint and freed below, while composed_ stays
    // with the window.
    if (HGLOBAL shown = labelled ? labelled : composed_)
        OrloDibDisplay(dc, &client, shown, 0, 0, 0);
    else
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (labelled)
        GlobalFree(labelled);
    return 1;
}

// Invalidating only marks the area; UpdateWindow paints it at once, before the caller goes on.
void PreviewWnd::repaint() {
    Invalidate(nullptr, TRUE);
    if (IsAlive())
        UpdateWindow(hwnd_);
}

bool PreviewWnd::IsClickable() const {
    if (source_)
        return source_->Clickable();
    if (GetProjectTemplateMode() != 1)
        return true;
    // In template mode 1 the preview follows the panel's buttons: "SelectBkground" must be enabled
    // for all kinds, and a layout or decoration preview also needs its own button. Without the
    // panel or the control the answer is no.
    HWND panel = TrlFindScreen("folivra_custoption");
    auto enabled = [panel](const char* name) {
        HWND control = panel ? TrlFindControl(panel, name) : nullptr;
        return control && IsWindowEnabled(control);
    };
    if (!enabled("SelectBkground"))
        return false;
    if (kind_ == kPreviewLayout)
        return enabled("SelectLayout");
    if (kind_ == kPreviewDecoration)
        return enabled("SelectFrame");
    return true;
}

// TRUE keeps the hand in place; outside the client area, when a click would do nothing, or without
// the cursor, the default handling picks the cursor.
LRESULT PreviewWnd::OnSetCursor(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(lParam) == HTCLIENT && IsClickable()) {
        if (HCURSOR hand = LoadCursorA(source_ ? source_->CursorLibrary() : ResLibrary::Instance(), MAKEINTRESOURCEA(kCursorHand))) {
            SetCursor(hand);
            return TRUE;
        }
    }
    return DefProc(hwnd_, WM_SETCURSOR, wParam, lParam);
}

// Capture brings the button-up here even when the mouse has left the window, so pressed_ does not
// stay set.
LRESULT PreviewWnd::OnButtonDown(WPARAM, LPARAM) {
    if (!IsClickable())
        return 0;
    pressed_ = true;
    SetCapture();
    // Windows sends no WM_SETCURSOR while the mouse is captured, so the hand is set here.
    if (HCURSOR hand = LoadCursorA(source_ ? source_->CursorLibrary() : ResLibrary::Instance(), MAKEINTRESOURCEA(kCursorHand)))
        SetCursor(hand);
    return 0;
}

LRESULT PreviewWnd::OnButtonUp(WPARAM, LPARAM lParam) {
    if (!pressed_)
        return 0;
    // Cleared before the action runs, so a button-up that arrives during it does not start it
    // again.
    pressed_ = false;
    RECT client{};
    GetClientRect(&client);
    // Under capture the position can be negative: a low word of 0xFFFB must read as -5, not 65531.
    const POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
    // Must be read before ReleaseCapture. A release outside the client area then cancels the
    // click.
    const bool captured = GetCapture() == hwnd_;
    ReleaseCapture();
    if (captured && !PtInRect(&client, p))
        return 0;
    if (source_)
        source_->Click();
    else if (g_buttonRunner)
        g_buttonRunner(PreviewButtonName(kind_));
    return 0;
}

}  // namespace folivra
