// The enhance module's control panel "ed_dowhat": the entries of
// "Enhance_Controlpanel.xml" (group headers that expand and collapse, tool
// entries, check boxes and static texts) laid out by the skin's level parts
// "layer0" to "layer3", the auto-hide check box, and below the entries the
// current option panel, one of eight, each made on its first use.
#pragma once

#include "CreateFrame.h"
#include "EnhanceOptionPanel.h"
#include "support/ControlPanelXml.h"

#include <memory>

namespace enhance {

class EnhancePhotoWnd;

inline constexpr const char* kControlPanelFile = "Enhance_Controlpanel.xml";
inline constexpr const char* kDefaultToolEntry = "PANELBUTTON002_0";  // the auto-enhance entry
inline constexpr int kOptionPanelCount = 8;
inline constexpr int kScratchDialogIndex = 8;
enum OptionPanelIndex : int {
    kPanelSelect = 0,
    kPanelCrop = 1,
    kPanelAutoEnhance = 2,
    kPanelRedEye = 3,
    kPanelBrightContrast = 4,
    kPanelColorBalance = 5,
    kPanelFocus = 6,
    kPanelResize = 7,
};
// Screen names of the option panels by index.
const char* OptionPanelScreen(int index);
// The screenshot tests' scripted tool choice (LH_TEST_ENHANCE_PANEL); nothing without it.
void StartPanelScript();

class EnhanceControlPanel : public create::DoWhatPanel {
public:
    // Parts of the layout: the four entry levels and the auto-hide box.
    static constexpr int kParts = 5;
    enum Kind : int { kKindPanelButton = 3, kKindCheckBox = 4, kKindRadio = 5 };

    EnhanceControlPanel();
    ~EnhanceControlPanel() override;
    // The description panels made from now on read (null: the module folder's file).
    static void SetDescriptionPath(const char* path);

    int OnCreate() override;
    int MoveTo(const RECT* rect, int repaint) override;
    // The new background (the panel keeps it, the previous one is answered):
    // every entry is drawn again and the option panel's piece cut anew.
    HGLOBAL SetBackground(HGLOBAL dib) override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    // The panel's extent: entries to draw again, passed on to every option panel made.
    void SetLayoutChanged(int value) override;
    // A window message for the current option panel; always answered 1.
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // A click the screen passes on: 3 PANELBUTTON command, 4 check box, 5 radio button.
    int Command(int kind, const char* name, int value);
    // A slider notice of the current option panel (3074, 3075 or 3078).
    int Slider(const char* name, LPARAM value, UINT code = 3075);
    int SelectOptionPanel(int index);
    // A notice of an edit field (EN_CHANGE reaches the panel); 1 when the
    // field lies on the current option panel.
    int EditCommand(HWND edit, int code);
    void LayoutEntries();

    int CurrentIndex() const { return currentIndex_; }
    EnhanceOptionPanel* CurrentPanel() const { return current_; }
    EnhanceOptionPanel* Panel(int index) const;
    ControlPanelXml* Description() const { return description_.get(); }
    int EntriesBottom() const { return entriesBottom_; }
    // The entry's window rectangle in the panel's client coordinates (empty when not shown).
    RECT EntryRect(const char* name) const;
    const LayoutOffsets& PartOffsets(int part) const { return offsets_[part]; }
    const SIZE& PartSize(int part) const { return sizes_[part]; }

private:
    struct Holder : PanelItemData {
        HWND window = nullptr;
        int dirty = 1;
    };
    Holder* holderOf(ControlPanelItem* item);
    void showEntry(ControlPanelItem* item, const RECT& row);
    void drawEntryImages(ControlPanelItem* item, const RECT& row);
    void drawAutoHideImages();
    // Takes the auto-hide picture's size once the skin has it; 1 when it did.
    int measureAutoHideBox();
    const char* autoHideName() const;
    void placeOptionPanel();
    void cutOptionBackground();
    int radioCommand(ControlPanelItem* item, const char* name, int value);
    EnhancePhotoWnd* canvas() const;
    void toScreen(UINT message, WPARAM w, LPARAM l);

    LayoutOffsets offsets_[kParts] = {};
    SIZE sizes_[kParts] = {};
    HWND autoHideBox_ = nullptr;
    int autoHideDirty_ = 1;
    int autoHideSized_ = 0;
    std::unique_ptr<ControlPanelXml> description_;
    int entriesBottom_ = 0;
    EnhanceOptionPanel* panels_[kOptionPanelCount] = {};
    EnhanceOptionPanel* current_ = nullptr;
    EnhanceOptionPanel* creating_ = nullptr;  // the panel whose screen is being made
    int currentIndex_ = -1;
    ControlPanelItem* lastLevel3Radio_ = nullptr;
};

}  // namespace enhance
