// A log shared by the test binary and the test libraries, so a test can see
// which library entry points ran and in what order, even after a library is gone.
#pragma once

#include <string>

#define LH_RECORDER_API __attribute__((visibility("default")))

LH_RECORDER_API void lhRecord(const std::string& event);
// The events since the last clear, joined by ", ".
LH_RECORDER_API std::string lhRecorded();
LH_RECORDER_API void lhClearRecord();
