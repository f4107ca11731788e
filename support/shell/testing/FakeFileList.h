// The answers of a stand-in for the host's file lists (the photo list and the
// selected files): paths kept in a vector, inserted, set, read and cleared.
#pragma once

#include "commons/SharedObjectIds.h"
#include "win32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host_test {

// What a file list answers `message`; 0 for one it does not know.
inline long AnswerFileList(std::vector<std::string>& entries, unsigned message, long w, long l) {
    switch (message) {
    case FLM_COUNT:
        return static_cast<long>(entries.size());
    case FLM_INSERT:
        if (w >= 0 && w <= static_cast<long>(entries.size()))
            entries.insert(entries.begin() + w, std::string());
        return 0;
    case FLM_REMOVEALL:
        entries.clear();
        return 0;
    case FLM_SETPATH:
        if (w >= 0 && w < static_cast<long>(entries.size()))
            entries[static_cast<size_t>(w)] = reinterpret_cast<const char*>(static_cast<intptr_t>(l));
        return 0;
    case FLM_GETPATH:
        if (w >= 0 && w < static_cast<long>(entries.size()))
            lstrcpynA(reinterpret_cast<char*>(static_cast<intptr_t>(l)), entries[static_cast<size_t>(w)].c_str(),
                      MAX_PATH);
        return 0;
    default:
        return 0;
    }
}

}  // namespace host_test
