/*
 * Declares how the linked library reports its own module handle.
 */
#pragma once

#include "win32/base.h"

LH_EXPORT HMODULE lhLinkedInstance();
