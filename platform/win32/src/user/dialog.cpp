// Message boxes, beeps and help calls: each call is recorded and answered by
// the test's answer hook (or the default answer). Without a hook on the X11
// display, and when the hook asks for it, a message box is a real dialog of
// the dialog manager (dialog_manager.cpp), answered by a person or by input.
#include "dialog_p.h"
#include "presenter.h"
#include "win32/gdi.h"
#include "window_p.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace lh::win32 {

namespace {

// Answers message boxes, beeps and help calls, and keeps a record of them. An entry point fills a
// PromptCall, asks the hook, settles the final answer and appends the call to the record.
// MessageBoxA may instead build a dialog model in memory, run it through the dialog manager and
// record the button chosen. The hook and the record share one mutex, which is released before the
// hook is called.
struct Prompts {
    std::mutex mutex;
    headless::AnswerHook hook;
    std::vector<headless::PromptCall> calls;
};

Prompts& prompts() {
    static Prompts* p = new Prompts;
    return *p;
}

// The button a message box of this type answers when nobody chooses.
int defaultAnswer(UINT type) {
    static const int buttons[][3] = {
        {IDOK, 0, 0},                   // MB_OK
        {IDOK, IDCANCEL, 0},            // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
        {IDYES, IDNO, 0},               // MB_YESNO
        {IDRETRY, IDCANCEL, 0},         // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
    };
    // unused
    UINT kind = type & MB_TYPEMASK;
    if (kind > 6)
        kind = 0;
    UINT def = (type & MB_DEFMASK) >> 8;
    int answer = def < 3 ? buttons[kind][def] : 0;
    return answer ? answer : buttons[kind][0];
}

bool validAnswer(UINT type, int answer) {
    UINT kind = type & MB_TYPEMASK;
    switch (kind) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    case MB_CANCELTRYCONTINUE: return answer == IDCANCEL || answer == IDTRYAGAIN || answer == IDCONTINUE;
    default: return answer == IDOK;
    }
}

int answerFrom(headless::PromptCall call, std::optional<int> hooked, int fallback) {
    int answer = hooked.value_or(0);
    call.answer = answer;
    if (call.kind == headless::PromptKind::MessageBox && (answer == 0 || !validAnswer(call.flags, answer)))
        call.answer = fallback;
    else if (call.kind != headless::PromptKind::MessageBox)
        call.answer = hooked ? answer : fallback;
    recordPrompt(call);
    return call.answer;
}

int record(const headless::PromptCall& call, int fallback) { return answerFrom(call, askAnswerHook(call), fallback); }

// ---- the message box as a dialog ----------------------------------------------------

struct BoxButton {
    int id;
    const char* label;
};

std::vector<BoxButton> boxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
    default: return {{IDOK, "OK"}};
    }
}

constexpr int kBoxMargin = 7;  // dialog units
constexpr int kBoxButtonWidth = 50;
constexpr int kBoxButtonHeight = 14;
constexpr int kBoxButtonGap = 4;
constexpr int kBoxMaxTextWidth = 400;  // pixels before the text wraps

struct BoxState {
    UINT type;
    int defaultId;
};

INT_PTR CALLBACK messageBoxProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* st = reinterpret_cast<BoxState*>(lp);
        SetWindowLongPtrA(dialog, DWLP_USER, lp);
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, st->defaultId)), TRUE);
        return FALSE;
    }
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        auto* st = reinterpret_cast<BoxState*>(GetWindowLongPtrA(dialog, DWLP_USER));
        int id = LOWORD(wp);
        // Esc (IDCANCEL) answers OK in a box that has only OK, and nothing where there is no Cancel.
        if (id == IDCANCEL && (st->type & MB_TYPEMASK) == MB_OK)
            id = IDOK;
        if (validAnswer(st->type, id))
            EndDialog(dialog, id);
        return TRUE;
    }
    return FALSE;
}

int showMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    res::Dialog d;
    d.caption = caption;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    if (type & (MB_TOPMOST | MB_SYSTEMMODAL))
        d.exStyle |= WS_EX_TOPMOST;
    d.fontName = "MS Shell Dlg";
    d.fontSize = 8;
    SIZE units = dialogBaseUnits(d);
    RECT tr{0, 0, kBoxMaxTextWidth, 0};
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, d.fontName.c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    int textW = (tr.right * 4 + units.cx - 1) / units.cx + 1;
    int textH = (tr.bottom * 8 + units.cy - 1) / units.cy;
    auto buttons = boxButtons(type);
    int n = static_cast<int>(buttons.size());
    int rowW = n * kBoxButtonWidth + (n - 1) * kBoxButtonGap;
    int width = std::max({textW, rowW, 100}) + 2 * kBoxMargin;
    int buttonsY = kBoxMargin + textH + kBoxMargin;
    d.cx = width;
    d.cy = buttonsY + kBoxButtonHeight + kBoxMargin;
    d.controls.push_back({"Static", -1, text, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, kBoxMargin, kBoxMargin, textW,
                          textH, {}});
    UINT def = (type & MB_DEFMASK) >> 8;
    BoxState st{type, buttons[def < buttons.size() ? def : 0].id};
    int x = (width - rowW) / 2;
    for (int i = 0; i < n; ++i) {
        DWORD style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                      (buttons[static_cast<std::size_t>(i)].id == st.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        d.controls.push_back({"Button", buttons[static_cast<std::size_t>(i)].id,
                              buttons[static_cast<std::size_t>(i)].label, style, 0, x, buttonsY, kBoxButtonWidth,
                              kBoxButtonHeight, {}});
        x += kBoxButtonWidth + kBoxButtonGap;
    }
    INT_PTR answer = dialogBoxFromModel(nullptr, d, owner, messageBoxProc, reinterpret_cast<LPARAM>(&st));
    return answer > 0 ? static_cast<int>(answer) : 0;
}

}  // namespace

std::optional<int> askAnswerHook(const headless::PromptCall& call) {
    headless::AnswerHook hook;
    {
        std::lock_guard<std::mutex> g(prompts().mutex);
        hook = prompts().hook;
    }
    // The hook runs unlocked: it may look at the record or show another box.
    if (!hook)
        return std::nullopt;
    return hook(call);
}

void recordPrompt(const headless::PromptCall& call) {
    std::lock_guard<std::mutex> g(prompts().mutex);
    prompts().calls.push_back(call);
}

namespace headless {

void setAnswerHook(AnswerHook hook) {
    std::lock_guard<std::mutex> g(prompts().mutex);
    prompts().hook = std::move(hook);
}

std::vector<PromptCall> promptCalls() {
    std::lock_guard<std::mutex> g(prompts().mutex);
    return prompts().calls;
}

void clearPromptCalls() {
    std::lock_guard<std::mutex> g(prompts().mutex);
    prompts().calls.clear();
}

}  // namespace headless

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    headless::PromptCall call;
    call.kind = headless::PromptKind::MessageBox;
    call.owner = owner;
    call.text = text ? text : "";
    call.caption = caption ? caption : "Error";
    call.flags = type;
    std::optional<int> hooked = askAnswerHook(call);
    bool show = hooked ? *hooked == headless::kShowPrompt : std::strcmp(chooseDisplay(nullptr), "x11") == 0;
    if (!show)
        return answerFrom(call, hooked, defaultAnswer(type));
    call.answer = showMessageBox(owner, call.text, call.caption, type);
    recordPrompt(call);
    return call.answer;
}

BOOL WINAPI MessageBeep(UINT type) {
    headless::PromptCall call;
    call.kind = headless::PromptKind::Beep;
    call.flags = type;
    record(call, TRUE);
    return TRUE;
}

BOOL WINAPI WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    headless::PromptCall call;
    call.kind = headless::PromptKind::Help;
    call.owner = hwnd;
    call.text = helpFile ? helpFile : "";
    call.flags = command;
    call.data = data;
    return record(call, TRUE) ? TRUE : FALSE;
}

}  // extern "C"
