/*
 * Answers the folder request with a NUL-terminated copy, cut to fit a short buffer, and reports
 * success in that case too.
 */
#include "HostDataObj.h"

#include "director/Module.h"

#include <algorithm>
#include <cstring>

long HostDataObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    if (message != 1 || subCode != 1)
        return IFR_NOTHANDLED;
    char* buffer = reinterpret_cast<char*>(param1);
    if (!buffer || param2 <= 0)
        return IFR_NOTHANDLED;
    // One byte is kept for the NUL, so a size of 4 takes three characters.
    std::size_t n = std::min<std::size_t>(folder_.size(), static_cast<std::size_t>(param2) - 1);
    std::memcpy(buffer, folder_.data(), n);
    buffer[n] = 0;
    return 0;
}
