// PreviewCell: one cell of the thumbnail grid. It shows one item of the photo
// list on the skin's cell background: the thumbnail with a soft shadow, a
// frame, the selection band (skin image 50), the print-matching mark and a
// hover tip with the file's name, picture size and file size. Everything is
// drawn into an off-screen bitmap; painting copies it and draws the frame.
#pragma once

#include "model/PhotoList.h"
#include "views/PictureWnd.h"
#include "win32.h"

#include <cstdint>
#include <string>

namespace browser {

// A cell sends this to its parent before (wParam 0) and after (5) it paints.
inline constexpr unsigned kMsgCellPaint = 2089;

// Pens, mark image and switches every cell shares.
struct CellResources {
    HPEN framePen = nullptr;   // white, 2 pixels
    HPEN focusPen = nullptr;   // 0xFF6058, 2 pixels: the current item while the grid has the focus
    HGLOBAL pimMark = nullptr; // "UI\pim.800", loaded only while print-matching marks are on
    int noPim = 1;             // [USER] "NoPIM" of the set file
    int loaded = 0;
};
// Made on first use from the settings; Reset frees them (tests, module unload).
CellResources& TheCellResources();
void ResetCellResources();
// Turns the print-matching marks on (0) or off (1); on loads the mark image.
void SetCellNoPim(int noPim);

// Set while the grid moves the focus by key: invalidated cells paint at once.
extern int g_KeyboardMove;

class PreviewCell : public PictureWnd {
public:
    PreviewCell();
    ~PreviewCell() override;

    int OnCreate() override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;
    // Frees the old background and keeps `dib` (owned); answers null.
    HGLOBAL SetBackground(HGLOBAL dib) override;
    void FreeBackground() override;
    virtual int OnMouseMove(WPARAM keys, POINT point);
    virtual int OnCaptureChanged();

    // Shows item n (reads its information, lays out, renders) and shows the window.
    void ShowItem(int n);
    // 2048 from the scan: as ShowItem, with the client invalidated first.
    int OnShowItem(int n);
    // Whether the cell's slot holds item n now (the scan's notices may be late).
    bool IsSlotOf(int n) const;
    // 2050: the selected flag of item `item` (-1: the cell's own) for the next render.
    int OnSelectedNotice(int selected, int item = -1);
    // 0 when unchanged; with redraw the band is swapped in the window at once.
    int SetSelected(int selected, int redraw);
    void SetFocusFrame(int current);
    void SetFocusFrameNow(int current);
    // The item's path and sizes, read when first asked for after ShowItem.
    const ItemInfo& GetInfo();
    // The point in the parent's client coordinates; 1 inside the thumbnail box.
    int HitTest(int x, int y) const;

    int ItemIndex() const { return item_; }
    // The grid marks a cell as showing nothing (a new folder).
    void ForgetItem() {
        item_ = -1;
        infoRead_ = 0;
        shown_ = 0;
        layoutValid_ = 0;
    }
    int IsShown() const { return shown_; }
    int IsSelected() const { return selected_; }
    int IsCurrent() const { return current_; }
    const RECT& ThumbBox() const { return box_; }
    HDC OffscreenDC() const { return memDC_; }

    // The tip's three lines for an item.
    static std::string TipText(const ItemInfo& info);
    // The file size as the tip shows it (string 7010 below 1024 bytes, kilobytes above).
    static std::string FormatFileSize(uint32_t bytes);

    static const MessageMap messageMap;

private:
    void Layout();
    void RenderThumbnail();
    void PrepareBand();
    void DrawFrame(HDC dc);
    void DrawPrintMark();
    RECT BandRect() const;

    int item_ = -1;
    HDC memDC_ = nullptr;
    HBITMAP memBitmap_ = nullptr;
    HGDIOBJ memOld_ = nullptr;
    int bandPrepared_ = 0;
    HDC bandOnDC_ = nullptr, bandOffDC_ = nullptr;
    HBITMAP bandOnBitmap_ = nullptr, bandOffBitmap_ = nullptr;
    HGDIOBJ bandOnOld_ = nullptr, bandOffOld_ = nullptr;
    SIZE bandSize_ = {0, 0};
    HBRUSH frameBrush_ = nullptr;
    int shown_ = 0;
    int selected_ = 0;
    int current_ = 0;
    RECT box_ = {0, 0, 0, 0};
    int lastThumbWidth_ = 0, lastThumbHeight_ = 0;
    int layoutValid_ = 0;
    // The background with the shadow of a box of keptWidth_ x keptHeight_ as
    // Layout drew it last: a new item with a box of that size starts from a
    // copy of it. Valid while the background stays.
    HDC keptDC_ = nullptr;
    HBITMAP keptBitmap_ = nullptr;
    HGDIOBJ keptOld_ = nullptr;
    int keptValid_ = 0;
    int keptWidth_ = 0, keptHeight_ = 0;
    SIZE keptClient_ = {0, 0};
    ItemInfo info_ = {};
    int infoRead_ = 0;
    int tipShown_ = 0;
};

}  // namespace browser
