// Helpers of the shared-objects module's tests: load the module library from
// the build's dist folder and read the file lists through their messages.
#pragma once

#include <string>
#include <vector>

#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"

namespace commons_test {

// The Windows path of a library in the dist folder.
inline std::string DistLibrary(const char* name) {
    std::string path = std::string("Z:") + LH_DIST_DIR + "/" + name;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

inline long Send(long id, unsigned int message, unsigned int subCode, long w, long l) {
    return InterfaceOBJ(id, message, subCode, w, l);
}

inline long Text(const char* text) { return reinterpret_cast<long>(text); }

// Every entry of a file list, read as a module reads it.
inline std::vector<std::string> Entries(long id) {
    std::vector<std::string> entries;
    long count = Send(id, FLM_COUNT, 0, 0, 0);
    for (long i = 0; i < count; ++i) {
        char buffer[260] = {};
        Send(id, FLM_GETPATH, 0, i, reinterpret_cast<long>(buffer));
        entries.emplace_back(buffer);
    }
    return entries;
}

// Writes a file list the way every writer does: clear, then insert and set each entry.
inline void Write(long id, const std::vector<std::string>& texts) {
    Send(id, FLM_REMOVEALL, 0, 0, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        Send(id, FLM_INSERT, 0, static_cast<long>(i), 0);
        Send(id, FLM_SETPATH, 0, static_cast<long>(i), Text(texts[i].c_str()));
    }
}

}  // namespace commons_test
