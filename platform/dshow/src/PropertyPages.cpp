// Property pages of the capture filter (its device controls, as sliders) and
// of its capture pin (formats and frame sizes), and the modal frame that
// shows them.
#include "Filters_p.h"

#include "win32/combobox.h"
#include "win32/dialog.h"
#include "win32/gdi.h"
#include "win32/module.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace lh::dshow {

namespace {

constexpr const char* kPageClass = "LHPropertyPage";
constexpr int kRowHeight = 28;
constexpr int kPageWidth = 320;
// Slider i gets id 1000 + i, and the format page's combo box gets 1000 itself. Controls notify
// their parent, which is the page window, so these ids do not mix with the frame's button ids.
constexpr int kFirstControlId = 1000;

// Widens each byte to one WCHAR, terminator included, in a CoTaskMemAlloc block that the receiver
// must free. Returns null when the allocation fails.
LPOLESTR taskText(const char* text) {
    const size_t n = std::strlen(text);
    auto* out = static_cast<WCHAR*>(CoTaskMemAlloc((n + 1) * sizeof(WCHAR)));
    if (out) {
        for (size_t i = 0; i <= n; ++i)
            out[i] = WCHAR(static_cast<unsigned char>(text[i]));
    }
    return out;
}

// Common half of both property pages: it owns the page window, the dirty flag and the link to the
// site, while subclasses supply title, height, controls and reactions. SetObjects has to come
// before GetPageInfo and Activate, because height() and build() work from what SetObjects loaded.
class Page : public Counted<IPropertyPage> {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IPropertyPage) {
            AddRef();
            *out = static_cast<IPropertyPage*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HRESULT SetPageSite(IPropertyPageSite* site) override {
        // Stored without AddRef, so the site has to be cleared with a null before the frame goes
        // away.
        site_ = site;  // the frame outlives its pages' use of it
        return S_OK;
    }
    HRESULT Activate(HWND parent, LPCRECT rect, BOOL) override {
        if (!rect)
            return E_POINTER;
        registerWindowClass(kPageClass, pageProc);
        // WS_EX_CONTROLPARENT lets the dialog's Tab handling step into the controls inside the
        // page.
        window_ = CreateWindowExA(WS_EX_CONTROLPARENT, kPageClass, "", WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                                  rect->right - rect->left, rect->bottom - rect->top, parent, nullptr,
                                  libraryInstance(), nullptr);
        if (!window_)
            return E_FAIL;
        // Set only after creation, so messages sent while the window is being created find no page
        // and get default handling. It must precede build(), whose controls report to this window.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        build();
        return S_OK;
    }
    // Detaches the page from its window before destroying it, so messages sent during destruction
    // no longer reach the subclass. A second call finds window_ null and does nothing, which the
    // frame relies on: it deactivates pages on WM_DESTROY and again during cleanup.
    HRESULT Deactivate() override {
        if (window_) {
            SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
            window_ = nullptr;
        }
        return S_OK;
    }
    HRESULT GetPageInfo(PROPPAGEINFO* info) override {
        if (!info)
            return E_POINTER;
        std::memset(info, 0, sizeof *info);
        info->cb = sizeof *info;
        // The title is a fresh task allocation that passes to the caller; it may be null when
        // memory runs out.
        info->pszTitle = taskText(title());
        info->size = {kPageWidth, height()};
        return S_OK;
    }
    HRESULT Show(UINT cmdShow) override {
        if (window_)
            ShowWindow(window_, int(cmdShow));
        return S_OK;
    }
    HRESULT Move(LPCRECT rect) override {
        if (!rect)
            return E_POINTER;
        if (window_)
            MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }
    HRESULT IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

protected:
    virtual const char* title() const = 0;
    virtual int height() const = 0;
    virtual void build() = 0;
    virtual void onCommand(int, int) {}
    virtual void onScroll(HWND, int, int) {}

    // Called by subclasses after a user change. The site reacts by enabling the frame's Apply
    // button; without a site only the flag is set.
    void markDirty() {
        dirty_ = true;
        if (site_)
            site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
    }
    // Creates a control inside the page window, so window_ must already exist. For a child window
    // the menu argument carries the control id.
    HWND child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
                               reinterpret_cast<HMENU>(INT_PTR(id)), libraryInstance(), nullptr);
    }

    HWND window_ = nullptr;
    bool dirty_ = false;

private:
    // Routes control notifications to the page stored in the window's user data. Until that is
    // set, and after Deactivate clears it, messages other than the background erase go to
    // DefWindowProcA.
    static LRESULT CALLBACK pageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Page*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self && msg == WM_COMMAND) {
            self->onCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        if (self && msg == WM_HSCROLL) {
            // For a scroll bar control lParam is its handle. The thumb position is a 16-bit half
            // of wParam, and the cast to short restores its sign: -10 arrives as 65526 and becomes
            // -10 again.
            self->onScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam), short(HIWORD(wParam)));
            return 0;
        }
        if (msg == WM_ERASEBKGND) {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }

    IPropertyPageSite* site_ = nullptr;
};

// The device's controls: a slider per control, applied to the device as it
// moves; leaving without Apply puts back the values the page found.
class ProcAmpPage final : public Page {
public:
    ~ProcAmpPage() override { release(); }

    // Drops the previous device, then loads a row for each control that the first object reports.
    // A count of 0 just lets go of the device. Objects after the first are not looked at.
    HRESULT SetObjects(ULONG count, IUnknown** objects) override {
        release();
        rows_.clear();
        if (count == 0)
            return S_OK;
        if (!objects || !objects[0])
            return E_POINTER;
        if (objects[0]->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&amp_)) != S_OK) {
            amp_ = nullptr;
            return E_NOINTERFACE;
        }
        // Controls whose range or value cannot be read, or whose range holds a single value, get
        // no row. A row's index can therefore differ from its property number.
        for (LONG p = VideoProcAmp_Brightness; p <= VideoProcAmp_Gain; ++p) {
            Row r{p};
            LONG flags = 0;
            if (amp_->GetRange(p, &r.min, &r.max, &r.step, &r.def, &flags) == S_OK &&
                amp_->Get(p, &r.value, &flags) == S_OK && r.max > r.min) {
                // The value to return to if the page is left without Apply.
                r.original = r.value;
                rows_.push_back(r);
            }
        }
        return S_OK;
    }
    // The device already has the new values, since onScroll sends each one as it happens. Applying
    // only makes them the new baseline, so a later Deactivate has nothing to undo.
    HRESULT Apply() override {
        for (Row& r : rows_)
            r.original = r.value;
        dirty_ = false;
        return S_OK;
    }
    // Puts back each value that differs from its baseline, which needs amp_; this must therefore
    // run before SetObjects(0, nullptr) releases it. Clearing dirty_ makes a repeated call skip
    // the restore.
    HRESULT Deactivate() override {
        if (dirty_ && amp_)
            for (Row& r : rows_)
                if (r.value != r.original)
                    amp_->Set(r.property, r.value = r.original, VideoProcAmp_Flags_Manual);
        dirty_ = false;
        return Page::Deactivate();
    }

protected:
    const char* title() const override { return "Video Proc Amp"; }
    // Four rows give 4 * 28 + 8 = 120; with no rows, one row's height (36) is kept for the
    // message.
    int height() const override { return std::max<int>(1, int(rows_.size())) * kRowHeight + 8; }
    void build() override {
        // Indexed by property number, not by row, so the order must follow the VideoProcAmp
        // constants from Brightness to Gain.
        static const char* const names[] = {"Brightness", "Contrast",     "Hue",           "Saturation",
                                            "Sharpness",  "Gamma",        "Color Enable",  "White Balance",
                                            "Backlight Comp", "Gain"};
        if (rows_.empty())
            child("STATIC", "The device has no controls.", SS_LEFT, 8, 8, kPageWidth - 16, 16, -1);
        int y = 6;
        for (size_t i = 0; i < rows_.size(); ++i, y += kRowHeight) {
            Row& r = rows_[i];
            child("STATIC", names[r.property], SS_LEFT, 8, y + 3, 90, 16, -1);
            r.bar = child("SCROLLBAR", "", SBS_HORZ | WS_TABSTOP, 100, y, 160, 20, kFirstControlId + int(i));
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
            si.nMin = int(r.min);
            si.nMax = int(r.max);
            // With a page size of 0 the thumb can travel all the way to nMax; a larger page would
            // stop it short of the maximum.
            si.nPage = 0;
            si.nPos = int(r.value);
            SetScrollInfo(r.bar, SB_CTL, &si, TRUE);
            r.label = child("STATIC", std::to_string(r.value).c_str(), SS_LEFT, 268, y + 3, 44, 16, -1);
        }
    }
    // Finds the row owning the bar, works out the new value from the scroll code, and passes it to
    // the bar, the label and the device at once.
    void onScroll(HWND bar, int code, int thumb) override {
        for (Row& r : rows_) {
            if (r.bar != bar)
                continue;
            LONG v = r.value;
            // A page is a tenth of the range but at least one step: 0 to 255 with step 1 pages by
            // 25, while 0 to 5 gives 0 by division and so uses the step.
            const LONG page = std::max<LONG>(r.step, (r.max - r.min) / 10);
            switch (code) {
            case SB_LINELEFT: v -= r.step; break;
            case SB_LINERIGHT: v += r.step; break;
            case SB_PAGELEFT: v -= page; break;
            case SB_PAGERIGHT: v += page; break;
            case SB_LEFT: v = r.min; break;
            case SB_RIGHT: v = r.max; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: v = thumb; break;
            // Other codes, such as the end-of-scroll notice, change nothing.
            default: return;
            }
            // Steps may overshoot: 250 plus a page of 25 is 275, which becomes 255. Another push
            // at the end then leaves the value unchanged, so neither the device nor the dirty flag
            // is touched.
            v = std::clamp(v, r.min, r.max);
            if (v == r.value)
                return;
            r.value = v;
            SetScrollPos(bar, SB_CTL, int(v), TRUE);
            SetWindowTextA(r.label, std::to_string(v).c_str());
            amp_->Set(r.property, v, VideoProcAmp_Flags_Manual);
            markDirty();
        }
    }

private:
    // One control of the device: value is what the device was last sent or reported, original is
    // what Deactivate restores. The window handles are filled in by build().
    struct Row {
        LONG property;
        LONG min = 0, max = 0, step = 1, def = 0, value = 0, original = 0;
        HWND bar = nullptr, label = nullptr;
    };
    void release() {
        if (amp_)
            amp_->Release();
        amp_ = nullptr;
    }
    IAMVideoProcAmp* amp_ = nullptr;
    std::vector<Row> rows_;
};

// The capture pin's formats and frame sizes; Apply sets the one chosen.
class StreamConfigPage final : public Page {
public:
    ~StreamConfigPage() override { release(); }

    // Loads the formats of the first object's stream configuration and marks the one in use.
    // release() first empties the old list and selection, so a count of 0 leaves the page blank.
    HRESULT SetObjects(ULONG count, IUnknown** objects) override {
        release();
        if (count == 0)
            return S_OK;
        if (!objects || !objects[0])
            return E_POINTER;
        if (objects[0]->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config_)) != S_OK) {
            config_ = nullptr;
            return E_NOINTERFACE;
        }
        int n = 0, size = 0;
        config_->GetNumberOfCapabilities(&n, &size);
        AM_MEDIA_TYPE* now = nullptr;
        // Keeps its defaults when the current format cannot be read.
        VideoType current;
        if (config_->GetFormat(&now) == S_OK) {
            readVideoType(*now, current);
            DeleteMediaType(now);
        }
        for (int i = 0; i < n; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            VideoType v;
            if (config_->GetStreamCaps(i, &mt, nullptr) == S_OK && readVideoType(*mt, v)) {
                // The size before push_back is the index this entry is about to get. If several
                // entries match the current format, the last one wins; if none does, chosen_ stays
                // -1 and the list opens without a selection.
                if (v.subtype == current.subtype && v.width == current.width && v.height == current.height)
                    chosen_ = int(types_.size());
                types_.push_back(v);
            }
            // Freed whether or not the type was readable. Unreadable types are left out, so an
            // index into types_ need not equal the capability index.
            if (mt)
                DeleteMediaType(mt);
        }
        return S_OK;
    }
    // Sends the chosen format to the pin. Nothing reaches the pin before this, so leaving the page
    // without Apply needs no restoring. An untouched page or one without a selection succeeds
    // without a call.
    HRESULT Apply() override {
        if (!dirty_ || !config_ || chosen_ < 0)
            return S_OK;
        AM_MEDIA_TYPE* mt = newMediaType(types_[size_t(chosen_)]);
        if (!mt)
            return E_OUTOFMEMORY;
        HRESULT hr = config_->SetFormat(mt);
        DeleteMediaType(mt);
        // A failed SetFormat keeps the page dirty, so the next Apply sends the format again.
        if (hr == S_OK)
            dirty_ = false;
        return hr;
    }

protected:
    const char* title() const override { return "Stream Format"; }
    int height() const override { return 2 * kRowHeight + 8; }
    void build() override {
        child("STATIC", "Output size:", SS_LEFT, 8, 9, 90, 16, -1);
        // The height of 160 includes the drop-down list. Without a sort style the entries keep
        // insertion order, so the combo index can serve directly as an index into types_.
        combo_ = child("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 100, 6, 200, 160, kFirstControlId);
        for (const VideoType& v : types_) {
            // The four-character code sits in Data1 with its first character in the lowest byte:
            // 0x32595559 reads "YUY2".
            char fourcc[5] = {char(v.subtype.Data1), char(v.subtype.Data1 >> 8), char(v.subtype.Data1 >> 16),
                              char(v.subtype.Data1 >> 24), 0};
            std::string text = std::to_string(v.width) + " x " + std::to_string(v.height) + " (" + fourcc + ")";
            SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // An index of -1 clears the selection. Setting it from code sends no CBN_SELCHANGE, so the
        // page does not become dirty here.
        SendMessageA(combo_, CB_SETCURSEL, WPARAM(chosen_), 0);
    }
    void onCommand(int id, int code) override {
        if (id != kFirstControlId || code != CBN_SELCHANGE)
            return;
        const int i = int(SendMessageA(combo_, CB_GETCURSEL, 0, 0));
        // The index is -1 when nothing is selected. Picking the current entry again is no change.
        if (i >= 0 && size_t(i) < types_.size() && i != chosen_) {
            chosen_ = i;
            markDirty();
        }
    }

private:
    void release() {
        if (config_)
            config_->Release();
        config_ = nullptr;
        types_.clear();
        chosen_ = -1;
    }
    IAMStreamConfig* config_ = nullptr;
    std::vector<VideoType> types_;
    int chosen_ = -1;
    HWND combo_ = nullptr;
};

// ---- the frame ----

constexpr int kApply = 3;
constexpr int kMargin = 8;
// IDOK is 1 and IDCANCEL is 2, so kApply as 3 stays clear of both.
constexpr int kButtonWidth = 75, kButtonHeight = 23;

// State of one property dialog and the site its pages report to. It holds one reference to each
// entry in pages, which OleCreatePropertyFrame releases, and it must outlive the pages' use of
// their site pointer.
struct Frame final : IPropertyPageSite {
    std::vector<IPropertyPage*> pages;
    std::string caption;
    POINT at{};
    HWND dialog = nullptr;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = riid == IID_IUnknown || riid == IID_IPropertyPageSite ? static_cast<IPropertyPageSite*>(this) : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The counts are constants because references do not control the lifetime; QueryInterface
    // accordingly adds none.
    ULONG AddRef() override { return 2; }  // lives on the caller's stack
    ULONG Release() override { return 1; }
    HRESULT OnStatusChange(DWORD flags) override {
        // dialog is null until WM_INITDIALOG, so earlier reports are ignored.
        if (dialog && (flags & PROPPAGESTATUS_DIRTY))
            EnableWindow(GetDlgItem(dialog, kApply), TRUE);
        return S_OK;
    }
    HRESULT GetLocaleID(LCID* locale) override {
        if (!locale)
            return E_POINTER;
        *locale = 0;
        return S_OK;
    }
    HRESULT GetPageContainer(IUnknown** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

    bool applyAll() {
        bool ok = true;
        // Apply() stands left of the && so that it runs for each page even after one has failed.
        for (IPropertyPage* p : pages)
            ok = p->Apply() == S_OK && ok;
        EnableWindow(GetDlgItem(dialog, kApply), FALSE);
        return ok;
    }
};

// Pages stacked under their titles, OK, Cancel and Apply below them.
void layOut(Frame& f) {
    int y = kMargin, width = 0;
    for (IPropertyPage* p : f.pages) {
        PROPPAGEINFO info{};
        if (p->GetPageInfo(&info) != S_OK)
            continue;
        std::string title;
        for (const WCHAR* c = info.pszTitle; c && *c; ++c)
            title += *c < 0x80 ? char(*c) : '?';
        CoTaskMemFree(info.pszTitle);
        // The page's title above it; nothing overlaps the page, which paints its own area.
        CreateWindowExA(0, "STATIC", title.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, kMargin, y, info.size.cx, 16,
                        f.dialog, nullptr, libraryInstance(), nullptr);
        // With a 320 by 120 page first, the title is at y 8, the page spans 28 to 148, and y moves
        // on to 156 for whatever follows.
        RECT r{kMargin, y + 20, kMargin + info.size.cx, y + 20 + info.size.cy};
        p->Activate(f.dialog, &r, TRUE);
        y += info.size.cy + 20 + kMargin;
        width = std::max<int>(width, info.size.cx + 2 * kMargin);
        if (f.caption.empty())
            f.caption = title;
    }
    // At least 3 * 75 + 4 * 8 = 257, so that three buttons with their margins fit beside a narrow
    // page.
    width = std::max(width, 3 * kButtonWidth + 4 * kMargin);
    const int ids[] = {IDOK, IDCANCEL, kApply};
    const char* texts[] = {"OK", "Cancel", "&Apply"};
    for (int i = 0; i < 3; ++i) {
        // Right-aligned: at width 336 the buttons start at 87, 170 and 253, and the last ends at
        // 328, one margin from the edge.
        const int x = width - (3 - i) * (kButtonWidth + kMargin);
        CreateWindowExA(0, "BUTTON", texts[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : 0), x,
                        y, kButtonWidth, kButtonHeight, f.dialog, reinterpret_cast<HMENU>(INT_PTR(ids[i])),
                        libraryInstance(), nullptr);
    }
    // Stays disabled until a page reports a change through OnStatusChange.
    EnableWindow(GetDlgItem(f.dialog, kApply), FALSE);
    RECT frame{0, 0, width, y + kButtonHeight + kMargin};
    // Grows the client size by the border and caption that the dialog's styles call for, as
    // SetWindowPos takes the outer size.
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(f.dialog, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongA(f.dialog, GWL_EXSTYLE)));
    SetWindowPos(f.dialog, nullptr, f.at.x, f.at.y, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER);
    SetWindowTextA(f.dialog, (f.caption.empty() ? std::string("Properties") : f.caption + " Properties").c_str());
}

// Dialog procedure of the frame. The Frame arrives as lParam of WM_INITDIALOG; messages before
// that find f null, hence the checks.
INT_PTR CALLBACK frameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* f = reinterpret_cast<Frame*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        f = reinterpret_cast<Frame*>(lParam);
        // Must be set before layOut, which uses it as the parent of the pages and buttons.
        f->dialog = dialog;
        layOut(*f);
        return TRUE;
    case WM_COMMAND:
        if (!f)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            // Applying first moves the sliders' baseline, so the Deactivate that follows on
            // WM_DESTROY keeps the new values.
            f->applyAll();
            EndDialog(dialog, IDOK);
            return TRUE;
        // The close button and Escape also arrive here, through the default dialog handling.
        // Without an Apply, WM_DESTROY then makes the slider page restore its values.
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kApply: f->applyAll(); return TRUE;
        default: return FALSE;
        }
    case WM_DESTROY:
        if (f)
            for (IPropertyPage* p : f->pages)
                p->Deactivate();
        return FALSE;
    default: return FALSE;
    }
}

// The frame's own template: an empty modal dialog the pages fill.
std::vector<uint8_t> frameTemplate() {
    std::vector<uint8_t> t(sizeof(DLGTEMPLATE), 0);
    DLGTEMPLATE head{};
    head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    // Only a starting size in dialog units; layOut sets the final one.
    head.cx = 200;
    head.cy = 100;
    std::memcpy(t.data(), &head, sizeof head);
    // Appends a 16-bit value, low byte first, as the fields after the header are 16-bit words.
    auto word = [&t](uint16_t v) {
        t.push_back(uint8_t(v));
        t.push_back(uint8_t(v >> 8));
    };
    word(0);  // no menu
    word(0);  // the dialog class
    word(0);  // no title: set when laid out
    // DS_SETFONT makes the dialog manager expect a point size and a zero-terminated face name
    // here.
    word(8);
    for (char c : std::string("MS Shell Dlg"))
        word(uint16_t(c));
    word(0);
    return t;
}

// The library's two pages are created directly, without needing a registration; other class ids go
// through COM as in-process servers.
HRESULT makePage(const CLSID& clsid, IPropertyPage** out) {
    if (clsid == CLSID_VideoProcAmpPropertyPage)
        return createProcAmpPage(IID_IPropertyPage, reinterpret_cast<void**>(out));
    if (clsid == CLSID_VideoStreamConfigPropertyPage)
        return createStreamConfigPage(IID_IPropertyPage, reinterpret_cast<void**>(out));
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, reinterpret_cast<void**>(out));
}

}  // namespace

// A null from the non-throwing new becomes E_OUTOFMEMORY in handOut.
HRESULT createProcAmpPage(REFIID riid, void** out) { return handOut(new (std::nothrow) ProcAmpPage, riid, out); }
HRESULT createStreamConfigPage(REFIID riid, void** out) {
    return handOut(new (std::nothrow) StreamConfigPage, riid, out);
}

}  // namespace lh::dshow

using namespace lh::dshow;

// Shows the given pages for the given objects in a modal dialog and returns once it closes. Each
// page is created, given its site and then its objects, before the dialog lays it out. OK and
// Cancel both return S_OK; with no pages, no dialog appears.
extern "C" HRESULT WINAPI OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption, ULONG objectCount,
                                                 IUnknown** objects, ULONG pageCount, const CLSID* pages, LCID,
                                                 DWORD, void*) {
    if ((objectCount && !objects) || (pageCount && !pages))
        return E_POINTER;
    Frame frame;
    // Characters outside ASCII become '?', as the window text is set through the ANSI call.
    for (const WCHAR* c = caption; c && *c; ++c)
        frame.caption += *c < 0x80 ? char(*c) : '?';
    frame.at = {LONG(x), LONG(y)};
    // The position is relative to the owner's client area, while the dialog is placed in screen
    // coordinates.
    if (owner)
        ClientToScreen(owner, &frame.at);
    HRESULT hr = S_OK;
    for (ULONG i = 0; i < pageCount && SUCCEEDED(hr); ++i) {
        IPropertyPage* page = nullptr;
        hr = makePage(pages[i], &page);
        if (FAILED(hr))
            break;
        // Stored before SetObjects can fail, so the cleanup loop below releases this page too.
        frame.pages.push_back(page);
        page->SetPageSite(&frame);
        hr = page->SetObjects(objectCount, objects);
    }
    if (SUCCEEDED(hr) && !frame.pages.empty()) {
        std::vector<uint8_t> form = frameTemplate();
        if (DialogBoxIndirectParamA(libraryInstance(), reinterpret_cast<LPCDLGTEMPLATEA>(form.data()), owner, frameProc,
                                    reinterpret_cast<LPARAM>(&frame)) == -1)
            hr = E_FAIL;
    }
    // Runs after failures as well. The order matters: Deactivate may still need the device to
    // restore values, SetObjects with 0 then releases it, and clearing the site keeps a page that
    // outlives this call from pointing at the frame on this stack.
    for (IPropertyPage* p : frame.pages) {
        p->Deactivate();
        p->SetObjects(0, nullptr);
        p->SetPageSite(nullptr);
        p->Release();
    }
    return hr;
}
