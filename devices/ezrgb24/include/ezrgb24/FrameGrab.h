// The frame-grab filter "ezrgb24.ax": a transform filter that passes RGB24
// video through unchanged and keeps the latest frame for its callers.
#pragma once

#include "dshow/filters.h"

struct IFrameGrab : IUnknown {
    // The latest frame: a movable memory block the filter owns, holding rows of
    // width x 3 bytes (blue, green, red; no padding), bottom row first; a null
    // handle before the first frame.
    virtual HRESULT GetFrame(HGLOBAL* frame, LONG* width, LONG* height) = 0;
    // 1 holds the frame still while the caller copies it; 0 lets frames in again.
    virtual HRESULT Lock(LONG hold) = 0;

protected:
    ~IFrameGrab() = default;
};

// {40AF8200-4E6E-11D4-878D-00C0F6B0D1A7}
inline constexpr CLSID CLSID_FrameGrabFilter = {
    0x40AF8200, 0x4E6E, 0x11D4, {0x87, 0x8D, 0x00, 0xC0, 0xF6, 0xB0, 0xD1, 0xA7}};
// {40AF8202-4E6E-11D4-878D-00C0F6B0D1A7}
inline constexpr IID IID_IFrameGrab = {0x40AF8202, 0x4E6E, 0x11D4, {0x87, 0x8D, 0x00, 0xC0, 0xF6, 0xB0, 0xD1, 0xA7}};
