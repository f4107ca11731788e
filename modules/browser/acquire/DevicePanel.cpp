/*
 * Draws the photo devices as a scrollable grid of picture radio buttons under a status text, or a
 * message when there is none. OnInit fills the shared device list but draws nothing; SetBackground
 * does the whole drawing and ScrollTo redraws only the grid. Both go through drawDevice, which
 * composes one picture per button state from the panel's background, the skin's bitmaps and the
 * device name. The first shown row, the grid's top and the column count are kept between calls,
 * and showStatus must run before the cells are placed because it sets the grid's top.
 */
#include "DevicePanel.h"

#include "BrowserIds.h"
#include "CardScan.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/Paths.h"

#include <cstring>
#include <string>

namespace browser {

namespace {

constexpr int kStrDriveWord = 93;
constexpr int kStrStatus = 103;
constexpr int kStrNoDevice = 105;
constexpr COLORREF kStatusColour = 0x00AD3838;
constexpr int kAlignLeftBottom = 1 | 8;
// The skin scroll bar's parts in the browser's tables: track part and first button image.
constexpr int kBarTrackPart = 49, kBarButtonBase = 70;
// Where the bar runs: inset from the right edge, top, inset from the bottom.
constexpr int kBarRightInset = 2, kBarTop = 49, kBarBottomInset = 0;
// One name colour per face state, indexed by the same 0 to 2 that face() uses to choose the
// picture.
constexpr COLORREF kStateColours[3] = {0x006B615E, 0x00993300, 0x00AD3838};
// The order matters: entry 0 is the mask, and face() adds the state to base 1 or 4. A drive in
// state 2 takes entry 6, removable3.bmp.
constexpr const char* kImageFiles[7] = {"mask.bmp",       "Camera1.bmp",    "Camera2.bmp",   "Camera3.bmp",
                                        "removable1.bmp", "removable2.bmp", "removable3.bmp"};

std::string text(int id) {
    char buffer[1024] = "";
    ResLibrary::LoadString(id, buffer, sizeof buffer);
    return buffer;
}

// Without an entry in the resource library the text still gets a usable font, 12 units high and
// bold only for index 1.
LOGFONTA font(int index) {
    LOGFONTA f{};
    if (!ResLibrary::GetLogFont(&f, index)) {
        f.lfHeight = -12;
        lstrcpynA(f.lfFaceName, "DejaVu Sans", LF_FACESIZE);
        f.lfWeight = index == 1 ? FW_BOLD : FW_NORMAL;
    }
    return f;
}

SIZE measure(const char* text, const LOGFONTA& f, int wrap) {
    int w = 0, h = 0;
    COrloExtention::GetStringSize(text, &f, &w, &h, wrap > 0 ? wrap : -1);
    return SIZE{w, h};
}

// A label window: the panel's background under it with the text drawn on it.
void paintLabel(SkinPanel& panel, PictureWnd& label, const RECT& place, const char* text, const LOGFONTA& f,
                const TextParam* style) {
    // SetBackground hands back the label's previous picture, which is freed here so that repeated
    // drawings don't pile up bitmaps.
    HGLOBAL dib = panel.CropBackground(&place);
    if (dib)
        dib = DrawTextOnDib(dib, text, &f, style);
    if (HGLOBAL old = label.SetBackground(dib))
        GlobalFree(old);
}

// Pixel access of a 24- or 32-bit packed DIB (the skin library loads its pictures as 32-bit).
struct Pixels {
    BITMAPINFOHEADER* h = nullptr;
    uint8_t* bits = nullptr;
    std::size_t stride = 0;
    std::size_t bytes = 3;
    // A null h marks a picture that is missing or not in a supported format, and callers must test
    // it before using at(). The lock taken here isn't released by this struct.
    explicit Pixels(HGLOBAL dib) {
        h = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
        if (!h || (h->biBitCount != 24 && h->biBitCount != 32) || h->biCompression != BI_RGB) {
            h = nullptr;
            return;
        }
        bytes = h->biBitCount / 8;
        bits = reinterpret_cast<uint8_t*>(h) + h->biSize + h->biClrUsed * sizeof(RGBQUAD);
        // Rows are padded to whole 32-bit words: 81 pixels at 24 bits need 243 bytes, and the
        // formula gives 61 words, 244 bytes.
        stride = ((static_cast<std::size_t>(h->biWidth) * h->biBitCount + 31) / 32) * 4;
    }
    int width() const { return h ? h->biWidth : 0; }
    int height() const { return h ? (h->biHeight < 0 ? -h->biHeight : h->biHeight) : 0; }
    // A positive height means the rows are stored bottom-up, so in a picture 136 high y = 0 is
    // stored row 135. Neither coordinate is checked; the loops that call this keep within the
    // picture.
    uint8_t* at(int x, int y) {
        int row = h->biHeight > 0 ? height() - 1 - y : y;
        return bits + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * bytes;
    }
};

// Right and bottom are exclusive, and the loops clip to the picture. Bytes go in blue, green, red
// order as a DIB stores them; the fourth byte of a 32-bit pixel is left alone.
void fillRect(Pixels& p, int left, int top, int right, int bottom, COLORREF c) {
    for (int y = top < 0 ? 0 : top; y < bottom && y < p.height(); ++y)
        for (int x = left < 0 ? 0 : left; x < right && x < p.width(); ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = GetBValue(c);
            px[1] = GetGValue(c);
            px[2] = GetRValue(c);
        }
}

// A plain picture of the device when the skin brings none: a scanner's lid
// and glass, or a memory card with its cut corner and contacts.
void drawFallbackPicture(Pixels& p, int kind, int state) {
    // A COLORREF has blue in its higher byte, so 0x00C08040 is blue 0xC0, green 0x80, red 0x40.
    COLORREF body = state == 0 ? 0x00A09890 : state == 1 ? 0x00C08040 : 0x00B05030;
    if (kind == kDeviceDrive) {
        fillRect(p, 22, 12, 59, 76, body);
        fillRect(p, 50, 12, 59, 20, 0x00F0F0F0);
        for (int i = 0; i < 5; ++i)
            fillRect(p, 26 + i * 6, 16, 30 + i * 6, 26, 0x0040C0E0);
        fillRect(p, 26, 40, 55, 68, 0x00FFFFFF);
    } else {
        fillRect(p, 8, 30, 73, 72, body);
        fillRect(p, 12, 22, 69, 32, 0x00606060);
        fillRect(p, 14, 40, 67, 60, 0x00E0D0A0);
        fillRect(p, 58, 64, 66, 68, 0x0040D040);
    }
}

// The skin's picture drawn where its mask is dark.
bool drawPicture(Pixels& face, HGLOBAL picture, HGLOBAL mask) {
    Pixels img(picture), m(mask);
    // The false answer makes face() draw the fallback picture instead.
    if (!img.h || !m.h)
        return false;
    // Only the area common to picture, mask and face is visited, so bitmaps of unequal size can't
    // run past one another. The mask is judged by the first byte of each pixel alone.
    for (int y = 0; y < img.height() && y < m.height() && y < face.height(); ++y)
        for (int x = 0; x < img.width() && x < m.width() && x < face.width(); ++x)
            if (m.at(x, y)[0] < 128)
                std::memcpy(face.at(x, y), img.at(x, y), 3);
    return true;
}

}  // namespace

DeviceList& ModuleDevices() {
    // Built on the first call and then shared by all callers, so the list outlives any single
    // panel.
    static DeviceList devices;
    return devices;
}

DevicePanel::DevicePanel(DeviceList& devices) : SkinPanel(kScreenCamera), devices_(devices) {
    char folder[MAX_PATH] = "";  // the whole path: a deep install must not cut it
    GetModuleFolder(folder);
    for (int i = 0; i < 7; ++i) {
        std::string path = std::string(folder) + "UI\\" + kImageFiles[i];
        // A path that is too long leaves the slot null, and face() then falls back to the drawn
        // picture.
        if (path.size() < MAX_PATH)
            images_[i] = TrlLoadDibFile(path.c_str(), 0);
    }
}

DevicePanel::~DevicePanel() {
    for (HGLOBAL image : images_)
        if (image)
            GlobalFree(image);
    // The list is only referenced and goes on existing, so its window handles must be cleared; a
    // null radio makes drawDevice of a later panel create a new one.
    for (int i = 0; i < devices_.Count(); ++i)
        devices_.At(i)->radio = nullptr;  // the panel's window and its radios go with it
    delete status_;
    delete message_;
}

int DevicePanel::OnInit() {
    SetExtentIfVisible(1);
    statusText_ = text(kStrStatus);
    scroller_.Attach(window_, window_, "scr_camerav", kBarTrackPart, kBarButtonBase, 1);
    // The bar stays hidden until SetBackground has worked out whether the rows fit.
    scroller_.ShowAt(SW_HIDE, 0, 0, 0);
    // The list is rebuilt whenever the photo area switches to this panel.
    devices_.ClearDevices();
    RefreshDeviceList(&devices_, nullptr, 0, DriveTables());
    return 1;
}

int DevicePanel::MoveIfChanged(const RECT* rect, int repaint) {
    int moved = SkinPanel::MoveIfChanged(rect, repaint);
    // A new size can change the number of columns, which would make the old first row point at
    // other devices, so the grid starts from the top again.
    if (moved) {
        firstRow_ = 0;
        scroller_.SetPos(0);
    }
    return moved;
}

// Makes the complete picture of one cell in one state: background, device picture, then name. The
// caller owns the result and must free it; null means that no background could be cut.
HGLOBAL DevicePanel::face(const DeviceEntry& device, const RECT& cell, int state) {
    HGLOBAL dib = CropBackground(&cell);
    if (!dib)
        return nullptr;
    Pixels p(dib);
    if (p.h) {
        int base = device.kind == kDeviceDrive ? 4 : 1;
        if (!images_[0] || !images_[base + state] || !drawPicture(p, images_[base + state], images_[0]))
            drawFallbackPicture(p, device.kind, state);
    }
    // Pairs with the lock taken in the constructor of Pixels; p must not be used after this.
    GlobalUnlock(dib);
    std::string label = device.name;
    if (device.kind == kDeviceDrive) {
        label = text(kStrDriveWord) + " (";
        // Only the first two characters of the name are shown, so a name starting with E: gives
        // the drive word followed by (E:).
        label.append(device.name, 0, 2);
        label += ") ";
    }
    TextParam style{};
    SetDefaultTextParam(&style);
    style.colour = kStateColours[state];
    style.format = 3 | 4;  // centred, top
    style.wrapWidth = kDeviceCellWidth;
    // The name gets the 48 rows from 88 down, clear of the fallback pictures, which end at row 76.
    RECT box = {0, 88, kDeviceCellWidth, 136};
    LOGFONTA f = font(0);
    HGLOBAL drawn = DrawTextInDibRect(dib, label.c_str(), &box, &f, &style);
    // The text may come back in a new bitmap, and then the old one is freed. If drawing fails, the
    // picture is kept without its name.
    if (drawn && drawn != dib) {
        GlobalFree(dib);
        dib = drawn;
    }
    return dib;
}

void DevicePanel::drawDevice(int index, int columns) {
    DeviceEntry* device = devices_.At(index);
    RECT client = {};
    ::GetClientRect(window_, &client);
    RECT cell = {};
    // The index is counted from the first shown row: with 3 columns and first row 2, device 6
    // takes place 0 and device 5 gets -1.
    DeviceCellRect(index - firstRow_ * columns, client, &cell, 0, gridTop_, kDeviceCellWidth, kDeviceCellHeight,
                   columns);
    if (!device->radio || !IsWindow(device->radio)) {
        device->radio = TrlCreateControl(TRL_RADIO, device->name.c_str(), window_, WS_CHILD | WS_CLIPCHILDREN,
                                         cell.left, cell.top, cell.right, cell.bottom);
        // Each radio joins the group of the one before it, so devices must be drawn in ascending
        // order for that control to exist already.
        if (index > 0)
            TrlAddRadioToGroup(window_, device->name.c_str(), devices_.At(index - 1)->name.c_str());
    }
    if (!device->radio)
        return;
    MoveWindow(device->radio, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, FALSE);
    if (background_) {
        HGLOBAL faces[3] = {};
        for (int state = 0; state < 3; ++state)
            faces[state] = face(*device, cell, state);
        // Pairs of skin state and face. States 2, 4 and 5 share face 2, which is why the faces are
        // freed only after the whole loop.
        static const int kSkinStates[][2] = {{0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 2}};
        for (const auto& [skinState, ours] : kSkinStates)
            if (faces[ours])
                TrlSetButtonImage(window_, device->name.c_str(), skinState, faces[ours]);
        for (HGLOBAL f : faces)
            if (f)
                GlobalFree(f);
    }
    // Only devices in rows above the first shown one are hidden; their radios are kept for
    // scrolling back.
    ShowWindow(device->radio, index - firstRow_ * columns >= 0 ? SW_SHOW : SW_HIDE);
    InvalidateRect(device->radio, nullptr, FALSE);
}

void DevicePanel::dropMessage() {
    delete message_;
    message_ = nullptr;
}

int DevicePanel::showStatus(const RECT& client) {
    RECT layout = {10, 8, client.right - 10, 28};
    TrlGetControlRect(window_, "cameraselect", &layout);
    if (layout.right > client.right)
        layout.right = client.right;
    LOGFONTA bold = font(1);
    SIZE size = measure(statusText_.c_str(), bold, layout.right - layout.left);
    RECT place = {layout.left, layout.top, layout.left + size.cx, layout.top + size.cy};
    if (!status_) {
        status_ = new PictureWnd;
        if (!status_->Create(window_, &place, "status", 0)) {
            delete status_;
            status_ = nullptr;
        }
    } else {
        status_->MoveTo(&place, 0);
    }
    // With a control 20 high and text 34 high the overflow is 14. For a control from 8 to 28 the
    // text then ends at 42 and the grid starts at 47.
    int overflow = size.cy > layout.bottom - layout.top ? size.cy - (layout.bottom - layout.top) : 0;
    gridTop_ = (status_ ? place.bottom : layout.bottom) + 5;
    if (!status_)
        return overflow;
    TextParam style{};
    SetDefaultTextParam(&style);
    style.colour = kStatusColour;
    style.format = kAlignLeftBottom;
    // Wrapping at the measured width breaks the lines as they were measured, so the text fits the
    // window made for it.
    style.wrapWidth = size.cx > 0 ? size.cx : -1;
    paintLabel(*this, *status_, place, statusText_.c_str(), bold, &style);
    ShowWindow(status_->GetHwnd(), SW_SHOW);
    return overflow;
}

void DevicePanel::showNoDevice(int overflow) {
    RECT client = {};
    ::GetClientRect(window_, &client);
    RECT layout = {10, 40, client.right - 10, 60};
    TrlGetControlRect(window_, "cameradevice", &layout);
    // The message moves down by as much as the status text outgrew its control, so the two don't
    // overlap.
    OffsetRect(&layout, 0, overflow);
    std::string message = text(kStrNoDevice);
    LOGFONTA normal = font(0);
    SIZE size = measure(message.c_str(), normal, -1);
    RECT place = {layout.left, layout.top, layout.left + size.cx, layout.bottom};
    // The pointer is overwritten, so an earlier message must be gone by now; SetBackground sees to
    // that with dropMessage().
    message_ = new PictureWnd;
    if (!message_->Create(window_, &place, nullptr, 0)) {
        dropMessage();
        return;
    }
    paintLabel(*this, *message_, place, message.c_str(), normal, nullptr);
    ShowWindow(message_->GetHwnd(), SW_SHOW);
}

HGLOBAL DevicePanel::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    dropMessage();
    // The new background must be in place before anything is drawn, since labels and faces are cut
    // from it. The previous one goes back to the caller.
    HGLOBAL previous = background_;
    background_ = dib;
    extent_ = 0;
    RECT client = {};
    ::GetClientRect(window_, &client);
    int overflow = showStatus(client);
    if (devices_.Count()) {
        scroller_.ShowAt(kScrollShown, kBarRightInset, kBarTop, kBarBottomInset);
        DeviceGridSize(&rows_, &columns_, &visibleRows_, devices_.Count(), client, kDeviceRowHeight);
        if (rows_ - visibleRows_ < 1) {
            scroller_.ShowAt(SW_HIDE, 0, 0, 0);
        } else {
            scroller_.ShowAt(kScrollShown, kBarRightInset, kBarTop, kBarBottomInset);
            // The positions are first rows: 5 rows with 3 visible give a range of 0 to 2.
            TrlSetScrollRange(window_, "scr_camerav", 0, rows_ - visibleRows_);
            TrlEnableScroll(window_, "scr_camerav", 1);
            if (background_)
                scroller_.PaintParts(-1, background_, 1);
        }
        for (int i = 0; i < devices_.Count(); ++i)
            drawDevice(i, columns_);
    } else {
        scroller_.ShowAt(SW_HIDE, 0, 0, 0);
        showNoDevice(overflow);
    }
    TrlSetScreenBackground(name_, dib);
    InvalidateRect(window_, nullptr, FALSE);
    return previous;
}

int DevicePanel::ScrollTo(int firstRow) {
    if (!window_)
        return 0;
    RECT client = {};
    ::GetClientRect(window_, &client);
    DeviceGridSize(&rows_, &columns_, &visibleRows_, devices_.Count(), client, kDeviceRowHeight);
    // Negative rows become 0; the upper end comes from the range that SetBackground gave the bar.
    firstRow_ = firstRow < 0 ? 0 : firstRow;
    dropMessage();
    // The grid keeps the top the whole drawing gave it, below the status text
    // even when that runs higher than its layout control.
    if (!status_) {
        // Without a status window the grid starts below the layout control, the same rule as in
        // showStatus.
        RECT layout = {10, 8, client.right - 10, 28};
        TrlGetControlRect(window_, "cameraselect", &layout);
        gridTop_ = layout.bottom + 5;
    }
    for (int i = 0; i < devices_.Count(); ++i)
        drawDevice(i, columns_);
    InvalidateRect(window_, nullptr, TRUE);
    return 1;
}

void DevicePanel::PaintScrollSlider(int) {
    if (background_)
        scroller_.PaintParts(kPartSlider, background_, 1);
}

// The name must be the device's name in the list, as drawDevice names the radios by it. The answer
// is 1 even when nothing was done.
int DevicePanel::SelectDevice(const char* name, int select) {
    if (!window_ || !name)
        return 1;
    if (select)
        TrlCheckRadio(window_, name);
    else
        TrlUncheckRadio(window_, name);
    return 1;
}

int DevicePanel::OnSkinNotify(HWND, UINT code, WPARAM, LPARAM lParam) {
    if (code == TRLN_SCROLLING || code == TRLN_SCROLLED) {
        // The notice's lParam is taken as the new first row. The slider is painted after the grid.
        ScrollTo(static_cast<int>(lParam));
        PaintScrollSlider(0);
    }
    return 1;
}

}  // namespace browser
