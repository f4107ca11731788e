// Host object 10: the host program's strings, fonts and metrics, asked with
// IFM_HOSTRESOURCE:
//   sub 2: w string id, l a buffer of kTextSize bytes: copies the string (cut
//          to the buffer), answers its length;
//   sub 3: w font id, l pointer to a const LOGFONTA* that gets the font the
//          host keeps (valid for the run), answers 0;
//   sub 4: w metric id, l pointer to an int that holds the sender's default:
//          overwritten with the host's value, answers 0;
//   sub 5: answers the text offset modules add to their captions (0).
// An id the host does not know answers IFR_NOTHANDLED and leaves l's target
// as it was, so the sender keeps its default.
#pragma once

#include "director/SharedObj.h"
#include "win32/gdi.h"

class HostResourceObj : public SharedObj {
public:
    long GetRegID() override;

    static constexpr int kTextSize = 260;

    // What the host answers, or null / false when it does not know the id.
    static const char* String(long id);
    static const LOGFONTA* Font(long id);
    static bool Metric(long id, int* value);

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;
};
