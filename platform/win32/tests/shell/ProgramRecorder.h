// A stand-in program for tests of code that starts programs: a shell script
// that records the arguments it was started with, and PATH with a folder in
// front for the duration of a test.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace lh::testing {

// A folder with a recording stand-in program: it writes its arguments, each
// ended by a zero byte, to "<name>.args" once it has them all, and exits with
// the code given.
class Recorder {
public:
    explicit Recorder(const std::string& name, const std::filesystem::path& folder = {}, int exitCode = 0) {
        dir_ = folder.empty() ? std::filesystem::path(std::getenv("TEST_TMPDIR")) / ("rec-" + name) : folder;
        std::filesystem::create_directories(dir_);
        program_ = dir_ / name;
        args_ = dir_ / (name + ".args");
        std::filesystem::remove(args_);
        std::ofstream(program_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" << args_.string()
                                << ".tmp\"\nmv \"" << args_.string() << ".tmp\" \"" << args_.string() << "\"\nexit " << exitCode << "\n";
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }
    const std::filesystem::path& folder() const { return dir_; }
    const std::filesystem::path& program() const { return program_; }

    // Whether it has run (for callers that wait for the program's end themselves).
    bool ran() const { return std::filesystem::exists(args_); }

    // The arguments of the run, once it wrote them (empty after a minute without).
    std::vector<std::string> waitForArguments() const {
        auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!std::filesystem::exists(args_) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(args_, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> out;
        std::size_t i = 0;
        while (i < all.size()) {
            auto j = all.find('\0', i);
            out.push_back(all.substr(i, j - i));
            i = j + 1;
        }
        return out;
    }

private:
    std::filesystem::path dir_, program_, args_;
};

// PATH with a folder in front, for the duration of a test.
class PathFront {
public:
    explicit PathFront(const std::filesystem::path& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", (folder.string() + ":" + old_).c_str(), 1);
    }
    ~PathFront() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

}  // namespace lh::testing
