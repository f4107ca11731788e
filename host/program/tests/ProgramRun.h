// Starting the host program from a test: a child process with its own
// environment changes, its output in a file, and a wait with a deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host::testing {

struct Program {
    pid_t pid = -1;
    int pidfd = -1;
    std::string outputFile;
};

// Starts LH_LUMENHARBOR with the arguments; `env` sets (or, with an empty
// value, removes) variables. stdout and stderr go to `outputFile`.
Program start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& outputFile);
// The same for another program of the suite (its path on this machine).
Program startProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const std::string& outputFile);
// The exit status, or empty when the program is still running at the deadline.
std::optional<int> waitForExit(Program& p, std::chrono::milliseconds patience);
// Kills a program that is still running and reaps it.
void stop(Program& p);
std::string readFile(const std::string& path);

// The test's sandbox folder (LH_SANDBOX), where its photos and logs go.
std::filesystem::path sandbox();
// A path of this machine as the program names it: on drive Z:, with backslashes.
std::string windowsPath(const std::filesystem::path& p);

// A PNG file's pixels as 0xRRGGBB, row after row; empty when it cannot be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Picture readPng(const std::string& path);
// Writes the picture as an RGB PNG; false when it cannot.
bool writePng(const std::string& path, const Picture& pic);

}  // namespace host::testing
