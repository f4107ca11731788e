// BrowserScreenSet: the one object that owns the browser's screens (slot 0
// the main screen, slots 1..10 the dialog screens), knows the active one and
// routes to it what reaches the module window: the frame's own messages, the
// skinned-UI library's notices (3024..3524) and the browser's messages
// (2024..2523). 2038, 2040 and 2107 always go to the main screen.
#pragma once

#include "BrowserIds.h"
#include "BrowserSkinScreen.h"

namespace browser {

class BrowserScreenSet {
public:
    // Makes the object of a slot; null leaves the slot empty (no class yet).
    typedef SkinScreen* (*ScreenFactory)(int index, HWND window);

    BrowserScreenSet();
    virtual ~BrowserScreenSet();
    BrowserScreenSet(const BrowserScreenSet&) = delete;
    BrowserScreenSet& operator=(const BrowserScreenSet&) = delete;

    long OnFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    long OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
    long OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    long SendCommand(int index, int command, WPARAM wParam, LPARAM lParam);
    int OpenScreen(int index, HWND window);
    int SwitchTo(int index, int parameter);
    void SetActive(int index);
    HWND GetActiveWindow();
    SkinScreen* GetScreen(int index);
    int ActiveIndex() const { return activeIndex_; }
    int BroadcastNotice(WPARAM wParam, LPARAM lParam);
    // Deletes every screen and clears the active one (the set is going, or a test starts afresh).
    void Clear();

    static const char* SlotName(int index);
    // The class of a dialog slot (1..10), registered by the code that has it;
    // null leaves the slot's plain dialog.
    typedef SkinScreen* (*DialogMaker)(const char* screenName);
    static void SetDialogMaker(int index, DialogMaker maker);
    // Replaces the classes made for the slots (null: the module's own).
    static void SetScreenFactory(ScreenFactory factory);

private:
    SkinScreen* screens_[kScreenSlots];
    SkinScreen* active_;
    int activeIndex_;
};

BrowserScreenSet& ScreenSet();

}  // namespace browser
