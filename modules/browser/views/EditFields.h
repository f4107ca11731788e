// The browser's text fields over real "Edit" controls, wrapped to blend
// into the skin: EditBox is a borderless edit with a font of its own,
// EditHostWnd a skin-backed window that holds one EditBox and passes its
// commands on, and ScrollEdit a host, its edit and an optional skin scroll
// bar laid out together in a rectangle. The bar shows only while the text
// needs it, and the edit gives up the bar's width while it shows.
#pragma once

#include "editfields/SkinScrollWnd.h"
#include "support/SpinSlider.h"
#include "views/PictureWnd.h"
#include "win32.h"

namespace browser {

class EditBox : public SkinScrollWnd {
public:
    EditBox() = default;
    // Deletes the font and destroys the control when it is still a window.
    ~EditBox() override;

    HWND Create(DWORD style, const RECT* rect, HWND parent, int id);
    // 0, keeping the old font, when the font is taller than the control.
    int SetLogFont(LOGFONTA font);
    HFONT Font() const { return font_; }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    HFONT font_ = nullptr;
};

class EditHostWnd : public PictureWnd {
public:
    EditHostWnd() = default;
    ~EditHostWnd() override;
    const MessageMap* GetMessageMap() const override;
    static const MessageMap messageMap;

    // The edit's WM_COMMAND: to the module's main window when it is set; else 0.
    virtual LRESULT OnEditCommand(WPARAM wParam, LPARAM lParam);
    HWND CreateEdit(DWORD style, const RECT* rect, int id);
    EditBox* Edit() const { return edit_; }

protected:
    EditBox* edit_ = nullptr;
};

// The detail rows' editor host: focus and change notices and the edit's keys
// also reach the host's parent.
class DetailEditHost : public EditHostWnd {
public:
    const MessageMap* GetMessageMap() const override;
    static const MessageMap messageMap;
    LRESULT OnEditCommand(WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
};

class ScrollEdit {
public:
    ScrollEdit() = default;
    // Deletes the host and then the bar.
    virtual ~ScrollEdit();
    ScrollEdit(const ScrollEdit&) = delete;
    ScrollEdit& operator=(const ScrollEdit&) = delete;

    // 0 when a host is set and replace is 0; a replaced host is deleted.
    int SetHost(EditHostWnd* host, int replace);
    // A non-empty bar name attaches that skin bar of the parent screen.
    HWND Create(DWORD style, const RECT* rect, int insetPart, HWND parent, int id, const char* barName);
    // 1 when the host moved or the bar's range or page changed.
    int MoveTo(const RECT* rect, int repaint);
    // The old background; the caller frees it.
    HGLOBAL SetBackground(HGLOBAL dib);
    // The bar's position to the edit's first visible line; 0 without a shown bar.
    int SyncScroll();

    EditHostWnd* Host() const { return host_; }
    SpinSlider* Bar() const { return bar_; }
    int BarShown() const { return barShown_; }

private:
    RECT EditRect(const RECT& client) const;

    EditHostWnd* host_ = nullptr;
    SpinSlider* bar_ = nullptr;
    int insetPart_ = 0;
    HWND screen_ = nullptr;
    int barShown_ = 0;
};

}  // namespace browser
