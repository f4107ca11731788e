// Code pages, UTF-8/UTF-16 conversion, ANSI string helpers (lstrcmpA, CharNextA, wsprintfA, ...).
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
