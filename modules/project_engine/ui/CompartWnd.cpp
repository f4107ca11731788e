/*
 * A child window that shows one skin picture. LoadImage takes the picture out of the skin package,
 * resamples it to the client area as it stands at that moment and keeps the result in image_,
 * which OnPaint draws and the destructor frees. The window therefore needs a non-empty client area
 * before LoadImage can succeed.
 */
#include "project_engine/CompartWnd.h"

#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "support/Paths.h"
#include "support/SkinPackage.h"

#include <string>

CCompartWnd::~CCompartWnd() {
    if (image_)
        GlobalFree(image_);
    image_ = nullptr;
}

HWND CCompartWnd::Create(HWND parent, const RECT* rect) {
    if (!parent || !rect)
        return nullptr;
    RegisterClass(kCompartWndClass, "", rect, WS_CHILD | WS_VISIBLE, GetModuleInstance(), nullptr);
    return UserWnd::Create(kCompartWndClass, "", WS_CHILD | WS_VISIBLE, rect, GetModuleInstance(), parent, nullptr,
                           nullptr);
}

int CCompartWnd::LoadImage(const char* name) {
    if (!name || !*name)
        return 0;
    char folder[MAX_PATH] = {};
    GetButtonFolder(folder);
    HGLOBAL entry = nullptr;
    {
        SkinPackage archive((std::string(folder) + "ui.ufz").c_str());
        entry = archive.Extract(name);
        archive.Close();
    }
    if (!entry)
        return 0;
    // Skin entries come from files: only a sound picture is resampled.
    RECT client{};
    GetClientRect(&client);
    HGLOBAL sized = CheckPackedDibBlock(entry) && client.right > 0 && client.bottom > 0
                        ? OrloDibResample(entry, client.right, client.bottom)
                        : nullptr;
    GlobalFree(entry);
    if (!sized)
        return 0;
    // The former picture is dropped only once its replacement exists, so a failed load leaves
    // image_ as it was.
    if (image_)
        GlobalFree(image_);
    image_ = sized;
    return 1;
}

int CCompartWnd::OnPaint(WPARAM, LPARAM) {
    if (!IsAlive())
        return 1;
    PAINTSTRUCT ps{};
    // BeginPaint runs even without a picture: it validates the update region, and otherwise
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(GetHwnd(), &ps);
    RECT client{};
    GetClientRect(&client);
    if (image_)
        OrloDibDisplay(dc, &client, image_, 0, 0, 0);
    EndPaint(GetHwnd(), &ps);
    return 1;
}
