/*
 * Builds and runs the print screen: it creates the page view, toolbar, photo strip, control panel,
 * rulers and auto-hide tabs, and places them around the mini browser. Input arrives through Hook
 * and OnNotify, is turned into command codes or window messages, and ends in the canvas, the
 * printer model or the project commands. State changes are shown by Relayout, which positions the
 * children and then recuts their backgrounds. Children must exist before built_ is set, and
 * session state must be read before photos are loaded. A nonzero projectKind_ switches the same
 * window to read-only rendered pages.
 */
#include "PrintFrame.h"

#include "LayoutCanvas.h"
#include "PaperCatalog.h"
#include "PrintControlPanel.h"
#include "PrintProjectCommands.h"
#include "PrintRangePanel.h"
#include "PrintRuler.h"
#include "PrintSkinTables.h"
#include "PrintSubPanel.h"
#include "PrinterModel.h"

#include "CreateFrame.h"
#include "orlo/OrloDLL.h"
#include "PrintIds.h"
#include "commons/SharedObjectIds.h"
#include "support/AppShell.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "support/SplitterWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace print {
namespace {

// A row's index is the part number shared by recorded_, offsets_, sizes_, shifted_ and
// kPartAnchors, so the names and anchors must stay in the same order as the part constants.
constexpr const char* kPartNames[PrintFrame::kParts] = {"albumseparator", "w_0",      "controlpanel", "toolbar",
                                                        "view",           "filelist", "hideleft",     "hideright"};
constexpr unsigned kPartAnchors[PrintFrame::kParts] = {13, 14, 14, 5, 15, 11, 11, 11};

// The mini browser's messages (shared object 20).
enum : unsigned { kMiniAttach = 0, kMiniShow = 2, kMiniHide = 3, kMiniMove = 4, kMiniIsVisible = 7,
                  kMiniSaveSelection = 10, kMiniListSelection = 11, kMiniWindowRect = 17, kMiniSetAutoHide = 19,
                  kMiniFront = 20 };

// Shared values (object 25).
enum : long { kKeyHandOver = 0, kKeyPanelState = 2 };

// Skin elements drawn over the children's background cuts.
enum : int { kElementStrip0 = 19, kElementSeparator = 20, kElementToolbar = 21, kElementPhotoStrip = 22 };
// Skin images of the two tabs.
enum : int { kImageHideLeft = 27, kImageHideRight = 28 };

// These bounds apply to the print window's left edge in work area coordinates. As the album width
// is that edge less 11, a docked mini browser is kept between 105 and 189 wide.
constexpr int kSeparatorMin = 116;
constexpr int kSeparatorMax = 200;
// These are added to the work area's screen position when the splitter asks how far it may travel,
// so they are offsets and not client coordinates.
constexpr int kSeparatorLimitLow = 120;
constexpr int kSeparatorLimitHigh = 204;
constexpr int kRulerSize = 15;
constexpr UINT_PTR kAutoHideTimer = 1002;
constexpr int kPanelEdgeStrip = 20;
constexpr int kAlbumEdgeStrip = 15;
constexpr int kHelpTopic = 981;
constexpr int kStrNoPrinter = 204;
constexpr int kCursorDrop = 4;
constexpr int kCursorNoDrop = 2;
constexpr COLORREF kTextColour = 0x006B615E;
constexpr COLORREF kScreenFace = RGB(0xE4, 0xE8, 0xEE);

// These values must agree with PrintControlCode, which maps numbers 10 to 16 onto 303 to 309:
// "pt_13" becomes 306 and "pt_15" becomes 308.
enum : int { kCmdPortrait = 303, kCmdLandscape = 304, kCmdDeletePhoto = 306, kCmdRotateLeft = 308,
             kCmdRotateRight = 309 };

// Set by the constructor and cleared by the destructor only if it still points at that frame, so a
// newer frame is not lost when an older one goes.
PrintFrame* g_frame = nullptr;

// The result comes back through an address passed as a long, which relies on a pointer fitting in
// 32 bits. The local starts at 0, so a key that is not answered reads as 0.
long sharedValue(long key) {
    long value = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, key, reinterpret_cast<long>(&value));
    return value;
}
void setSharedValue(long key, long value) { InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, key, value); }

// MapWindowPoints treats the RECT as two points, which is why the count is 2. The reference window
// must be the one whose coordinates the caller goes on to use.
RECT rectIn(HWND window, HWND reference) {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void showWindow(HWND w, bool on) {
    if (w)
        ShowWindow(w, on ? SW_SHOWNA : SW_HIDE);
}

// The size of a decoded JPEG's header, or false when it cannot be read.
bool pictureSize(const char* path, int* w, int* h) {
    // The picture is opened as a DIB just to be measured and is freed before returning. A zero
    // width or height counts as a failure, so callers can compare the sides without further
    // checks.
    HGLOBAL dib = OrloOpenFile(path, 0, 0);
    if (!dib)
        return false;
    OrloDibGetSize(dib, w, h);
    GlobalFree(dib);
    return *w > 0 && *h > 0;
}

// Pages are numbered from 0, so the first is "Project0.jpg". No separator is added, so the folder
// string has to end with one.
std::string projectPagePath(int page) {
    char path[MAX_PATH] = "";
    std::snprintf(path, sizeof path, "%sProject%d.jpg", GetForPrintFolder(), page);
    return path;
}

bool fileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The text that stands in the page view's place without a printer, drawn
// centred over its cut of the background.
class NoPrinterText : public PictureWnd {
public:
    int Draw(HDC dc, const PAINTSTRUCT* ps) override {
        PictureWnd::Draw(dc, ps);
        char text[512] = "";
        ResLibrary::LoadString(kStrNoPrinter, text, sizeof text);
        RECT r = {};
        ::GetClientRect(hwnd_, &r);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kTextColour);
        LOGFONTA lf = {};
        // Without a resource font the device context's own font stays in use, and the restore and
        // delete below are skipped.
        HFONT font = ResLibrary::GetLogFont(&lf, 0) ? CreateFontIndirectA(&lf) : nullptr;
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        RECT inner = {r.left + 20, r.top, r.right - 20, r.bottom};
        // DrawTextA centres vertically for single lines only, so the wrapped text is measured
        // first and the top worked out: in a window 300 high, text 60 high starts at 120. The 20
        // pixel side margins must be the same in both calls or the lines would break differently.
        RECT need = inner;
        DrawTextA(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        inner.top = (r.bottom - (need.bottom - need.top)) / 2;
        DrawTextA(dc, text, -1, &inner, DT_WORDBREAK | DT_CENTER);
        if (font) {
            // The font must be out of the device context before it is deleted.
            SelectObject(dc, oldFont);
            DeleteObject(font);
        }
        return 1;
    }
};

}  // namespace

// Turns a skin control's name into a command code, or -1. The number after "pt_" is mapped by
// range: "pt_12" gives 305, "pt_17" gives 201, "pt_23" gives 250 and "pt_36" gives 400. Numbers
// below 10 come back unchanged and match none of the ranges in Command.
int PrintControlCode(const char* name, int radio) {
    if (!name)
        return -1;
    const char* number = nullptr;
    if (radio) {
        // A radio button's name has a group prefix before its own, so the search starts at the
        // first underscore: "a_pt_24" yields 24 and so 251. A prefix that itself holds an
        // underscore is not recognised.
        const char* underscore = std::strchr(name, '_');
        if (underscore && std::strncmp(underscore + 1, "pt_", 3) == 0)
            number = underscore + 4;
    } else if (std::strncmp(name, "pt_", 3) == 0) {
        number = name + 3;
    }
    if (!number || !*number)
        return -1;
    int n = 0;
    for (const char* p = number; *p; ++p) {
        // The size test runs before the next digit is added, so a long digit string is refused
        // before n can overflow: "1011" fails at its fourth digit, when n is already 101.
        if (*p < '0' || *p > '9' || n > 100)
            return -1;
        n = n * 10 + (*p - '0');
    }
    if (n < 10)
        return n;
    if (n <= 16)
        return 303 + (n - 10);
    if (n <= 22)
        return 201 + (n - 17);
    if (n <= 35)
        return 250 + (n - 23);
    if (n <= 37)
        return 400 + (n - 36);
    return -1;
}

PrintFrame* ActivePrintFrame() { return g_frame; }

// The options are loaded first because the model needs the borderless setting, and the catalogue
// is made before the model, which keeps a bare pointer to it. The buffer is preset to "Generic"
// before the resource string is loaded over it.
PrintFrame::PrintFrame() : SkinDialog("pt_screenprint") {
    options_.Load();
    char generic[64] = "Generic";
    ResLibrary::LoadString(kStrGenericBrand, generic, sizeof generic);
    catalog_ = std::make_unique<PaperCatalog>(GetTemplateFolder(), generic);
    model_ = std::make_unique<PrinterModel>(catalog_.get(), generic, options_.borderlessPrinting);
    if (model_->GetPrinterCount() > 0 && model_->OpenPrinter(0)) {
        // The printer's own page and margins come with its device context.
        if (HDC dc = model_->CreatePrinterDc())
            DeleteDC(dc);
    }
    model_->SetBrand(generic);
    g_frame = this;
}

PrintFrame::~PrintFrame() {
    if (g_frame == this)
        g_frame = nullptr;
    // The children's last notices no longer reach the frame.
    built_ = 0;
    // The timer and the hook both lead back to this object, so they are removed while the window
    // still exists and before the first child is deleted.
    if (window_ && IsWindow(window_)) {
        KillTimer(window_, kAutoHideTimer);
        TrlSetScreenHook(name_, nullptr, nullptr);
    }
    // The panels go before the canvas because they were given its pointer when they were made.
    delete panel_;
    delete toolbar_;
    delete strip_;
    // Reset by hand, since it was given the canvas pointer and as a member would otherwise outlive
    // the canvas deleted on the next line.
    project_.reset();
    delete canvas_;
    delete separator_;
    delete strip0_;
    delete leftTab_;
    delete rightTab_;
    delete rulers_[0];
    delete rulers_[1];
    if (noPrinter_)
        if (HGLOBAL old = noPrinter_->SetImage(nullptr))
            GlobalFree(old);
    delete noPrinter_;
    if (skin_)
        GlobalFree(skin_);
}

// Calling this again while the screen is alive returns the existing window. parent_ is remembered
// because it is the window that MovePrintWindow moves; the screen is a child within it.
HWND PrintFrame::CreateScreen(HWND parent, int x, int y) {
    if (IsAlive())
        return window_;
    window_ = TrlCreateScreenAt(parent, WS_CHILD | WS_CLIPCHILDREN, name_, x, y, 800, 600, 0, 1);
    if (!window_)
        return nullptr;
    parent_ = parent;
    RECT c = {};
    ::GetClientRect(window_, &c);
    width_ = c.right;
    height_ = c.bottom;
    TrlEnableScreenDrag(name_, 0);
    TrlSetScreenFlag112(name_, 1);
    return OnCreate() ? window_ : nullptr;
}

// The order matters. The header is stored before ReadSessionState, which applies it again through
// ApplyProjectMode. built_ is set last, so Relayout and CanvasChanged do nothing until then, and
// the final Relayout places everything in one go.
int PrintFrame::OnCreate() {
    CreateChildren();
    StoreLayoutHeader();
    ReadSessionState();
    AttachAlbumPanel();
    built_ = 1;
    Relayout();
    return 1;
}

// Works the rectangle out anew from the part's size, its shifted offsets and the current client
// area, so a resize or a change in shifted_ takes effect at the next call. Before the window
// exists the recorded rectangle is returned as it is.
RECT PrintFrame::PartRect(int part) const {
    RECT out = recorded_[part];
    if (part < 0 || part >= kParts || !window_)
        return out;
    RECT c = {};
    ::GetClientRect(window_, &c);
    AnchorRect(&out, &sizes_[part], &shifted_[part], &c, kPartAnchors[part]);
    return out;
}

HWND PrintFrame::NoPrinterWindow() const { return noPrinter_ ? noPrinter_->GetHwnd() : nullptr; }
HWND PrintFrame::SeparatorWindow() const { return separator_ ? separator_->GetHwnd() : nullptr; }
HWND PrintFrame::RightTabWindow() const { return rightTab_ ? rightTab_->GetHwnd() : nullptr; }
HWND PrintFrame::RulerWindow(int vertical) const {
    PrintRuler* r = rulers_[vertical ? 1 : 0];
    return r ? r->GetHwnd() : nullptr;
}

// The space a docked mini browser takes: it starts at x 11, so a width of 150 gives 161. When it
// hides automatically it lies over the print window and takes none.
int PrintFrame::LeftOffset() const { return albumShown_ && !albumAutoHide_ ? albumWidth_ + 11 : 0; }

void PrintFrame::CreateChildren() {
    RECT c = {};
    ::GetClientRect(window_, &c);
    for (int i = 0; i < kParts; ++i) {
        TrlGetControlRect(window_, kPartNames[i], &recorded_[i]);
        // offsets_ keeps what was captured here, while shifted_ is the working copy that PartRect
        // reads. ApplyProjectMode starts again from offsets_ each time, so its shifts do not add
        // up.
        CaptureLayout(&offsets_[i], &sizes_[i], &recorded_[i], &c);
        shifted_[i] = offsets_[i];
    }
    separator_ = new SplitterWnd();
    RECT sep = PartRect(kSeparator);
    separator_->Create(window_, &sep);
    separator_->Show(SW_SHOW);

    // Centred on the left edge: with a client height of 600 and a tab 80 high it spans 260 to 340.
    // Relayout repeats this sum on each resize, so the two must be changed together.
    RECT left = {0, (c.bottom - sizes_[kHideLeft].cy) / 2, sizes_[kHideLeft].cx, 0};
    left.bottom = left.top + sizes_[kHideLeft].cy;
    leftTab_ = new PictureWnd();
    leftTab_->Create(window_, &left, "", 0);
    leftTab_->Show(SW_HIDE);
    strip0_ = new PictureWnd();
    RECT s0 = PartRect(kStrip0);
    strip0_->Create(window_, &s0, "", 0);
    strip0_->Show(SW_SHOW);
    RECT right = {c.right - sizes_[kHideRight].cx - 2, (c.bottom - sizes_[kHideRight].cy) / 2, c.right - 2, 0};
    right.bottom = right.top + sizes_[kHideRight].cy;
    rightTab_ = new PictureWnd();
    rightTab_->Create(window_, &right, "", 0);
    rightTab_->Show(SW_HIDE);

    // The page view, or the text that says no printer is installed.
    RECT view = PartRect(kView);
    // canvas_ stays null in two cases, no printer or a canvas that could not be created, and
    // noPrinter_ exists in the first only. The other methods therefore have to test canvas_
    // itself.
    if (model_->GetPrinterCount() == 0) {
        noPrinter_ = new NoPrinterText();
        noPrinter_->Create(window_, &view, "", 0);
        noPrinter_->Show(SW_SHOW);
    } else {
        canvas_ = new LayoutCanvas(model_.get(), options_);
        if (!canvas_->CreateCanvas(window_, view)) {
            delete canvas_;
            canvas_ = nullptr;
        } else {
            canvas_->SetColour(model_->GetColor());
            canvas_->ApplyLayout();
        }
    }
    // Made after the canvas, whose pointer it takes even when null, and before ReadSessionState,
    // which uses project_ without testing it.
    project_ = std::make_unique<PrintProjectCommands>(window_, model_.get(), canvas_, ProjectEnvironment::Running());
    project_->SetLayoutReplaced([this] { AfterLayoutReplaced(); });

    // Binds the panel to the frame, model and canvas before its screen is created, so these are in
    // place during creation. If that fails the panel is deleted and null is stored, which is why
    // toolbar_ and strip_ are tested wherever they are used.
    auto place = [&](PrintSubPanel* panel, int part) -> PrintSubPanel* {
        panel->Bind(this, model_.get(), canvas_);
        RECT r = PartRect(part);
        if (!panel->CreateScreenAt(window_, 0, &r)) {
            delete panel;
            return nullptr;
        }
        panel->Show(SW_SHOW);
        return panel;
    };
    toolbar_ = place(MakePrintToolbar(), kToolbar);
    strip_ = place(MakePhotoStrip(), kFileList);
    panel_ = new PrintControlPanel(this, model_.get(), &options_);
    panel_->SetCanvas(canvas_);
    RECT cp = PartRect(kControlPanel);
    if (panel_->CreateScreenAt(window_, 0, &cp)) {
        panel_->Show(SW_SHOW);
        // The width the skin gives the panel. ApplyProjectMode compares it with NaturalWidth to
        // see how far the neighbouring parts must move.
        panelWidth_ = cp.right - cp.left;
    } else {
        delete panel_;
        panel_ = nullptr;
    }
    // The narrow strip is raised first and the panel after it, so the panel ends on top. Both must
    // lie above the page view, which they cover when the panel is set to hide automatically.
    SetWindowPos(strip0_->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (panel_)
        SetWindowPos(panel_->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    TrlSetScreenHook(name_, &PrintFrame::Hook, this);
    // Mouse moves stop reaching this window once the cursor is over a child or another window. The
    // timer checks the cursor twice a second so that the panels still hide and appear.
    SetTimer(window_, kAutoHideTimer, 500, nullptr);
    // The rulers' places beside the page view; hidden until the option is on.
    for (int i = 0; i < 2; ++i) {
        rulers_[i] = new PrintRuler(i ? RulerDirection::Vertical : RulerDirection::Horizontal, model_.get());
        // A placeholder of one pixel; PlaceRulers gives the real rectangles once the page view's
        // place is known.
        RECT none = {0, 0, 1, 1};
        rulers_[i]->CreateRuler(window_, &none);
        rulers_[i]->Show(SW_HIDE);
    }
}

void PrintFrame::AttachAlbumPanel() {
    RECT sep = PartRect(kSeparator);
    // The mini browser occupies 11 to albumWidth_ + 11, so a width of 150 gives a right edge of
    // 161, the same value as LeftOffset.
    RECT attach = {11, 0, albumWidth_ + 11, sep.bottom};
    SendMiniBrowser(kMiniAttach, reinterpret_cast<long>(&attach));
    if (albumShown_ && !projectKind_)
        SendMiniBrowser(kMiniShow, 0);
}

// ---- The layout header ---------------------------------------------------------

void PrintFrame::StoreLayoutHeader() {
    if (!canvas_)
        return;
    // The whole layout is built as a memory block, but only the header at its start is kept. The
    // item count is zeroed because the photos are not stored with it. The block belongs to this
    // method and is freed even if it could not be locked.
    HGLOBAL block = BuildLayoutBlock(*model_, *canvas_);
    if (!block)
        return;
    if (void* data = GlobalLock(block)) {
        std::memcpy(&header_, data, sizeof header_);
        header_.itemCount = 0;
        GlobalUnlock(block);
    }
    GlobalFree(block);
}

// A header whose headerSize is 0 counts as never filled and is ignored. The settings go into the
// model and canvas first, so that the panel and the toolbar then show the new values.
void PrintFrame::ApplyLayoutHeader(const PrintLayoutHeader& header) {
    if (!canvas_ || !header.headerSize)
        return;
    ApplyLayoutSettings(header, *model_, *canvas_);
    if (panel_)
        panel_->Refresh();
    if (toolbar_)
        toolbar_->ShowOrientation(model_->IsPortrait());
}

// ---- Session state and project pages ---------------------------------------

void PrintFrame::ReadSessionState() {
    // Bit 0 is the shown flag, bit 1 the auto-hide flag and the upper half the width: 9830403 is
    // 150 * 65536 + 3, so a width of 150 with both flags set. Zero leaves the members as they are.
    // The unsigned cast keeps the shift free of sign bits.
    if (const long state = sharedValue(kKeyPanelState)) {
        albumAutoHide_ = (state >> 1) & 1;
        albumShown_ = state & 1;
        albumWidth_ = int((unsigned long)state >> 16 & 0xFFFF);
    }
    // The low half is the page count and the high half the project kind: 0x00020005 means kind 2
    // with 5 pages. Kind 0 means an ordinary layout.
    const long pages = sharedValue(kKeyProjectPages);
    projectCount_ = int(pages & 0xFFFF);
    projectKind_ = int((unsigned long)pages >> 16 & 0xFFFF);
    if (projectKind_) {
        showWindow(leftTab_ ? leftTab_->GetHwnd() : nullptr, false);
        // Project pages would replace a changed layout that still holds photos, so NewLayout must
        // agree first. The shared value is cleared and the parent shown before it is asked. An
        // answer of 0 drops the project and the ordinary layout stays.
        if (canvas_ && !canvas_->AllPagesEmpty() && project_->Document().modified) {
            setSharedValue(kKeyProjectPages, 0);
            if (parent_)
                ShowWindow(parent_, SW_SHOW);
            if (!NewLayout()) {
                projectKind_ = 0;
                projectCount_ = 0;
            }
        }
    } else if (albumAutoHide_) {
        showWindow(leftTab_ ? leftTab_->GetHwnd() : nullptr, true);
    }
    // The panel has to know its mode before ApplyProjectMode asks for its natural width, since
    // that width depends on the mode.
    if (panel_)
        panel_->SetProjectMode(projectKind_, projectCount_);
    ApplyProjectMode();
}

void PrintFrame::ApplyProjectMode() {
    const bool project = projectKind_ != 0;
    project_->SetProjectPageMode(project);
    if (canvas_)
        canvas_->SetReadOnly(project);
    // The control panel's natural width shifts the rectangles it borders.
    for (int i = 0; i < kParts; ++i)
        shifted_[i] = offsets_[i];
    // Without a panel, or without a recorded width, dx is 0 and the parts keep their captured
    // places.
    const int natural = panel_ ? panel_->NaturalWidth() : panelWidth_;
    const int dx = panel_ && panelWidth_ ? natural - panelWidth_ : 0;
    // If the skin gives the panel 200 and it wants 260, dx is 60. The panel's left edge moves 60
    // to the left while its right edge stays, the narrow strip moves as a whole, and the page view
    // and photo strip end 60 earlier.
    if (dx) {
        // Anchored at the right: a negative offset grows as the edge moves left.
        shifted_[kStrip0].left -= dx;
        shifted_[kStrip0].right -= dx;
        shifted_[kControlPanel].left -= dx;
        shifted_[kView].right -= dx;
        shifted_[kFileList].right -= dx;
    }
    if (project) {
        // The toolbar is hidden for project pages, so the view starts where the toolbar would.
        // With a single page the photo strip is hidden as well, and the view reaches down over its
        // place.
        shifted_[kView].top = shifted_[kToolbar].top;
        if (projectCount_ <= 1)
            shifted_[kView].bottom = shifted_[kFileList].bottom;
    }
    if (!project) {
        showWindow(strip_ ? strip_->GetHwnd() : nullptr, true);
        showWindow(toolbar_ ? toolbar_->GetHwnd() : nullptr, true);
        ApplyLayoutHeader(header_);
    } else {
        int w = 0, h = 0;
        // The first page decides for all of them. A square picture, or one that cannot be read,
        // counts as portrait.
        const bool portrait = !pictureSize(projectPagePath(0).c_str(), &w, &h) || h >= w;
        showWindow(strip_ ? strip_->GetHwnd() : nullptr, projectCount_ >= 2);
        showWindow(toolbar_ ? toolbar_->GetHwnd() : nullptr, false);
        panelHidden_ = 0;
        // Works on a copy. header_ keeps the ordinary layout's settings, and the branch above puts
        // them back when the project is left.
        PrintLayoutHeader pages = header_;
        pages.cropToFill = 0;
        pages.distinct = 1;
        pages.portrait = portrait;
        pages.actualSize = 0;
        pages.percentage = 0;
        pages.sizeChoice = 0;
        pages.layoutIndex = 0;
        ApplyLayoutHeader(pages);
    }
    Relayout();
}

void PrintFrame::LoadInitialPhotos() {
    if (!canvas_ || model_->GetPrinterCount() == 0)
        return;
    if (projectKind_) {
        // Loading stops at the first missing file even if the count is higher, so the pages shown
        // are an unbroken run from page 0.
        for (int i = 0; i < projectCount_; ++i) {
            const std::string path = projectPagePath(i);
            if (!fileExists(path))
                break;
            canvas_->AddPhoto(path.c_str(), 0, 0, nullptr, -1);
        }
        canvas_->ApplyLayout();
        RefreshPhotoStrip(0, -1);
        project_->MarkModified();
        return;
    }
    // The shared value is a pointer to the record carried as a long, and 0 means nothing was
    // handed over: the canvas then gets no item list and -1 as the current item.
    long value = sharedValue(kKeyHandOver);
    auto* record = reinterpret_cast<create::HandOverRecord*>(value);
    canvas_->SetHandOverItems(record ? &record->items : nullptr);
    // Photos are counted before and after, so opening the window with nothing added does not mark
    // the layout as modified.
    const int before = canvas_->CountPhotos();
    canvas_->AddHandOver(record ? record->current : -1);
    canvas_->ApplyLayout();
    if (canvas_->CountPhotos() != before)
        project_->MarkModified();
    RefreshPhotoStrip(0, -1);
}

// Project pages are temporary: they are cleared and the method returns before storing anything, so
// header_ and the stored panel state still describe the ordinary layout. Otherwise the value is
// packed the way ReadSessionState unpacks it.
void PrintFrame::StorePanelState() {
    if (projectKind_) {
        if (canvas_)
            canvas_->Clear();
        if (strip_)
            strip_->Clear();
        return;
    }
    StoreLayoutHeader();
    setSharedValue(kKeyPanelState, (albumShown_ ? 1 : 0) + (albumAutoHide_ ? 2 : 0) + long(albumWidth_) * 65536);
}

// ---- Menu items and commands ---------------------------------------------------

int PrintFrame::ItemState(int item) {
    // A missing canvas counts as no printer. The cases below rely on this: where noPrinter is
    // tested first, the canvas calls after it are not reached with a null pointer.
    const bool noPrinter = model_->GetPrinterCount() == 0 || !canvas_;
    const bool project = projectKind_ != 0;
    const bool own = canvas_ && canvas_->CurrentIsPrimary();
    switch (item) {
    case 0:
    case 1:
        return project || noPrinter ? kStateGreyed : kStateEnabled;
    case 2:
    case 3:
        return project || noPrinter || canvas_->AllPagesEmpty() ? kStateGreyed : kStateEnabled;
    case 4:
    case 5:
        return noPrinter ? kStateGreyed : kStateEnabled;
    case 6:
    case 7:
    case 9:
        return project || !own ? kStateGreyed : kStateEnabled;
    case 8:
        return project || !canvas_ || !canvas_->ClipboardHasPhoto() ? kStateGreyed : kStateEnabled;
    case 10:
    case 11:
        // Rendered project pages are shown as they came.
        return own && !project ? kStateEnabled : kStateGreyed;
    case 12:
    case 13:
        if (noPrinter)
            return kStateGreyed;
        // Item 12 is landscape and 13 is portrait; the one matching the model's orientation is
        // ticked. With a portrait model, 13 compares true with true and gets the tick.
        return (item == 13) == (model_->IsPortrait() != 0) ? kStateTicked : kStateEnabled;
    case 14:
        return project || albumAutoHide_ ? kStateGreyed : kStateEnabled;
    case 20:
        return noPrinter ? kStateGreyed : options_.ruler ? kStateTicked : kStateEnabled;
    default:
        return kStateGreyed;
    }
}

// Checks the state again instead of relying on the menu having greyed the item. The editing cases
// below use canvas_ without a test because ItemState greys them when there is none. Items 14 and
// 20 have a state but are not carried out here.
void PrintFrame::ItemCommand(int item) {
    if (item < 0 || item > 13 || ItemState(item) == kStateGreyed)
        return;
    switch (item) {
    case 0: NewLayout(); break;
    case 1: project_->OpenLayout(); break;
    case 2: project_->SaveLayout(); break;
    case 3: project_->SaveLayoutAs(); break;
    case 4:
        if (panel_)
            panel_->PrinterProperties();
        break;
    case 5:
        if (panel_)
            panel_->Print();
        break;
    case 6: canvas_->Cut(); break;
    case 7: canvas_->Copy(); break;
    case 8: canvas_->Paste(); break;
    case 9: canvas_->Delete(); break;
    case 10:
        // Rotate takes no direction, so a turn to the left is made of three turns to the right.
        for (int i = 0; i < 3; ++i)
            canvas_->Rotate();
        break;
    case 11: canvas_->Rotate(); break;
    case 12: SetOrientation(0); break;
    case 13: SetOrientation(1); break;
    default: break;
    }
}

int PrintFrame::NewLayout() {
    // Without a canvas there is no layout to give up, so the answer is 1. Otherwise the project
    // commands' answer is passed on, and ReadSessionState takes 0 to mean that the old layout
    // stays.
    if (!canvas_)
        return 1;
    return project_->NewLayout();
}

// The model is changed first, then the canvas lays its pages out again, and the panel, toolbar and
// rulers follow so that they show the finished result.
void PrintFrame::SetOrientation(int portrait) {
    model_->SetOrientation(portrait);
    if (canvas_) {
        canvas_->SetPortrait(portrait);
        canvas_->ApplyLayout();
    }
    if (panel_)
        panel_->Refresh();
    if (toolbar_)
        toolbar_->ShowOrientation(portrait);
    RedrawRulers();
}

void PrintFrame::RedrawRulers() {
    for (PrintRuler* r : rulers_)
        if (r && r->GetHwnd())
            InvalidateRect(r->GetHwnd(), nullptr, FALSE);
}

// Codes are shared out by hundreds: 200 to 299 to the control panel, 300 to 399 to the toolbar and
// then the frame, 400 to 499 to the photo strip. The result says whether the code was recognised:
// deleting without a selected photo still returns 1.
int PrintFrame::Command(int code, const char*, HWND) {
    if (code >= 200 && code <= 299)
        return panel_ ? panel_->Command(code) : 0;
    if (code >= 300 && code <= 399) {
        if (toolbar_ && toolbar_->Command(code) == 1)
            return 1;
        const bool own = canvas_ && canvas_->CurrentIsPrimary() && !projectKind_;
        switch (code) {
        case kCmdPortrait:
        case kCmdLandscape:
            if (model_->GetPrinterCount() > 0)
                SetOrientation(code == kCmdPortrait);
            return 1;
        case kCmdDeletePhoto:
            if (own)
                canvas_->Delete();
            return 1;
        case kCmdRotateLeft:
        case kCmdRotateRight:
            if (own)
                for (int i = 0; i < (code == kCmdRotateLeft ? 3 : 1); ++i)
                    canvas_->Rotate();
            return 1;
        default:
            return 0;
        }
    }
    if (code >= 400 && code <= 499)
        return strip_ ? strip_->Command(code) : 0;
    return 0;
}

// Called back by the project commands after they have put in another layout. Unlike CanvasChanged
// it does not mark the document as modified.
void PrintFrame::AfterLayoutReplaced() {
    RefreshPhotoStrip(0, -1);
    if (panel_)
        panel_->Refresh();
    if (toolbar_)
        toolbar_->ShowOrientation(model_->IsPortrait());
}

// Notices that arrive while the children are being created or destroyed are dropped, because
// built_ is 0 then and the strip or panel may not exist.
void PrintFrame::CanvasChanged(int first, int last) {
    if (!built_ || !project_)
        return;
    project_->MarkModified();
    RefreshPhotoStrip(first, last);
    if (panel_)
        panel_->RefreshCurrent();
}

void PrintFrame::RefreshPhotoStrip(int first, int last) {
    if (!strip_ || !canvas_)
        return;
    strip_->Rebuild(first, last);
    // The buttons are set again with each rebuild because the current photo may have changed with
    // it. They stay disabled for project pages.
    if (toolbar_)
        toolbar_->EnablePhotoButtons(canvas_->CurrentIsPrimary() && !projectKind_);
}

// ---- Placing the print window and its children ------------------------------

void PrintFrame::MovePrintWindow(int left) {
    // Moves the parent, not the screen itself, and keeps the right edge where the work area ends:
    // with a work area 1000 wide, a left edge at 161 gives a width of 839. The width is held at 1
    // or more.
    HWND work = g_IDirector ? g_IDirector->GetWorkWnd() : nullptr;
    if (!parent_)
        return;
    RECT w = {};
    if (work)
        ::GetClientRect(work, &w);
    else
        w = rectIn(parent_, GetParent(parent_));
    MoveWindow(parent_, left, 0, std::max<LONG>(w.right - left, 1), w.bottom, TRUE);
}

// The print window's left edge moves by `shift`; docked beside a shown mini
// browser it stays within 116..200 of the work area.
void PrintFrame::MoveLeftEdge(int shift) {
    // The edge is clamped before the width is derived from it: from 161 a shift of 60 would give
    // 221, which becomes 200 and a width of 189. If the mini browser is not docked there is no
    // clamp, only the floor of 0 on the width.
    if (shift && parent_) {
        HWND work = g_IDirector ? g_IDirector->GetWorkWnd() : GetParent(parent_);
        int left = int(rectIn(parent_, work).left) + shift;
        if (albumShown_ && !albumAutoHide_)
            left = std::clamp(left, kSeparatorMin, kSeparatorMax);
        albumWidth_ = std::max(0, left - 11);
        MovePrintWindow(left);
    }
    Relayout();
    // With no new skin this cuts the kept one again, because the window now lies over another
    // piece of it.
    TakeSkinBackground(nullptr, g_IDirector ? g_IDirector->GetMainWnd() : nullptr);
}

// Switching off while the mini browser hides automatically leaves it shown as far as albumShown_
// is concerned; only the print window moves to 0. The menu text is set after the flag so that it
// tells the new state.
void PrintFrame::SetAlbumPanelShown(int on) {
    if (projectKind_)
        return;
    int left = 0;
    if (on) {
        SendMiniBrowser(kMiniShow, 0);
        albumShown_ = 1;
        left = albumWidth_ + 11;
    } else if (!albumAutoHide_) {
        SendMiniBrowser(kMiniHide, 0);
        albumShown_ = 0;
    }
    if (auto* module = dynamic_cast<AppModule*>(g_IDirector ? g_IDirector->GetModule(6) : nullptr))
        module->SetMiniAlbumMenuText(albumShown_);
    MovePrintWindow(left);
    Relayout();
}

// Derives positions and visibility from the current flags, so callers change the flags first and
// call this afterwards. Nothing happens until built_ is set.
void PrintFrame::Relayout() {
    if (!built_ || !window_)
        return;
    RECT c = {};
    ::GetClientRect(window_, &c);
    const bool project = projectKind_ != 0;
    if (separator_) {
        RECT r = PartRect(kSeparator);
        separator_->MoveTo(&r, 1);
        showWindow(separator_->GetHwnd(), albumShown_ && !albumAutoHide_ && !project);
    }
    if (leftTab_) {
        RECT r = {0, (c.bottom - sizes_[kHideLeft].cy) / 2, sizes_[kHideLeft].cx, 0};
        r.bottom = r.top + sizes_[kHideLeft].cy;
        leftTab_->MoveTo(&r, 1);
        // Whether the browser is on screen at this moment is known to the browser alone, so it is
        // asked through a pointer. The tab shows only while the browser is out of sight.
        int visible = 0;
        if (albumAutoHide_)
            SendMiniBrowser(kMiniIsVisible, reinterpret_cast<long>(&visible));
        showWindow(leftTab_->GetHwnd(), albumAutoHide_ && !visible && !project);
    }
    // The mini browser beside the print window.
    if (!albumShown_ || project) {
        SendMiniBrowser(kMiniHide, 0);
    } else if (parent_) {
        HWND work = g_IDirector ? g_IDirector->GetWorkWnd() : GetParent(parent_);
        const RECT module = rectIn(parent_, work);
        // A docked browser ends at the print window's left edge. An automatically hiding one keeps
        // its stored width, since the print window then starts at 0 and its edge says nothing
        // about the browser.
        RECT mini = {11, 0, albumAutoHide_ ? albumWidth_ + 11 : module.left, module.bottom};
        if (!albumAutoHide_)
            SendMiniBrowser(kMiniShow, 0);
        int autoHide = albumAutoHide_;
        SendMiniBrowser(kMiniSetAutoHide, reinterpret_cast<long>(&autoHide));
        SendMiniBrowser(kMiniMove, reinterpret_cast<long>(&mini), 1);
    }
    const bool panelAutoHide = panel_ && panel_->AutoHide() && !project;
    // Once auto-hide is off, or project pages are shown, a panel that was hidden must come back,
    // as TrackAutoHide would no longer reveal it.
    if (!panelAutoHide)
        panelHidden_ = 0;
    if (panel_) {
        RECT r = PartRect(kControlPanel);
        panel_->MoveTo(&r, 1);
        panel_->LayoutArea();
        showWindow(panel_->GetHwnd(), !panelHidden_);
    }
    if (strip0_) {
        RECT r = PartRect(kStrip0);
        strip0_->MoveTo(&r, 1);
        showWindow(strip0_->GetHwnd(), !panelHidden_);
    }
    if (rightTab_) {
        RECT r = {c.right - sizes_[kHideRight].cx - 2, (c.bottom - sizes_[kHideRight].cy) / 2, c.right - 2, 0};
        r.bottom = r.top + sizes_[kHideRight].cy;
        rightTab_->MoveTo(&r, 1);
        showWindow(rightTab_->GetHwnd(), panelAutoHide);
    }
    // While the control panel hides automatically it lies over the page
    // view, which then ends before the right tab.
    const int rightEdge = panelAutoHide ? int(c.right) - sizes_[kStrip0].cx - 2 : 0;
    RECT strip = PartRect(kFileList);
    RECT view = PartRect(kView);
    if (rightEdge) {
        strip.right = rightEdge;
        view.right = rightEdge;
    }
    if (strip_)
        strip_->MoveTo(&strip, 1);
    if (toolbar_) {
        RECT r = PartRect(kToolbar);
        toolbar_->MoveTo(&r, 1);
    }
    // Room for the rulers is taken out of the view before the canvas gets it. PlaceRulers then
    // puts them back outside the reduced rectangle, so it must be given this one and not
    // PartRect's.
    if (options_.ruler && canvas_) {
        view.left += kRulerSize;
        view.top += kRulerSize;
    }
    if (canvas_) {
        canvas_->SetViewRect(view);
        PlaceRulers(view);
    }
    if (noPrinter_)
        noPrinter_->MoveTo(&view, 1);
    // Comes last because each background is cut at the child's final place.
    RefreshBackgrounds();
}

void PrintFrame::PlaceRulers(const RECT& view) {
    rulerView_ = view;
    const bool on = options_.ruler && canvas_;
    if (on) {
        // The horizontal ruler starts 15 pixels left of the view and so covers the corner as well;
        // the vertical one begins at the view's top. For a view at 115, 65 they start at 100, 50
        // and 100, 65.
        RECT h = {view.left - kRulerSize, view.top - kRulerSize, view.right, view.top};
        RECT v = {view.left - kRulerSize, view.top, view.left, view.bottom};
        rulers_[0]->MoveTo(&h, 1);
        rulers_[1]->MoveTo(&v, 1);
    }
    for (PrintRuler* r : rulers_)
        showWindow(r ? r->GetHwnd() : nullptr, on);
}

// ---- Backgrounds ---------------------------------------------------------------

void PrintFrame::TakeSkinBackground(HGLOBAL dib, HWND mainWindow) {
    RECT c = {};
    if (!window_ || (::GetClientRect(window_, &c), IsRectEmpty(&c)))
        return;
    if (dib) {
        // The frame keeps a true colour copy of its own and leaves the caller's bitmap alone. If
        // no copy can be made, the previous skin stays.
        HGLOBAL copy = OrloDibGetType(dib) == 2 ? OrloDibDuplicate(dib) : ConvertDibToTrueColor(dib);
        if (copy) {
            if (skin_)
                GlobalFree(skin_);
            skin_ = copy;
        }
    }
    if (skin_) {
        // The skin covers the main window, so the client area is mapped there to find the piece
        // behind this window.
        RECT mapped = c;
        if (mainWindow)
            MapWindowPoints(window_, mainWindow, reinterpret_cast<POINT*>(&mapped), 2);
        int w = 0, h = 0;
        OrloDibGetSize(skin_, &w, &h);
        // A piece is cut only when the window lies wholly within the skin, for instance 0 to 800
        // in a skin 1024 wide. Otherwise the old background stays in use.
        const bool covers = mapped.left >= 0 && mapped.top >= 0 && mapped.right <= w && mapped.bottom <= h;
        if (HGLOBAL piece = covers ? CropDibClipped(skin_, &mapped) : nullptr) {
            // The old background is dropped only once the new piece exists, so a failed cut leaves
            // the screen with what it had.
            DropBackground();
            background_ = piece;
            TrlSetScreenBackground(name_, background_);
        }
    }
    Relayout();
    InvalidateRect(window_, nullptr, TRUE);
}

// The cut of the screen's background under a child (a plain face while
// there is none), with a skin element of the window table drawn over it
// (-1: none).
HGLOBAL PrintFrame::PieceUnder(HWND child, int element) {
    // The caller owns the returned bitmap. Null means there is no child, its area is empty or no
    // bitmap could be made.
    RECT r = {};
    if (!child || !GetChildRect(child, &r) || IsRectEmpty(&r))
        return nullptr;
    HGLOBAL piece = background_ ? CropBackground(&r) : nullptr;
    if (!piece)
        piece = CreateFilledDib(r.right - r.left, r.bottom - r.top, kScreenFace, 0);
    if (!piece || element < 0)
        return piece;
    const SkinModuleTables& tables = PrintModuleSkinTables();
    if (element >= tables.buttonPartCount)
        return piece;
    const SkinPartRow& row = tables.buttonParts[element];
    if (ImagePair* pair = TheSkinImageTable().Find(row.image, row.state)) {
        RECT local = {0, 0, r.right - r.left, r.bottom - r.top};
        // Drawing the element yields a new bitmap, so the plain piece is freed. If drawing fails,
        // the piece is returned without the element.
        if (HGLOBAL drawn = RenderResampleHMaskPair(piece, pair, &local, row.stretch)) {
            GlobalFree(piece);
            piece = drawn;
        }
    }
    return piece;
}

void PrintFrame::RefreshBackgrounds() {
    auto give = [&](PictureWnd* w, int element) {
        if (!w || !w->GetHwnd())
            return;
        // SetImage hands back the picture the window held before, and the frame must free it, or
        // each Relayout would leave one behind.
        if (HGLOBAL piece = PieceUnder(w->GetHwnd(), element))
            if (HGLOBAL old = w->SetImage(piece))
                GlobalFree(old);
    };
    give(separator_, kElementSeparator);
    give(strip0_, kElementStrip0);
    // The tabs differ from the other picture windows: their skin image covers the whole piece and
    // is looked up by image number, not through the module's part table.
    for (auto [tab, image] : {std::pair{leftTab_, int(kImageHideLeft)}, std::pair{rightTab_, int(kImageHideRight)}}) {
        if (!tab || !tab->GetHwnd())
            continue;
        HGLOBAL piece = PieceUnder(tab->GetHwnd(), -1);
        ImagePair* pair = TheSkinImageTable().Find(image, 0);
        if (piece && pair && pair->image) {
            int w = 0, h = 0;
            OrloDibGetSize(piece, &w, &h);
            const RECT at = {0, 0, w, h};
            const int none[4] = {0, 0, 0, 0};
            if (HGLOBAL drawn = RenderResampleHMaskPair(piece, pair, &at, none)) {
                GlobalFree(piece);
                piece = drawn;
            }
        }
        if (piece)
            if (HGLOBAL old = tab->SetImage(piece))
                GlobalFree(old);
    }
    struct Cut {
        SkinPanel* panel;
        int element;
    };
    for (Cut cut : {Cut{panel_, -1}, Cut{toolbar_, kElementToolbar}, Cut{strip_, kElementPhotoStrip}}) {
        // Panels are skipped while there is no background and keep what they have, whereas the
        // picture windows above then get a plain face.
        if (!cut.panel || !cut.panel->IsAlive() || !background_)
            continue;
        if (HGLOBAL piece = PieceUnder(cut.panel->GetHwnd(), cut.element))
            if (HGLOBAL old = cut.panel->SetBackground(piece))
                GlobalFree(old);
    }
    if (noPrinter_ && noPrinter_->GetHwnd())
        if (HGLOBAL piece = PieceUnder(noPrinter_->GetHwnd(), -1))
            if (HGLOBAL old = noPrinter_->SetImage(piece))
                GlobalFree(old);
}

int PrintFrame::AnswerBackgroundRequest(HWND child, PrintBackgroundRequest* request) {
    // Answers 0 for a missing or too short request. An answer of 1 with a null result means the
    // request was understood but there is no background yet.
    if (!request || request->size < sizeof(PrintBackgroundRequest) - sizeof(HGLOBAL))
        return 0;
    request->result = nullptr;
    if (!background_)
        return 1;
    if (request->flags & 1) {
        // Bit 0 asks for a cut; its rectangle is in the child's coordinates and is mapped to the
        // screen window before cropping. Without the bit the whole background is duplicated, so
        // the frame's own bitmap is not handed out.
        RECT r = request->rect;
        if (child && IsWindow(child))
            MapWindowPoints(child, window_, reinterpret_cast<POINT*>(&r), 2);
        request->result = CropBackground(&r);
    } else {
        request->result = OrloDibDuplicate(background_);
    }
    return 1;
}

// ---- The mini browser's drags and the auto-hiding panels ----------------------

int PrintFrame::CursorOver(HWND window) const {
    if (!window || !IsWindowVisible(window))
        return 0;
    POINT p = {};
    // Asks which window lies under the cursor instead of comparing rectangles, so a window covered
    // by another does not count. Its child windows do.
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    return under && (under == window || IsChild(window, under)) ? 1 : 0;
}

void PrintFrame::DragFeedback() {
    const bool over = (canvas_ && CursorOver(canvas_->GetHwnd()) && !projectKind_) ||
                      (strip_ && CursorOver(strip_->GetHwnd()) && !projectKind_);
    if (HCURSOR cursor = ResLibrary::LoadCursor(over ? kCursorDrop : kCursorNoDrop))
        SetCursor(cursor);
}

void PrintFrame::DropFromMiniBrowser(int onlyOverPage) {
    if (!canvas_ || projectKind_)
        return;
    if (onlyOverPage && !(strip_ && CursorOver(strip_->GetHwnd())) && !CursorOver(canvas_->GetHwnd()))
        return;
    // The mini browser is asked for its selection before the canvas takes the file list. If
    // nothing is added, the layout is neither rebuilt nor marked as modified.
    SendMiniBrowser(kMiniListSelection, 0);
    if (canvas_->AddFileList(1) > 0) {
        canvas_->ApplyLayout();
        project_->MarkModified();
        RefreshPhotoStrip(0, -1);
    }
}

void PrintFrame::TrackAutoHide(POINT p) {
    if (panel_ && panel_->GetHwnd()) {
        // While the panel or one of its controls holds the mouse, as during a drag, the panels
        // stay as they are even if the cursor leaves them.
        HWND capture = GetCapture();
        if (capture && (capture == panel_->GetHwnd() || IsChild(panel_->GetHwnd(), capture)))
            return;
    }
    if (panel_ && panel_->AutoHide() && !projectKind_) {
        const RECT s0 = PartRect(kStrip0);
        const RECT cp = PartRect(kControlPanel);
        // The panel and the narrow strip beside it count as one area, so crossing from one to the
        // other does not hide the panel.
        RECT both = {};
        UnionRect(&both, &s0, &cp);
        if (!panelHidden_ && !PtInRect(&both, p)) {
            panelHidden_ = 1;
            // The panel comes back only from the last 20 pixels at its right: with its right edge
            // at 998 that is x from 978 to 997. This is narrower than the area that keeps it open,
            // so passing over the page view does not call it up.
            Relayout();
        } else if (panelHidden_ && p.x >= cp.right - kPanelEdgeStrip && p.x < cp.right && p.y >= cp.top &&
                   p.y < cp.bottom) {
            panelHidden_ = 0;
            Relayout();
            if (panel_->GetHwnd())
                InvalidateRect(panel_->GetHwnd(), nullptr, TRUE);
        }
    }
    if (projectKind_ || !albumAutoHide_)
        return;
    int visible = 0;
    SendMiniBrowser(kMiniIsVisible, reinterpret_cast<long>(&visible));
    RECT mini = {};
    SendMiniBrowser(kMiniWindowRect, reinterpret_cast<long>(&mini));
    // The mini browser reports its rectangle in screen coordinates, while p is in this window's,
    // so the point is converted before the comparison.
    POINT screen = p;
    ClientToScreen(window_, &screen);
    RECT widened = mini;
    widened.left -= kAlbumEdgeStrip;
    if (visible) {
        if (PtInRect(&widened, screen)) {
            SendMiniBrowser(kMiniFront, 0);
            showWindow(leftTab_ ? leftTab_->GetHwnd() : nullptr, false);
        } else {
            SendMiniBrowser(kMiniHide, 0);
            showWindow(leftTab_ ? leftTab_->GetHwnd() : nullptr, true);
        }
    } else if (screen.x >= mini.left - kAlbumEdgeStrip && screen.x < mini.left && screen.y >= mini.top &&
               screen.y < mini.bottom) {
        SendMiniBrowser(kMiniFront, 0);
        showWindow(leftTab_ ? leftTab_->GetHwnd() : nullptr, false);
    }
}

// The hint at a low-resolution marker: the skin's dialog "pt_resizedlg",
// screen 2 while it is open, pointing at the marker.
int PrintFrame::ShowLowResHint(const RECT& marker) {
    // The hint opens only when no other dialog slot is active. The anchor is set before the dialog
    // runs because the hint is created during that call, when TRLN_DIALOG reaches OnNotify.
    // hintRunner_, when set, takes the place of the normal dialog call.
    if (ModuleFrame::ActiveSlot() != 0 || !window_)
        return 0;
    SetHintAnchorRect(&marker);
    const int result = hintRunner_ ? hintRunner_(window_) : TrlRunDialog(window_, "pt_resizedlg");
    ModuleFrame::SwitchTo(0, 0);
    return result;
}

// The context is the frame pointer given when the hook was set, so the hook must not outlast the
// frame; the destructor takes it off.
int PrintFrame::Hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context) {
    return static_cast<PrintFrame*>(context)->OnHook(hwnd, msg, wParam, lParam);
}

// The children send their messages to the screen window.
int PrintFrame::OnHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= 2024 && msg <= 2523) {
        const int answer = OnMessage(hwnd, msg, wParam, lParam);
        // An answer of 0 goes out as 1. A sender who needs a value that can be 0, such as the left
        // offset, has to read it through the pointer it passed and not from the return value.
        return answer ? answer : 1;
    }
    switch (msg) {
    case WM_SIZE:
        Relayout();
        return 0;
    case WM_TIMER:
        // The panels react only while module 6 is the current one and nobody holds the mouse, so a
        // print window in the background does not open or hide them.
        if (wParam == kAutoHideTimer && !GetCapture() && g_IDirector &&
            g_IDirector->GetCurModule() == g_IDirector->GetModule(6)) {
            POINT p = {};
            GetCursorPos(&p);
            ScreenToClient(window_, &p);
            TrackAutoHide(p);
        }
        return 0;
    case WM_MOUSEMOVE:
        // The coordinates are signed 16 bit values: a point left of or above the client area is
        // negative and would become a large number without the casts.
        if (!GetCapture())
            TrackAutoHide(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    default:
        return 0;
    }
}

// ---- Messages ------------------------------------------------------------------

int PrintFrame::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Several messages return values through pointers in wParam or lParam. Both are cast up front,
    // but in other messages they are plain numbers, so only cases that expect a pointer may use
    // first and second.
    auto* first = reinterpret_cast<int*>(wParam);
    auto* second = reinterpret_cast<int*>(lParam);
    switch (msg) {
    case WM_COMMAND: {
        // A skin control's click: its name and window.
        auto* control = reinterpret_cast<HWND>(lParam);
        const int code = control && IsWindow(control) ? PrintControlCode(reinterpret_cast<const char*>(wParam), 0) : -1;
        if (code >= 0)
            Command(code, reinterpret_cast<const char*>(wParam), control);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_F1) {
            InterfaceOBJ(SOBJID_MENUBAR, IFM_HELP, 0, kHelpTopic, 0);
            return 0;
        }
        // Keys are offered to the photo strip first, and those it does not take go on to the page
        // view.
        if (strip_ && strip_->TakeKey(wParam))
            return 0;
        if (canvas_ && canvas_->GetHwnd())
            SendMessageA(canvas_->GetHwnd(), WM_KEYDOWN, wParam, lParam);
        return 0;
    case kMsgSplitterMoved:
        MoveLeftEdge(static_cast<int>(lParam));
        return 1;
    case kMsgSplitterRange:
    case kPfSeparatorLimits: {
        // The splitter works in screen coordinates: with the work area at x 100 it may travel from
        // 220 to 304. Without a work window the rectangle stays zero and the bare limits are
        // returned.
        RECT work = {};
        if (HWND w = g_IDirector ? g_IDirector->GetWorkWnd() : nullptr)
            ::GetWindowRect(w, &work);
        if (first)
            *first = work.left + kSeparatorLimitLow;
        if (second)
            *second = work.left + kSeparatorLimitHigh;
        return 1;
    }
    case kPfMoveLeftEdge:
        MoveLeftEdge(static_cast<int>(lParam));
        return 1;
    case kPwSkinBackground:
        TakeSkinBackground(reinterpret_cast<HGLOBAL>(wParam), reinterpret_cast<HWND>(lParam));
        return 1;
    case kPwShowMiniBrowser:
    case kPwHideMiniBrowser:
        if (!albumAutoHide_)
            SetAlbumPanelShown(msg == kPwShowMiniBrowser);
        return 1;
    case kPwDragFeedback:
        DragFeedback();
        return 1;
    case kPwToggleRulers:
        options_.ToggleRuler();
        // The rulers are hidden first, and Relayout shows them again through PlaceRulers if the
        // option is now on. It gets there only with a canvas.
        for (PrintRuler* r : rulers_)
            showWindow(r ? r->GetHwnd() : nullptr, false);
        Relayout();
        return 1;
    case kPwDropFiles:
        DropFromMiniBrowser(wParam == 1);
        return 1;
    case kPwLeftOffset: {
        const int left = LeftOffset();
        if (first)
            *first = left;
        return left;
    }
    case kPwItemState:
        if (second)
            *second = ItemState(static_cast<int>(wParam));
        return 1;
    case kPwItemCommand:
        ItemCommand(static_cast<int>(wParam));
        return 1;
    case kPfQueryChild:
        // The type lParam points to depends on wParam, and the caller must pass the matching one.
        // The pointers written may be null, and the objects stay the frame's.
        if (!lParam)
            return 0;
        switch (wParam) {
        case kChildControlPanel: *reinterpret_cast<PrintControlPanel**>(lParam) = panel_; return 1;
        case kChildViewRect: *reinterpret_cast<RECT*>(lParam) = PartRect(kView); return 1;
        case kChildPageView: *reinterpret_cast<LayoutCanvas**>(lParam) = canvas_; return 1;
        case kChildToolbar: *reinterpret_cast<PrintSubPanel**>(lParam) = toolbar_; return 1;
        default: return 0;
        }
    case kPfAutoHideChanged:
        // With auto-hide on, the print window takes the full width and the browser lies over it.
        // With it off, the browser is shown again and the window starts beside it, at 161 for a
        // width of 150.
        if (wParam) {
            SendMiniBrowser(kMiniFront, 0);
            albumAutoHide_ = 1;
            MovePrintWindow(0);
        } else {
            albumAutoHide_ = 0;
            albumShown_ = 1;
            MovePrintWindow(albumWidth_ + 11);
        }
        Relayout();
        return 1;
    case kPfStripSelection:
        if (wParam == 1 && canvas_)
            canvas_->SelectPage(static_cast<int>(lParam));
        if (toolbar_)
            toolbar_->EnablePhotoButtons(canvas_ && canvas_->CurrentIsPrimary() && !projectKind_);
        return 1;
    case kPfBackgroundRequest:
        return AnswerBackgroundRequest(reinterpret_cast<HWND>(wParam),
                                       reinterpret_cast<PrintBackgroundRequest*>(lParam));
    case kPfCanvasChanged:
        CanvasChanged(static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    case kPwOpenProject:
        if (lParam && !projectKind_)
            project_->OpenHandedOver(reinterpret_cast<const char*>(lParam));
        return 1;
    case kPfPageCountChanged:
        // A real range panel takes the new count through its own method; another kind of sub-panel
        // in that place gets it through the base class.
        if (auto* range = panel_ ? dynamic_cast<PrintRangePanel*>(panel_->Range()) : nullptr)
            range->PageCountChanged(static_cast<int>(lParam));
        else if (panel_ && panel_->Range())
            panel_->Range()->SetPageCount(static_cast<int>(lParam));
        return 1;
    case kPwAddPhoto:
        if (lParam && canvas_ && !projectKind_) {
            canvas_->AddPhoto(reinterpret_cast<const char*>(lParam), 1, 0, nullptr, -1);
            canvas_->ApplyLayout();
            RefreshPhotoStrip(0, -1);
            project_->MarkModified();
        }
        return 1;
    case kCanvasLowResHint:
        if (lParam)
            ShowLowResHint(*reinterpret_cast<const RECT*>(lParam));
        return 1;
    case kPfPlaceRulers:
        // Without a rectangle the rulers stay beside the page view as it
        // was last laid out (already moved in by the rulers' room).
        if (canvas_)
            PlaceRulers(lParam ? *reinterpret_cast<const RECT*>(lParam)
                               : IsRectEmpty(&rulerView_) ? PartRect(kView) : rulerView_);
        return 1;
    case kPwAllowLeave:
    case kPwCloseLayout:
        return NewLayout();
    case kPwActivation:
        // Activation comes in two steps. Step 0 reads the project kind and page count, and the
        // second step needs them to choose between project pages and handed-over photos.
        if (wParam == 0)
            ReadSessionState();
        else
            LoadInitialPhotos();
        return 1;
    case kPwDeactivation:
        StorePanelState();
        return 1;
    default:
        // Unknown messages in the print range end here with 0; the rest go to the base class.
        return msg >= 2024 && msg <= 2523 ? 0 : SkinDialog::OnMessage(hwnd, msg, wParam, lParam);
    }
}

int PrintFrame::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    switch (code) {
    case TRLN_CHECKED:
    case TRLN_RADIO: {
        // A name that yields a code ends the notice here, whatever Command returned, so the
        // control panel does not see it.
        const int command = PrintControlCode(name, code == TRLN_RADIO);
        if (command >= 0) {
            Command(command, name, nullptr);
            return 1;
        }
        break;
    }
    case TRLN_DIALOG: {
        // A dialog screen of the print window was made: the layout picker or
        // the low-resolution hint.
        auto* dialog = reinterpret_cast<HWND>(param);
        char screen[kTrlNameSize] = "";
        if (dialog)
            GetWindowTextA(dialog, screen, sizeof screen);
        // The slot numbers are the dialog screens: 1 for the layout picker, 2 for the
        // low-resolution hint. The slot is made active before its screen is set up, so
        // ShowLowResHint and TRLN_DESTROYED see it as open.
        for (int slot : {1, 2}) {
            const char* want = slot == 1 ? "pt_layoutdlg" : "pt_resizedlg";
            if (TrlFindScreen(want) == dialog) {
                if (SkinScreen* s = ModuleFrame::OpenScreen(slot, param)) {
                    ModuleFrame::SwitchTo(slot, 0);
                    s->CreateScreen(window_, 0, 0);
                }
                return 1;
            }
        }
        break;
    }
    case TRLN_DESTROYED:
        // Returns to slot 0 when one of the two dialogs closes, but only if a slot is still
        // active, so a second notice for the same dialog falls through to the code below.
        if (name && (lstrcmpiA(name, "pt_layoutdlg") == 0 || lstrcmpiA(name, "pt_resizedlg") == 0) &&
            ModuleFrame::ActiveSlot() > 0) {
            ModuleFrame::SwitchTo(0, 0);
            return 1;
        }
        break;
    default:
        break;
    }
    // Whatever is left is also passed to the control panel, whose answer is not used; the result
    // is decided by the code and name below.
    if (panel_ && panel_->IsAlive())
        panel_->OnNotify(hwnd, code, name, param);
    if (code == TRLN_SCROLLING || code == TRLN_SCROLLED || code == 3078)
        return 1;
    if (code == 3077)
        return name && std::strncmp(name, "cmb_", 4) == 0 ? 0 : 1;
    return 0;
}

}  // namespace print
