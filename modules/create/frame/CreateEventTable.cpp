// The skin event table of every create screen: which notice of which control
// becomes which frame command, in the order of the screens.
#include "CreateFrame.h"

#include "CreateIds.h"
#include "support/EventRows.h"

#include <cstring>

namespace create {

namespace {

// Ties each screen, control and notice code to a handler function, and hands the whole set out as
// one constant table through CreateEventRows. The macros expand to one or more rows of kRows, and
// the handlers are templates that carry their slot, command or setup as arguments, so a row needs
// no data beside its function pointer. kTable is then built from kRows with room for one closing
// zero row. The two setups here serve the screens that have combo boxes: one for "cr_text", the
// other shared by "cr_clipart" and "cr_frame".
constexpr ScreenSetupCombo kTextCombos[] = {{"cmb_font", 5}, {"cmb_size", 4}};
// The 2 is the length of kTextCombos written by hand, so a combo added to the array needs this
// number raised with it.
constexpr ScreenSetup kTextSetup = {kTextCombos, 2, "TextWnd"};
constexpr ScreenSetupCombo kListCombos[] = {{"cmb_fls", 5}};
// Two screens name this setup in their 3024 rows, so a change for the clip art list changes the
// frame list as well.
constexpr ScreenSetup kListSetup = {kListCombos, 1, nullptr};

using Row = EventRowSpec;

// The last two arguments become template arguments and must be compile-time constants:
// CMD("cr_toolbar", "Copy", 273, 0, 300) gives {"cr_toolbar", "Copy", 273, &EventRowCommand<0,
// 300>}.
#define CMD(screen, control, code, slot, command) {screen, control, code, &EventRowCommand<slot, command>}
// Makes two rows, for 3074 and 3075. Each code stands both in the row and in its handler's
// template argument, and the two must agree, or the handler would be built for another code than
// the one its row lists.
#define NOTIFY(screen, control) {screen, control, 3074, &EventRowNotify<3074>}, {screen, control, 3075, &EventRowNotify<3075>}
// Makes three rows with an empty control name, which belong to the screen and not to one of its
// controls. Screens that need their own handler for 3024, such as "cr_text", write the three rows
// out instead.
#define SCREEN(screen) {screen, "", 3024, &EventRowDefault}, {screen, "", 3026, &EventRowDefault}, {screen, "", 3025, &EventRowDefault}
// Makes four rows: those of SCREEN with a 3224 row before them that carries the dialog's slot, and
// with the 3026 row sent to EventRowDialogDestroyed. The slot has to match the one in the dialog's
// CMD rows: "cr_texteffectdlg" uses 3 in both, "cr_progressbar" 2 and "cr_effectdlg" 1.
#define DIALOG(screen, slot, query)                                                                   \
    {screen, "", 3224, &EventRowDialogCreated<slot>}, {screen, "", 3024, &EventRowDefault},           \
        {screen, "", 3026, &EventRowDialogDestroyed<query>}, {screen, "", 3025, &EventRowDefault}

// Slot and command go together, so a number has its meaning only within its slot. The panels of
// the main screen send to slot 0, while the three panels "cr_textfilleffect", "cr_textshadow" and
// "cr_filleffectgradient" send to slot 3 like "cr_texteffectdlg". Controls may share a command:
// "apply" is 200 on three screens, and "close" and "cancel" of the progress bar both give 7. A new
// row also changes the total checked below the table.
const Row kRows[] = {
    SCREEN("cr_filleffecttexture"),
    NOTIFY("cr_filleffecttexture", "scr_texture"),

    DIALOG("cr_texteffectdlg", 3, true),
    CMD("cr_texteffectdlg", "close", 273, 3, 2),
    CMD("cr_texteffectdlg", "text_shadow", 3114, 3, 1001),
    CMD("cr_texteffectdlg", "text_effect", 3114, 3, 1000),
    CMD("cr_texteffectdlg", "apply", 273, 3, 6),
    CMD("cr_texteffectdlg", "cancel", 273, 3, 7),

    SCREEN("cr_textfilleffect"),
    CMD("cr_textfilleffect", "text_gradient", 3114, 3, 1002),
    CMD("cr_textfilleffect", "text_texture", 3114, 3, 1003),
    CMD("cr_textfilleffect", "text_none", 3114, 3, 1004),

    SCREEN("cr_textshadow"),
    CMD("cr_textshadow", "addshadow", 3104, 3, 1013),
    CMD("cr_textshadow", "up", 273, 3, 1101),
    CMD("cr_textshadow", "down", 273, 3, 1102),
    CMD("cr_textshadow", "left", 273, 3, 1103),
    CMD("cr_textshadow", "right", 273, 3, 1104),
    NOTIFY("cr_textshadow", "scr_blur"),
    NOTIFY("cr_textshadow", "scr_intensity"),
    NOTIFY("cr_textshadow", "scr_shadow"),

    SCREEN("cr_filleffectgradient"),
    CMD("cr_filleffectgradient", "source_color", 273, 3, 1006),
    CMD("cr_filleffectgradient", "dest_color", 273, 3, 1007),
    CMD("cr_filleffectgradient", "exchangecolor", 273, 3, 1008),
    CMD("cr_filleffectgradient", "direct_right", 3114, 3, 1009),
    CMD("cr_filleffectgradient", "direct_down", 3114, 3, 1010),
    CMD("cr_filleffectgradient", "direct_bottomright", 3114, 3, 1011),
    CMD("cr_filleffectgradient", "direct_topright", 3114, 3, 1012),

    SCREEN("cr_effect"),
    NOTIFY("cr_effect", "scr_op_thumb"),
    NOTIFY("cr_effect", "scr_op_intentisy"),
    CMD("cr_effect", "levelselect", 273, 0, 230),
    CMD("cr_effect", "apply", 273, 0, 200),

    SCREEN("cr_paintopt"),
    CMD("cr_paintopt", "tool_brush", 3114, 0, 210),
    CMD("cr_paintopt", "tool_fill", 3114, 0, 211),
    CMD("cr_paintopt", "tool_eraser", 3114, 0, 212),
    CMD("cr_paintopt", "tool_line", 3114, 0, 213),
    CMD("cr_paintopt", "tool_smudge", 3114, 0, 214),
    CMD("cr_paintopt", "tool_sharpen", 3114, 0, 215),
    CMD("cr_paintopt", "tool_blur", 3114, 0, 216),
    CMD("cr_paintopt", "tool_lighten", 3114, 0, 217),
    CMD("cr_paintopt", "tool_darken", 3114, 0, 218),
    CMD("cr_paintopt", "tool_clone", 3114, 0, 219),
    CMD("cr_paintopt", "tool_eyedropper", 3114, 0, 220),
    CMD("cr_paintopt", "selcolor", 273, 0, 221),

    {"cr_text", "", 3024, &EventRowScreenSetup<kTextSetup>},
    {"cr_text", "", 3026, &EventRowDefault},
    {"cr_text", "", 3025, &EventRowDefault},
    CMD("cr_text", "TextNew", 273, 0, 240),
    CMD("cr_text", "TextEffect", 273, 0, 241),
    CMD("cr_text", "TextColor", 273, 0, 242),
    CMD("cr_text", "border", 3104, 0, 243),
    CMD("cr_text", "italic", 3104, 0, 244),
    CMD("cr_text", "aligh_Left", 3114, 0, 245),
    CMD("cr_text", "aligh_Center", 3114, 0, 246),
    CMD("cr_text", "aligh_Right", 3114, 0, 247),
    {"cr_text", "cmb_font", 3124, &EventRowDefault},
    {"cr_text", "cmb_font", 3125, &EventRowDefault},
    {"cr_text", "cmb_size", 3124, &EventRowDefault},
    {"cr_text", "cmb_size", 3125, &EventRowDefault},
    {"cr_text", "TextWnd", 3084, &EventRowNotify<3084>},
    // The combos' edit parts: a typed size or face reaches the text panel.
    {"cr_text", "cmb_font_edt", 3084, &EventRowNotify<3084>},
    {"cr_text", "cmb_size_edt", 3084, &EventRowNotify<3084>},

    {"cr_clipart", "", 3024, &EventRowScreenSetup<kListSetup>},
    {"cr_clipart", "", 3026, &EventRowDefault},
    {"cr_clipart", "", 3025, &EventRowDefault},
    {"cr_clipart", "cmb_fls", 3124, &EventRowNotify<3124>},
    {"cr_clipart", "cmb_fls", 3125, &EventRowDefault},
    NOTIFY("cr_clipart", "scr_op_thumb"),
    CMD("cr_clipart", "apply", 273, 0, 200),

    {"cr_frame", "", 3024, &EventRowScreenSetup<kListSetup>},
    {"cr_frame", "", 3026, &EventRowDefault},
    {"cr_frame", "", 3025, &EventRowDefault},
    {"cr_frame", "cmb_fls", 3124, &EventRowNotify<3124>},
    {"cr_frame", "cmb_fls", 3125, &EventRowDefault},
    NOTIFY("cr_frame", "scr_op_thumb"),
    CMD("cr_frame", "apply", 273, 0, 200),

    SCREEN("cr_dowhat"),

    SCREEN("cr_screenedit"),
    NOTIFY("cr_screenedit", "scr_v"),
    NOTIFY("cr_screenedit", "scr_h"),

    SCREEN("cr_toolbar"),
    CMD("cr_toolbar", "Copy", 273, 0, 300),
    CMD("cr_toolbar", "Paste", 273, 0, 301),
    CMD("cr_toolbar", "Undo", 273, 0, 302),
    CMD("cr_toolbar", "Redo", 273, 0, 303),
    CMD("cr_toolbar", "Mirror", 273, 0, 305),
    CMD("cr_toolbar", "Save", 273, 0, 306),
    CMD("cr_toolbar", "Delete", 273, 0, 307),
    CMD("cr_toolbar", "Order", 273, 0, 308),
    CMD("cr_toolbar", "Close", 273, 0, 309),
    CMD("cr_toolbar", "rotateLeft", 273, 0, 310),
    CMD("cr_toolbar", "rotateRight", 273, 0, 311),
    CMD("cr_toolbar", "zoomout", 273, 0, 314),
    CMD("cr_toolbar", "fitin", 273, 0, 315),
    CMD("cr_toolbar", "zoomin", 273, 0, 316),
    NOTIFY("cr_toolbar", "scr_zoom"),

    SCREEN("cr_fillptopt"),
    CMD("cr_fillptopt", "tool_solidfill", 3114, 0, 225),
    CMD("cr_fillptopt", "tool_patternfill", 3114, 0, 226),
    NOTIFY("cr_fillptopt", "scr_op_opacity"),
    NOTIFY("cr_fillptopt", "scr_op_thumb"),

    SCREEN("cr_brushptopt"),
    CMD("cr_brushptopt", "tool_brush", 3114, 0, 222),
    CMD("cr_brushptopt", "tool_pen", 3114, 0, 223),
    CMD("cr_brushptopt", "tool_airbrush", 3114, 0, 224),
    NOTIFY("cr_brushptopt", "scr_op_size"),
    NOTIFY("cr_brushptopt", "scr_op_opacity"),

    SCREEN("cr_normalptopt"),
    NOTIFY("cr_normalptopt", "scr_op_size"),
    NOTIFY("cr_normalptopt", "scr_op_opacity"),

    SCREEN("cr_lineptopt"),
    NOTIFY("cr_lineptopt", "scr_op_size"),
    NOTIFY("cr_lineptopt", "scr_op_blur"),
    NOTIFY("cr_lineptopt", "scr_op_opacity"),

    SCREEN("cr_filelist"),
    CMD("cr_filelist", "previouthumb", 273, 0, 400),
    CMD("cr_filelist", "nextthumb", 273, 0, 401),

    DIALOG("cr_progressbar", 2, true),
    CMD("cr_progressbar", "close", 273, 2, 7),
    CMD("cr_progressbar", "cancel", 273, 2, 7),

    DIALOG("cr_effectdlg", 1, false),
    CMD("cr_effectdlg", "close", 273, 1, 2),
    NOTIFY("cr_effectdlg", "scr_dlg_thumb"),

    {"cr_pimmsg", "", 3224, &EventRowHintCreated<kPimNoticeSlot>},
    {"cr_pimmsg", "", 3024, &EventRowDefault},
    {"cr_pimmsg", "", 3026, &EventRowDialogDestroyed<false>},
    {"cr_pimmsg", "", 3025, &EventRowDefault},
};

#undef CMD
#undef NOTIFY
#undef SCREEN
#undef DIALOG

// The sum is 14 SCREEN of 3 rows (42), 3 DIALOG of 4 (12), 21 NOTIFY of 2 (42), 68 CMD and 24 rows
// written out, which makes 188; with the zero row kEventRows has to be 189. Adding one NOTIFY
// therefore means raising kEventRows by 2, or the build stops here.
static_assert(sizeof(kRows) / sizeof(kRows[0]) + 1 == kEventRows, "188 rows and the zero row");

const EventRowTable<kEventRows> kTable(kRows);

}  // namespace

// The pointer leads into a constant of this file, so the caller must not free it. No count comes
// with it; the zero row marks the end.
const TrlEventRow* CreateEventRows() { return kTable.rows; }

}  // namespace create
