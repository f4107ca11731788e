/*
 * Runs the project start dialog, which offers project types, recent projects and creator programs
 * on a full or a short screen. On creation, setUp builds one Wizard held in g_wizard: labels drawn
 * over the background, two tile grids, and buttons enabled by what is installed. Button handlers
 * close the dialog through endWizard before they start a project, while the arrow handlers only
 * step the grids. OnWizardClosed frees that state, so code running after endWizard must not count
 * on g_wizard. Texts come from the resource library, with built-in words where it has none.
 */
#include "ProjectWizard.h"

#include "ProjectMainScreen.h"
#include "ProjectManagerModule.h"
#include "SOBJProject.h"
#include "TemplateGrid.h"
#include "creators/CreatorPrograms.h"

#include "director/IDirector.h"
#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectFolders.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace project {

namespace {

constexpr long kGreetingCardModuleId = 14, kKrvModuleId = 16, kZptModuleId = 17;
// A COLORREF holds blue in its high byte, so this is red 0x5E, green 0x61, blue 0x6B.
constexpr COLORREF kLabelText = 0x6B615E;

// One static text of the screen. The rectangle of `control` gives its place, `text` is a
// WizardText id, `font` an index for fontOf and `format` the bits that drawFormat reads.
struct Label {
    const char* control;
    int text;
    COLORREF colour;
    int font;
    int format;
    int band;  // the "wizardbk.bmp" band under the text
};
// Format 13 is 12 + 1, centred vertically and set left; 3 is centred across and set at the top; 5
// falls to left and top, as 4 alone selects no vertical case.
constexpr Label kLabels[] = {
    {"Static_DoWhat", 1545, 0xAD3838, 4, 1, 0},        {"Static_CreateProject", 1546, kLabelText, 3, 5, 1},
    {"Static_Calendar", 1549, kLabelText, 1, 3, 0},     {"Static_Folivra", 1550, kLabelText, 1, 3, 0},
    {"Static_Cardsmith", 1551, kLabelText, 1, 3, 0},    {"Static_OpenProject", 1547, kLabelText, 3, 13, 1},
    {"Static_Launch", 1548, kLabelText, 3, 13, 1},      {"TitleWnd", 1544, 0xFFFFFF, 1, 1, 0},
    {"Static_KRV", 1579, kLabelText, 1, 3, 0},          {"Static_ZPT", 1580, kLabelText, 1, 3, 0},
    {"Static_Montagist", 1581, kLabelText, 1, 3, 0},
};

// Words for the texts the resource library may not carry.
struct Fallback {
    int id;
    const char* text;
};
// Read by WizardText only when the resource library leaves the text empty. An id missing from both
// gives an empty string.
constexpr Fallback kFallbacks[] = {
    {1506, "Close"},
    {1544, "Projects"},
    {1545, "What would you like to do?"},
    {1546, "Create a new project"},
    {1547, "Open a recent project"},
    {1548, "Start a creator program"},
    {1549, "Calendar"},
    {1550, "Folivra"},
    {1551, "Cardsmith"},
    {1576, "Do not show this again"},
    {1579, "KRV"},
    {1580, "ZPT"},
    {1581, "Collage"},
};

// Hangs on the label window's user data and owns the picture; labelProc frees both on
// WM_NCDESTROY.
struct LabelWindow {
    HGLOBAL picture = nullptr;
};

struct Wizard {
    HWND dialog = nullptr;
    int full = 0;
    // Parallel to labelControls: setUp pushes to both together, and labelOf uses one index for the
    // two.
    std::vector<HWND> labels;
    std::vector<const char*> labelControls;  // the control each label lies over
    std::unique_ptr<TemplateGrid> recent;
    std::unique_ptr<TemplateGrid> creators;
    // Owned here but also handed to the screen, so OnWizardClosed detaches it there before freeing
    // it.
    HGLOBAL background = nullptr;
};
// The single wizard, null until setUp runs and again after OnWizardClosed. Handlers test it before
// use.
Wizard* g_wizard = nullptr;
// Nonzero once the label window class is registered. A failed registration leaves it 0, so the
// next label tries again.
int g_labelClass = 0;

const char* screenName(int full) { return full ? kWizardScreen : kWizardMiniScreen; }

std::string skinFile(const char* name) {
    char path[MAX_PATH] = "";
    GetModuleFolder(path);
    return std::string(path) + kSkinFolder + name;
}

// The resource library's font `index`, with the wizard's sizes when it has none.
LOGFONTA fontOf(int index) {
    LOGFONTA font{};
    lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    // Negative heights ask Windows for the character height rather than the cell height. Index 4
    // starts as 17 pixels bold, 3 as 14 bold, and 1 as 12 normal.
    font.lfHeight = index >= 4 ? -17 : index == 3 ? -14 : -12;
    font.lfWeight = index >= 3 ? FW_BOLD : FW_NORMAL;
    using NameFn = const char* (*)(int);
    using NumberFn = int (*)(int);
    // Entries are looked up by number and may be null, so each is tested on its own and a default
    // stays where its entry is lacking.
    auto name = reinterpret_cast<NameFn>(ResLibrary::Entry(0));
    auto set = reinterpret_cast<NumberFn>(ResLibrary::Entry(3));
    auto height = reinterpret_cast<NumberFn>(ResLibrary::Entry(4));
    if (name && name(index) && name(index)[0])
        lstrcpynA(font.lfFaceName, name(index), LF_FACESIZE);
    // Zero counts as no size. The sign is forced negative, so 15 and -15 both give a character
    // height of 15.
    if (height && height(index))
        font.lfHeight = -std::abs(height(index));
    if (set)
        font.lfCharSet = BYTE(set(index));
    return font;
}

// The low two bits choose the horizontal place and the next two the vertical one. For 13, 13 & 3
// is 1, which gives left, and 13 & 12 is 12, which gives vertical centring.
UINT drawFormat(int format) {
    UINT flags = DT_SINGLELINE | DT_NOPREFIX;
    switch (format & 3) {
    case 2: flags |= DT_RIGHT; break;
    case 3: flags |= DT_CENTER; break;
    default: flags |= DT_LEFT; break;
    }
    switch (format & 12) {
    case 8: flags |= DT_BOTTOM; break;
    case 12: flags |= DT_VCENTER; break;
    default: flags |= DT_TOP; break;
    }
    return flags;
}

// Runs `draw` on a memory DC over a 24-bit packed DIB, whose pixels take what it drew.
template <class Draw>
bool drawOnDib(HGLOBAL dib, Draw draw) {
    DibView view(dib);
    // Other depths are refused, because the pixels are copied byte for byte into a section made
    // from the same header.
    if (!view.depth(24) || view.width <= 0 || view.height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = *view.header;
    info.bmiHeader.biCompression = BI_RGB;
    // A positive height makes the section bottom-up, and both copies then move the rows in one
    // block without reordering them.
    info.bmiHeader.biHeight = view.height;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const SIZE_T bytes = SIZE_T(view.rowBytes) * SIZE_T(view.height);
    if (bitmap && bits) {
        std::memcpy(bits, view.bits, bytes);
        HGDIOBJ old = SelectObject(dc, bitmap);
        draw(dc, view.width, view.height);
        // GDI may batch its drawing, so it has to be flushed before the section's bits are read
        // directly.
        GdiFlush();
        // The bitmap must leave the DC before it can be deleted.
        SelectObject(dc, old);
        std::memcpy(view.bits, bits, bytes);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // False means nothing was drawn; the pixels of `dib` are then as they were.
    return bitmap != nullptr;
}

// The rectangle is taken by value, so DrawTextA works on a copy. The font is selected out before
// deletion, since GDI does not release one that is still in use by a DC.
void drawText(HDC dc, const char* text, RECT r, COLORREF colour, const LOGFONTA& font, UINT format) {
    HFONT handle = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, handle);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextA(dc, text, -1, &r, format);
    SelectObject(dc, old);
    DeleteObject(handle);
}

LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive while CreateWindowExA is still running, because makeLabel sets
    // the pointer only afterwards.
    auto* data = reinterpret_cast<LabelWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (data && data->picture) {
            RECT client{};
            GetClientRect(window, &client);
            OrloDibDisplay(dc, &client, data->picture, 0, 0, 0);
        }
        EndPaint(window, &ps);
        return 0;
    }
    // Reporting the background as erased avoids a flash before WM_PAINT lays the picture over the
    // client area.
    case WM_ERASEBKGND: return 1;
    // Mouse input passes through to the control beneath, so a label over a button does not block
    // its hover or click.
    case WM_NCHITTEST: return HTTRANSPARENT;
    // The last message a window gets, and so the place to release the label's data, whether the
    // label or its whole dialog is destroyed.
    case WM_NCDESTROY:
        if (data) {
            if (data->picture)
                GlobalFree(data->picture);
            delete data;
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        }
        return DefWindowProcA(window, message, wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The band blended over the left of the label's picture, as wide as the text.
void layBand(HGLOBAL picture, HGLOBAL band, int textWidth) {
    DibView target(picture);
    if (!band || !target.depth(24))
        return;
    // The band never reaches past the label: a text 150 wide on a label 120 wide gets a band of
    // 120.
    const int width = std::min(textWidth, target.width), height = target.height;
    if (width <= 0)
        return;
    HGLOBAL stretched = OrloDibResample(band, width, height);
    if (!stretched)
        return;
    {
        // The inner block ends this view before the memory it looks at is freed.
        DibView source(stretched);
        if (source.depth(24))
            for (int y = 0; y < height && y < source.height; ++y) {
                BYTE* to = target.rowFromTop(y);
                const BYTE* from = source.rowFromTop(y);
                // Runs over bytes, three to a pixel. The band weighs three quarters: a background
                // byte of 100 under a band byte of 200 becomes (100 + 600) / 4 = 175.
                for (int x = 0; x < width * 3; ++x)
                    to[x] = BYTE((to[x] + 3 * from[x]) / 4);
            }
    }
    GlobalFree(stretched);
}

// Composes the label's picture once (background crop, then band, then text) and makes a child
// window that shows it. Returns null when the control is not on this screen or has an empty
// rectangle, and setUp then skips the label.
HWND makeLabel(HWND dialog, const Label& label, HGLOBAL background, HGLOBAL band) {
    RECT r{};
    if (!TrlGetControlRect(dialog, label.control, &r) || r.right <= r.left || r.bottom <= r.top)
        return nullptr;
    if (!g_labelClass) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &labelProc;
        wc.hInstance = LibraryInstance();
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kLabelClass;
        g_labelClass = RegisterClassA(&wc) != 0;
    }
    char text[MAX_PATH] = "";
    // The four characters held back leave room for the two spaces added below. Those are measured
    // with the text, so the band runs slightly past the last letter.
    WizardText(label.text, text, MAX_PATH - 4);
    if (label.band)
        lstrcatA(text, "  ");
    const int w = r.right - r.left, h = r.bottom - r.top;
    HGLOBAL picture = nullptr;
    if (background) {
        // The crop counts rows from the bottom.
        DibView view(background);
        // With a background of 400 rows and a control from 50 to 80, the crop starts at row 400 -
        // 80 = 320 from the bottom.
        if (view)
            picture = OrloDibCrop(background, r.left, view.height - r.bottom, w, h);
    }
    // A plain white picture stands in when there is no background or the crop fails, so the text
    // still has something to be drawn on.
    if (!picture)
        picture = CreateFilledDib(w, h, RGB(255, 255, 255), 0);
    // layBand and drawOnDib work only on 24 bits. The old picture is freed only if the conversion
    // returned a different block; otherwise it is kept.
    if (HGLOBAL plain = picture ? ConvertDibToTrueColor(picture) : nullptr; plain && plain != picture) {
        GlobalFree(picture);
        picture = plain;
    }
    const LOGFONTA font = fontOf(label.font);
    if (label.band) {
        SIZE extent{};
        HDC dc = GetDC(nullptr);
        HFONT handle = CreateFontIndirectA(&font);
        HGDIOBJ old = SelectObject(dc, handle);
        GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
        SelectObject(dc, old);
        DeleteObject(handle);
        ReleaseDC(nullptr, dc);
        layBand(picture, band, int(extent.cx));
    }
    drawOnDib(picture, [&](HDC dc, int width, int height) {
        drawText(dc, text, RECT{0, 0, width, height}, label.colour, font, drawFormat(label.format));
    });
    HWND window = CreateWindowExA(0, kLabelClass, text, WS_CHILD | WS_VISIBLE, r.left, r.top, w, h, dialog, nullptr,
                                  LibraryInstance(), nullptr);
    // Until the window holds the picture, this function owns it and must free it on failure.
    if (!window) {
        if (picture)
            GlobalFree(picture);
        return nullptr;
    }
    auto* data = new LabelWindow;
    data->picture = picture;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    // Raised to the top of the z-order so that the control it lies over does not cover it.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return window;
}

// Finds a label by the control it was made for; null if setUp left it out or its window could not
// be made.
HWND labelOf(const char* control) {
    if (!g_wizard)
        return nullptr;
    for (size_t i = 0; i < g_wizard->labels.size(); ++i)
        if (!std::strcmp(g_wizard->labelControls[i], control))
            return g_wizard->labels[i];
    return nullptr;
}

void enableControl(HWND dialog, const char* name, bool on) {
    if (HWND control = TrlFindControl(dialog, name))
        EnableWindow(control, on ? TRUE : FALSE);
}

RECT rectIn(HWND window, HWND reference) {
    RECT r{};
    GetWindowRect(window, &r);
    // Mapping two points converts both corners of the rectangle from screen to `reference`
    // coordinates.
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Hides a creator button with its label; the photo-book button and its label take its place.
void hideCreatorButton(HWND dialog, const char* button, const char* label) {
    HWND control = TrlFindControl(dialog, button);
    HWND book = TrlFindControl(dialog, "Folivra");
    if (!control)
        return;
    // Taken before anything moves. The photo-book button keeps its own size and takes only this
    // position.
    const RECT place = rectIn(control, dialog);
    ShowWindow(control, SW_HIDE);
    if (HWND l = labelOf(label))
        ShowWindow(l, SW_HIDE);
    if (!book)
        return;
    const RECT from = rectIn(book, dialog);
    MoveWindow(book, place.left, place.top, from.right - from.left, from.bottom - from.top, TRUE);
    if (HWND bookLabel = labelOf("Static_Folivra")) {
        const RECT l = rectIn(bookLabel, dialog);
        // The label keeps its offset from the button: with the button at 10, its label at 15 and
        // the new place at 110, the label goes to 115.
        MoveWindow(bookLabel, place.left + (l.left - from.left), place.top + (l.top - from.top), l.right - l.left,
                   l.bottom - l.top, TRUE);
    }
}

bool registered(long id) { return g_IDirector && g_IDirector->GetModule(id) != nullptr; }

// Searches the project list, where `registered` asks the director. Null when the manager or its
// list is absent, or no project has the id.
ProjectModule* registeredProject(long id) {
    ProjectManagerModule* module = TheModule();
    SOBJProject* projects = module ? module->Projects() : nullptr;
    if (!projects)
        return nullptr;
    for (ProjectModule* m : projects->Registered())
        if (m->GetRegID() == id)
            return m;
    return nullptr;
}

void setFace(HWND dialog, const char* control, int state, const char* file) {
    // A face file that cannot be loaded leaves that state's image as the skin set it.
    if (HGLOBAL face = TrlLoadDibFile(skinFile(file).c_str(), 0)) {
        TrlSetButtonImage(dialog, control, state, face);
        GlobalFree(face);
    }
}

// The type buttons' and the never-show box's faces, drawn beside the skin.
void setFaces(HWND dialog) {
    for (const char* type : {"Calendar", "Folivra", "Cardsmith", "Montagist", "KRV", "ZPT"}) {
        if (!TrlFindControl(dialog, type))
            continue;
        const std::string base = std::string("wz_") + type;
        setFace(dialog, type, 0, (base + ".bmp").c_str());
        setFace(dialog, type, 1, (base + "_hover.bmp").c_str());
        // State 2 shares the hover picture, so a type needs three files for its four states.
        setFace(dialog, type, 2, (base + "_hover.bmp").c_str());
        setFace(dialog, type, 3, (base + "_off.bmp").c_str());
    }
    if (TrlFindControl(dialog, "NoShow")) {
        setFace(dialog, "NoShow", 0, "wz_check.bmp");
        setFace(dialog, "NoShow", 1, "wz_check_hover.bmp");
        setFace(dialog, "NoShow", 2, "wz_check_hover.bmp");
        setFace(dialog, "NoShow", 3, "wz_check.bmp");
        setFace(dialog, "NoShow", 4, "wz_checked.bmp");
        setFace(dialog, "NoShow", 5, "wz_checked_hover.bmp");
    }
}

// The "NoShow" caption in each of its six state images.
void captionNoShow(HWND dialog, int full) {
    RECT r{};
    if (!TrlFindControl(dialog, "NoShow") || !TrlGetControlRect(dialog, "NoShow", &r))
        return;
    char text[MAX_PATH] = "";
    // Otherwise the text stays empty and the faces get no caption; setUp disables the box in that
    // case too.
    if (WizardShownByActivation())
        WizardText(1576, text, MAX_PATH);
    const LOGFONTA font = fontOf(1);
    TrlBeginControlEdit(screenName(full));
    for (int state = 0; state < 6; ++state)
        if (HGLOBAL image = TrlGetButtonImage(dialog, "NoShow", state))
            drawOnDib(image, [&](HDC dc, int width, int height) {
                // The text starts 20 pixels in, clear of the left end of the face. It is drawn
                // into the button's own images, so captionNoShow must follow setFaces, which would
                // replace them.
                drawText(dc, text, RECT{20, 0, width, height}, kNoShowTextColour, font,
                         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            });
    TrlEndControlEdit();
}

void buildBoard(HWND dialog, int full) {
    RECT first{}, second{};
    if (TrlGetControlRect(dialog, "w_1", &first)) {
        int step = first.right - first.left;
        // The distance between two neighbouring cells, gap included: lefts of 30 and 100 give 70.
        // Without "w_2" the cell's width is used.
        if (TrlGetControlRect(dialog, "w_2", &second))
            step = second.left - first.left;
        g_wizard->recent = std::make_unique<TemplateGrid>(dialog, LibraryInstance(), 1, 6, kRecentBaseId,
                                                          kRecentCapacity);
        g_wizard->recent->CreateCells(first, step, 0);
        g_wizard->recent->FillRecent(ProjectsIniPath());
    }
    if (full && TrlGetControlRect(dialog, "w_6", &first)) {
        int step = first.right - first.left + 2;
        if (TrlGetControlRect(dialog, "w_7", &second))
            step = second.left - first.left;
        g_wizard->creators = std::make_unique<TemplateGrid>(dialog, LibraryInstance(), 1, 6, kCreatorBaseId,
                                                            kCreatorCapacity);
        g_wizard->creators->CreateCells(first, step, 1);
        g_wizard->creators->FillCreators();
    }
    for (TemplateGrid* grid : {g_wizard->recent.get(), g_wizard->creators.get()})
        if (grid)
            grid->LoadVisible();
}

// Builds the state for a newly created screen. The order matters: labels come first because
// hideCreatorButton looks them up, and faces come before the caption drawn on them.
int setUp(HWND dialog, int full) {
    delete g_wizard;
    g_wizard = new Wizard;
    g_wizard->dialog = dialog;
    g_wizard->full = full;
    const int forVelquor = int(GetPrivateProfileIntA("USER", "IsForVelquor", 0, ProjectSetPath()));
    // 1. Labels over the screen's background, which the screen shows as well.
    const std::string name = screenName(full);
    g_wizard->background = TrlLoadDibFile(skinFile((name + ".bmp").c_str()).c_str(), 0);
    if (g_wizard->background)
        TrlSetScreenBackground(name.c_str(), g_wizard->background);
    HGLOBAL band = TrlLoadDibFile(skinFile("wizardbk.bmp").c_str(), 0);
    for (const Label& label : kLabels) {
        const bool fullOnly = !std::strcmp(label.control, "Static_Launch");
        // The KRV and ZPT labels belong to the short screen and "Static_Launch" to the full one,
        // matching the buttons enabled below.
        const bool shortOnly = !std::strcmp(label.control, "Static_KRV") || !std::strcmp(label.control, "Static_ZPT");
        const bool collage = !std::strcmp(label.control, "Static_Montagist");
        if ((fullOnly && !full) || (shortOnly && full) || (collage && !forVelquor))
            continue;
        if (HWND window = makeLabel(dialog, label, g_wizard->background, band)) {
            g_wizard->labels.push_back(window);
            g_wizard->labelControls.push_back(label.control);
        }
    }
    if (band)
        GlobalFree(band);
    // 2. The never-show box's caption, over the faces of the buttons.
    setFaces(dialog);
    captionNoShow(dialog, full);
    // 3. The window's outline with its cut corners.
    std::vector<POINT> outline = WizardOutline(full);
    // Windows owns the region after a successful call, so it is not deleted here.
    SetWindowRgn(dialog, CreatePolygonRgn(outline.data(), int(outline.size()), WINDING), TRUE);
    // 4. The tile strips.
    buildBoard(dialog, full);
    // 5. The greeting-card button: its module, else its program.
    if (registered(kGreetingCardModuleId))
        enableControl(dialog, "Cardsmith", true);
    else if (GetPrivateProfileIntA("VTX", "showWZIcon", 1, ProjectSetPath()) == 1)
        enableControl(dialog, "Cardsmith", FindCreator(Creator::GreetingCard) != 0);
    else
        hideCreatorButton(dialog, "Cardsmith", "Static_Cardsmith");
    // 6. The collage button, in the edition that has it.
    if (forVelquor && TrlFindControl(dialog, "Montagist")) {
        // A missing key counts as 1 and shows the button, enabled only if the program is found.
        // Another value hides it and gives its place to the photo-book button.
        if (GetPrivateProfileIntA("MTG", "showWZIcon", 1, ProjectSetPath()) == 1)
            enableControl(dialog, "Montagist", FindCreator(Creator::Collage) != 0);
        else
            hideCreatorButton(dialog, "Montagist", "Static_Montagist");
    } else if (HWND collage = TrlFindControl(dialog, "Montagist")) {
        ShowWindow(collage, SW_HIDE);
    }
    // 7. The project types that are installed.
    enableControl(dialog, "Calendar", registered(kCalendarModuleId));
    enableControl(dialog, "Folivra", registered(kPhotoBookModuleId));
    if (!full) {
        enableControl(dialog, "KRV", registered(kKrvModuleId));
        enableControl(dialog, "ZPT", registered(kZptModuleId));
    }
    // 8, 9.
    enableControl(dialog, "NoShow", WizardShownByActivation() != 0);
    // Reads back the key that OnWizardNoShow writes.
    TrlSetCheck(dialog, "NoShow", int(GetPrivateProfileIntA("Wizard Panel", "NeverShow", 0, ProjectsIniPath())) != 0);
    char close[MAX_PATH] = "";
    WizardText(1506, close, MAX_PATH);
    TrlSetControlText(dialog, "Close", close);
    return 1;
}

// Without a Wizard the open screen is not known, so both names are ended.
void endWizard() {
    if (g_wizard)
        TrlEndDialog(screenName(g_wizard->full));
    else {
        TrlEndDialog(kWizardScreen);
        TrlEndDialog(kWizardMiniScreen);
    }
}

void refreshPanel() {
    if (ProjectMainScreen* screen = TheMainScreen())
        if (ProjectControlPanel* panel = screen->Panel())
            panel->UpdateTypeNames();
}

// Closes the wizard, then asks about unsaved changes unless activation showed the wizard. A
// refusal stops here with the wizard already closed. A registered module is made current before
// its own wizard starts; the greeting card falls back to its separate program.
int typeButton(long id) {
    endWizard();
    if (!WizardShownByActivation())
        if (ProjectModule* current = CurrentProjectModule(); current && !current->QuerySaveChanges())
            return 1;
    if (ProjectModule* module = registeredProject(id)) {
        // Holds the previous cursor for the calendar only. For other types it is null, and nothing
        // is restored afterwards.
        HCURSOR cursor = id == kCalendarModuleId ? SetCursor(LoadCursorA(nullptr, IDC_WAIT)) : nullptr;
        SendProjectManager(PRJ_MAKECURRENT, module);
        module->StartProjectWizard();
        if (cursor)
            SetCursor(cursor);
        refreshPanel();
    } else if (id == kGreetingCardModuleId) {
        StartCreator(Creator::GreetingCard);
    }
    return 1;
}

}  // namespace

void WizardText(int id, char* out, int size) {
    if (!out || size <= 0)
        return;
    // Cleared first, so that an empty buffer after the load means the library had no such text.
    out[0] = 0;
    ResLibrary::LoadString(id, out, size);
    if (out[0])
        return;
    for (const Fallback& f : kFallbacks)
        if (f.id == id)
            lstrcpynA(out, f.text, size);
}

// Walks the border once, as 4 corners of 13 points, 52 in all. On the full screen it goes from
// (10,1) to (1,10), down to (1,407), along from (10,416) to (412,416), up from (421,407) to
// (421,10) and ends at (412,1).
std::vector<POINT> WizardOutline(int full) {
    static constexpr POINT kCorner[13] = {{10, 1}, {10, 2}, {7, 2}, {7, 3}, {5, 3}, {5, 4}, {4, 4},
                                          {4, 5},  {3, 5},  {3, 7}, {2, 7}, {2, 10}, {1, 10}};
    const int right = 422, bottom = full ? 417 : 345;
    std::vector<POINT> points;
    for (const POINT& p : kCorner)
        points.push_back(p);
    // Run backwards, because mirroring a corner reverses its direction. In forward order the
    // outline would cross itself.
    for (int i = 12; i >= 0; --i)
        points.push_back(POINT{kCorner[i].x, bottom - kCorner[i].y});
    for (const POINT& p : kCorner)
        points.push_back(POINT{right - p.x, bottom - p.y});
    for (int i = 12; i >= 0; --i)
        points.push_back(POINT{right - kCorner[i].x, kCorner[i].y});
    return points;
}

int RunProjectWizard(HWND owner, int full) {
    SelectProjectSkin();
    return TrlRunDialog(owner, screenName(full));
}

int OnWizardCreated(WPARAM dialog, LPARAM) { return setUp(reinterpret_cast<HWND>(dialog), 1); }
int OnWizardMiniCreated(WPARAM dialog, LPARAM) { return setUp(reinterpret_cast<HWND>(dialog), 0); }

int OnWizardClosed(WPARAM, LPARAM) {
    if (!g_wizard)
        return 1;
    for (HWND label : g_wizard->labels)
        if (IsWindow(label))
            DestroyWindow(label);
    g_wizard->recent.reset();
    g_wizard->creators.reset();
    if (g_wizard->background) {
        // The screen must let go of the background before it is freed, or it would keep a dead
        // handle.
        TrlSetScreenBackground(screenName(g_wizard->full), nullptr);
        GlobalFree(g_wizard->background);
    }
    delete g_wizard;
    g_wizard = nullptr;
    return 1;
}

int OnWizardClose(WPARAM, LPARAM) {
    endWizard();
    ProjectModule* current = CurrentProjectModule();
    if (!current) {
        RequestReturnToPrevious();
        return 1;
    }
    // With a project open, the return depends on "FromModule" in its type's settings, where a
    // missing key counts as 1. A type without a settings file does not return.
    const std::string file = TypeSettingsFile(current);
    if (!file.empty() && GetPrivateProfileIntA("DEFAULT", "FromModule", 1, file.c_str()) != 0)
        RequestReturnToPrevious();
    return 1;
}

// Matches the type name against the same texts the labels show, so it follows the resource
// library's language. Returns an empty string for a null module or a type it does not know.
std::string TypeSettingsFile(ProjectModule* module) {
    if (!module)
        return {};
    const char* type = module->GetProjectTypeName();
    type = type ? type : "";
    char calendar[MAX_PATH] = "", book[MAX_PATH] = "", card[MAX_PATH] = "";
    WizardText(1549, calendar, MAX_PATH);
    WizardText(1550, book, MAX_PATH);
    WizardText(1551, card, MAX_PATH);
    const char* folder = nullptr;
    const char* name = nullptr;
    const int length = lstrlenA(type);
    if (type[0] && lstrcmpiA(type, calendar) == 0)
        folder = name = "Calendar";
    else if (type[0] && lstrcmpiA(type, book) == 0)
        folder = "Fv", name = "Folivra";
    else if (length > 0 && length <= lstrlenA(card) && std::strncmp(type, card, size_t(length)) == 0)
        folder = "Vtx", name = "Cardsmith";
    else if (module->GetRegID() == kKrvModuleId)
        folder = name = "KRV";
    if (!folder)
        return {};
    return UserDataPath(folder) + "\\" + name + ".ini";
}

int OnWizardCalendar(WPARAM, LPARAM) { return typeButton(kCalendarModuleId); }
int OnWizardPhotoBook(WPARAM, LPARAM) { return typeButton(kPhotoBookModuleId); }
int OnWizardGreetingCard(WPARAM, LPARAM) { return typeButton(kGreetingCardModuleId); }
int OnWizardKrv(WPARAM, LPARAM) { return typeButton(kKrvModuleId); }

// Starts the program without closing the wizard, unlike the project type buttons.
int OnWizardCollage(WPARAM, LPARAM) {
    if (GetPrivateProfileIntA("USER", "IsForVelquor", 0, ProjectSetPath()))
        StartCreator(Creator::Collage);
    return 1;
}

// The four arrow handlers do nothing when their grid is missing, as the creator grid is on the
// short screen.
int OnWizardLeft(WPARAM, LPARAM) {
    if (g_wizard && g_wizard->recent)
        g_wizard->recent->StepBack();
    return 1;
}
int OnWizardRight(WPARAM, LPARAM) {
    if (g_wizard && g_wizard->recent)
        g_wizard->recent->StepForward();
    return 1;
}
int OnWizardBackward(WPARAM, LPARAM) {
    if (g_wizard && g_wizard->creators)
        g_wizard->creators->StepBack();
    return 1;
}
int OnWizardForward(WPARAM, LPARAM) {
    if (g_wizard && g_wizard->creators)
        g_wizard->creators->StepForward();
    return 1;
}

// Stored at once on each click, so the choice holds however the wizard is closed.
int OnWizardNoShow(WPARAM, LPARAM state) {
    WritePrivateProfileStringA("Wizard Panel", "NeverShow", state ? "1" : "0", ProjectsIniPath());
    return 1;
}

void WizardOpenProject(const char* path) {
    // Copied before the wizard ends, since `path` may point into a grid that OnWizardClosed
    // destroys. A null path becomes an empty string.
    std::string kept = path ? path : "";
    endWizard();
    if (ProjectModule* current = CurrentProjectModule(); current && !current->QuerySaveChanges())
        return;
    // Set only after the save question passes, so a refusal leaves the earlier clipboard path
    // alone, and before the message that opens it.
    SetClipboardPath(kept.c_str());
    SendProjectManager(PRJ_OPENCLIPBOARD, nullptr);
    refreshPanel();
}

HWND WizardDialog() { return g_wizard ? g_wizard->dialog : nullptr; }
TemplateGrid* WizardRecentGrid() { return g_wizard ? g_wizard->recent.get() : nullptr; }
TemplateGrid* WizardCreatorGrid() { return g_wizard ? g_wizard->creators.get() : nullptr; }
// Returns a copy of the list, but the handles in it are still the wizard's and die with it.
std::vector<HWND> WizardLabels() { return g_wizard ? g_wizard->labels : std::vector<HWND>{}; }

}  // namespace project
