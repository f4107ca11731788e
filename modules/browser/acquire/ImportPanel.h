// The import panel "bs_importfilestatus": offers to import photos into a
// collection, a folder directly inside "My Pictures", chosen or named in the
// combo "cmb_collection". The panel only collects the name; the import is
// `ImportIntoCollection`.
#pragma once

#include "BrowserSkinScreen.h"
#include "support/UserWnd.h"

#include <string>

namespace browser {

class ImportPanel : public SkinPanel {
public:
    ImportPanel();
    ~ImportPanel() override;

    int OnInit() override;
    // Refills the list: the new-collection entry, then every collection. With
    // `keep` the first collection is shown when nothing was shown before.
    int FillCollections(int keep);
    // Selects the item of that name, adding it when new (empty: the shown text).
    int SelectCollection(const char* name);
    std::string GetCollectionName();
    void ShowCollection(int showCommand);
    int CollectionShown() const { return shown_; }
    HWND CollectionEdit() const { return edit_; }

    // The panel's size; without the collection area it keeps only what lies
    // below the import button.
    void GetSize(int* width, int* height) override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    void SetExtentIfVisible(int value) override;
    // Keeps the background, draws the offer's text onto the part under its
    // window, and hands the background to the skin.
    HGLOBAL SetBackground(HGLOBAL dib) override;
    // The window that shows the offer's text (string 109).
    ::PictureWnd* TextWindow() const { return label_; }

private:
    void placeLabel();
    void paintLabel();
    void paintButton();

    int shown_ = 1;
    HWND edit_ = nullptr;
    ::PictureWnd* label_ = nullptr;  // the support library's picture window
    LayoutOffsets labelOffsets_{};
    SIZE labelSize_{};
    LayoutOffsets buttonOffsets_{};
    SIZE buttonSize_{};
    int haveButton_ = 0;
};

class PhotoList;

// Command 500: the collection `name` (null or empty: the one shown) is selected in the panel and
// the list's selected photos (all when none is selected) are copied into it under numbered
// names; a name that is not one clean folder name shows message 1560 and copies nothing. The
// collection's folder is shown afterwards. 1 when copied.
int ImportIntoShownCollection(HWND moduleWindow, ImportPanel& panel, PhotoList& list, const char* name);

// The collection edit's filter: picking the new-collection entry proposes a
// free name; characters a folder name may not hold beep and are dropped.
LRESULT CALLBACK CollectionEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace browser

namespace browser {

// The sync panel "bs_internetfilestatus": one button, "sync", whose click the
// main screen carries out (command 700).
class SyncPanel : public SkinPanel {
public:
    SyncPanel() : SkinPanel("bs_internetfilestatus") {}
    int OnInit() override {
        TrlSetCaptionFormat(window_, "sync", 4);
        return 1;
    }
};

}  // namespace browser
