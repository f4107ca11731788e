// Message boxes, beeps and help calls of the headless display: each call is
// recorded and answered by the test's answer hook (or the default answer).
// A later dialog manager (modal dialogs from templates) lives beside this file.
#include "win32/dialog.h"
#include "win32/headless_input.h"
#include "window_p.h"

#include <mutex>

namespace lh::win32 {

namespace {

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

int record(headless::PromptCall call, int fallback) {
    headless::AnswerHook hook;
    {
        std::lock_guard<std::mutex> g(prompts().mutex);
        hook = prompts().hook;
    }
    // The hook runs unlocked: it may look at the record or show another box.
    int answer = hook ? hook(call) : 0;
    call.answer = answer;
    if (call.kind == headless::PromptKind::MessageBox && (answer == 0 || !validAnswer(call.flags, answer)))
        call.answer = fallback;
    else if (call.kind != headless::PromptKind::MessageBox)
        call.answer = hook ? answer : fallback;
    std::lock_guard<std::mutex> g(prompts().mutex);
    prompts().calls.push_back(call);
    return call.answer;
}

}  // namespace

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
    return record(call, defaultAnswer(type));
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
