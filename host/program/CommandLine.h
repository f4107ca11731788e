// The host program's command line: options and the files and folders to hand
// over to the suite.
//
//   lumenharbor [--headless] [--screenshot FILE] [--timing] [FILE|FOLDER ...]
#pragma once

#include <string>
#include <vector>

namespace host {

struct CommandLine {
    bool headless = false;   // no X server even when DISPLAY is set
    std::string screenshot;  // write the screen here after start-up, then exit
    bool timing = false;     // print the time from exec to the first completed paint
    std::vector<std::string> paths;  // as given (host paths)
    std::string error;       // not empty: the command line is wrong, this says why
};

CommandLine parseCommandLine(int argc, const char* const* argv);

inline constexpr char kUsage[] = "usage: lumenharbor [--headless] [--screenshot FILE] [--timing] [FILE|FOLDER ...]\n";

}  // namespace host
