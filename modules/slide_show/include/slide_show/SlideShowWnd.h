// The slide-show player: a black popup over the whole screen that shows the
// session's photos one after another, each entering with its transition (or
// two at a time as album pages), while the music plays.
#pragma once

#include "support/UserWnd.h"

#include "win32.h"
#include "slide_show/SlideShowMusic.h"

class SlideShowSession;

inline constexpr const char kSlideShowClass[] = "CWNDSLIDESHOW_BRELVIX_LUMENHARBOR";
inline constexpr UINT_PTR SLIDE_TIMER = 1005;

class SlideShowWnd : public UserWnd {
public:
    explicit SlideShowWnd(SlideShowSession* session) : session_(session) {}
    ~SlideShowWnd() override;
    int OnPaint(WPARAM wParam, LPARAM lParam) override;
    int OnCreate() override;
    const MessageMap* GetMessageMap() const override;

    // 1 drawn (or nothing to draw), 0 busy, -1 no photo left.
    int DrawNextSlide(HDC dc);
    // The next photo as a true-colour DIB (the caller frees it), dropping the
    // ones that cannot be opened; null when none is left.
    HGLOBAL LoadNextPhoto();

    SlideShowMusic* Music() const { return music_; }
    SlideShowSession* Session() const { return session_; }

    LRESULT OnSysCommand(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM, LPARAM);
    LRESULT OnKeyDown(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMciNotify(WPARAM, LPARAM);
    LRESULT OnActivate(WPARAM, LPARAM);
    LRESULT OnClose(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);

    static const MessageMap messageMap;

protected:
    HCURSOR ClassCursor() const override { return LoadCursorA(nullptr, IDC_ARROW); }

private:
    SlideShowSession* session_;
    SlideShowMusic* music_ = nullptr;
};

// The process-wide state of the one player.
struct SlideShowPlayerState {
    HWND window = nullptr;
    int photoIndex = 0;
    int passCount = 0;
    int busy = 0;
    HGLOBAL albumLeft = nullptr;
    HGLOBAL albumRight = nullptr;
    int pageWidth = 480;
    int pageHeight = 640;
};
SlideShowPlayerState& PlayerState();

// The photo fitted into width x height without enlarging: the same DIB when it
// fits, a new smaller one, or null (nothing to draw). 8- and 24-bit DIBs.
HGLOBAL FitToScreen(HGLOBAL dib, int width, int height);
