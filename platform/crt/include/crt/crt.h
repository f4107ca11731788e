// C run-time calls with the behaviour of the Windows C library that the suite
// relies on.
#pragma once

#define LHCRT_API __attribute__((visibility("default")))

extern "C" {
}
