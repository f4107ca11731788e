// The shadow tab of the text effect dialog and its drag preview.
#include "TextEffectDialog.h"

#include "editing/text/TextEffects.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <cstring>

namespace create {

namespace {

// The row index is shared with labelRecords_ and labels_: OnCreate walks all three with one
// counter up to 3, so a fourth label needs those arrays and that limit raised too.
constexpr SkinLabelSpec kLabels[3] = {
    {"txt_blur", 584, 0, 5, 0},
    {"txt_intensity", 504, 0, 5, 0},
    {"txt_shadow", 506, 0, 5, 0},
};
constexpr SkinControlSpec kCheck{"addshadow", -1, 5, 102, 3};
constexpr SkinPartSpec kPreviewPart{"preview", 6};
// The slider names do double duty: BindSkinSlider gets them in OnCreate, and OnScroll compares
// them to decide which shadow value to change. The darkness slider is called "scr_shadow".
constexpr SkinSliderSpec kBlur{"scr_blur", -1, -1, 0, 5, 2, 20, 4, 0, 2};
constexpr SkinSliderSpec kIntensity{"scr_intensity", -1, -1, 0, 5, 10, 90, 90, 0, 20};
constexpr SkinSliderSpec kDarkness{"scr_shadow", -1, -1, 0, 5, 10, 90, 90, 0, 20};
// A COLORREF keeps blue in the high byte, so this is red F5, green F6, blue F7.
constexpr COLORREF kCheckBackground = 0xF7F6F5;

// All four edges are excluded, unlike PtInRect, which takes in the left and top ones. With left 10
// and right 20, x passes from 11 to 19, and an empty rectangle holds no point.
bool inside(const RECT& r, int x, int y) { return r.left < x && x < r.right && r.top < y && y < r.bottom; }

// The lambdas cast without a check, so this table may only serve a ShadowPreviewWnd. The kMapEnd
// row closes it and must stay last.
const MessageMapEntry kShadowPreviewEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONDOWN,
     [](UserWnd* w, WPARAM wp, LPARAM lp) { return static_cast<ShadowPreviewWnd*>(w)->OnLButtonDown(wp, lp); }},
    {kMapHandler, WM_LBUTTONUP,
     [](UserWnd* w, WPARAM wp, LPARAM lp) { return static_cast<ShadowPreviewWnd*>(w)->OnLButtonUp(wp, lp); }},
    {kMapHandler, WM_MOUSEMOVE,
     [](UserWnd* w, WPARAM wp, LPARAM lp) { return static_cast<ShadowPreviewWnd*>(w)->OnMouseMove(wp, lp); }},
    {kMapEnd, 0, nullptr},
};

}  // namespace

// ---- the preview window ----

const MessageMap ShadowPreviewWnd::messageMap = {&PictureWnd::messageMap, kShadowPreviewEntries};
const MessageMap* ShadowPreviewWnd::GetMessageMap() const { return &messageMap; }

// Paints the picture held in the shared shadow state and computes nothing itself, so whoever
// changes the shadow has to do so before asking for a repaint.
int ShadowPreviewWnd::Draw(HDC dc, const PAINTSTRUCT* ps) {
    DrawFlatPreview(dc, hwnd_, ps, GetTextShadowState().shadowPreview);
    return 1;
}

LRESULT ShadowPreviewWnd::OnLButtonDown(WPARAM, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    TextShadowState& s = GetTextShadowState();
    // Only a press within the shadow square starts a drag. The point is kept as the base for the
    // first move's distance.
    if (inside(s.shadowSquare, x, y)) {
        s.dragging = 1;
        s.last = POINT{x, y};
    }
    return 0;
}

LRESULT ShadowPreviewWnd::OnMouseMove(WPARAM, LPARAM lParam) {
    // The casts to short keep the sign: during a captured drag the pointer can be left of or above
    // the window, and 0xFFFB must read as -5, not 65531.
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    TextShadowState& s = GetTextShadowState();
    if (!s.dragging) {
        SetCursor(LoadCursorA(nullptr, inside(s.shadowSquare, x, y) ? IDC_SIZEALL : IDC_ARROW));
        return 0;
    }
    SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
    // Capture is taken on the first move of a drag, not on the press. It keeps moves and the
    // button release coming here when the pointer leaves the window.
    SetCapture();
    // MoveShadow takes a distance, not a position. From last (40, 30) to (46, 28) it gets 6 and
    // -2; last then becomes (46, 28), otherwise the next move would count the same distance again.
    MoveShadow(x - s.last.x, y - s.last.y);
    s.last = POINT{x, y};
    // RDW_UPDATENOW paints before the call returns, so the shadow follows the pointer instead of
    // waiting for the queue to run empty.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return 0;
}

LRESULT ShadowPreviewWnd::OnLButtonUp(WPARAM, LPARAM) {
    TextShadowState& s = GetTextShadowState();
    // A release that ends no drag leaves capture and state alone.
    if (s.dragging) {
        ReleaseCapture();
        s.dragging = 0;
        s.last = POINT{};
    }
    return 0;
}

// ---- the shadow tab ----

TextShadowPanel::TextShadowPanel() : OptionPanel("cr_textshadow") {}

// OnCreate makes preview_ with new, and this panel owns it.
TextShadowPanel::~TextShadowPanel() { delete preview_; }

int TextShadowPanel::OnCreate() {
    for (int i = 0; i < 3; ++i) {
        // A label that the layout lacks is skipped; the others are still made.
        if (!labelRecords_[i].Capture(window_, kLabels[i].name, kLabels[i].anchor))
            continue;
        RECT r = labelRecords_[i].rect;
        labels_[i].Create(window_, r, kLabels[i].font, kLabels[i].colour);
        const std::string text = LoadResText(kLabels[i].stringId);
        labels_[i].SetText(text);
        const SIZE size = labels_[i].Measure(text);
        // The label takes the width of its loaded text, so the layout's width doesn't matter.
        // Empty text still gets one pixel.
        r.right = r.left + std::max<LONG>(1, size.cx);
        labels_[i].MoveTo(&r, 0);
        labels_[i].Show(SW_SHOW);
    }
    previewRecord_.Capture(window_, kPreviewPart.name, kPreviewPart.anchor);
    BindSkinSlider(blur_, window_, kBlur, 1);
    BindSkinSlider(intensity_, window_, kIntensity, 1);
    BindSkinSlider(darkness_, window_, kDarkness, 1);
    preview_ = new ShadowPreviewWnd;
    preview_->Create(window_, &previewRecord_.rect, nullptr, WS_VISIBLE);

    // The box takes the size of its skin picture when that can be measured, otherwise it keeps the
    // layout's. It is captured again after the move so that the record matches the new place.
    if (check_.Capture(window_, kCheck.name, kCheck.anchor)) {
        const SIZE size = TheSkinImageTable().MeasureButton(kCheck.imageId, 0, 0);
        RECT r = check_.rect;
        if (size.cx > 0 && size.cy > 0) {
            r.right = r.left + size.cx;
            r.bottom = r.top + size.cy;
            MoveWindowIfChanged(TrlFindControl(window_, kCheck.name), &r, 1);
            check_.Capture(window_, kCheck.name, kCheck.anchor);
        }
        TrlSetCaptionFormat(window_, kCheck.name, 4);
        TrlSetCaptionStyle(window_, kCheck.name, 0);
        TrlSetCheck(window_, kCheck.name, 0);
        // Each state: the skin's picture over a plain fill of the box's size.
        const int margins[4] = {0, 0, 0, 0};
        for (int state = 0; state < 3; ++state) {
            ImagePair* pair = TheSkinImageTable().Find(kCheck.imageId, state);
            const RECT at{0, 0, r.right - r.left, r.bottom - r.top};
            HGLOBAL plain = CreateFilledDib(at.right, at.bottom, kCheckBackground, 0);
            // Without a skin picture or a plain fill, this state's image is simply not set. Both
            // bitmaps are released within the same pass.
            HGLOBAL drawn = pair && pair->image && plain ? RenderResampleHMaskPair(plain, pair, &at, margins) : nullptr;
            if (drawn) {
                SetButtonStateImage(kCheck.name, state, kCheck.kind, drawn);
                GlobalFree(drawn);
            }
            if (plain)
                GlobalFree(plain);
        }
    }
    return 1;
}

void TextShadowPanel::repaintPreview() {
    if (preview_ && preview_->IsAlive())
        RedrawWindow(preview_->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Brings the preview picture up to date first, then copies the shared state into the controls and
// values_, and repaints last. values_ runs blur, intensity, darkness, the same order OnScroll
// writes.
void TextShadowPanel::Activate() {
    UpdateShadowPreview();
    const TextShadowState& s = GetTextShadowState();
    if (s.head.shadowOn)
        TrlSetCheck(window_, kCheck.name, 1);
    blur_.SetPos(s.head.shadowSoftness, 1);
    darkness_.SetPos(s.head.shadowDarkness, 1);
    intensity_.SetPos(s.intensity, 1);
    values_[0] = s.head.shadowSoftness;
    values_[1] = s.intensity;
    values_[2] = s.head.shadowDarkness;
    repaintPreview();
}

int TextShadowPanel::OnCommand(int id, int, int) {
    if (id == kCmdShadowToggle) {
        ToggleShadow();
    } else if (id >= kCmdShadowUp && id <= kCmdShadowUp + 3) {
        // With the shadow off, the four arrow commands do nothing. Otherwise the offset from
        // kCmdShadowUp becomes a direction from 1 to 4: kCmdShadowUp + 2 gives 3.
        if (!IsShadowOn())
            return 1;
        NudgeShadow(id - kCmdShadowUp + 1);
    } else {
        return 1;
    }
    repaintPreview();
    return 1;
}

// Passes a slider's new position to the shared shadow state, notes it in values_ and repaints
// once. Other codes, a null name or an unknown slider change nothing; names match regardless of
// case.
int TextShadowPanel::OnScroll(UINT code, const char* name, int position) {
    if (!name || (code != 3074 && code != 3075 && code != 3078))
        return 1;
    if (lstrcmpiA(name, kBlur.name) == 0) {
        SetShadowBlur(position);
        values_[0] = position;
    } else if (lstrcmpiA(name, kIntensity.name) == 0) {
        SetShadowIntensity(position);
        values_[1] = position;
    } else if (lstrcmpiA(name, kDarkness.name) == 0) {
        SetShadowDarkness(position);
        values_[2] = position;
    } else {
        return 1;
    }
    repaintPreview();
    return 1;
}

}  // namespace create
