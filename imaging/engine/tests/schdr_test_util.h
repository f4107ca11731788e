// Helpers of the scheduler's tests: files in the sandbox, pictures with views.
#pragma once

#include "qim/qimschdr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace schdrtest {

// LH_SANDBOX must be set before any helper is used. The folder is made on demand, and an existing
// one is left as it is.
inline std::string hostFolder() {
    std::string host = std::string(std::getenv("LH_SANDBOX")) + "/images";
    std::filesystem::create_directories(host);
    return host;
}

inline std::string winPath(const std::string& name) {
    std::string p = "Z:" + hostFolder() + "/" + name;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

inline void writeFile(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test imports it.
    std::ofstream(hostFolder() + "/" + name, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string.
inline std::string readFile(const std::string& name) {
    std::ifstream in(hostFolder() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Answers 0 when fn raises nothing; only structured exceptions are caught.
inline uint32_t raised(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const lh::win32::StructuredException& e) {
        return e.code();
    }
    return 0;
}

struct Doc {
    QimPicture* pic = qimCreatePicture();
    QimView* view = qimCreateView(nullptr, nullptr);
    Doc() { qimSetViewPicture(view, pic); }
    ~Doc() {
        // The view goes first because it still refers to the picture.
        qimDestroyView(view);
        qimDeletePicture(pic);
    }
    void path(const std::string& name) {
        char field[260] = {};
        std::string p = winPath(name);
        // At most 259 bytes are copied, so the zeroed field keeps its terminator.
        std::memcpy(field, p.c_str(), std::min<size_t>(p.size(), 259));
        qimSetPictureProperty(pic, QPP_PATH, field, 260);
    }
    // The id of the plug-in that imported, 0 when none did.
    int32_t importedBy() {
        int32_t id = 0;
        qimGetPictureProperty(pic, 5000, &id, 4);
        return id;
    }
    uint32_t import(const std::string& name) {
        path(name);
        int32_t zero = 0;
        // Clears the mark of an earlier import, so importedBy() reports this one alone.
        qimSetPictureProperty(pic, 5000, &zero, 4);
        return raised([&] { qimImport(view); });
    }
};

}  // namespace schdrtest
