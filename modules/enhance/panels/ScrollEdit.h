// The enhance module's skinned edit box: a host window (which can show a
// background DIB) owning a system "Edit" control that never erases its own
// background and takes the host's colours and font; in its scrolling form a
// skinned vertical scroll bar along the right edge follows the text. The
// edit sits inside the host by the margins of a button part of the module's
// skin tables.
#pragma once

#include "support/SpinSlider.h"
#include "support/UserWnd.h"

namespace enhance {

class EditBox {
public:
    EditBox() = default;
    // Deletes the font and destroys the control when it is still a window.
    virtual ~EditBox();
    EditBox(const EditBox&) = delete;
    EditBox& operator=(const EditBox&) = delete;

    // Creates the subclassed control; the object is found through the
    // control's user data, so the control keeps its own id.
    HWND Create(DWORD style, const RECT* rect, HWND parent, int id);
    // 0, keeping the old font, when the font cannot be made or is taller than the control.
    int SetLogFont(LOGFONTA font);
    HWND Window() const { return window_; }
    HFONT Font() const { return font_; }
    // Whether the text needs the vertical bar: min < max and max >= page.
    int NeedsScroll() const;
    void VerticalRange(int* minimum, int* maximum, int* page) const;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    WNDPROC previous_ = nullptr;
};

class EditHostWnd : public PictureWnd {
public:
    EditHostWnd() = default;
    ~EditHostWnd() override;
    const MessageMap* GetMessageMap() const override;
    static const MessageMap messageMap;

    HWND CreateEdit(DWORD style, const RECT* rect, int id);
    EditBox* Edit() const { return edit_; }
    void SetBackColour(COLORREF colour);
    void SetTextColour(COLORREF colour) { textColour_ = colour; }
    int HasColour() const { return hasColour_; }

    // The edit's WM_COMMAND: to the module's main window; 0 without one.
    virtual LRESULT OnEditCommand(WPARAM wParam, LPARAM lParam);
    // WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC: the host's colours once given; its brush.
    virtual LRESULT OnControlColour(WPARAM wParam, LPARAM lParam);

private:
    EditBox* edit_ = nullptr;
    int hasColour_ = 0;
    HBRUSH brush_ = nullptr;
    COLORREF backColour_ = 0xFFFFFF;
    COLORREF textColour_ = 0;
};

class ScrollEdit {
public:
    ScrollEdit() = default;
    // Deletes the host and then the bar.
    virtual ~ScrollEdit();
    ScrollEdit(const ScrollEdit&) = delete;
    ScrollEdit& operator=(const ScrollEdit&) = delete;

    // Builds the host over `rect` of `parent` and the edit inside it, inset
    // by the margins of button part `part`.
    HWND Create(DWORD style, const RECT* rect, int part, HWND parent, int id);
    // The scrolling form: binds the parent screen's skin bar `barName` first.
    HWND CreateScrolling(DWORD style, const RECT* rect, int part, HWND parent, int id, const char* barName);
    // Nonzero when the host's window rectangle or the bar's range changed.
    int MoveTo(const RECT* rect, int repaint);
    // 1 after the bar followed the edit's first visible line; 0 without a shown bar.
    int SyncScroll();
    // The previous background DIB; the caller frees it.
    HGLOBAL SetBackground(HGLOBAL dib);

    EditHostWnd* Host() const { return host_; }
    HWND Edit() const { return host_ && host_->Edit() ? host_->Edit()->Window() : nullptr; }
    SpinSlider* Bar() const { return bar_; }
    int BarShown() const { return barShown_; }

private:
    RECT inner(const RECT& client) const;

    EditHostWnd* host_ = nullptr;
    SpinSlider* bar_ = nullptr;
    int part_ = 0;
    int barShown_ = 0;
};

}  // namespace enhance
