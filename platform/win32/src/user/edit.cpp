// The built-in "Edit" class, single and multi-line.
//
// Text is UTF-8 (the ANSI code page); every offset the control hands out or
// accepts is a byte offset, and the caret and the selection always stand on
// whole characters. The limit counts bytes, as the ANSI edit counts TCHARs.
// Notifications go to the parent as WM_COMMAND; EN_UPDATE comes before
// EN_CHANGE. Multi-line edits keep their vertical scroll values in the native
// bar (range 0 .. lines - 1, page = visible lines, position = first line).
#include "caret_p.h"
#include "edit_p.h"
#include "scrollbar_p.h"
#include "window_p.h"
#include "win32/clipboard.h"
#include "win32/dialog.h"
#include "win32/gdi.h"
#include "win32/menu.h"
#include "win32/resources.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace lh::win32 {

namespace {

// Implements an edit control as one window procedure over a heap-allocated EditState, whose
// pointer lives in the window's extra bytes. Keys, mouse input and edit messages end in a few
// shared steps: replaceSelection changes the text, setSelection moves the caret, and both scroll
// and then call refresh. The line table is a cache built by layout(), so whatever changes the
// text, font, margins or size must clear layoutValid before lines are used again. Notifications
// are sent synchronously, so the parent's handler runs in the middle of an edit. The clipboard
// hooks are shared by the edits of the process and have their own mutex.
constexpr int kStateOffset = 0;
// Room for one 64-bit pointer at kStateOffset.
constexpr int kEditExtra = 8;
constexpr DWORD kDefaultLimit = 32767;
// Used when EM_LIMITTEXT asks for 0 or for more than this.
constexpr DWORD kMaxLimit = 0x7FFFFFFE;
constexpr int kDefaultMargin = 1;

// ---- the clipboard hook --------------------------------------------------------------------

std::mutex g_clipMutex;
// Guarded by g_clipMutex together with the fallback text below. Each half is tested by itself, so
// a hook set with only one function leaves the other direction on the fallback.
EditClipboard g_clipHooks;
std::string g_clipText;
bool g_clipHas = false;

// The hook runs with g_clipMutex held, so it must not come back into clipPut, clipGet or
// setEditClipboard on the same thread.
bool clipPut(const std::string& s) {
    std::lock_guard<std::mutex> g(g_clipMutex);
    if (g_clipHooks.put)
        return g_clipHooks.put(s);
    g_clipText = s;
    g_clipHas = true;
    return true;
}

// False means there is nothing to paste. The fallback assigns s even then, so callers must look at
// the result and not at the string.
bool clipGet(std::string& s) {
    std::lock_guard<std::mutex> g(g_clipMutex);
    if (g_clipHooks.get)
        return g_clipHooks.get(s);
    s = g_clipText;
    return g_clipHas;
}

// ---- UTF-8 steps ---------------------------------------------------------------------------

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Answers the start of the following character, or the text's size at the end. In "a\r\nb", offset
// 1 leads to 3, so the caret never stands between the two bytes of a line break.
std::size_t nextChar(const std::string& t, std::size_t at) {
    if (at >= t.size())
        return t.size();
    if (t[at] == '\r' && at + 1 < t.size() && t[at + 1] == '\n')
        return at + 2;  // a line break is one step
    ++at;
    while (at < t.size() && continuation(t[at]))
        ++at;
    return at;
}

// The mirror of nextChar: in "a\r\nb", offset 3 leads back to 1. Offsets past the end count as the
// end.
std::size_t prevChar(const std::string& t, std::size_t at) {
    if (at == 0)
        return 0;
    at = std::min(at, t.size());
    if (at >= 2 && t[at - 1] == '\n' && t[at - 2] == '\r')
        return at - 2;
    --at;
    while (at > 0 && continuation(t[at]))
        --at;
    return at;
}

// The nearest character start at or before `at`.
std::size_t snapChar(const std::string& t, std::size_t at) {
    // The end of the text is a valid position and stays as it is. Inside a CR LF pair the result
    // is the place before the CR.
    at = std::min(at, t.size());
    while (at > 0 && at < t.size() && continuation(t[at]))
        --at;
    if (at > 0 && at < t.size() && t[at] == '\n' && t[at - 1] == '\r')
        --at;
    return at;
}

// Cuts s to at most n bytes without splitting a character.
void cutTo(std::string& s, std::size_t n) {
    if (s.size() <= n)
        return;
    // s[n] is the first byte to go; while it is a continuation byte, its character began earlier
    // and must go too. Cutting "aé" (61 C3 A9) to 2 bytes leaves "a".
    while (n > 0 && continuation(s[n]))
        --n;
    s.resize(n);
}

// Every byte of a multi-byte character counts as part of a word, so callers may test just the
// first one. The range test comes before isalnum, which then sees ASCII only.
bool wordChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || u == '_';
}

// ---- state ---------------------------------------------------------------------------------

struct Line {
    // The next line's start may lie beyond this line's end: the bytes between are the line break
    // or the space at which the line was wrapped.
    std::size_t start = 0;
    std::size_t end = 0;  // shown text ends here (before the break)
};

// One per window, created at WM_NCCREATE and deleted at WM_NCDESTROY. Offsets always refer to the
// real text, even when a password is shown as other characters.
struct EditState {
    std::string text;
    std::size_t anchor = 0;  // the fixed end of the selection
    std::size_t caret = 0;   // the moving end, where the caret stands
    // Bounds what replaceSelection inserts; setText stores its text without looking at it.
    DWORD limit = kDefaultLimit;
    bool modified = false;
    // One level of undo, as the classic control: undoing again redoes.
    bool canUndo = false;
    // The text and selection to go back to. undo() swaps them with the current ones, which is what
    // makes a second undo a redo.
    std::string undoText;
    std::size_t undoAnchor = 0, undoCaret = 0;
    // Null stands for the stock system font. The handle belongs to whoever sent WM_SETFONT and is
    // not deleted here.
    HFONT font = nullptr;
    int marginLeft = kDefaultMargin, marginRight = kDefaultMargin;
    // Zero shows the real text even with ES_PASSWORD.
    char passwordChar = '*';
    int firstLine = 0;  // multi-line: the line at the top
    int xOffset = 0;    // pixels scrolled horizontally
    // The window named as parent at creation: it gets the notifications even
    // when the edit is not a child window.
    HWND parent = nullptr;
    bool focused = false;
    // A dialog's keyboard handling asked for the control's codes with a message:
    // the control is in a dialog, whose Enter and Escape keys it hands on.
    bool inDialog = false;
    bool selecting = false;  // mouse selection under capture
    std::string pending;     // bytes of a character still arriving through WM_CHAR
    std::vector<Line> lines;
    // While false, lines and lineHeight may describe an earlier text or font. layout() is the only
    // place that sets it to true.
    bool layoutValid = false;
    // Kept at 1 or more by layout(), because it is used as a divisor.
    int lineHeight = 16;
    int caretX = 0;  // preferred x for up and down
};

// Null before WM_NCCREATE and again from WM_NCDESTROY on; editProc passes such messages to the
// default procedure.
EditState* stateOf(HWND hwnd) { return reinterpret_cast<EditState*>(GetWindowLongPtrA(hwnd, kStateOffset)); }

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

bool multiLine(HWND hwnd) { return (styleOf(hwnd) & ES_MULTILINE) != 0; }

// The recorded parent is checked with IsWindow because it may be destroyed before an edit that is
// not its child.
HWND parentOf(HWND hwnd) {
    EditState* e = stateOf(hwnd);
    if (e && e->parent && IsWindow(e->parent))
        return e->parent;
    return GetParent(hwnd);
}

// Sent, not posted: the parent's handler has finished before the next step of the caller runs, and
// it may already have sent messages back to this edit.
void notify(HWND hwnd, WORD code) {
    HWND parent = parentOf(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// A DC of the client area with the control's font selected.
class FontDC {
public:
    // A null DC is tolerated: dc() then answers null and extent() measures 0.
    explicit FontDC(HWND hwnd, const EditState& e) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
        if (dc_)
            old_ = SelectObject(dc_, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(SYSTEM_FONT));
    }
    ~FontDC() {
        if (dc_) {
            // The old font goes back in before the release, so the DC does not keep a font the
            // application may delete.
            SelectObject(dc_, old_);
            ReleaseDC(hwnd_, dc_);
        }
    }
    // A copy would restore and release the same DC twice.
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// What is shown for text[from, to): the text, or one password character per character.
std::string shownText(HWND hwnd, const EditState& e, std::size_t from, std::size_t to) {
    // Multi-line edits are never masked. Masked text has other byte lengths than the real text
    // ("aé" is 3 bytes but shows as "**"), so widths have to be measured on this result and not on
    // e.text.
    if (!(styleOf(hwnd) & ES_PASSWORD) || multiLine(hwnd) || !e.passwordChar)
        return e.text.substr(from, to - from);
    std::string out;
    for (std::size_t i = from; i < to; i = nextChar(e.text, i))
        out.push_back(e.passwordChar);
    return out;
}

int extent(HDC dc, const std::string& s) {
    SIZE sz{0, 0};
    if (dc && !s.empty())
        GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &sz);
    return sz.cx;
}

// Only the left and right margins are taken off. The right edge never falls left of the left edge,
// so the width is 0 or more even in a tiny window.
RECT formatRect(HWND hwnd, const EditState& e) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    rc.left += e.marginLeft;
    rc.right = std::max(rc.left, rc.right - e.marginRight);
    return rc;
}

// Only multi-line edits without any horizontal scrolling wrap; scrollToCaret and EM_LINESCROLL
// rely on this to leave xOffset alone in them.
bool wraps(HWND hwnd) {
    DWORD s = styleOf(hwnd);
    return (s & ES_MULTILINE) && !(s & ES_AUTOHSCROLL) && !(s & WS_HSCROLL);
}

// Splits the text into lines: at "\r\n" (and a lone "\n"), and, in wrapping
// multi-line edits, at the last space that keeps a line within the width.
void layout(HWND hwnd, EditState& e) {
    // Cheap when nothing changed, so functions that need the line table call it freely. Afterwards
    // e.lines holds at least one entry, even for an empty text, and callers index it on that
    // promise.
    if (e.layoutValid)
        return;
    FontDC fdc(hwnd, e);
    TEXTMETRICA tm{};
    if (fdc.dc() && GetTextMetricsA(fdc.dc(), &tm))
        e.lineHeight = std::max<int>(1, tm.tmHeight);
    e.lines.clear();
    if (!multiLine(hwnd)) {
        e.lines.push_back(Line{0, e.text.size()});
        e.layoutValid = true;
        return;
    }
    RECT fr = formatRect(hwnd, e);
    int width = fr.right - fr.left;
    bool wrap = wraps(hwnd) && width > 0;
    std::size_t at = 0;
    const std::string& t = e.text;
    for (;;) {
        std::size_t brk = t.find('\n', at);
        // Finds where the visible part ends, leaving out the '\r' of a pair. In "ab\r\ncd" the
        // '\n' is at 3, so the line is 0 to 2 and the next one starts at 4.
        std::size_t hardEnd = brk == std::string::npos ? t.size() : (brk > at && t[brk - 1] == '\r' ? brk - 1 : brk);
        std::size_t start = at;
        while (wrap && start < hardEnd && extent(fdc.dc(), t.substr(start, hardEnd - start)) > width) {
            // Longest prefix that fits, then back to a space when there is one.
            std::size_t fit = start, probe = start;
            // Grows the prefix one whole character at a time and stops at the first that no longer
            // fits, so a multi-byte character is not split by wrapping.
            while (probe < hardEnd) {
                std::size_t n = nextChar(t, probe);
                if (extent(fdc.dc(), t.substr(start, n - start)) > width)
                    break;
                probe = fit = n;
            }
            // Without this step a box narrower than one character would make no progress and the
            // loop would not end.
            if (fit == start)
                fit = nextChar(t, start);  // one character wider than the box still goes on the line
            std::size_t space = t.rfind(' ', fit - 1);
            std::size_t end = fit, next = fit;
            // With "one two" and room for "one tw", fit is 6 and the space is at 3: the line is 0
            // to 3 and the next starts at 4, so the space is shown on neither. A space at the very
            // start is not used, as it would give an empty line. Without a usable space the word
            // is split at fit.
            if (fit < hardEnd && space != std::string::npos && space >= start && space + 1 > start && space > start) {
                end = space;
                next = space + 1;
            }
            e.lines.push_back(Line{start, end});
            start = next;
        }
        // Also adds the empty line after a closing break: "ab\r\n" gives 0 to 2 and then 4 to 4,
        // where the caret can stand.
        e.lines.push_back(Line{start, hardEnd});
        if (brk == std::string::npos)
            break;
        at = brk + 1;
    }
    e.layoutValid = true;
}

// Searches from the end for the last line that starts at or before the offset. An offset within a
// line break therefore belongs to the line it ends, and one where a word was split belongs to the
// lower line. The first line starts at 0, so a line is always found.
int lineOf(HWND hwnd, EditState& e, std::size_t offset) {
    layout(hwnd, e);
    for (std::size_t i = e.lines.size(); i-- > 0;)
        if (e.lines[i].start <= offset)
            return static_cast<int>(i);
    return 0;
}

// Counts whole lines only: a client height of 100 with 16-pixel lines gives 6. The minimum of 1
// keeps paging and scrolling moving in a very low window.
int visibleLines(HWND hwnd, EditState& e) {
    layout(hwnd, e);
    RECT rc;
    GetClientRect(hwnd, &rc);
    return std::max(1, static_cast<int>(rc.bottom - rc.top) / e.lineHeight);
}

// The highest line that may stand at the top: 10 lines with 6 visible give 4. It is 0 when
// everything fits.
int maxFirstLine(HWND hwnd, EditState& e) {
    return std::max(0, static_cast<int>(e.lines.size()) - visibleLines(hwnd, e));
}

// x of an offset on its line, in format coordinates before horizontal scrolling.
int lineX(HWND hwnd, EditState& e, HDC dc, const Line& l, std::size_t offset) {
    RECT fr = formatRect(hwnd, e);
    int width = fr.right - fr.left;
    std::string whole = shownText(hwnd, e, l.start, l.end);
    int full = extent(dc, whole);
    int base = 0;
    DWORD align = styleOf(hwnd) & (ES_CENTER | ES_RIGHT);
    // Centred or right alignment moves the line only while it is narrower than the box: 40 pixels
    // centred in 100 start at 30. A wider single line starts at 0, which is what horizontal
    // scrolling counts from.
    if (full < width || multiLine(hwnd)) {
        if (align == ES_RIGHT)
            base = std::max(0, width - full);
        else if (align == ES_CENTER)
            base = std::max(0, (width - full) / 2);
    }
    // Offsets inside a line break or a swallowed space are drawn at the line's end.
    std::size_t o = std::clamp(offset, l.start, l.end);
    return base + extent(dc, shownText(hwnd, e, l.start, o));
}

// The offset on a line nearest to x (format coordinates before scrolling).
std::size_t offsetAtX(HWND hwnd, EditState& e, HDC dc, const Line& l, int x) {
    // Measures the line up to each character boundary and keeps the nearest. A tie stays with the
    // earlier offset, so a click exactly on the middle of a character lands before it.
    std::size_t best = l.start;
    int bestDist = std::abs(lineX(hwnd, e, dc, l, l.start) - x);
    for (std::size_t i = l.start; i < l.end;) {
        i = nextChar(e.text, i);
        int d = std::abs(lineX(hwnd, e, dc, l, i) - x);
        if (d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return best;
}

void updateScrollBars(HWND hwnd, EditState& e) {
    if (!multiLine(hwnd))
        return;
    layout(hwnd, e);
    // With 10 lines and 6 visible the range is 0 to 9 and the page 6, so the bar's last position
    // is 9 - 6 + 1 = 4, the same as maxFirstLine.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, static_cast<int>(e.lines.size()) - 1),
                  static_cast<UINT>(visibleLines(hwnd, e)), e.firstLine, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void placeCaret(HWND hwnd, EditState& e) {
    // A thread has one caret, so an edit without the focus must not move it: it may belong to
    // another window.
    if (!e.focused)
        return;
    layout(hwnd, e);
    FontDC fdc(hwnd, e);
    int li = lineOf(hwnd, e, e.caret);
    RECT fr = formatRect(hwnd, e);
    int x = fr.left + lineX(hwnd, e, fdc.dc(), e.lines[static_cast<std::size_t>(li)], e.caret) - e.xOffset;
    int y = (multiLine(hwnd) ? li - e.firstLine : 0) * e.lineHeight;
    // At the end of a full line x can equal the right edge, where the one-pixel caret would be
    // outside the formatting rectangle.
    SetCaretPos(std::min(x, static_cast<int>(fr.right) - 1), y);
}

// Scrolls so the caret is in view; answers whether anything moved.
bool scrollToCaret(HWND hwnd, EditState& e) {
    // Changes only firstLine and xOffset; painting and moving the caret are left to the caller's
    // refresh().
    layout(hwnd, e);
    bool moved = false;
    int li = lineOf(hwnd, e, e.caret);
    if (multiLine(hwnd)) {
        int vis = visibleLines(hwnd, e);
        int first = e.firstLine;
        // Moves the least that is needed: the caret's line becomes the top line when it was above
        // the view and the bottom line when it was below.
        if (li < first)
            first = li;
        else if (li >= first + vis)
            first = li - vis + 1;
        first = std::clamp(first, 0, maxFirstLine(hwnd, e));
        if (first != e.firstLine) {
            e.firstLine = first;
            moved = true;
        }
    }
    if (!wraps(hwnd)) {
        FontDC fdc(hwnd, e);
        RECT fr = formatRect(hwnd, e);
        int width = fr.right - fr.left;
        int x = lineX(hwnd, e, fdc.dc(), e.lines[static_cast<std::size_t>(li)], e.caret);
        // Leaves a third of the width free so that the next few characters do not scroll again.
        // With width 90 and xOffset 0, a caret at 200 gives 200 - 90 + 1 + 30 = 141 and so stands
        // at 59; moving back to 100 gives 70 and it stands at 30.
        int off = e.xOffset;
        if (x < off)
            off = std::max(0, x - width / 3);
        else if (x >= off + width)
            off = x - width + 1 + width / 3;
        if (off != e.xOffset) {
            e.xOffset = std::max(0, off);
            moved = true;
        }
    }
    return moved;
}

// Brings what others see in line with the state: stored text, scroll bar, caret and picture. It
// does not scroll by itself, so firstLine and xOffset must be final before it is called. The
// default procedure is called directly; sending WM_SETTEXT to the window would run setText and
// reset the selection.
void refresh(HWND hwnd, EditState& e) {
    // The stored window text serves other threads' GetWindowTextA.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
    updateScrollBars(hwnd, e);
    placeCaret(hwnd, e);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Every caret movement comes through here, and both ends are snapped, so callers may pass offsets
// from messages unchecked. The caret end decides the scrolling; the anchor may stay out of view.
void setSelection(HWND hwnd, EditState& e, std::size_t anchor, std::size_t caret) {
    e.anchor = snapChar(e.text, anchor);
    e.caret = snapChar(e.text, caret);
    scrollToCaret(hwnd, e);
    refresh(hwnd, e);
}

// The selection runs from selMin up to but not including selMax, and it is empty when both are
// equal.
std::size_t selMin(const EditState& e) { return std::min(e.anchor, e.caret); }
std::size_t selMax(const EditState& e) { return std::max(e.anchor, e.caret); }

// Whether the text fits where the style does not allow scrolling.
bool fits(HWND hwnd, EditState& e) {
    DWORD s = styleOf(hwnd);
    // Callers ask right after changing the text, so an older line table must not answer. The table
    // built here matches the text being tried.
    e.layoutValid = false;
    layout(hwnd, e);
    if (!(s & ES_MULTILINE)) {
        if (s & ES_AUTOHSCROLL)
            return true;
        // Measured on the shown text, so a password field is judged by its mask characters.
        FontDC fdc(hwnd, e);
        RECT fr = formatRect(hwnd, e);
        return extent(fdc.dc(), shownText(hwnd, e, 0, e.text.size())) <= fr.right - fr.left;
    }
    if (s & (ES_AUTOVSCROLL | WS_VSCROLL))
        return true;
    return static_cast<int>(e.lines.size()) <= visibleLines(hwnd, e);
}

// Replaces the selection with `add`, within the limit and the room the style
// gives; EN_MAXTEXT when something was cut. Answers whether the text changed.
bool replaceSelection(HWND hwnd, EditState& e, std::string add, bool keepUndo) {
    // The one way in which typed, pasted, deleted and EM_REPLACESEL text reaches e.text. An empty
    // `add` deletes the selection. The order is: filter by style, cut to the limit, try the fit,
    // then record undo and notify.
    DWORD s = styleOf(hwnd);
    if (!(s & ES_MULTILINE)) {
        // A single line takes no line breaks: the text stops at the first one.
        std::size_t cut = add.find_first_of("\r\n");
        if (cut != std::string::npos)
            add.resize(cut);
    }
    if (s & ES_UPPERCASE)
        for (char& c : add)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else if (s & ES_LOWERCASE)
        for (char& c : add)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t from = selMin(e), to = selMax(e);
    // The selected bytes make room for new ones: 8 bytes with 3 selected keep 5, so a limit of 10
    // leaves 5 and a 7-byte insertion is cut to 5. When the kept text already fills the limit,
    // nothing of `add` remains, but the selection is still deleted.
    std::size_t kept = e.text.size() - (to - from);
    bool truncated = false;
    if (kept + add.size() > e.limit) {
        cutTo(add, e.limit > kept ? e.limit - kept : 0);
        truncated = true;
    }
    if (add.empty() && from == to) {
        if (truncated)
            notify(hwnd, EN_MAXTEXT);
        return false;
    }
    // Kept for two uses: each retry below starts from it, and it becomes the undo text.
    std::string before = e.text;
    std::size_t beforeAnchor = e.anchor, beforeCaret = e.caret;
    e.text.replace(from, to - from, add);
    // Where the style gives no room to scroll, the insertion shrinks until it fits.
    while (!fits(hwnd, e) && !add.empty()) {
        truncated = true;
        // Drops the last whole character. Rebuilding from `before` keeps `from` and `to` valid for
        // each try. The loop also ends when nothing is left to insert, even if the remaining text
        // does not fit.
        cutTo(add, prevChar(add, add.size()));
        e.text = before;
        e.text.replace(from, to - from, add);
    }
    if (truncated)
        notify(hwnd, EN_MAXTEXT);
    // Covers an insertion that was squeezed out completely and a selection replaced by equal text.
    // Selection, undo and the modified flag stay as they were, and the parent gets neither
    // EN_UPDATE nor EN_CHANGE.
    if (e.text == before) {
        e.layoutValid = false;
        return false;
    }
    if (keepUndo) {
        e.undoText = std::move(before);
        e.undoAnchor = beforeAnchor;
        e.undoCaret = beforeCaret;
        e.canUndo = true;
    }
    e.anchor = e.caret = from + add.size();
    e.modified = true;
    e.layoutValid = false;
    // Deleting lines can leave the top line beyond the new last position, so it is clamped before
    // scrolling to the caret.
    e.firstLine = std::clamp(e.firstLine, 0, maxFirstLine(hwnd, e));
    scrollToCaret(hwnd, e);
    // Sent before the stored window text and the picture are brought up to date by refresh();
    // EN_CHANGE follows when both steps are done.
    notify(hwnd, EN_UPDATE);
    refresh(hwnd, e);
    notify(hwnd, EN_CHANGE);
    return true;
}

// Asked by the handlers for typing, deleting and pasting. EM_REPLACESEL and WM_SETTEXT do not ask,
// so a program can still fill a read-only edit.
bool readOnly(HWND hwnd) { return (styleOf(hwnd) & ES_READONLY) != 0; }

void scrollLines(HWND hwnd, EditState& e, int first, bool notifyParent) {
    layout(hwnd, e);
    // Callers pass unchecked sums such as firstLine - 3. Clamping first means that scrolling
    // against an end sends no EN_VSCROLL and repaints nothing.
    first = std::clamp(first, 0, maxFirstLine(hwnd, e));
    if (first == e.firstLine)
        return;
    if (notifyParent)
        notify(hwnd, EN_VSCROLL);
    e.firstLine = first;
    refresh(hwnd, e);
}

void onVScroll(HWND hwnd, EditState& e, WPARAM wp) {
    if (!multiLine(hwnd))
        return;
    layout(hwnd, e);
    int vis = visibleLines(hwnd, e);
    int first = e.firstLine;
    switch (LOWORD(wp)) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= vis; break;
    case SB_PAGEDOWN: first += vis; break;
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = maxFirstLine(hwnd, e); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: first = static_cast<short>(HIWORD(wp)); break;
    default: return;
    }
    scrollLines(hwnd, e, first, true);
}

// One arrow click moves by half a line height, a page by the width of the formatting rectangle.
// EN_HSCROLL goes out before the offset changes, and only when it will change.
void onHScroll(HWND hwnd, EditState& e, WPARAM wp) {
    RECT fr = formatRect(hwnd, e);
    int width = fr.right - fr.left;
    int off = e.xOffset;
    switch (LOWORD(wp)) {
    case SB_LINELEFT: off -= std::max(1, e.lineHeight / 2); break;
    case SB_LINERIGHT: off += std::max(1, e.lineHeight / 2); break;
    case SB_PAGELEFT: off -= width; break;
    case SB_PAGERIGHT: off += width; break;
    case SB_LEFT: off = 0; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: off = static_cast<short>(HIWORD(wp)); break;
    default: return;
    }
    off = std::max(0, off);
    if (off == e.xOffset)
        return;
    notify(hwnd, EN_HSCROLL);
    e.xOffset = off;
    refresh(hwnd, e);
}

// ---- painting ------------------------------------------------------------------------------

void paint(HWND hwnd, EditState& e, HDC dc) {
    layout(hwnd, e);
    DWORD s = styleOf(hwnd);
    bool enabled = (s & WS_DISABLED) == 0;
    // Disabled and read-only edits ask with the static control's message, so a parent can colour
    // them apart from editable ones.
    UINT colourMsg = (!enabled || (s & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HFONT font = e.font ? e.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    HGDIOBJ oldFont = SelectObject(dc, font);
    HWND parent = parentOf(hwnd);
    // The parent gets the DC itself and may set its text colour and background while answering.
    // Without a parent or a brush the default procedure supplies one.
    LRESULT brush = parent ? SendMessageA(parent, colourMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)) : 0;
    if (!brush)
        brush = DefWindowProcA(hwnd, colourMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, reinterpret_cast<HBRUSH>(brush));
    // Read after the parent and the disabled state have had their say. It is put back for each
    // line, because drawing a selection changes the DC's colour.
    COLORREF textColour = GetTextColor(dc);
    RECT fr = formatRect(hwnd, e);
    // Keeps scrolled text out of the margins. The DC takes its own copy of the region, so the
    // handle can be deleted at once.
    HRGN clip = CreateRectRgn(fr.left, rc.top, fr.right, rc.bottom);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    bool showSel = e.focused || (s & ES_NOHIDESEL);
    std::size_t a = selMin(e), b = selMax(e);
    int first = multiLine(hwnd) ? e.firstLine : 0;
    // One line more than the whole ones, for the line cut off by the lower edge.
    int vis = multiLine(hwnd) ? visibleLines(hwnd, e) + 1 : 1;
    SetBkMode(dc, TRANSPARENT);
    for (int i = first; i < static_cast<int>(e.lines.size()) && i < first + vis; ++i) {
        const Line& l = e.lines[static_cast<std::size_t>(i)];
        int y = (i - first) * e.lineHeight;
        int x0 = fr.left - e.xOffset;
        std::string shown = shownText(hwnd, e, l.start, l.end);
        int base = lineX(hwnd, e, dc, l, l.start);
        SetTextColor(dc, textColour);
        if (!shown.empty())
            TextOutA(dc, x0 + base, y, shown.data(), static_cast<int>(shown.size()));
        if (showSel && a < b && b > l.start && a < l.end + (i + 1 < static_cast<int>(e.lines.size()) ? 1 : 0)) {
            // Limits the selection to this line: with a line from 10 to 20 and a selection from 5
            // to 14, bytes 10 to 14 are highlighted. The line has already been drawn in the normal
            // colour, and this part is painted over it.
            std::size_t sa = std::max(a, l.start), sb = std::min(b, l.end);
            int xa = x0 + lineX(hwnd, e, dc, l, sa), xb = x0 + lineX(hwnd, e, dc, l, sb);
            RECT sel{xa, y, xb, y + e.lineHeight};
            if (sb > sa) {
                FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                std::string part = shownText(hwnd, e, sa, sb);
                TextOutA(dc, xa, y, part.data(), static_cast<int>(part.size()));
            }
        }
    }
    // The clip is lifted and the caret drawn after the text, because the background fill and the
    // text would otherwise cover it.
    SelectClipRgn(dc, nullptr);
    drawCaret(hwnd, dc);
    SelectObject(dc, oldFont);
}

// ---- keys and mouse ------------------------------------------------------------------------

bool shiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
// The high bit of GetKeyState tells that the key is down; the low bit is only the toggle state.
bool ctrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// Skips separators first and then the word before them. In "foo, bar", offset 8 leads to 5 and
// offset 5 leads to 0.
std::size_t wordLeft(const std::string& t, std::size_t at) {
    while (at > 0 && !wordChar(t[prevChar(t, at)]))
        at = prevChar(t, at);
    while (at > 0 && wordChar(t[prevChar(t, at)]))
        at = prevChar(t, at);
    return at;
}

// Skips the rest of the word and then the separators, so it stops at the start of the next word:
// in "foo, bar", offset 0 leads to 5.
std::size_t wordRight(const std::string& t, std::size_t at) {
    while (at < t.size() && wordChar(t[at]))
        at = nextChar(t, at);
    while (at < t.size() && !wordChar(t[at]))
        at = nextChar(t, at);
    return at;
}

// Without `extend` the anchor follows and the selection becomes empty. Vertical moves pass keepX,
// so caretX keeps its column while the caret passes through shorter lines.
void moveCaret(HWND hwnd, EditState& e, std::size_t to, bool extend, bool keepX = false) {
    std::size_t anchor = extend ? e.anchor : to;
    setSelection(hwnd, e, anchor, to);
    if (!keepX) {
        FontDC fdc(hwnd, e);
        int li = lineOf(hwnd, e, e.caret);
        e.caretX = lineX(hwnd, e, fdc.dc(), e.lines[static_cast<std::size_t>(li)], e.caret);
    }
}

// Lines outside the text count as the first or last one. x is measured from the line's unscrolled
// start, so callers working with window positions add xOffset first.
std::size_t offsetOnLine(HWND hwnd, EditState& e, int line, int x) {
    layout(hwnd, e);
    line = std::clamp(line, 0, static_cast<int>(e.lines.size()) - 1);
    FontDC fdc(hwnd, e);
    return offsetAtX(hwnd, e, fdc.dc(), e.lines[static_cast<std::size_t>(line)], x);
}

void copySelection(EditState& e, HWND hwnd) {
    if (styleOf(hwnd) & ES_PASSWORD)
        return;  // a password is never copied out
    // With an empty selection the clipboard keeps its former content.
    if (selMax(e) > selMin(e))
        clipPut(e.text.substr(selMin(e), selMax(e) - selMin(e)));
}

// Deletion is a replacement by nothing, so it gets the undo step and notifications of
// replaceSelection.
void clearSelection(HWND hwnd, EditState& e) {
    if (!readOnly(hwnd) && selMax(e) > selMin(e))
        replaceSelection(hwnd, e, "", true);
}

void paste(HWND hwnd, EditState& e) {
    std::string s;
    if (readOnly(hwnd) || !clipGet(s))
        return;
    // One character that is not a digit refuses the whole paste: "12a" beeps and inserts nothing,
    // and so does "12" followed by a line break.
    if ((styleOf(hwnd) & ES_NUMBER) && s.find_first_not_of("0123456789") != std::string::npos) {
        MessageBeep(0);
        return;
    }
    replaceSelection(hwnd, e, s, true);
}

void undo(HWND hwnd, EditState& e) {
    if (!e.canUndo)
        return;
    // After the swap undoText holds the text just left, so canUndo stays true. Typing "b" after
    // "a" and undoing gives "a"; undoing again gives "ab".
    std::swap(e.text, e.undoText);
    std::swap(e.anchor, e.undoAnchor);
    std::swap(e.caret, e.undoCaret);
    e.anchor = snapChar(e.text, e.anchor);
    e.caret = snapChar(e.text, e.caret);
    e.modified = true;
    // The line table still describes the other text, so it is rebuilt before firstLine is clamped
    // against it.
    e.layoutValid = false;
    layout(hwnd, e);
    e.firstLine = std::clamp(e.firstLine, 0, maxFirstLine(hwnd, e));
    scrollToCaret(hwnd, e);
    notify(hwnd, EN_UPDATE);
    refresh(hwnd, e);
    notify(hwnd, EN_CHANGE);
}

// Enter without ES_WANTRETURN in a multi-line edit of a dialog runs the
// dialog's default button; Escape closes the dialog. Both are posted, as the
// dialog may destroy the control when it acts on them.
bool handsKeyToDialog(HWND hwnd, const EditState& e, WPARAM vk) {
    // inDialog is set by WM_GETDLGCODE only when a message came with the question, so a plain
    // window's edit keeps its Enter and Escape.
    if (!e.inDialog || !multiLine(hwnd))
        return false;
    HWND dialog = parentOf(hwnd);
    if (!dialog)
        return false;
    if (vk == VK_ESCAPE) {
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        return true;
    }
    if (vk == VK_RETURN && !(styleOf(hwnd) & ES_WANTRETURN)) {
        LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        // The high word tells whether the dialog has a default button; without that mark the low
        // word means nothing, and IDOK is used.
        int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
        return true;
    }
    return false;
}

void onKeyDown(HWND hwnd, EditState& e, WPARAM vk) {
    // Comes first: a key that was handed on must not move the caret or edit the text as well.
    if (handsKeyToDialog(hwnd, e, vk))
        return;
    layout(hwnd, e);
    bool shift = shiftDown(), ctrl = ctrlDown();
    bool multi = multiLine(hwnd);
    int li = lineOf(hwnd, e, e.caret);
    // Refers into e.lines, so it is valid only until the text is laid out again. The cases below
    // take its offsets before they call anything that could do so.
    const Line& line = e.lines[static_cast<std::size_t>(li)];
    switch (vk) {
    case VK_LEFT:
        // An arrow without Shift first collapses the selection to the edge it points to, and does
        // not step further.
        if (!shift && selMax(e) > selMin(e))
            moveCaret(hwnd, e, selMin(e), false);
        else
            moveCaret(hwnd, e, ctrl ? wordLeft(e.text, e.caret) : prevChar(e.text, e.caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && selMax(e) > selMin(e))
            moveCaret(hwnd, e, selMax(e), false);
        else
            moveCaret(hwnd, e, ctrl ? wordRight(e.text, e.caret) : nextChar(e.text, e.caret), shift);
        break;
    case VK_HOME: moveCaret(hwnd, e, ctrl ? 0 : line.start, shift); break;
    case VK_END: moveCaret(hwnd, e, ctrl ? e.text.size() : line.end, shift); break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!multi) {
            // A single line has nothing above or below, so Up and Down act as Left and Right; the
            // page keys do nothing.
            if (vk == VK_UP || vk == VK_DOWN)
                moveCaret(hwnd, e, vk == VK_UP ? prevChar(e.text, e.caret) : nextChar(e.text, e.caret), shift);
            break;
        }
        int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : visibleLines(hwnd, e);
        int target = li + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step);
        if (target < 0 || target >= static_cast<int>(e.lines.size())) {
            target = std::clamp(target, 0, static_cast<int>(e.lines.size()) - 1);
            if (target == li)
                break;
        }
        // Scrolls the view by the same number of lines as the caret moves, so the caret keeps its
        // row where there is room. No EN_VSCROLL is sent for this.
        if (vk == VK_PRIOR || vk == VK_NEXT)
            scrollLines(hwnd, e, e.firstLine + (vk == VK_PRIOR ? -step : step), false);
        int x = e.caretX;
        moveCaret(hwnd, e, offsetOnLine(hwnd, e, target, x), shift, true);
        break;
    }
    case VK_DELETE:
        if (readOnly(hwnd))
            break;
        if (shift) {
            copySelection(e, hwnd);
            clearSelection(hwnd, e);
        } else if (selMax(e) > selMin(e)) {
            clearSelection(hwnd, e);
        } else if (e.caret < e.text.size()) {
            std::size_t to = ctrl ? wordRight(e.text, e.caret) : nextChar(e.text, e.caret);
            // Forward delete selects the next character, or with Ctrl up to the next word, and
            // then removes it like any selection. A CR LF pair goes in one step.
            e.anchor = to;
            replaceSelection(hwnd, e, "", true);
        }
        break;
    case VK_INSERT:
        if (ctrl)
            copySelection(e, hwnd);
        else if (shift)
            paste(hwnd, e);
        break;
    default: break;
    }
}

// Takes one WM_CHAR byte or code point; answers the whole character once complete.
bool collectChar(EditState& e, WPARAM wp, std::string& out) {
    // Larger values cannot be single bytes and are taken as code points. Surrogates and values
    // above 0x10FFFF have no UTF-8 form and are refused.
    if (wp > 0xFF) {
        auto cp = static_cast<uint32_t>(wp);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp < 0x800) {
            out = {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
        } else if (cp < 0x10000) {
            out = {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
        } else {
            out = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                   char(0x80 | (cp & 0x3F))};
        }
        return true;
    }
    auto b = static_cast<unsigned char>(wp);
    if (b < 0x80) {
        // An ASCII byte can never continue a character, so a half-arrived one is dropped here and
        // not joined to later bytes.
        e.pending.clear();
        out = std::string(1, static_cast<char>(b));
        return true;
    }
    if ((b & 0xC0) == 0x80) {
        if (e.pending.empty())
            return false;  // a stray continuation byte
        e.pending.push_back(static_cast<char>(b));
    } else {
        // A new lead byte also replaces an unfinished character.
        e.pending.assign(1, static_cast<char>(b));
    }
    auto lead = static_cast<unsigned char>(e.pending[0]);
    // The lead byte tells the length: for E2 82 AC it is 3, so the first two calls answer false
    // and the third gives the whole "€".
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (e.pending.size() < need)
        return false;
    // The swap leaves the caller's old string in pending, so it is cleared afterwards.
    out.swap(e.pending);
    e.pending.clear();
    return true;
}

void onChar(HWND hwnd, EditState& e, WPARAM wp) {
    DWORD s = styleOf(hwnd);
    switch (wp) {
    case 0x01:  // Ctrl+A
        setSelection(hwnd, e, 0, e.text.size());
        return;
    // Sent to the window and not called directly, so a subclass procedure sees the same messages
    // as from a menu.
    case 0x03: SendMessageA(hwnd, WM_COPY, 0, 0); return;
    case 0x16: SendMessageA(hwnd, WM_PASTE, 0, 0); return;
    case 0x18: SendMessageA(hwnd, WM_CUT, 0, 0); return;
    case 0x1A: SendMessageA(hwnd, WM_UNDO, 0, 0); return;
    case '\b':
        if (readOnly(hwnd))
            return;
        if (selMax(e) == selMin(e)) {
            if (e.caret == 0)
                return;
            // Without a selection, Backspace selects the character before the caret; removing it
            // then goes the same way as for a real selection.
            e.anchor = prevChar(e.text, e.caret);
        }
        replaceSelection(hwnd, e, "", true);
        return;
    case '\r':
    case '\n':
        // In a dialog, Enter without ES_WANTRETURN went to the default button.
        if (e.inDialog && !(s & ES_WANTRETURN))
            return;
        if ((s & ES_MULTILINE) && !readOnly(hwnd))
            replaceSelection(hwnd, e, "\r\n", true);
        return;
    case '\t':
        // A tab character reaches a dialog's edit only when WM_GETDLGCODE claimed it; a single
        // line ignores it.
        if ((s & ES_MULTILINE) && !readOnly(hwnd))
            replaceSelection(hwnd, e, "\t", true);
        return;
    default: break;
    }
    // Drops the control codes not handled above, such as the one Escape produces.
    if (wp < 0x20 || readOnly(hwnd))
        return;
    std::string ch;
    if (!collectChar(e, wp, ch))
        return;
    // Tested on the finished character, so a multi-byte letter beeps once and not once for each
    // byte.
    if ((s & ES_NUMBER) && !(ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9')) {
        MessageBeep(0);
        return;
    }
    replaceSelection(hwnd, e, ch, true);
}

std::size_t offsetAtPoint(HWND hwnd, EditState& e, POINT p) {
    layout(hwnd, e);
    // Rounds down for points above the window too: with a height of 16, y = -1 gives (-1 - 15) /
    // 16 = -1, while plain division would give 0. A drag above the top thus reaches the line
    // before it.
    int line = multiLine(hwnd) ? e.firstLine + static_cast<int>(p.y < 0 ? (p.y - e.lineHeight + 1) / e.lineHeight : p.y / e.lineHeight) : 0;
    RECT fr = formatRect(hwnd, e);
    return offsetOnLine(hwnd, e, line, p.x - fr.left + e.xOffset);
}

void onButtonDown(HWND hwnd, EditState& e, LPARAM lp, bool dbl) {
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    std::size_t at = offsetAtPoint(hwnd, e, p);
    // Widens from the clicked offset in both directions to the ends of the word. Between two
    // separators neither loop moves and the selection is empty. No capture is taken, so moving the
    // mouse afterwards does not change the selection.
    if (dbl) {
        std::size_t from = at, to = at;
        while (from > 0 && wordChar(e.text[prevChar(e.text, from)]))
            from = prevChar(e.text, from);
        while (to < e.text.size() && wordChar(e.text[to]))
            to = nextChar(e.text, to);
        setSelection(hwnd, e, from, to);
        return;
    }
    moveCaret(hwnd, e, at, shiftDown());
    e.selecting = true;
    // Capture keeps mouse moves coming when the pointer leaves the window, which lets a drag
    // scroll the text.
    SetCapture(hwnd);
}

void onMouseMove(HWND hwnd, EditState& e, LPARAM lp) {
    // Both conditions are needed: selecting tells that a drag began here, and the capture test
    // ends it when another window has taken the mouse.
    if (!e.selecting || GetCapture() != hwnd)
        return;
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    std::size_t at = offsetAtPoint(hwnd, e, p);
    // Moving within one character changes nothing, so the repaint is spared.
    if (at != e.caret)
        moveCaret(hwnd, e, at, true);
}

// ---- text in and out -----------------------------------------------------------------------

LRESULT copyOut(const std::string& s, WPARAM size, LPARAM buffer) {
    auto* buf = reinterpret_cast<char*>(buffer);
    if (!buf || size == 0)
        return 0;
    std::string t = s;
    // size includes the ending zero. With size 3, "aéb" may use 2 bytes, and as "é" would be split
    // only "a" is copied and 1 is returned.
    cutTo(t, static_cast<std::size_t>(size) - 1);
    std::memcpy(buf, t.data(), t.size());
    buf[t.size()] = 0;
    return static_cast<LRESULT>(t.size());
}

void setText(HWND hwnd, EditState& e, const char* text) {
    // A single line keeps line breaks it is given (shown as characters); only
    // what is typed or pasted stops at one.
    e.text = text ? text : "";
    // A text that ends inside a character loses the broken tail.
    std::size_t end = e.text.size(), back = end;
    // Walks back over at most three continuation bytes, the most a character can have, so that the
    // byte before `back` should be its lead.
    while (back > 0 && continuation(e.text[back - 1]) && end - back < 3)
        --back;
    if (back > 0 && back < end) {
        auto lead = static_cast<unsigned char>(e.text[back - 1]);
        std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // For "ab" followed by E2 82, the lead at offset 2 needs 3 bytes but has 2, so the text is
        // cut back to "ab".
        if (end - (back - 1) < need)
            e.text.resize(back - 1);
    } else if (end > 0 && static_cast<unsigned char>(e.text[end - 1]) >= 0xC0) {
        // A lead byte stands last with nothing behind it.
        e.text.resize(end - 1);
    }
    // A new text starts from scratch: caret at the beginning, no scrolling, not modified, and no
    // undo back to the old text.
    e.anchor = e.caret = 0;
    e.modified = false;
    e.canUndo = false;
    e.undoText.clear();
    e.firstLine = 0;
    e.xOffset = 0;
    e.layoutValid = false;
    // Only a single line reports a text set by the program; multi-line edits stay silent, as
    // documented for the Windows control.
    if (!multiLine(hwnd))
        notify(hwnd, EN_UPDATE);
    refresh(hwnd, e);
    if (!multiLine(hwnd))
        notify(hwnd, EN_CHANGE);
}

// The edit's own menu: Undo, Cut, Copy, Paste, Delete and Select All, greyed
// where they cannot act. The commands are the messages that do the work.
void contextMenu(HWND hwnd, EditState& e, LPARAM at) {
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    // Taking the focus runs handlers that may destroy the window. The address of e is only
    // compared here, so the test works even when the state is gone.
    if (!IsWindow(hwnd) || stateOf(hwnd) != &e)
        return;
    POINT pt{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (at == -1) {
        // From the keyboard: at the caret.
        pt = POINT{e.caretX, 0};
        ClientToScreen(hwnd, &pt);
    }
    const bool sel = selMax(e) > selMin(e);
    const bool ro = readOnly(hwnd), pw = (styleOf(hwnd) & ES_PASSWORD) != 0;
    auto state = [](bool on) { return MF_STRING | (on ? MF_ENABLED : MF_GRAYED); };
    HMENU menu = CreatePopupMenu();
    // The command ids are the message numbers themselves, so the chosen id can be sent to the
    // window as it is. Select All alone needs parameters and is sent separately below.
    AppendMenuA(menu, state(e.canUndo && !ro), WM_UNDO, "&Undo");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, state(sel && !ro && !pw), WM_CUT, "Cu&t");
    AppendMenuA(menu, state(sel && !pw), WM_COPY, "&Copy");
    AppendMenuA(menu, state(!ro && IsClipboardFormatAvailable(CF_TEXT)), WM_PASTE, "&Paste");
    AppendMenuA(menu, state(sel && !ro), WM_CLEAR, "&Delete");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, state(!e.text.empty() && !(selMin(e) == 0 && selMax(e) == e.text.size())), EM_SETSEL,
                "Select &All");
    // TPM_RETURNCMD makes the call answer the chosen id instead of sending WM_COMMAND; 0 means the
    // menu was dismissed.
    UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    // The menu runs its own message loop, in which the window may have been destroyed, so e is not
    // touched after this point.
    if (!cmd || !IsWindow(hwnd))
        return;
    if (cmd == EM_SETSEL)
        SendMessageA(hwnd, EM_SETSEL, 0, -1);
    else
        SendMessageA(hwnd, cmd, 0, 0);
}

// State exists from WM_NCCREATE to WM_NCDESTROY; messages outside that span take the default path.
// Most cases only decode parameters and call the functions above.
LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    EditState* ep = stateOf(hwnd);
    if (!ep) {
        if (msg == WM_NCCREATE) {
            ep = new EditState;
            SetWindowLongPtrA(hwnd, kStateOffset, reinterpret_cast<LONG_PTR>(ep));
            // The initial text is copied, and a name that is really a resource number is ignored.
            // The parent is recorded here because GetParent does not answer it for every window
            // style.
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
                ep->text = cs->lpszName;
            if (cs)
                ep->parent = cs->hwndParent;
            return DefWindowProcA(hwnd, msg, wp, lp);
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    EditState& e = *ep;
    switch (msg) {
    case WM_NCDESTROY:
        // Cleared before the delete, so that a message arriving during the default handling finds
        // no state instead of a freed one.
        SetWindowLongPtrA(hwnd, kStateOffset, 0);
        delete ep;
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CREATE:
        updateScrollBars(hwnd, e);
        return 0;
    case WM_SIZE:
        // A new width can change the wrapping and so the number of lines; the layout must be
        // redone before firstLine is clamped.
        e.layoutValid = false;
        layout(hwnd, e);
        e.firstLine = std::clamp(e.firstLine, 0, maxFirstLine(hwnd, e));
        // Scrolled only as far as the caret needs in the new width.
        e.xOffset = 0;
        scrollToCaret(hwnd, e);
        refresh(hwnd, e);
        return 0;
    // paint() fills the whole client area, so erasing it first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            paint(hwnd, e, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (wp)
            paint(hwnd, e, reinterpret_cast<HDC>(wp));
        return 0;
    case WM_SETFOCUS:
        e.focused = true;
        // The layout measures the font, and the caret created next takes its height from that.
        layout(hwnd, e);
        CreateCaret(hwnd, nullptr, 1, e.lineHeight);
        placeCaret(hwnd, e);
        ShowCaret(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e.focused = false;
        // The rest of a half-typed character will not arrive here any more; kept, it would be
        // joined to later input.
        e.pending.clear();
        DestroyCaret();
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
            return TRUE;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const auto* m = reinterpret_cast<const MSG*>(lp);
        if (m)
            e.inDialog = true;
        // A multi-line edit takes every key (Enter and Escape it hands back to
        // the dialog itself); Tab still moves between controls unless the edit
        // takes Enter as text.
        bool tab = m && ((m->message == WM_KEYDOWN && m->wParam == VK_TAB) || (m->message == WM_CHAR && m->wParam == '\t'));
        if (multiLine(hwnd) && (!tab || (styleOf(hwnd) & ES_WANTRETURN)))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: setText(hwnd, e, reinterpret_cast<const char*>(lp)); return TRUE;
    case WM_GETTEXT: return copyOut(e.text, wp, lp);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.text.size());
    case WM_SETFONT:
        e.font = reinterpret_cast<HFONT>(wp);
        e.layoutValid = false;
        layout(hwnd, e);
        if (e.focused) {
            // The caret's size is fixed when it is created, so a new line height needs a new
            // caret, which starts hidden and has to be shown.
            CreateCaret(hwnd, nullptr, 1, e.lineHeight);
            ShowCaret(hwnd);
        }
        e.firstLine = std::clamp(e.firstLine, 0, maxFirstLine(hwnd, e));
        updateScrollBars(hwnd, e);
        placeCaret(hwnd, e);
        if (LOWORD(lp))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_KEYDOWN: onKeyDown(hwnd, e, wp); return 0;
    case WM_CHAR: onChar(hwnd, e, wp); return 0;
    case WM_LBUTTONDOWN: onButtonDown(hwnd, e, lp, false); return 0;
    case WM_LBUTTONDBLCLK: onButtonDown(hwnd, e, lp, true); return 0;
    case WM_MOUSEMOVE: onMouseMove(hwnd, e, lp); return 0;
    case WM_LBUTTONUP:
        if (e.selecting) {
            e.selecting = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    // Another window took the mouse, so no button-up message will arrive to end the drag.
    case WM_CAPTURECHANGED: e.selecting = false; return 0;
    case WM_VSCROLL: onVScroll(hwnd, e, wp); return 0;
    case WM_HSCROLL: onHScroll(hwnd, e, wp); return 0;
    case WM_MOUSEWHEEL:
        if (multiLine(hwnd)) {
            // One wheel notch is WHEEL_DELTA and scrolls three lines; turning away from the user
            // is positive and moves towards the start. A delta of 240 gives 2 steps and 6 lines
            // up.
            int steps = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
            scrollLines(hwnd, e, e.firstLine - 3 * steps, true);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CUT:
        // A password is neither copied out nor cut away.
        if (styleOf(hwnd) & ES_PASSWORD)
            return 0;
        copySelection(e, hwnd);
        clearSelection(hwnd, e);
        return 0;
    case WM_COPY: copySelection(e, hwnd); return 0;
    case WM_CONTEXTMENU: contextMenu(hwnd, e, lp); return 0;
    case WM_PASTE: paste(hwnd, e); return 0;
    case WM_CLEAR: clearSelection(hwnd, e); return 0;
    case WM_UNDO:
    case EM_UNDO: undo(hwnd, e); return e.canUndo ? TRUE : FALSE;
    case EM_CANUNDO: return e.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        e.canUndo = false;
        e.undoText.clear();
        return 0;
    case EM_GETSEL: {
        // The DWORDs receive the full offsets. The packed result has 16 bits for each and is
        // capped at 65535, so long texts need the pointers.
        auto a = static_cast<DWORD>(selMin(e)), b = static_cast<DWORD>(selMax(e));
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = a;
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = b;
        return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
        // (0, -1) selects everything; a negative start removes the selection.
        auto start = static_cast<long long>(static_cast<int>(wp)), end = static_cast<long long>(static_cast<int>(lp));
        auto n = static_cast<long long>(e.text.size());
        if (start < 0) {
            setSelection(hwnd, e, e.caret, e.caret);
            return TRUE;
        }
        if (end < 0)
            end = n;
        // Offsets past the end are cut to it: 3 and -1 in a 10-byte text select 3 to 10. The caret
        // stands at the second value, so a start beyond the end gives a backward selection.
        setSelection(hwnd, e, static_cast<std::size_t>(std::min(start, n)), static_cast<std::size_t>(std::min(end, n)));
        return TRUE;
    }
    case EM_REPLACESEL:
        if (lp)
            replaceSelection(hwnd, e, reinterpret_cast<const char*>(lp), wp != 0);
        return 0;
    case EM_LIMITTEXT:
        // Only later insertions are bounded; text already longer than the new limit is kept.
        e.limit = wp ? static_cast<DWORD>(std::min<WPARAM>(wp, kMaxLimit)) : kMaxLimit;
        return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.limit);
    case EM_GETMODIFY: return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.modified = wp != 0; return 0;
    case EM_SETREADONLY: {
        DWORD s = styleOf(hwnd);
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wp ? (s | ES_READONLY) : (s & ~static_cast<DWORD>(ES_READONLY))));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        e.passwordChar = static_cast<char>(wp);
        e.layoutValid = false;
        refresh(hwnd, e);
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(e.passwordChar);
    case EM_SETMARGINS:
        if (wp & EC_LEFTMARGIN)
            e.marginLeft = LOWORD(lp) == EC_USEFONTINFO ? 2 : static_cast<short>(LOWORD(lp));
        if (wp & EC_RIGHTMARGIN)
            e.marginRight = HIWORD(lp) == EC_USEFONTINFO ? 2 : static_cast<short>(HIWORD(lp));
        e.layoutValid = false;
        refresh(hwnd, e);
        return 0;
    case EM_GETMARGINS: return static_cast<LRESULT>(MAKELONG(e.marginLeft, e.marginRight));
    case EM_GETRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = formatRect(hwnd, e);
        return 0;
    case EM_GETLINECOUNT: layout(hwnd, e); return static_cast<LRESULT>(e.lines.size());
    case EM_GETFIRSTVISIBLELINE:
        if (multiLine(hwnd))
            return e.firstLine;
        // For a single line the answer is not a line number but the offset of the character at the
        // left edge.
        return static_cast<LRESULT>(offsetOnLine(hwnd, e, 0, e.xOffset));
    case EM_LINEINDEX: {
        layout(hwnd, e);
        // A negative number asks for the line with the caret.
        int line = static_cast<int>(wp) < 0 ? lineOf(hwnd, e, e.caret) : static_cast<int>(wp);
        if (line >= static_cast<int>(e.lines.size()))
            return -1;
        return static_cast<LRESULT>(e.lines[static_cast<std::size_t>(line)].start);
    }
    case EM_LINELENGTH: {
        int at = static_cast<int>(wp);
        // wParam is a character offset, not a line number: the answer is the length of the line
        // that contains it, without its break.
        int line = lineOf(hwnd, e, at < 0 ? e.caret : std::min<std::size_t>(static_cast<std::size_t>(at), e.text.size()));
        const Line& l = e.lines[static_cast<std::size_t>(line)];
        return static_cast<LRESULT>(l.end - l.start);
    }
    case EM_LINEFROMCHAR: {
        int at = static_cast<int>(wp);
        return lineOf(hwnd, e, at < 0 ? selMin(e) : std::min<std::size_t>(static_cast<std::size_t>(at), e.text.size()));
    }
    case EM_GETLINE: {
        layout(hwnd, e);
        auto* buf = reinterpret_cast<char*>(lp);
        std::size_t line = multiLine(hwnd) ? static_cast<std::size_t>(wp) : 0;
        if (!buf || line >= e.lines.size())
            return 0;
        WORD room;
        // The caller puts the buffer's size into its first word, which has to be read before the
        // text overwrites it.
        std::memcpy(&room, buf, sizeof room);
        std::string s = e.text.substr(e.lines[line].start, e.lines[line].end - e.lines[line].start);
        cutTo(s, room);
        std::memcpy(buf, s.data(), s.size());  // no terminating zero, as documented
        return static_cast<LRESULT>(s.size());
    }
    case EM_LINESCROLL:
        if (!multiLine(hwnd))
            return FALSE;
        scrollLines(hwnd, e, e.firstLine + static_cast<int>(lp), false);
        if (wp && !wraps(hwnd)) {
            // wParam counts characters, and one is taken as half a line height. Wrapping edits
            // have no horizontal scroll position to change.
            e.xOffset = std::max(0, e.xOffset + static_cast<int>(wp) * std::max(1, e.lineHeight / 2));
            refresh(hwnd, e);
        }
        return TRUE;
    case EM_SCROLL:
        if (!multiLine(hwnd))
            return 0;
        onVScroll(hwnd, e, wp);
        return MAKELRESULT(0, 1);
    case EM_SCROLLCARET:
        if (scrollToCaret(hwnd, e))
            refresh(hwnd, e);
        return TRUE;
    case EM_POSFROMCHAR: {
        layout(hwnd, e);
        std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(wp), e.text.size());
        int li = lineOf(hwnd, e, at);
        FontDC fdc(hwnd, e);
        RECT fr = formatRect(hwnd, e);
        // Computed as in placeCaret but without the limit at the right edge, so the answer may lie
        // outside the window for scrolled text.
        int x = fr.left + lineX(hwnd, e, fdc.dc(), e.lines[static_cast<std::size_t>(li)], at) - e.xOffset;
        int y = (multiLine(hwnd) ? li - e.firstLine : 0) * e.lineHeight;
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    case EM_CHARFROMPOS: {
        std::size_t at = offsetAtPoint(hwnd, e, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        // The low word is the offset and the high word its line; each is cut to 16 bits.
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(at), static_cast<WORD>(lineOf(hwnd, e, at))));
    }
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

}  // namespace

// Replaces both hooks at once for the edits of the process. Passing an empty EditClipboard brings
// back the internal text.
void setEditClipboard(const EditClipboard& hooks) {
    std::lock_guard<std::mutex> g(g_clipMutex);
    g_clipHooks = hooks;
}

// kEditExtra reserves the bytes stateOf() reads, and without CS_DBLCLKS the window would get no
// WM_LBUTTONDBLCLK, so word selection would not work.
void registerEditClass(WindowManager& m) {
    addBuiltinClass(m, "Edit", CS_DBLCLKS | CS_PARENTDC, editProc, kEditExtra, nullptr);
}

}  // namespace lh::win32
