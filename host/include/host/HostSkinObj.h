// Host object 8: the skin and the work area. It hears the director's work-area
// size (message 1 sub 6, w width, l height), names the skin style (message 2
// sub 6, l = four bytes to fill, "flat"), and lends the skin pictures that the
// host program gave it: the host skin image (message 1 sub 5, l = pointer to a
// handle; null when there is none) and the main window's background (message
// 1 sub 2, w and l pointing to two 32-bit values: the first gets the picture,
// the second a lending token that message 1 sub 3 with w pointing to it gives
// back). Pictures are packed device-independent bitmaps in movable global
// memory; the object owns them and frees them when replaced or destroyed.
#pragma once

#include <cstdint>

#include "director/SharedObj.h"
#include "win32/base.h"

class HostSkinObj : public SharedObj {
public:
    HostSkinObj() = default;
    ~HostSkinObj() override;
    long GetRegID() override;

    void SetSkinImage(HGLOBAL dib);
    void SetBackground(HGLOBAL dib);

    long WorkWidth() const { return workWidth_; }
    long WorkHeight() const { return workHeight_; }
    // Backgrounds lent and not given back yet.
    int OpenLends() const { return lends_; }

    static constexpr char kSkinStyle[4] = {'f', 'l', 'a', 't'};

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    long workWidth_ = 0;
    long workHeight_ = 0;
    HGLOBAL skinImage_ = nullptr;
    HGLOBAL background_ = nullptr;
    int lends_ = 0;
};
