// The skin event table of every share screen: which notice of which control
// becomes which command of the main screen, in the order of the screens.
#include "ShareIds.h"
#include "ShareValues.h"
#include "support/EventRows.h"

namespace share {

namespace {

// The mail program list takes the module's combo look when its screen is made.
constexpr ScreenSetupCombo kEmailCombos[] = {{"email_server", 5}};
// Passed as a template argument in the first "share_email" row, so it must stay a constant with
// static storage. The 1 matches the single entry of kEmailCombos.
constexpr ScreenSetup kEmailSetup = {kEmailCombos, 1, nullptr};

using Row = EventRowSpec;

// Slot and command are template arguments, so both must be compile-time constants, and each pair
// gets a handler function of its own.
#define CMD(screen, control, code, slot, command) {screen, control, code, &EventRowCommand<slot, command>}
// Expands to two rows, as COMBO does, while SCREEN gives three; the row count checked below
// includes them all.
#define NOTIFY(screen, control) {screen, control, 3074, &EventRowNotify<3074>}, {screen, control, 3075, &EventRowNotify<3075>}
#define SCREEN(screen) {screen, "", 3024, &EventRowDefault}, {screen, "", 3026, &EventRowDefault}, {screen, "", 3025, &EventRowDefault}
#define COMBO(screen, control) {screen, control, 3124, &EventRowDefault}, {screen, control, 3125, &EventRowDefault}

// For example, notice 273 of "upload_upload" becomes command 206 in slot 0, which the upload panel
// answers by starting the upload. The progress screen's two buttons use slot 1 instead and share
// command 7.
const Row kRows[] = {
    {"share_email", "", 3024, &EventRowScreenSetup<kEmailSetup>},
    {"share_email", "", 3026, &EventRowDefault},
    {"share_email", "", 3025, &EventRowDefault},
    COMBO("share_email", "email_server"),
    CMD("share_email", "email_small", 3114, 0, 202),
    CMD("share_email", "email_middle", 3114, 0, 201),
    CMD("share_email", "email_original", 3114, 0, 200),
    CMD("share_email", "email_send", 273, 0, 203),

    SCREEN("share_mediacard"),
    COMBO("share_mediacard", "removaldrive_cmb"),
    CMD("share_mediacard", "mediacard_save", 273, 0, 210),

    SCREEN("share_upload"),
    CMD("share_upload", "upload_site1", 3114, 0, 207),
    CMD("share_upload", "upload_site2", 3114, 0, 208),
    CMD("share_upload", "upload_site3", 3114, 0, 209),
    CMD("share_upload", "upload_sign", 273, 0, 204),
    CMD("share_upload", "upload_passwd_rem", 3104, 0, 205),
    CMD("share_upload", "upload_upload", 273, 0, 206),

    SCREEN("sh_dowhat"),

    SCREEN("sh_screenedit"),
    NOTIFY("sh_screenedit", "scr_v"),
    NOTIFY("sh_screenedit", "scr_h"),

    SCREEN("sh_filelist"),
    CMD("sh_filelist", "previouthumb", 273, 0, 400),
    CMD("sh_filelist", "nextthumb", 273, 0, 401),
    CMD("sh_filelist", "delthumb", 273, 0, 402),

    {"sh_progressbar", "", 3224, &EventRowDialogCreated<1>},
    {"sh_progressbar", "", 3024, &EventRowDefault},
    {"sh_progressbar", "", 3025, &EventRowDefault},
    {"sh_progressbar", "", 3026, &EventRowDialogDestroyed<true>},
    CMD("sh_progressbar", "close", 273, 1, 7),
    CMD("sh_progressbar", "cancel", 273, 1, 7),
};

#undef CMD
#undef NOTIFY
#undef SCREEN
#undef COMBO

// By screen the rows are 9, 6, 9, 3, 7, 6 and 6, together 46, and the zero row makes 47. Adding
// one NOTIFY means raising kEventRows by 2.
static_assert(sizeof(kRows) / sizeof(kRows[0]) + 1 == kEventRows, "46 rows and the zero row");

const EventRowTable<kEventRows> kTable(kRows);

}  // namespace

// The rows belong to the static table, so callers must not free them.
const TrlEventRow* EventTableRows() { return kTable.rows; }

}  // namespace share
