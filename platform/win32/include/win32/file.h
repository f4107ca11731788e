// Files, paths and the drive table, directory search, temp folder, disks, file mapping.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
