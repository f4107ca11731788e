// The save-to-album dialog "bs_savetoalbumdlg": a combo of the albums in the
// album library's shared folder, where the user picks one or types a new
// name. The dialog only collects the name: "ok" leaves it in g_SaveAlbumName
// and ends with 1; "cancel", "close" or an empty text clear it and end with 0.
// A name that cannot be an album (see IsValidAlbumName) keeps the dialog open
// with a message.
#pragma once

#include "shell/BrowserSkinScreen.h"
#include "support/UserWnd.h"

namespace browser {

class AlbumChoiceDialog : public SkinDialog {
public:
    explicit AlbumChoiceDialog(const char* name);
    ~AlbumChoiceDialog() override;

    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    HWND Attach(HWND window) override;
    HWND Create(HWND parent, const RECT* placement, DWORD style) override;
    int OnInit() override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;

    struct Button {
        LayoutOffsets offsets{};
        SIZE size{};
        HWND window = nullptr;
        RECT last{};
        int needsImages = 1;
    };
    struct Label {
        LayoutOffsets offsets{};
        SIZE size{};
        char text[1024] = "";
    };
    const Button& ButtonAt(int index) const { return buttons_[index]; }

    // "ok" keeps its distance from "cancel": its right offset less the amount
    // by which cancel's measured width exceeds its layout width.
    static int ShiftedOkRight(int okRight, int cancelMeasuredWidth, int cancelLayoutWidth) {
        return okRight - (cancelMeasuredWidth - cancelLayoutWidth);
    }

private:
    void createControls();
    void fillAlbumList();
    void paintButtons();
    void drawLabel(HDC dc, int index);

    Button buttons_[2];
    Label labels_[2];
    int initialised_ = 0;
};

SkinScreen* MakeAlbumChoiceDialog(const char* name);

}  // namespace browser
