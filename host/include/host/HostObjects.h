// The host program's shared objects 8, 9 and 10. The host registers them right
// after it creates the director and before it loads the module libraries, so
// that the bars find object 9 to subscribe to while they are constructed.
#pragma once

#include "host/HostResourceObj.h"
#include "host/HostSkinObj.h"
#include "host/HostWndMsgObj.h"

struct HostObjects {
    HostSkinObj* skin = nullptr;
    HostWndMsgObj* wndMsg = nullptr;
    HostResourceObj* resources = nullptr;
};

// Creates and registers the three objects with g_IDirector, which owns them
// from then on; a member is null when its object could not be registered.
HostObjects RegisterHostObjects();
