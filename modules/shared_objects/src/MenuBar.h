// SOBJMenuBar (object 1): registered in its place in the start-up order; its
// menus, drop-downs and accelerators are not built yet, so it answers no message.
#pragma once

#include "AutoHide.h"
#include "commons/SharedObjectIds.h"

class SOBJMenuBar : public AutoHideObj {
public:
    long GetRegID() override { return SOBJID_MENUBAR; }
};
