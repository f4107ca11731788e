/*
 * Holds the routing table of the browser's skin: which function answers which event of which
 * control. The skin library gets the table through BrowserEventTable and calls a row's handler
 * with two message parameters. Most handlers pass the event on to the screen set, as a numbered
 * command for a slot or as a notice with its code; the rest answer with a constant or do a small
 * setup. The rows are written in a compact form and copied once, on first use, into the fixed-size
 * rows the library reads. The handlers keep no state of their own, so everything they change lives
 * in the screen set or in the skin's windows.
 */
#include "BrowserEventTable.h"

#include "BrowserIds.h"
#include "BrowserScreenSet.h"

#include <array>
#include <cstring>

namespace browser {

namespace {

// The handlers: each is one step into the screen set.
int answerOne(WPARAM, LPARAM) { return 1; }

// Used by a single row, the audio screen's kMayClose, where the answer must differ from the usual
// 1.
int answerZero(WPARAM, LPARAM) { return 0; }

// A dialog screen's window exists: its slot's object takes it and becomes the active screen.
template <int Slot>
int openSlot(WPARAM wParam, LPARAM) {
    // The window is given to the slot before the switch, so the slot has its window by the time it
    // becomes active. This notice carries the window in wParam, unlike the creation event that
    // setUpLookIn answers, which has it in lParam.
    ScreenSet().OpenScreen(Slot, reinterpret_cast<HWND>(wParam));
    ScreenSet().SwitchTo(Slot, 0);
    return 1;
}

// The counterpart of openSlot: each screen with an openSlot row also has this on its kDestroyed
// row, so that slot 0 is active again once the dialog is gone. Panels that live inside the main
// screen answer 1 there instead, as their going must not switch screens.
int backToMain(WPARAM, LPARAM) {
    ScreenSet().SwitchTo(0, 0);
    return 1;
}

// Only the main screen's kNotice row uses this; the other screens answer their notices with 1.
int broadcast(WPARAM wParam, LPARAM lParam) { return ScreenSet().BroadcastNotice(wParam, lParam); }

// A handler is not told which event called it, so the code is compiled in. The template argument
// must therefore repeat the code of its row: a kScrolled row with notify<kScrolling> would build,
// but report the wrong event. As an example, "treescrollv" with kScrolled reaches the screen set
// as code TRLN_SCROLLED, and the tree panel's OnSkinNotify then reads the control's name from
// wParam and the position from lParam.
template <UINT Code>
int notify(WPARAM wParam, LPARAM lParam) {
    return static_cast<int>(ScreenSet().OnSkinNotify(nullptr, Code, wParam, lParam));
}

// Like notify, but names the active screen's window in place of null. The two writer combos use
// it, and their dialog has been made active by openSlot.
template <UINT Code>
int notifyActive(WPARAM wParam, LPARAM lParam) {
    return static_cast<int>(ScreenSet().OnSkinNotify(ScreenSet().GetActiveWindow(), Code, wParam, lParam));
}

// Stands in for a slot number in command. The thumbnail buttons of the file list use it, so their
// commands 400 and 401 are not tied to slot 0.
constexpr int kActive = -1;

// The table holds plain function pointers with no room for extra data, so slot and command are
// template arguments and each pair becomes a function of its own. The row for "c_searchname", for
// example, holds command<0, 609>, which sends command 609 to slot 0 with both parameters
// unchanged.
template <int Slot, int Command>
int command(WPARAM wParam, LPARAM lParam) {
    return static_cast<int>(ScreenSet().SendCommand(Slot, Command, wParam, lParam));
}

// The find button's command carries no parameter of its own, whatever the click brought.
template <int Slot, int Command>
int commandWithoutParameter(WPARAM, LPARAM lParam) {
    return static_cast<int>(ScreenSet().SendCommand(Slot, Command, 0, lParam));
}

// The find panel's folder combo: editable with its own list colours and no margins.
int setUpLookIn(WPARAM, LPARAM lParam) {
    HWND panel = reinterpret_cast<HWND>(lParam);
    // The style bits are added to those the combo already has, so the settings from the skin
    // survive. Style 5 and the colour below match what the tree panel gives its source combo.
    TrlSetComboStyle(panel, "cmb_lookin", TrlGetComboStyle(panel, "cmb_lookin") | 5);
    COLORREF first = 0, second = 0;
    // Both colours are read first because they can only be set as a pair; the second is written
    // back as it was.
    TrlGetComboColors(panel, "cmb_lookin", &first, &second);
    TrlSetComboColors(panel, "cmb_lookin", 0x00FF6058, second);
    TrlSetComboMargins(panel, "cmb_lookin", 0, 0);
    // The find panel's creation row calls this in place of answerOne, so it has to give the same
    // answer.
    return 1;
}

// The short form of a table row. It only points at its names, which lets the whole list be a
// compile-time constant; buildTable copies the names into the library's own row type. An empty
// control name stands for the screen itself, not for one of its controls.
struct Row {
    const char* screen;
    const char* control;
    UINT code;
    TrlNotifyHandler handler;
};

// Short names that keep each row on one line. The last two are the browser's own notice constants,
// the others are the skin library's event codes.
constexpr UINT kClick = TRLN_CLICKED;
constexpr UINT kCreated = TRLN_CREATED;
constexpr UINT kNotice = TRLN_NOTICE;
constexpr UINT kDestroyed = TRLN_DESTROYED;
constexpr UINT kScrolling = TRLN_SCROLLING;
constexpr UINT kScrolled = TRLN_SCROLLED;
constexpr UINT kEdit = TRLN_EDITCHANGED;
constexpr UINT kCheck = TRLN_CHECKED;
constexpr UINT kRadio = TRLN_RADIO;
constexpr UINT kCombo = TRLN_COMBOCHANGED;
constexpr UINT kComboClosed = TRLN_COMBOCLOSED;
constexpr UINT kDialog = kNoticeDialogCreated;
constexpr UINT kMayClose = kNoticeDialogCommand;

// Commands 2, 6 and 7 are the dialogs' close, OK and cancel.
constexpr int kClose = 2, kOk = 6, kCancel = 7;

// Grouped by screen. A group starts with rows for the screen itself and goes on with its controls.
// Dialogs have a kDialog row that opens their slot, and all later commands of the group must name
// that slot: kScreenAudio opens slot 9, so its buttons send to 9. Slot 6 is shared by kScreenWrite
// and kScreenWriteCd. Panels have no kDialog row and send mostly to slot 0. On the progress screen
// "close" sends the cancel command, so closing it means the same as cancelling. Names must match
// the skin's spelling, odd ones such as "previouthumb" included.
constexpr Row kRows[] = {
    {kScreenWrite, "", kDialog, &openSlot<6>},
    {kScreenWrite, "", kCreated, &answerOne},
    {kScreenWrite, "", kDestroyed, &backToMain},
    {kScreenWrite, "", kNotice, &answerOne},
    {kScreenWrite, "close", kClick, &command<6, kClose>},
    {kScreenWrite, "cmb_writer", kCombo, &notifyActive<kCombo>},
    {kScreenWrite, "cmb_writer", kComboClosed, &answerOne},
    {kScreenWrite, "edt_cdLabel", kEdit, &answerOne},
    {kScreenWrite, "cmb_writerspeed", kCombo, &notifyActive<kCombo>},
    {kScreenWrite, "cmb_writerspeed", kComboClosed, &answerOne},
    {kScreenWrite, "b_writer", kClick, &command<6, kOk>},
    {kScreenWrite, "b_cancel", kClick, &command<6, kCancel>},

    {kScreenWizard, "", kDialog, &openSlot<7>},
    {kScreenWizard, "", kCreated, &answerOne},
    {kScreenWizard, "", kDestroyed, &backToMain},
    {kScreenWizard, "", kNotice, &answerOne},
    {kScreenWizard, "b_close", kClick, &command<7, kClose>},
    {kScreenWizard, "b_folder", kClick, &command<7, 815>},
    {kScreenWizard, "b_camera", kClick, &command<7, 816>},
    {kScreenWizard, "b_video", kClick, &command<7, 817>},
    {kScreenWizard, "b_media", kClick, &command<7, 818>},
    {kScreenWizard, "b_album", kClick, &command<7, 819>},
    {kScreenWizard, "nevershow", kCheck, &command<7, 814>},

    {kScreenWizStep1, "", kDialog, &openSlot<1>},
    {kScreenWizStep1, "", kCreated, &answerOne},
    {kScreenWizStep1, "", kDestroyed, &backToMain},
    {kScreenWizStep1, "", kNotice, &answerOne},
    {kScreenWizStep1, "close", kClick, &command<1, kClose>},
    {kScreenWizStep1, "ok", kClick, &command<1, kOk>},
    {kScreenWizStep1, "cancel", kClick, &command<1, kCancel>},

    {kScreenAcquireOption, "", kCreated, &answerOne},
    {kScreenAcquireOption, "", kDestroyed, &answerOne},
    {kScreenAcquireOption, "", kNotice, &answerOne},
    {kScreenAcquireOption, "cmb_fileformat", kCombo, &answerOne},
    {kScreenAcquireOption, "cmb_fileformat", kComboClosed, &answerOne},
    {kScreenAcquireOption, "b_browser", kClick, &command<0, 1004>},
    {kScreenAcquireOption, "b_fileprefix", kCheck, &command<0, 1005>},
    {kScreenAcquireOption, "b_usedate", kRadio, &command<0, 1002>},
    {kScreenAcquireOption, "b_usedescription", kRadio, &command<0, 1003>},
    {kScreenAcquireOption, "b_autohide", kCheck, &command<0, 1001>},

    {kScreenSlideShow, "", kDialog, &openSlot<5>},
    {kScreenSlideShow, "", kCreated, &answerOne},
    {kScreenSlideShow, "", kDestroyed, &backToMain},
    {kScreenSlideShow, "", kNotice, &answerOne},
    {kScreenSlideShow, "close", kClick, &command<5, kClose>},
    {kScreenSlideShow, "play", kClick, &command<5, 805>},
    {kScreenSlideShow, "autoloop", kCheck, &answerOne},
    {kScreenSlideShow, "cmb_medium", kCombo, &answerOne},
    {kScreenSlideShow, "cmb_medium", kComboClosed, &answerOne},
    {kScreenSlideShow, "transition", kCheck, &command<5, 803>},
    {kScreenSlideShow, "addaudio", kCheck, &command<5, 802>},
    {kScreenSlideShow, "browse", kClick, &command<5, 804>},
    {kScreenSlideShow, "edt_audio", kEdit, &answerOne},
    {kScreenSlideShow, "writecd", kClick, &command<5, 801>},
    {kScreenSlideShow, "ok", kClick, &command<5, kOk>},
    {kScreenSlideShow, "cancel", kClick, &command<5, kCancel>},

    {kScreenAudio, "", kDialog, &openSlot<9>},
    {kScreenAudio, "", kCreated, &answerOne},
    {kScreenAudio, "", kDestroyed, &backToMain},
    {kScreenAudio, "", kNotice, &answerOne},
    {kScreenAudio, "", kMayClose, &answerZero},
    {kScreenAudio, "audio_close", kClick, &command<9, kClose>},
    {kScreenAudio, "audio_stop", kClick, &command<9, 820>},
    {kScreenAudio, "audio_play", kClick, &command<9, 821>},
    {kScreenAudio, "audio_record", kClick, &command<9, 822>},
    {kScreenAudio, "audio_setting", kClick, &command<9, 823>},
    {kScreenAudio, "audio_save", kClick, &command<9, 824>},
    {kScreenAudio, "audio_cancel", kClick, &command<9, kCancel>},

    {kScreenWriteCd, "", kDialog, &openSlot<6>},
    {kScreenWriteCd, "", kCreated, &answerOne},
    {kScreenWriteCd, "", kDestroyed, &backToMain},
    {kScreenWriteCd, "", kNotice, &answerOne},
    {kScreenWriteCd, "close", kClick, &command<6, kClose>},
    {kScreenWriteCd, "edt_projectname", kEdit, &answerOne},
    {kScreenWriteCd, "edt_cdlabel", kEdit, &answerOne},
    {kScreenWriteCd, "ok", kClick, &command<6, kOk>},
    {kScreenWriteCd, "cancel", kClick, &command<6, kCancel>},

    {kScreenWizStep3b, "", kDialog, &openSlot<4>},
    {kScreenWizStep3b, "", kCreated, &answerOne},
    {kScreenWizStep3b, "", kDestroyed, &backToMain},
    {kScreenWizStep3b, "", kNotice, &answerOne},
    {kScreenWizStep3b, "close", kClick, &command<4, kClose>},
    {kScreenWizStep3b, "ok", kClick, &command<4, kOk>},

    {kScreenWizStep3a, "", kDialog, &openSlot<3>},
    {kScreenWizStep3a, "", kCreated, &answerOne},
    {kScreenWizStep3a, "", kDestroyed, &backToMain},
    {kScreenWizStep3a, "", kNotice, &answerOne},
    {kScreenWizStep3a, "close", kClick, &command<3, kClose>},
    {kScreenWizStep3a, "cancel", kClick, &command<3, kCancel>},

    {kScreenWizStep2, "", kDialog, &openSlot<2>},
    {kScreenWizStep2, "", kCreated, &answerOne},
    {kScreenWizStep2, "", kDestroyed, &backToMain},
    {kScreenWizStep2, "", kNotice, &answerOne},
    {kScreenWizStep2, "close", kClick, &command<2, kClose>},
    {kScreenWizStep2, "selectall", kCheck, &command<2, 825>},
    {kScreenWizStep2, "scr_dlg_thumb", kScrolling, &notify<kScrolling>},
    {kScreenWizStep2, "scr_dlg_thumb", kScrolled, &notify<kScrolled>},
    {kScreenWizStep2, "thumbcheck0", kCheck, &command<2, 807>},
    {kScreenWizStep2, "thumbcheck1", kCheck, &command<2, 808>},
    {kScreenWizStep2, "thumbcheck2", kCheck, &command<2, 809>},
    {kScreenWizStep2, "thumbcheck3", kCheck, &command<2, 810>},
    {kScreenWizStep2, "thumbcheck4", kCheck, &command<2, 811>},
    {kScreenWizStep2, "thumbcheck5", kCheck, &command<2, 812>},
    {kScreenWizStep2, "ok", kClick, &command<2, kOk>},
    {kScreenWizStep2, "cancel", kClick, &command<2, kCancel>},
    {kScreenWizStep2, "browse", kClick, &command<2, 806>},

    {kScreenImportStatus, "", kCreated, &answerOne},
    {kScreenImportStatus, "", kDestroyed, &answerOne},
    {kScreenImportStatus, "", kNotice, &answerOne},
    {kScreenImportStatus, "import", kClick, &command<0, 500>},
    {kScreenImportStatus, "cmb_collection", kCombo, &answerOne},
    {kScreenImportStatus, "cmb_collection", kComboClosed, &answerOne},

    {kScreenTreeView, "", kCreated, &answerOne},
    {kScreenTreeView, "", kDestroyed, &answerOne},
    {kScreenTreeView, "", kNotice, &answerOne},
    {kScreenTreeView, "cmb_treegetfrom", kCombo, &notify<kCombo>},
    {kScreenTreeView, "cmb_treegetfrom", kComboClosed, &answerOne},
    {kScreenTreeView, "treescrollv", kScrolling, &notify<kScrolling>},
    {kScreenTreeView, "treescrollv", kScrolled, &notify<kScrolled>},
    {kScreenTreeView, "treescrollh", kScrolling, &notify<kScrolling>},
    {kScreenTreeView, "treescrollh", kScrolled, &notify<kScrolled>},

    {kScreenFind, "", kCreated, &setUpLookIn},
    {kScreenFind, "", kDestroyed, &answerOne},
    {kScreenFind, "", kNotice, &answerOne},
    {kScreenFind, "c_searchname", kCheck, &command<0, 609>},
    {kScreenFind, "c_searchdesc", kCheck, &command<0, 608>},
    {kScreenFind, "cmb_lookin", kCombo, &notify<kCombo>},
    {kScreenFind, "cmb_lookin", kComboClosed, &notify<kComboClosed>},
    {kScreenFind, "b_find", kClick, &commandWithoutParameter<0, 607>},
    {kScreenFind, "b_savealbum", kClick, &command<0, 615>},

    {kScreenFullScreen, "", kCreated, &answerOne},
    {kScreenFullScreen, "", kDestroyed, &answerOne},
    {kScreenFullScreen, "", kNotice, &answerOne},
    {kScreenFullScreen, "b_f_zoomout", kClick, &command<0, 307>},
    {kScreenFullScreen, "b_f_fitin", kClick, &command<0, 308>},
    {kScreenFullScreen, "b_f_zoomin", kClick, &command<0, 309>},
    {kScreenFullScreen, "b_f_preivousphoto", kClick, &command<0, 301>},
    {kScreenFullScreen, "b_f_nextphoto", kClick, &command<0, 302>},
    {kScreenFullScreen, "b_f_exit", kClick, &command<0, 306>},
    {kScreenFullScreen, "scr_f_zoom", kScrolling, &notify<kScrolling>},
    {kScreenFullScreen, "scr_f_zoom", kScrolled, &notify<kScrolled>},

    {kScreenMain, "", kCreated, &answerOne},
    {kScreenMain, "", kDestroyed, &answerOne},
    {kScreenMain, "", kNotice, &broadcast},
    {kScreenMain, "thumbscrollv", kScrolling, &notify<kScrolling>},
    {kScreenMain, "thumbscrollv", kScrolled, &notify<kScrolled>},
    {kScreenMain, "thumbscrollh", kScrolling, &notify<kScrolling>},
    {kScreenMain, "thumbscrollh", kScrolled, &notify<kScrolled>},
    {kScreenMain, "scrollshowmode", kCheck, &answerOne},
    {kScreenMain, "subfolder", kCheck, &command<0, 103>},

    {kScreenDoWhat, "", kCreated, &answerOne},
    {kScreenDoWhat, "", kDestroyed, &answerOne},
    {kScreenDoWhat, "", kNotice, &answerOne},

    {kScreenToolbar, "", kCreated, &answerOne},
    {kScreenToolbar, "", kDestroyed, &answerOne},
    {kScreenToolbar, "", kNotice, &answerOne},
    {kScreenToolbar, "zoomout", kClick, &command<0, 307>},
    {kScreenToolbar, "fitin", kClick, &command<0, 308>},
    {kScreenToolbar, "zoomin", kClick, &command<0, 309>},
    {kScreenToolbar, "firstphoto", kClick, &command<0, 300>},
    {kScreenToolbar, "previousphoto", kClick, &command<0, 301>},
    {kScreenToolbar, "nextphoto", kClick, &command<0, 302>},
    {kScreenToolbar, "lastphoto", kClick, &command<0, 303>},
    {kScreenToolbar, "rotate90cw", kClick, &command<0, 304>},
    {kScreenToolbar, "rotate90ccw", kClick, &command<0, 305>},
    {kScreenToolbar, "scr_zoom", kScrolling, &notify<kScrolling>},
    {kScreenToolbar, "scr_zoom", kScrolled, &notify<kScrolled>},

    {kScreenFileList, "", kCreated, &answerOne},
    {kScreenFileList, "", kDestroyed, &answerOne},
    {kScreenFileList, "", kNotice, &answerOne},
    {kScreenFileList, "previouthumb", kClick, &command<kActive, 400>},
    {kScreenFileList, "nextthumb", kClick, &command<kActive, 401>},

    {kScreenSortOption, "", kCreated, &answerOne},
    {kScreenSortOption, "", kDestroyed, &answerOne},
    {kScreenSortOption, "", kNotice, &answerOne},
    {kScreenSortOption, "b_sort", kCheck, &command<0, 600>},
    {kScreenSortOption, "b_find", kCheck, &command<0, 601>},
    {kScreenSortOption, "b_slideshow", kClick, &command<0, 616>},

    {kScreenSort, "", kCreated, &answerOne},
    {kScreenSort, "", kDestroyed, &answerOne},
    {kScreenSort, "", kNotice, &answerOne},
    {kScreenSort, "r_name", kRadio, &command<0, 602>},
    {kScreenSort, "r_type", kRadio, &command<0, 603>},
    {kScreenSort, "r_size", kRadio, &command<0, 604>},
    {kScreenSort, "r_data", kRadio, &command<0, 605>},
    {kScreenSort, "c_reverse", kCheck, &command<0, 606>},

    {kScreenProgress, "", kDialog, &openSlot<8>},
    {kScreenProgress, "", kCreated, &answerOne},
    {kScreenProgress, "", kDestroyed, &backToMain},
    {kScreenProgress, "", kNotice, &answerOne},
    {kScreenProgress, "close", kClick, &command<8, kCancel>},
    {kScreenProgress, "cancel", kClick, &command<8, kCancel>},

    {kScreenThumbTitle, "", kCreated, &answerOne},
    {kScreenThumbTitle, "", kDestroyed, &answerOne},
    {kScreenThumbTitle, "", kNotice, &answerOne},

    {kScreenInternetStatus, "", kCreated, &answerOne},
    {kScreenInternetStatus, "", kDestroyed, &answerOne},
    {kScreenInternetStatus, "", kNotice, &answerOne},
    {kScreenInternetStatus, "sync", kClick, &command<0, 700>},

    {kScreenCamera, "", kCreated, &answerOne},
    {kScreenCamera, "", kDestroyed, &answerOne},
    {kScreenCamera, "", kNotice, &answerOne},

    {kScreenSaveToAlbum, "", kDialog, &openSlot<10>},
    {kScreenSaveToAlbum, "", kCreated, &answerOne},
    {kScreenSaveToAlbum, "", kDestroyed, &backToMain},
    {kScreenSaveToAlbum, "", kNotice, &answerOne},
    {kScreenSaveToAlbum, "cmb_select", kCombo, &answerOne},
    {kScreenSaveToAlbum, "cmb_select", kComboClosed, &answerOne},
    {kScreenSaveToAlbum, "ok", kClick, &command<10, kOk>},
    {kScreenSaveToAlbum, "cancel", kClick, &command<10, kCancel>},
    {kScreenSaveToAlbum, "close", kClick, &command<10, kClose>},
};
// A row added or removed needs kUsedRowsInEventTable changed with it, or the build stops here.
static_assert(std::size(kRows) == kUsedRowsInEventTable);
// Makes the unchecked index in buildTable valid: there are never more rows to copy than places in
// the table.
static_assert(std::size(kRows) <= kRowsInEventTable);

std::array<TrlEventRow, kRowsInEventTable> buildTable() {
    // The braces zero the whole table, so places after the last row keep empty names, code 0 and a
    // null handler. They matter because RunBrowserSkinDialog passes kRowsInEventTable as the
    // count, not the number of rows in use.
    std::array<TrlEventRow, kRowsInEventTable> table{};
    std::size_t i = 0;
    for (const Row& row : kRows) {
        // At most kTrlNameSize - 1 characters are copied and a terminator is added. A longer name
        // would be cut without any error, and the row would then carry a name other than the one
        // written above.
        lstrcpynA(table[i].screen, row.screen, kTrlNameSize);
        lstrcpynA(table[i].control, row.control, kTrlNameSize);
        table[i].code = row.code;
        table[i].handler = row.handler;
        // The order of kRows is kept, with no gaps between the rows.
        ++i;
    }
    return table;
}

}  // namespace

// The caller gets a pointer to shared, constant rows and must not free it. It has to be passed on
// together with kRowsInEventTable, since the pointer itself says nothing about the length.
const TrlEventRow* BrowserEventTable() {
    // Built by the first call and kept in static storage, so later calls return the same address
    // and the pointer stays good after the function returns. A local table would be gone by the
    // time the skin library reads it.
    static const std::array<TrlEventRow, kRowsInEventTable> table = buildTable();
    return table.data();
}

}  // namespace browser
