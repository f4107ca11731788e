// The skin event table of every enhance screen: which notice of which control
// becomes which frame command, in the order of the screens.
#include "EnhanceIds.h"
#include "EnhanceValues.h"
#include "support/EventRows.h"

namespace enhance {

namespace {

// Routes notices of the skin's controls to handlers through one constant table of rows, each made
// of screen, control, code and handler. The macros below spell out the rows that one kind of
// control or screen needs, with the slot and command fixed as template arguments of the handler,
// so a row needs no data field for them. kRows joins them screen by screen, a static_assert ties
// their number to kEventRows, and kTable holds them as TrlEventRow entries. EventTableRows gives
// that table to kValues, which passes it to the shell with the row count.
constexpr ScreenSetupCombo kCropCombos[] = {{"cmb_enhance", 5}};
// Constexpr at namespace scope because SETUP passes it to EventRowScreenSetup as a template
// argument. The 1 matches the single entry of kCropCombos, so a second combo needs both changed.
constexpr ScreenSetup kCropSetup = {kCropCombos, 1, nullptr};
constexpr ScreenSetupCombo kResizeCombos[] = {{"resize_cmb", 5}};
constexpr ScreenSetup kResizeSetup = {kResizeCombos, 1, nullptr};

using Row = EventRowSpec;

// Each slot and command pair gives its own handler function: the crop panel's "apply" becomes
// &EventRowCommand<0, 200>. Other panels' "apply" rows use the same pair, so the pair alone does
// not tell which panel was pressed.
#define CMD(screen, control, code, slot, command) {screen, control, code, &EventRowCommand<slot, command>}
// Makes two rows, so one NOTIFY line counts twice towards kEventRows. The code appears both as the
// row's key and as the template argument, and the two must agree.
#define NOTIFY(screen, control) {screen, control, 3074, &EventRowNotify<3074>}, {screen, control, 3075, &EventRowNotify<3075>}
#define SCREEN(screen) {screen, "", 3024, &EventRowDefault}, {screen, "", 3026, &EventRowDefault}, {screen, "", 3025, &EventRowDefault}
// Differs from SCREEN only in the 3024 row, where the screen's combos are set up instead of the
// default handling. It also counts as three rows.
#define SETUP(screen, setup) {screen, "", 3024, &EventRowScreenSetup<setup>}, {screen, "", 3026, &EventRowDefault}, {screen, "", 3025, &EventRowDefault}
// Four rows instead of SCREEN's three: the extra 3224 row ties the created dialog to its slot, and
// 3026 goes to the dialog's own destroy handler. The slot must be the one used in the CMD lines of
// the same dialog, such as 3 for "ed_scratchremovdlg".
#define DIALOG(screen, slot)                                                                           \
    {screen, "", 3224, &EventRowDialogCreated<slot>}, {screen, "", 3024, &EventRowDefault},           \
        {screen, "", 3026, &EventRowDialogDestroyed<false>}, {screen, "", 3025, &EventRowDefault}

// Screens in slot 0 share the frame, while slots 1 to 3 belong to the two dialogs and the notice.
// The rows of "ed_pimmsg" are written out by hand because its 3224 row needs EventRowHintCreated,
// which DIALOG does not produce.
const Row kRows[] = {
    SCREEN("ed_autoenhance"),
    CMD("ed_autoenhance", "seevariation", 273, 0, 218),
    CMD("ed_autoenhance", "apply", 273, 0, 200),
    CMD("ed_autoenhance", "lighten", 273, 0, 216),
    CMD("ed_autoenhance", "darken", 273, 0, 217),

    SCREEN("ed_screenedit"),
    NOTIFY("ed_screenedit", "scr_v"),
    NOTIFY("ed_screenedit", "scr_h"),

    SETUP("ed_crop", kCropSetup),
    CMD("ed_crop", "type_freehand", 3114, 0, 212),
    CMD("ed_crop", "type_template", 3114, 0, 213),
    {"ed_crop", "cmb_enhance", 3124, &EventRowNotify<3124>},
    {"ed_crop", "cmb_enhance", 3125, &EventRowDefault},
    CMD("ed_crop", "alllayer", 3104, 0, 214),
    CMD("ed_crop", "apply", 273, 0, 200),

    SCREEN("ed_toolbar"),
    CMD("ed_toolbar", "zoomout", 273, 0, 314),
    CMD("ed_toolbar", "fitin", 273, 0, 316),
    CMD("ed_toolbar", "zoomin", 273, 0, 315),
    CMD("ed_toolbar", "copy", 273, 0, 300),
    CMD("ed_toolbar", "paste", 273, 0, 301),
    CMD("ed_toolbar", "undo", 273, 0, 302),
    CMD("ed_toolbar", "redo", 273, 0, 303),
    CMD("ed_toolbar", "rotateLeft", 273, 0, 310),
    CMD("ed_toolbar", "rotateRight", 273, 0, 311),
    CMD("ed_toolbar", "mirror", 273, 0, 305),
    CMD("ed_toolbar", "layerorder", 273, 0, 306),
    CMD("ed_toolbar", "save", 273, 0, 307),
    CMD("ed_toolbar", "delete", 273, 0, 308),
    CMD("ed_toolbar", "close", 273, 0, 309),
    NOTIFY("ed_toolbar", "scr_zoom"),

    SETUP("ed_resize", kResizeSetup),
    {"ed_resize", "resize_cmb", 3124, &EventRowNotify<3124>},
    {"ed_resize", "resize_cmb", 3125, &EventRowDefault},
    CMD("ed_resize", "keepratio", 3104, 0, 201),
    CMD("ed_resize", "apply", 273, 0, 200),

    SCREEN("ed_focus"),
    NOTIFY("ed_focus", "scr_op_blur"),
    CMD("ed_focus", "apply", 273, 0, 200),

    SCREEN("ed_redeye"),
    CMD("ed_redeye", "mode_autodetect", 3114, 0, 202),
    CMD("ed_redeye", "mode_manual", 3114, 0, 203),
    NOTIFY("ed_redeye", "scr_op_size"),

    SCREEN("ed_colorbalance"),
    NOTIFY("ed_colorbalance", "scr_colortone"),
    NOTIFY("ed_colorbalance", "scr_op_hue"),
    NOTIFY("ed_colorbalance", "scr_op_saturation"),
    CMD("ed_colorbalance", "b_huesaturation", 3114, 0, 219),
    CMD("ed_colorbalance", "b_colortone", 3114, 0, 220),
    CMD("ed_colorbalance", "apply", 273, 0, 200),

    SCREEN("ed_brightcontrast"),
    NOTIFY("ed_brightcontrast", "scr_op_brightness"),
    NOTIFY("ed_brightcontrast", "scr_op_contrast"),
    CMD("ed_brightcontrast", "apply", 273, 0, 200),

    SCREEN("ed_select"),
    CMD("ed_select", "sel_rect", 3114, 0, 204),
    CMD("ed_select", "sel_round", 3114, 0, 205),
    CMD("ed_select", "sel_irregular", 3114, 0, 206),
    CMD("ed_select", "sel_magic", 3114, 0, 207),
    CMD("ed_select", "sel_magnet", 3114, 0, 208),
    CMD("ed_select", "selectall", 273, 0, 209),
    CMD("ed_select", "selectinvert", 273, 0, 210),
    CMD("ed_select", "deselect", 273, 0, 211),
    NOTIFY("ed_select", "scr_op_softedge"),

    SCREEN("ed_dowhat"),

    SCREEN("ed_filelist"),
    CMD("ed_filelist", "previouthumb", 273, 0, 400),
    CMD("ed_filelist", "nextthumb", 273, 0, 401),

    DIALOG("ed_autoenhdlg", 1),
    CMD("ed_autoenhdlg", "close", 273, 1, 2),
    CMD("ed_autoenhdlg", "ok", 273, 1, 6),
    CMD("ed_autoenhdlg", "cancel", 273, 1, 7),

    {"ed_pimmsg", "", 3224, &EventRowHintCreated<kPimNoticeSlot>},
    {"ed_pimmsg", "", 3024, &EventRowDefault},
    {"ed_pimmsg", "", 3026, &EventRowDialogDestroyed<false>},
    {"ed_pimmsg", "", 3025, &EventRowDefault},

    DIALOG("ed_scratchremovdlg", 3),
    CMD("ed_scratchremovdlg", "b_close", 273, 3, 2),
    CMD("ed_scratchremovdlg", "b_zoomout", 273, 3, 11),
    CMD("ed_scratchremovdlg", "b_zoomin", 273, 3, 10),
    NOTIFY("ed_scratchremovdlg", "scr_threshold"),
    NOTIFY("ed_scratchremovdlg", "scr_radius"),
    CMD("ed_scratchremovdlg", "b_ok", 273, 3, 6),
    CMD("ed_scratchremovdlg", "b_cancel", 273, 3, 7),
};

#undef CMD
#undef NOTIFY
#undef SCREEN
#undef SETUP
#undef DIALOG

// Adding or removing a row stops the build here until kEventRows follows, since kValues reports
// that number to the shell. With 127 rows written out, 127 + 3 gives 130.
static_assert(sizeof(kRows) / sizeof(kRows[0]) + 3 == kEventRows, "127 rows and three zero rows");

// Sized for more rows than kRows has, which leaves room for the zero rows at the end. A reader
// that walks the table without a count, as the crop test does, stops at the first row whose code
// is 0.
const EventRowTable<kEventRows> kTable(kRows);

}  // namespace

const TrlEventRow* EventTableRows() { return kTable.rows; }

}  // namespace enhance
