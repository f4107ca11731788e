// Host folders of the test sandbox as the suite's Windows paths.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace browser_test {

inline std::string windowsPath(const std::filesystem::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

inline std::filesystem::path sandbox() { return std::getenv("LH_SANDBOX"); }

inline void writeFile(const std::filesystem::path& file, const std::string& text = "x") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

}  // namespace browser_test
