// The Win32-style platform layer: everything the suite calls of the platform,
// under Windows' names. See docs/platform.md.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
#include "win32/memory.h"
#include "win32/sync.h"
#include "win32/text.h"
#include "win32/system.h"
#include "win32/file.h"
#include "win32/profile.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "win32/module.h"
#include "win32/resources.h"
#include "win32/user.h"
#include "win32/menu.h"
#include "win32/dialog.h"
#include "win32/gdi.h"
#include "win32/metafile.h"
#include "win32/commctrl.h"
