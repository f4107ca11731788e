/*
 * Makes the pictures the two panes are drawn with. Update comes first: it borrows the host's
 * background or rescales the kept one, and passes the result to the skin while PaneArt goes on
 * owning it. ComposeControls and Cut then work from that kept picture; without it ComposeControls
 * falls back to a white ground or the bare skin image, and Cut gives null. Images composed for
 * controls are temporary and are freed as soon as the skin has been given them.
 */
#include "GlancePaneArt.h"

#include "GlanceIds.h"
#include "director/IDirector.h"
#include "director/SharedObj.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"
#include "trellui/Trellui.h"

#include <cstdint>

namespace glance {

namespace {

// The order of the entries matters: ComposeControls takes entry 2, the close button, for the one
// control with four state images.
constexpr PaneControl kAlbumControls[kPaneControls] = {
    {"rb_treeview", kStrTreeTab, 6, 49, 3},
    {"rb_miniablum", kStrAlbumTab, 6, 50, 3},
    {"albumclose", kStrClose, 6, 27, 1},
    {"autohide", -1, 9, 43, 2},
};
constexpr PaneControl kTreeControls[kPaneControls] = {
    {"rb_treeview", kStrTreeTab, 6, 49, 3},
    {"rb_miniablum", kStrAlbumTab, 6, 50, 3},
    {"treeviewclose", kStrClose, 6, 27, 1},
    {"autohide", -1, 9, 43, 2},
};

// Host object 8 lends the main window's background: message 1, sub-code 2
// fills the picture and a token, sub-code 3 gives the token back.
constexpr long kHostSkinObject = 8;
constexpr unsigned kAreaMessage = 1;
constexpr unsigned kLendBackground = 2;
constexpr unsigned kReturnBackground = 3;

long pointerArg(void* p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); }

// A DIB that cannot be viewed counts as 0 by 0, which Update finds different from any size it
// wants.
SIZE dibSize(HGLOBAL dib) {
    DibView view(dib);
    return view ? SIZE{view.width, view.height} : SIZE{0, 0};
}

// The skin button states that state image `image` of a control with
// `count` images stands for; -1 ends the list.
const int* skinStates(int count, int image) {
    // Each row is padded with -1 so that the caller's walk ends. Image 1 of four serves states 5
    // and 4, image 1 of three serves state 4 alone.
    static constexpr int kThree[3][2] = {{0, -1}, {4, -1}, {1, -1}};
    static constexpr int kFour[4][3] = {{0, -1, -1}, {5, 4, -1}, {1, -1, -1}, {1, -1, -1}};
    if (count == 4)
        return kFour[image];
    return kThree[image];
}

}  // namespace

const PaneControl* PaneControls(int pane) { return pane == 1 ? kTreeControls : kAlbumControls; }

LOGFONTA PaneFont() {
    LOGFONTA font = {};
    if (!ResLibrary::GetLogFont(&font, 0) || !font.lfFaceName[0]) {
        // Cleared again so that nothing from a partly filled font reaches the fallback.
        font = {};
        font.lfHeight = -11;
        font.lfWeight = FW_NORMAL;
        lstrcpynA(font.lfFaceName, "MS Sans Serif", LF_FACESIZE);
    }
    return font;
}

int StringWidth(int id) {
    char text[256] = "";
    // Callers take 0 as "width unknown" and leave the control at the width it has.
    if (!ResLibrary::LoadString(id, text, sizeof text))
        return 0;
    LOGFONTA font = PaneFont();
    return MeasureTextWidth(text, &font);
}

void PaneArt::Free() {
    if (background_)
        GlobalFree(background_);
    background_ = nullptr;
    size_ = {};
}

int PaneArt::Update(HWND panel, const char* screen, bool fresh) {
    RECT client = {};
    // A panel without an area, such as one sized to nothing, leaves the kept picture untouched.
    if (!panel || !GetClientRect(panel, &client) || client.right <= 0 || client.bottom <= 0)
        return background_ != nullptr;
    const SIZE wanted = {client.right, client.bottom};
    HGLOBAL next = nullptr;
    if (fresh || !background_) {
        uint32_t values[2] = {0, 0};
        InterfaceOBJ(kHostSkinObject, kAreaMessage, kLendBackground, pointerArg(&values[0]), pointerArg(&values[1]));
        HGLOBAL lent = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(values[0]));
        HWND main = g_IDirector ? g_IDirector->GetMainWnd() : nullptr;
        if (lent && main) {
            // The lent picture is addressed in the main window's client coordinates: a 180 by 400
            // panel at (200, 100) takes the rectangle 200, 100, 380, 500.
            RECT place = client;
            MapWindowPoints(panel, main, reinterpret_cast<POINT*>(&place), 2);
            next = CropDibClipped(lent, &place);
        }
        // The token goes back only after the crop, and also when no crop was made, so each loan
        // that gave one is ended.
        if (values[1])
            InterfaceOBJ(kHostSkinObject, kAreaMessage, kReturnBackground, pointerArg(&values[1]), 0);
    }
    // Also reached when a fresh request brought nothing. If the size still fits, the old picture
    // stays and the skin is not called.
    if (!next && background_ && (size_.cx != wanted.cx || size_.cy != wanted.cy))
        next = ResampleDib(background_, wanted.cx, wanted.cy);
    if (!next)
        return background_ != nullptr;
    // The skin keeps drawing the old picture until it has the new one.
    TrlSetScreenBackground(screen, next);
    if (background_)
        GlobalFree(background_);
    background_ = next;
    // Read from the new DIB, not copied from the wanted size, so that a picture of another size is
    // scaled by the next Update.
    size_ = dibSize(next);
    return 1;
}

// The caller owns the returned DIB and frees it.
HGLOBAL PaneArt::Cut(const RECT& rect) const {
    if (!background_ || rect.right <= rect.left || rect.bottom <= rect.top)
        return nullptr;
    return CropDibClipped(background_, &rect);
}

int PaneArt::ComposeControls(HWND pane, int index) {
    if (!pane)
        return 0;
    LOGFONTA font = PaneFont();
    char caption[256] = "";
    ResLibrary::LoadString(kStrAutoHide, caption, sizeof caption);
    TextParam text;
    SetDefaultTextParam(&text);
    text.colour = kAutoHideTextColour;
    text.format = 1 | 12;  // left, centred vertically

    int done = 0;
    const PaneControl* controls = PaneControls(index);
    for (int c = 0; c < kPaneControls; ++c) {
        const PaneControl& control = controls[c];
        HWND window = TrlFindControl(pane, control.name);
        if (!window)
            continue;
        RECT rect = {};
        GetWindowRect(window, &rect);
        MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&rect), 2);
        const int images = c == 2 ? 4 : 3;
        bool any = false;
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        if (w <= 0 || h <= 0)
            continue;
        for (int image = 0; image < images; ++image) {
            ImagePair* pair = TheSkinImageTable().Find(control.image, image);
            if (!pair || !pair->image)
                continue;
            HGLOBAL composed = nullptr;
            if (control.kind == 9) {
                // The box keeps its own size at the left; the caption fills the rest.
                composed = background_ ? Cut(rect) : CreateFilledDib(w, h, RGB(255, 255, 255), 0);
                int bw = 0, bh = 0;
                GetSkinImageSize(pair, &bw, &bh);
                // The box is centred vertically: 13 pixels high in a 20 pixel control, it starts
                // at (20 - 13) / 2 = 3.
                if (composed)
                    COrloExtention::ConvertByHollowMask(composed, pair, 0, (h - bh) / 2);
                RECT textRect = {bw + 4, 0, w, h};
                if (composed && caption[0] && textRect.right > textRect.left)
                    DrawTextInDibRect(composed, caption, &textRect, &font, &text);
            } else {
                // Buttons and tabs are stretched over the control, their frames kept.
                static constexpr int kFrame[4] = {2, 2, 2, 2};
                SIZE size = {w, h};
                // With a background, the pane's part under the control goes into the image, so
                // these images must be composed anew when the background or the control's place
                // changes.
                composed = background_ ? RenderResampleHMaskPair(background_, pair, &rect, kFrame)
                                       : ResizeDibKeepBorders(pair->image, &size, kFrame);
            }
            if (!composed)
                continue;
            // One composed image serves all its states; it is freed after the loop, so the skin
            // must not depend on the handle.
            for (const int* state = skinStates(images, image); *state >= 0; ++state)
                TrlSetButtonImage(pane, control.name, *state, composed);
            GlobalFree(composed);
            any = true;
        }
        // A control counts once, however many of its images were made.
        done += any ? 1 : 0;
    }
    return done;
}

}  // namespace glance
