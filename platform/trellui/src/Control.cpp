// Controls: creation from the layout or at run time, painting from the skin's
// images, the mouse and keyboard behaviour of buttons, check boxes and radio
// buttons, and the control calls.
#include "Internal.h"

#include "win32.h"

#include <algorithm>
#include <cstring>

namespace trl {

namespace {

LRESULT CALLBACK controlProc(HWND h, UINT msg, WPARAM w, LPARAM l);

bool buttonLike(const Control* c) {
    switch (c->part) {
    case Part::Whole: return c->kind == TRL_BUTTON || c->kind == TRL_CHECKBOX || c->kind == TRL_RADIO;
    case Part::ScrollDec:
    case Part::ScrollInc:
    case Part::ComboToggle: return true;
    default: return false;
    }
}

// The first slot along a state's fallbacks (5 to 4, 2 to 1, others to 0)
// that `has`, or -1 when not even the normal slot has.
template <class Has>
int firstSlotWith(int slot, Has has) {
    // The longest walk takes three steps: 5, 4, 0 and then -1, or 2, 1, 0 and then -1. The guard
    // of 4 only bounds the loop.
    for (int guard = 0; guard < 4 && !has(slot); ++guard) {
        switch (slot) {
        case SlotCheckedHover: slot = SlotChecked; break;
        case SlotPressed: slot = SlotHover; break;
        case SlotNormal: return -1;
        default: slot = SlotNormal; break;
        }
    }
    return has(slot) ? slot : -1;
}

// Gives SlotNormal even when no slot has an image; callers then hand a null handle to
// pixmapFromDib, which returns no picture, so nothing is drawn.
int fallbackSlot(const Control* c, int slot) {
    const int found = firstSlotWith(slot, [&](int s) { return c->images[s] != nullptr; });
    return found >= 0 ? found : SlotNormal;
}

// The slot whose own caption colour a state shows, or -1.
int ownCaptionSlot(const Control* c, int slot) {
    // CLR_INVALID marks a slot without a colour of its own. Through the fallbacks, a colour set
    // for hover also serves the pressed state.
    return firstSlotWith(slot, [&](int s) { return c->captionColours[s] != CLR_INVALID; });
}

// The state changes before the notice goes out, so a handler reads the new one. The name is a
// local copy because the handler may close the screen, and nothing touches c after notify. A radio
// sends its notice even when it was already checked.
void activate(Control* c) {
    Screen* s = c->screen;
    std::string name = c->name;
    HWND h = c->hwnd;
    switch (c->kind) {
    case TRL_CHECKBOX:
        setChecked(c, !c->checked);
        notify(s, name, TRLN_CHECKED, WPARAM(name.c_str()), c->checked ? 1 : 0);
        break;
    case TRL_RADIO:
        setChecked(c, true);
        notify(s, name, TRLN_RADIO, WPARAM(name.c_str()), LPARAM(h));
        break;
    default: notify(s, name, TRLN_CLICKED, WPARAM(name.c_str()), LPARAM(h)); break;
    }
}

// Group 0 means ungrouped, so such a radio is alone in the result. The order is that of the
// screen's controls, which the arrow keys follow.
std::vector<Control*> groupOf(Control* c) {
    std::vector<Control*> out;
    for (auto& o : c->screen->controls)
        if (o->kind == TRL_RADIO && o->part == Part::Whole && (o.get() == c || (c->group && o->group == c->group)))
            out.push_back(o.get());
    return out;
}

// Keys a control does not use go to the screen's hook and then the screen.
LRESULT passKeyToScreen(Control* c, UINT msg, WPARAM w, LPARAM l) {
    Screen* s = c->screen;
    if (s->hook && s->hook(s->hwnd, msg, w, l, s->hookContext))
        return 0;
    if (msg == WM_KEYDOWN && (w == VK_RETURN || w == VK_ESCAPE)) {
        clickDefault(s, w == VK_ESCAPE);
        return 0;
    }
    return DefWindowProcA(c->hwnd, msg, w, l);
}

// Three flags drive this: tracking while the mouse button is held with the capture, pressed while
// the control looks pushed down, and hover while the pointer is over it. A click counts when the
// release comes with pressed still set. The space bar sets pressed without tracking.
LRESULT buttonMessage(Control* c, HWND h, UINT msg, WPARAM w, LPARAM l) {
    POINT pt{short(LOWORD(l)), short(HIWORD(l))};
    RECT rc;
    GetClientRect(h, &rc);
    switch (msg) {
    case WM_MOUSEMOVE: {
        bool inside = PtInRect(&rc, pt);
        if (!c->hover && inside) {
            c->hover = true;
            // TrackMouseEvent reports one leave and then stops, so it is asked for again on each
            // entry.
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
            TrackMouseEvent(&t);
            c->invalidate();
        }
        if (!c->tracking && c->hover && !inside) {
            c->hover = false;
            c->invalidate();
        }
        if (c->tracking && c->pressed != inside) {
            c->pressed = inside;
            c->hover = inside;
            c->invalidate();
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        if (!c->tracking && c->hover) {
            c->hover = false;
            c->invalidate();
        }
        return 0;
    case WM_LBUTTONDOWN:
    // The window class has CS_DBLCLKS, so the second press of a quick pair arrives as a
    // double-click; if it were not handled as a press, that click would be lost.
    case WM_LBUTTONDBLCLK:
        SetCapture(h);
        c->tracking = c->pressed = c->hover = true;
        // Scroll arrows and the drop button leave the focus where it is, as do controls marked
        // noTab.
        if (c->part == Part::Whole && !c->def.noTab)
            SetFocus(h);
        c->invalidate();
        if (c->part == Part::ScrollDec || c->part == Part::ScrollInc) {
            ScrollState& st = *c->scroll;
            scrollSet(st, st.pos + (c->part == Part::ScrollDec ? -st.line : st.line), true, false);
        } else if (c->part == Part::ComboToggle && c->owner) {
            if (c->owner->combo->open)
                comboClose(c->owner, false);
            else
                comboOpen(c->owner);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!c->tracking)
            return 0;
        // Read before the flags are cleared. They in turn are cleared before ReleaseCapture, whose
        // WM_CAPTURECHANGED would otherwise find tracking still set.
        bool fire = c->pressed;
        c->tracking = c->pressed = false;
        c->hover = PtInRect(&rc, pt);
        if (GetCapture() == h)
            ReleaseCapture();
        if (c->hover) {
            // Tracking ended with the capture: ask again to hear when the pointer leaves.
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
            TrackMouseEvent(&t);
        }
        c->invalidate();
        // Scroll arrows already moved on the press and only report the end here. activate comes
        // last because its handler may destroy c.
        if (c->part == Part::ScrollDec || c->part == Part::ScrollInc)
            scrollSet(*c->scroll, c->scroll->pos, true, true);
        else if (fire && c->part == Part::Whole)
            activate(c);
        return 0;
    }
    // Losing the capture to another window cancels the press without activating. The drop button
    // meets this when comboOpen gives the capture to the list.
    case WM_CAPTURECHANGED:
        if (c->tracking) {
            c->tracking = c->pressed = false;
            c->invalidate();
        }
        return 0;
    case WM_KEYDOWN:
        if (w == VK_TAB) {
            moveFocus(c->screen, c, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1);
            return 0;
        }
        // Space only presses; the action waits for WM_KEYUP, as a mouse click waits for the
        // release.
        if (w == VK_SPACE) {
            c->pressed = true;
            c->invalidate();
            return 0;
        }
        if (w == VK_RETURN && c->kind == TRL_BUTTON) {
            activate(c);
            return 0;
        }
        if (c->kind == TRL_RADIO && (w == VK_UP || w == VK_LEFT || w == VK_DOWN || w == VK_RIGHT)) {
            auto g = groupOf(c);
            auto it = std::find(g.begin(), g.end(), c);
            int i = int(it - g.begin()), n = int(g.size());
            int step = (w == VK_UP || w == VK_LEFT) ? -1 : 1;
            for (int k = 1; k < n; ++k) {
                // Wraps both ways and skips disabled or hidden radios. Adding n keeps the index
                // from going negative: in a group of 3, Up from index 0 gives ((0 - 1) % 3 + 3) %
                // 3 = 2.
                Control* next = g[((i + step * k) % n + n) % n];
                if (IsWindowEnabled(next->hwnd) && IsWindowVisible(next->hwnd)) {
                    SetFocus(next->hwnd);
                    activate(next);
                    break;
                }
            }
            return 0;
        }
        return passKeyToScreen(c, msg, w, l);
    case WM_KEYUP:
        if (w == VK_SPACE && c->pressed) {
            c->pressed = false;
            c->invalidate();
            activate(c);
            return 0;
        }
        return DefWindowProcA(h, msg, w, l);
    default: return DefWindowProcA(h, msg, w, l);
    }
}

// Composes the picture off screen, first what lies under the control and then its own image, and
// copies it to the window in one go to avoid flicker. Caption and focus frame go on top.
// BeginPaint and EndPaint run even while the screen is being edited, because Windows would
// otherwise keep sending WM_PAINT.
void paintControl(Control* c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(c->hwnd, &ps);
    if (!c->screen->editing) {
        RECT rc;
        GetClientRect(c->hwnd, &rc);
        if (rc.right > 0 && rc.bottom > 0) {
            Pixmap p(rc.right, rc.bottom, 0);
            renderUnder(c, p);
            renderControlOwn(c, p, 0, 0);
            blitPixmap(dc, p, 0, 0);
            if (c->part == Part::Whole && !c->caption.empty() && c->kind != TRL_EDIT && c->kind != TRL_COMBO) {
                RECT text = rc;
                if (c->kind == TRL_CHECKBOX || c->kind == TRL_RADIO) {
                    int slot = fallbackSlot(c, visualState(c));
                    auto img = pixmapFromDib(c->images[slot]);
                    // The caption starts 4 pixels right of the image, so a 16 pixel wide image
                    // puts it at 20. An image as wide as the control leaves the full rectangle.
                    if (img && img->width < rc.right)
                        text.left = img->width + 4;
                }
                int state = visualState(c);
                // The layout has four text colours: 0 normal, 1 hover, 2 pressed, 3 disabled; a
                // checked control without the pointer uses 0. An unset entry falls back to entry
                // 0, then to a built-in grey, and a colour from captionColours beats all of these.
                int idx = state == SlotDisabled ? 3 : state == SlotPressed ? 2 : (state == SlotHover || state == SlotCheckedHover) ? 1 : 0;
                Colour col = c->def.text[idx] ? c->def.text[idx] : c->def.text[0];
                COLORREF colour = col ? *col : (state == SlotDisabled ? 0xA0A0A0 : 0x434343);
                if (int own = ownCaptionSlot(c, state); own >= 0)
                    colour = c->captionColours[own];
                drawCaption(c, dc, text, colour);
            }
            if (buttonLike(c) && c->part == Part::Whole && GetFocus() == c->hwnd) {
                RECT f = rc;
                InflateRect(&f, -3, -3);
                DrawFocusRect(dc, &f);
            }
        }
    }
    EndPaint(c->hwnd, &ps);
}

LRESULT CALLBACK controlProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Control* c = controlOf(h);
    if (!c)
        return DefWindowProcA(h, msg, w, l);
    switch (msg) {
    // Painting covers the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
        if (c->part == Part::ComboList) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            comboPaintList(c, dc);
            EndPaint(h, &ps);
        } else {
            paintControl(c);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // The message is not finished here: after the break it still goes on to the part's own handler
    // below.
    case WM_ENABLE: c->invalidate(); break;
    case WM_SETTEXT:
        c->caption = l ? reinterpret_cast<const char*>(l) : "";
        c->invalidate();
        break;
    case WM_MOUSEACTIVATE:
        // A click in the drop-down must not take the activation away from the screen.
        if (c->part == Part::ComboList)
            return MA_NOACTIVATE;
        break;
    default: break;
    }
    if (c->part == Part::ComboList)
        return comboListMouse(c, msg, w, l);
    if (c->part == Part::ScrollTrack || c->part == Part::ScrollThumb)
        return scrollMouse(c, msg, w, l);
    if (buttonLike(c))
        return buttonMessage(c, h, msg, w, l);
    // A click on the body of the box opens the list only with the TRL_COMBO_LISTONLY style;
    // otherwise that is left to the drop button and the keys.
    if (c->kind == TRL_COMBO && c->part == Part::Whole && msg == WM_LBUTTONDOWN && c->combo) {
        if (c->combo->open)
            comboClose(c, false);
        else if (c->combo->style & TRL_COMBO_LISTONLY)
            comboOpen(c);
        return 0;
    }
    if (msg == WM_KEYDOWN || msg == WM_KEYUP)
        return passKeyToScreen(c, msg, w, l);
    return DefWindowProcA(h, msg, w, l);
}

}  // namespace

// The control owns its images and its font. Whatever is put into images must come from GlobalAlloc
// and belong to this control alone, or it would be freed twice.
Control::~Control() {
    for (auto& i : images)
        if (i)
            GlobalFree(i);
    if (hfont)
        DeleteObject(hfont);
}

// The font is built once and cached. Style bits are 1 for bold, 2 for italic and 4 for underline,
// so 5 is bold and underlined. Code that changes font or captionStyle has to delete hfont and set
// it to null, or the old font stays in use.
HFONT Control::currentFont() {
    if (!hfont) {
        LOGFONTA f = font;
        if (captionStyle & 1)
            f.lfWeight = FW_BOLD;
        if (captionStyle & 2)
            f.lfItalic = 1;
        if (captionStyle & 4)
            f.lfUnderline = 1;
        hfont = CreateFontIndirectA(&f);
    }
    return hfont;
}

void Control::invalidate() {
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
    if (inner)
        InvalidateRect(inner, nullptr, FALSE);
}

// The order decides: a forced state beats all others, then come disabled, pressed, checked and
// hover. A forcedState of 0 or less means that none is forced. A checked box held down shows the
// pressed image, not the checked one.
int visualState(Control* c) {
    if (c->forcedState > 0 && c->forcedState < SlotCount)
        return c->forcedState;
    if (c->hwnd && !IsWindowEnabled(c->hwnd))
        return SlotDisabled;
    if (c->pressed)
        return SlotPressed;
    if (c->checked)
        return c->hover ? SlotCheckedHover : SlotChecked;
    return c->hover ? SlotHover : SlotNormal;
}

void drawCaption(Control* c, HDC dc, const RECT& r, COLORREF colour) {
    // A negative format means the default for the kind. DT_VCENTER works only together with
    // DT_SINGLELINE, so that flag is added whenever the text does not wrap.
    int format = c->format >= 0 ? c->format
                 : (c->kind == TRL_BUTTON ? DT_CENTER | DT_VCENTER : DT_LEFT | DT_VCENTER);
    if (c->def.multiline)
        format |= DT_WORDBREAK;
    if (!(format & DT_WORDBREAK))
        format |= DT_SINGLELINE;
    HGDIOBJ old = SelectObject(dc, c->currentFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    RECT t = r;
    DrawTextA(dc, c->caption.c_str(), -1, &t, UINT(format));
    SelectObject(dc, old);
}

void blitPixmap(HDC dc, const Pixmap& p, int x, int y) {
    if (p.empty())
        return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = p.width;
    // The negative height says that the rows run from the top down, as Pixmap keeps them; a
    // positive one would show the picture upside down.
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, x, y, DWORD(p.width), DWORD(p.height), 0, 0, 0, UINT(p.height), p.px.data(), &bi,
                      DIB_RGB_COLORS);
}

// Takes a packed DIB, which is a header followed by the palette and pixels, and returns nothing
// for a null handle or data that does not fit together. The handle stays the caller's.
std::optional<Pixmap> pixmapFromDib(HGLOBAL dib) {
    if (!dib)
        return std::nullopt;
    SIZE_T size = GlobalSize(dib);
    auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!p)
        return std::nullopt;
    std::optional<Pixmap> out;
    if (size >= sizeof(BITMAPINFOHEADER)) {
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
        std::size_t colours = 0;
        // Up to 8 bits a pixel there is a palette, and biClrUsed 0 means a full one: 8 bits give
        // 256 entries of 4 bytes, so with a 40-byte header the pixels begin at 40 + 1024 = 1064.
        // Compression 3 (BI_BITFIELDS) adds 12 bytes of colour masks.
        if (h->biBitCount <= 8)
            colours = h->biClrUsed ? h->biClrUsed : (std::size_t(1) << h->biBitCount);
        std::size_t offset = std::size_t(h->biSize) + colours * 4 + (h->biCompression == 3 ? 12 : 0);
        if (h->biSize >= 40 && h->biSize <= size && offset <= size) {
            // A file header in front lets the BMP reader check the rest.
            std::vector<uint8_t> file(14 + size);
            file[0] = 'B';
            file[1] = 'M';
            // The file header is 14 bytes long and holds the pixel offset at byte 10, counted from
            // the start of the file: 1064 becomes 1078.
            uint32_t off = uint32_t(14 + offset);
            std::memcpy(&file[10], &off, 4);
            std::memcpy(&file[14], p, size);
            out = decodeBmp(file.data(), file.size());
        }
    }
    GlobalUnlock(dib);
    return out;
}

// Returns a new 32-bit DIB that the caller has to release with GlobalFree, or null for an empty
// picture or a failed allocation. The zeroed memory leaves biCompression at 0, which is BI_RGB.
HGLOBAL dibFromPixmap(const Pixmap& p) {
    if (p.empty())
        return nullptr;
    SIZE_T bytes = sizeof(BITMAPINFOHEADER) + SIZE_T(p.width) * p.height * 4;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* m = static_cast<uint8_t*>(GlobalLock(g));
    if (!m) {
        if (g)
            GlobalFree(g);
        return nullptr;
    }
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(m);
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = p.width;
    h->biHeight = p.height;
    h->biPlanes = 1;
    h->biBitCount = 32;
    h->biSizeImage = DWORD(p.width) * p.height * 4;
    auto* rows = reinterpret_cast<uint32_t*>(m + sizeof(BITMAPINFOHEADER));
    // A DIB with a positive height stores its bottom row first: with 3 rows, y 0 goes to row 2.
    for (int y = 0; y < p.height; ++y)
        std::memcpy(rows + std::size_t(p.height - 1 - y) * p.width, &p.px[std::size_t(y) * p.width], p.width * 4);
    GlobalUnlock(g);
    return g;
}

HGLOBAL dib24FromPixmap(const Pixmap& p) {
    if (p.empty())
        return nullptr;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (15 + 3)
    // & ~3 = 16.
    SIZE_T stride = (SIZE_T(p.width) * 3 + 3) & ~SIZE_T(3);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * p.height);
    auto* m = static_cast<uint8_t*>(GlobalLock(g));
    if (!m) {
        if (g)
            GlobalFree(g);
        return nullptr;
    }
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(m);
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = p.width;
    h->biHeight = p.height;
    h->biPlanes = 1;
    h->biBitCount = 24;
    h->biSizeImage = DWORD(stride * p.height);
    for (int y = 0; y < p.height; ++y) {
        uint8_t* row = m + sizeof(BITMAPINFOHEADER) + stride * std::size_t(p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            uint32_t v = p.at(x, y);
            // Written low byte first, which gives the blue, green, red order of a DIB; the top
            // byte of the pixel is dropped.
            row[3 * x] = uint8_t(v);
            row[3 * x + 1] = uint8_t(v >> 8);
            row[3 * x + 2] = uint8_t(v >> 16);
        }
    }
    GlobalUnlock(g);
    return g;
}

// Decoding first checks that the data is a usable picture. The copy itself is made byte for byte,
// so it keeps the bit depth and palette.
HGLOBAL copyDib(HGLOBAL dib) {
    if (!pixmapFromDib(dib))
        return nullptr;
    SIZE_T size = GlobalSize(dib);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
    void* to = GlobalLock(g);
    const void* from = GlobalLock(dib);
    if (to && from)
        std::memcpy(to, from, size);
    GlobalUnlock(dib);
    GlobalUnlock(g);
    return g;
}

// ox and oy say where the top left corner of out lies inside this control, so the image is drawn
// at minus that. For a child at 10, 5 in its parent, the parent's image starts at -10, -5.
void renderControlOwn(Control* c, Pixmap& out, int ox, int oy) {
    RECT rc;
    GetClientRect(c->hwnd, &rc);
    auto draw = [&](HGLOBAL dib, const Margins& m, bool ownSize) {
        auto img = pixmapFromDib(dib);
        if (!img)
            return;
        // A check box or radio image with a caption beside it keeps its size and is centred
        // vertically: 16 high in a control of 24 starts at y 4. One that does not fit is stretched
        // like the other images.
        if (ownSize && img->width <= rc.right && img->height <= rc.bottom) {
            int y = (rc.bottom - img->height) / 2;
            blendStretched(out, -ox, y - oy, img->width, img->height, *img, 0, 0, img->width, img->height);
        } else {
            drawNineSlice(out, -ox, -oy, rc.right, rc.bottom, *img, m);
        }
    };
    if (c->part == Part::Inner || c->part == Part::ComboEdit)
        return;
    if (c->part == Part::ScrollTrack) {
        draw(c->images[0], c->slice[0], false);
        return;
    }
    if (c->part == Part::ScrollThumb) {
        int s = c->tracking && c->images[SlotPressed] ? SlotPressed : SlotNormal;
        draw(c->images[s], c->slice[s], false);
        return;
    }
    int slot = fallbackSlot(c, visualState(c));
    bool ownSize = c->part == Part::Whole && (c->kind == TRL_CHECKBOX || c->kind == TRL_RADIO) && !c->caption.empty();
    draw(c->images[slot], c->slice[slot], ownSize);
}

// Fills out with the screen's background and the images of the enclosing controls, shifted to c's
// position. Siblings are not drawn. It has to run before c's own image is drawn, which goes over
// it.
void renderUnder(Control* c, Pixmap& out) {
    POINT at{0, 0};
    MapWindowPoints(c->hwnd, c->screen->hwnd, &at, 1);
    renderBackground(c->screen, out, at.x, at.y);
    // The controls this one sits inside, outermost first.
    std::vector<Control*> chain;
    for (HWND p = GetParent(c->hwnd); p && p != c->screen->hwnd; p = GetParent(p))
        if (Control* pc = controlOf(p))
            chain.push_back(pc);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        POINT o{0, 0};
        MapWindowPoints(c->hwnd, (*it)->hwnd, &o, 1);
        renderControlOwn(*it, out, o.x, o.y);
    }
}

// Changes the state and repaints but sends no notice; activate does that. Checking a radio first
// clears the others of its group, while unchecking one may leave the group with none checked.
void setChecked(Control* c, bool on) {
    if (c->kind == TRL_RADIO && on)
        for (auto* o : groupOf(c))
            if (o != c && o->checked) {
                o->checked = false;
                o->invalidate();
            }
    if (c->checked != on) {
        c->checked = on;
        c->invalidate();
    }
}

// Adds a Control to the screen and makes its window. r is in the screen's coordinates whatever the
// parent is, and layoutRect keeps it that way. The screen owns the result, so the returned pointer
// lasts only as long as its entry in controls.
Control* createControl(Screen* s, const ControlDef& def, Part part, Control* owner, HWND parent, const RECT& r,
                       DWORD style) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = controlProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kControlClass;
        RegisterClassA(&wc);
    }
    auto c = std::make_unique<Control>();
    c->screen = s;
    c->def = def;
    c->name = def.name;
    c->kind = int(def.kind);
    c->part = part;
    c->owner = owner;
    c->layoutRect = r;
    c->caption = part == Part::Whole ? def.caption : "";
    c->format = def.format;
    c->checked = def.checked;
    c->font = resolveFont(def.font, s->font);
    c->tabOrder = def.tab;
    if (part == Part::Whole && s->skin)
        for (int i = 0; i < SlotCount; ++i)
            if (const Pixmap* img = s->skin->image(def.images[i].file)) {
                c->images[i] = dibFromPixmap(*img);
                c->slice[i] = def.images[i].slice;
            }
    Control* raw = c.get();
    s->controls.push_back(std::move(c));
    HWND parentWindow = parent ? parent : s->hwnd;
    RECT local = r;
    if (parentWindow != s->hwnd)
        MapWindowPoints(s->hwnd, parentWindow, reinterpret_cast<POINT*>(&local), 2);
    raw->hwnd = CreateWindowExA(0, kControlClass, raw->caption.c_str(), style, local.left, local.top,
                                local.right - local.left, local.bottom - local.top, parentWindow, nullptr,
                                g_instance, nullptr);
    if (!raw->hwnd) {
        // Removes this very control only as long as nothing else is added to controls while
        // CreateWindowExA runs.
        s->controls.pop_back();
        return nullptr;
    }
    return raw;
}

void buildControl(Screen* s, const ControlDef& def, DWORD extra) {
    if (def.kind == Kind::Scroll) {
        buildScroll(s, def, extra);
        return;
    }
    if (def.kind == Kind::Combo) {
        buildCombo(s, def, extra);
        return;
    }
    RECT r{def.rect.left, def.rect.top, def.rect.right, def.rect.bottom};
    DWORD style = WS_CHILD | (def.hidden ? 0 : WS_VISIBLE) | WS_CLIPSIBLINGS | extra;
    Control* c = createControl(s, def, Part::Whole, nullptr, nullptr, r, style);
    if (!c)
        return;
    if (!def.group.empty()) {
        // Radios of one named group share a number.
        int number = 0;
        // The first radio of a named group finds no number and takes a new one below; later ones
        // take over that number. c is already in controls, so the loop has to leave it out.
        for (auto& o : s->controls)
            if (o.get() != c && o->kind == TRL_RADIO && !o->def.group.empty() && sameName(o->def.group, def.group))
                number = o->group;
        c->group = number ? number : s->nextGroup++;
    }
    if (def.kind == Kind::Edit) {
        // The edit window sits 2 pixels inside the control, whose own image shows around it: a 100
        // by 20 control holds one of 96 by 16.
        RECT in{2, 2, r.right - r.left - 2, r.bottom - r.top - 2};
        c->edit = std::make_shared<EditState>();
        c->edit->style = (def.multiline ? ES_MULTILINE : 0) | (def.readOnly ? ES_READONLY : 0) |
                         (def.password ? ES_PASSWORD : 0);
        if (def.fill) {
            c->edit->hasBack = true;
            c->edit->back = *def.fill;
        }
        std::string text = def.caption;
        c->caption.clear();
        c->inner = createEditWindow(c, c->hwnd, in, text);
    } else if (def.kind == Kind::Custom) {
        ControlDef host;
        host.kind = Kind::Custom;
        RECT rr = r;
        Control* inner = createControl(s, host, Part::Inner, c, c->hwnd, rr, WS_CHILD | WS_VISIBLE);
        if (inner)
            c->inner = inner->hwnd;
    }
    if (def.disabled)
        EnableWindow(c->hwnd, FALSE);
    // Runs after the group number is known. If the layout checks several radios of one group, the
    // last one built keeps its mark.
    if (c->checked && c->kind == TRL_RADIO)
        setChecked(c, true);
}

}  // namespace trl

using namespace trl;

namespace {

Control* whole(HWND screen, const char* name) {
    Control* c = findControl(screen, name);
    return c;
}

}  // namespace

extern "C" {

TRL_API HWND TrlFindControl(HWND screen, const char* name) {
    Control* c = whole(screen, name);
    return c ? c->hwnd : nullptr;
}

TRL_API HWND TrlGetInnerWindow(HWND screen, const char* name) {
    Control* c = whole(screen, name);
    if (!c)
        return nullptr;
    if (c->combo && c->combo->edit)
        return c->combo->edit->hwnd;
    return c->inner;
}

// Works for a combo, a combo's edit part or an edit. A custom control has an inner window but no
// EditState, so it gives null.
TRL_API HWND TrlGetEditWindow(HWND screen, const char* name) {
    Control* c = whole(screen, name);
    if (!c)
        return nullptr;
    if (c->combo && c->combo->edit)
        return c->combo->edit->hwnd;
    if (c->part == Part::ComboEdit)
        return c->hwnd;
    return c->edit ? c->inner : nullptr;
}

TRL_API int TrlGetControlRect(HWND screen, const char* name, RECT* out) {
    Control* c = whole(screen, name);
    if (!c || !out)
        return 0;
    *out = c->layoutRect;
    return 1;
}

TRL_API int TrlGetControlLayout(HWND screen, const char* name, TrlControlLayout* out) {
    Control* c = whole(screen, name);
    if (!c || !out)
        return 0;
    // The copies below stop one short of each array, so the zeros set here end the strings. The
    // caption reported is the layout's, not one set later.
    std::memset(out, 0, sizeof *out);
    std::strncpy(out->name, c->name.c_str(), kTrlNameSize - 1);
    out->kind = c->kind;
    out->rect = c->layoutRect;
    std::strncpy(out->caption, c->def.caption.c_str(), kTrlNameSize - 1);
    out->format = c->format;
    return 1;
}

TRL_API int TrlSetControlText(HWND screen, const char* name, const char* text) {
    Control* c = whole(screen, name);
    if (!c)
        return 0;
    if (c->edit || c->part == Part::ComboEdit || c->combo) {
        Control* e = c->combo ? c->combo->edit : c;
        editSetText(e, text ? text : "");
        return 1;
    }
    c->caption = text ? text : "";
    c->invalidate();
    return 1;
}

TRL_API int TrlSetCaptionFormat(HWND screen, const char* name, int format) {
    Control* c = whole(screen, name);
    if (!c)
        return 0;
    c->format = format;
    c->invalidate();
    return 1;
}

TRL_API int TrlSetCaptionStyle(HWND screen, const char* name, int style) {
    Control* c = whole(screen, name);
    if (!c)
        return 0;
    if (c->captionStyle != style && c->hfont) {
        DeleteObject(c->hfont);
        c->hfont = nullptr;
    }
    c->captionStyle = style;
    c->invalidate();
    return 1;
}

TRL_API int TrlSetCaptionColor(HWND screen, const char* name, int state, COLORREF colour) {
    Control* c = whole(screen, name);
    if (!c || state < 0 || state >= SlotCount)
        return 0;
    c->captionColours[state] = colour;
    c->invalidate();
    return 1;
}

// Makes only buttons, check boxes and radios; the kinds refused here need the extra windows that
// buildControl sets up. WS_CHILD is added but WS_VISIBLE is not, so the caller must pass it for
// the control to show.
TRL_API HWND TrlCreateControl(int kind, const char* name, HWND screen, DWORD style, int left, int top, int right,
                              int bottom) {
    Screen* s = screenOf(screen);
    if (!s || !name || !*name || std::strlen(name) > kMaxName || right < left || bottom < top)
        return nullptr;
    if (kind != TRL_BUTTON && kind != TRL_CHECKBOX && kind != TRL_RADIO)
        return nullptr;
    ControlDef def;
    def.name = name;
    def.kind = Kind(kind);
    def.rect = {left, top, right, bottom};
    RECT r{left, top, right, bottom};
    Control* c = createControl(s, def, Part::Whole, nullptr, nullptr, r, style | WS_CHILD);
    // Added over the screen's controls: above them, as a layout's later controls are.
    if (c)
        SetWindowPos(c->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return c ? c->hwnd : nullptr;
}

TRL_API int TrlSetButtonImage(HWND screen, const char* name, int state, HGLOBAL dib) {
    Control* c = whole(screen, name);
    if (!c || state < 0 || state >= SlotCount)
        return 0;
    // The caller keeps its own handle. The copy is made before the old image is freed, so bad data
    // changes nothing; a null dib clears the slot.
    HGLOBAL copy = dib ? copyDib(dib) : nullptr;
    if (dib && !copy)
        return 0;
    if (c->images[state])
        GlobalFree(c->images[state]);
    c->images[state] = copy;
    c->slice[state] = {};
    if (!c->screen->editing)
        c->invalidate();
    return 1;
}

// The handle stays the control's: the caller may draw into it but must not free it, and it is dead
// once the image is replaced. Null when this very slot has no image; the fallbacks are not
// followed.
TRL_API HGLOBAL TrlGetButtonImage(HWND screen, const char* name, int state) {
    Control* c = whole(screen, name);
    if (!c || state < 0 || state >= SlotCount || !c->images[state])
        return nullptr;
    // Callers draw into the image as into an opaque picture: hand out a 24-bit
    // copy at the control's size, composed over what lies under the control, and
    // draw that from now on.
    auto img = pixmapFromDib(c->images[state]);
    RECT rc;
    GetClientRect(c->hwnd, &rc);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(c->images[state]));
    // After one call the image is flat, so later calls return the same handle with the caller's
    // drawing still in it. If the control is resized, the sizes differ and the image is composed
    // anew.
    bool flat = h && h->biBitCount == 24 && img && img->width == rc.right && img->height == rc.bottom;
    GlobalUnlock(c->images[state]);
    if (flat || !img || rc.right <= 0 || rc.bottom <= 0)
        return c->images[state];
    Pixmap p(rc.right, rc.bottom, 0);
    renderUnder(c, p);
    bool ownSize = (c->kind == TRL_CHECKBOX || c->kind == TRL_RADIO) && !c->caption.empty() &&
                   img->width <= rc.right && img->height <= rc.bottom;
    if (ownSize)
        blendStretched(p, 0, (rc.bottom - img->height) / 2, img->width, img->height, *img, 0, 0, img->width,
                       img->height);
    else
        drawNineSlice(p, 0, 0, rc.right, rc.bottom, *img, c->slice[state]);
    HGLOBAL flatDib = dib24FromPixmap(p);
    if (!flatDib)
        return c->images[state];
    GlobalFree(c->images[state]);
    c->images[state] = flatDib;
    c->slice[state] = {};
    return flatDib;
}

// A state of 0 or less ends the forcing, and visualState goes back to what the control really is.
TRL_API int TrlSetButtonState(HWND screen, const char* name, int state) {
    Control* c = whole(screen, name);
    if (!c || state >= SlotCount)
        return 0;
    c->forcedState = state;
    c->invalidate();
    return 1;
}

TRL_API HGLOBAL TrlLoadDibFile(const char* path, int) {
    if (!path)
        return nullptr;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD high = 0, size = GetFileSize(f, &high);
    std::vector<uint8_t> bytes;
    // Files over 256 MB, and sizes that need the high word, are refused before any memory is taken
    // for them.
    bool ok = high == 0 && size != INVALID_FILE_SIZE && size <= (256u << 20);
    if (ok) {
        bytes.resize(size);
        DWORD got = 0;
        ok = ReadFile(f, bytes.data(), size, &got, nullptr) && got == size;
    }
    CloseHandle(f);
    if (!ok)
        return nullptr;
    auto p = decodeBmp(bytes.data(), bytes.size());
    return p ? dibFromPixmap(*p) : nullptr;
}

TRL_API int TrlSetCheck(HWND screen, const char* name, int checked) {
    Control* c = whole(screen, name);
    if (!c || (c->kind != TRL_CHECKBOX && c->kind != TRL_RADIO && c->kind != TRL_BUTTON))
        return 0;
    // Unlike a click, this sends no notice.
    setChecked(c, checked != 0);
    return 1;
}

TRL_API int TrlGetCheck(HWND screen, const char* name) {
    Control* c = whole(screen, name);
    return c && c->checked ? 1 : 0;
}

TRL_API int TrlCheckRadio(HWND screen, const char* name) {
    Control* c = whole(screen, name);
    if (!c || c->kind != TRL_RADIO)
        return 0;
    setChecked(c, true);
    return 1;
}

TRL_API int TrlUncheckRadio(HWND screen, const char* name) {
    Control* c = whole(screen, name);
    if (!c || c->kind != TRL_RADIO)
        return 0;
    setChecked(c, false);
    return 1;
}

TRL_API int TrlIsRadioChecked(HWND screen, const char* name) {
    Control* c = whole(screen, name);
    return c && c->kind == TRL_RADIO && c->checked ? 1 : 0;
}

// A member without a group starts a new one. The added radio leaves its old group, and if both are
// checked the member keeps its mark and the newcomer loses its own.
TRL_API int TrlAddRadioToGroup(HWND screen, const char* member, const char* radio) {
    Control* m = whole(screen, member);
    Control* r = whole(screen, radio);
    if (!m || !r || m->kind != TRL_RADIO || r->kind != TRL_RADIO)
        return 0;
    if (!m->group)
        m->group = m->screen->nextGroup++;
    r->group = m->group;
    if (r->checked && m->checked)
        setChecked(r, false);
    return 1;
}

}  // extern "C"
