// The create module's effect dialogs: "cr_effectdlg" (ten previews of the
// current effect at ten level bands; the answer is the band double-clicked,
// 1..10, or 0) and "cr_progressbar" (starts the effect worker, shows its
// progress, Cancel and Close ask the worker to stop). The module frame keeps
// them in screen slots 1 and 2 while they are open.
#pragma once

#include "OptionPanel.h"

#include "support/SpinSlider.h"
#include "support/ThumbGrid.h"

namespace create {

inline constexpr const char* kEffectLevelScreen = "cr_effectdlg";
inline constexpr const char* kProgressScreen = "cr_progressbar";
inline constexpr int kEffectLevelSlot = 1;
inline constexpr int kProgressSlot = 2;
inline constexpr const char* kPimNoticeScreen = "cr_pimmsg";
inline constexpr UINT kMsgEffectWorkerDone = 2520;
inline constexpr UINT kMsgScreenDestroyed = 2521;
inline constexpr UINT kMsgGridDoubleClick = 2110;
// Region part of the skin that outlines the module's dialogs.
inline constexpr int kDialogRegionPart = 14;

// The dialog of a screen slot (1, 2, 3: the text effect dialog, 4: the
// print-matching notice), null for other slots.
SkinScreen* MakeCreateDialog(int slot);
// Wires the module's effects: the effects panel is registered with the
// option host, the canvas runs effects through the effect runner and
// threaded runs show the progress dialog.
void InstallCreateEffects();
// The scripted effect run of the program's screenshot tests (EffectsScript.cpp).
void StartEffectScript();

class EffectLevelDialog : public SkinDialog {
public:
    static constexpr int kBands = 10;
    explicit EffectLevelDialog(const char* name = kEffectLevelScreen);
    ~EffectLevelDialog() override;

    HWND Attach(HWND window) override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    ThumbGridWnd* Grid() const { return grid_; }
    const char* Label() const { return labelText_; }
    // The preview of `code` for band `band` (0..9), or null; the caller owns it.
    static HGLOBAL Preview(int code, int band);

private:
    void addItems();

    LayoutRecord label_;
    char labelText_[1024] = {};
    SpinSlider slider_;
    LayoutRecord cells_[6];
    ThumbGridWnd* grid_ = nullptr;
};

class ProgressDialog : public SkinDialog {
public:
    explicit ProgressDialog(const char* name = kProgressScreen);
    ~ProgressDialog() override;

    HWND Attach(HWND window) override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Takes a new percentage (0..100, above the current one) and draws the
    // bar's growth; on the dialog's own thread.
    void SetProgress(int percent);
    int Percent() const { return percent_; }
    int Started() const { return started_; }
    // The bar's rectangle and the right end of its filled part.
    RECT BarRect() const;
    int FilledRight() const;

private:
    static int hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context);
    void start();
    void drawBar(HDC dc, int from, int to);
    void drawTitle(HDC dc);
    void closeEvents();

    LayoutRecord title_;
    char titleText_[1024] = {};
    LayoutRecord bar_;
    LayoutRecord cancel_;
    HWND cancelWindow_ = nullptr;
    int cancelDirty_ = 0;
    int started_ = 0;
    int percent_ = 0;
    HANDLE cancelEvent_ = nullptr;
    HANDLE doneEvent_ = nullptr;
};

// Draws a dialog label: its text in the resource library's font and colour,
// transparent, at the rectangle's top left.
void DrawDialogLabel(HDC dc, const RECT& rect, const char* text, int font, COLORREF colour);

}  // namespace create
