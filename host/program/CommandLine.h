// The host program's command line: options and the files and folders to hand
// over to the suite.
//
//   lumenharbor [--headless] [--screenshot FILE] [--timing] [--module N] [FILE|FOLDER ...]
//   lumenharbor --help | --version
#pragma once

#include <string>
#include <vector>

namespace host {

struct CommandLine {
    bool headless = false;   // no X server even when DISPLAY is set
    std::string screenshot;  // write the screen here after start-up, then exit
    bool timing = false;     // print the time from exec to the first completed paint
    bool help = false;       // print the usage and the options, then exit
    bool version = false;    // print the version, then exit
    long module = 0;         // not 0: start in this module (the files given go to it)
    std::vector<std::string> paths;  // as given (host paths)
    std::string error;       // not empty: the command line is wrong, this says why
};

CommandLine parseCommandLine(int argc, const char* const* argv);

inline constexpr char kUsage[] =
    "usage: lumenharbor [--headless] [--screenshot FILE] [--timing] [--module N] [FILE|FOLDER ...]\n";
inline constexpr char kHelp[] =
    "Starts the Lumenharbor photo suite; photos and folders given are handed to it.\n"
    "\n"
    "  --headless         run on the in-memory display, even when DISPLAY is set\n"
    "  --screenshot FILE  write the screen to FILE (PNG) once started, then quit\n"
    "  --timing           print the time from start to the first painted window\n"
    "  --module N         start in module N (1 browser, 2 enhance, 10 create); the files go to it\n"
    "  --help             print this help and quit\n"
    "  --version          print the version and quit\n"
    "\n"
    "Close the window (its close button, or Alt+F4) to quit.\n";

// Whether the display in use fits what was asked. An X display that was
// wanted (DISPLAY or LH_DISPLAY=x11) but cannot be used, or no display at all
// without --headless or --screenshot, ends the program: 0 to go on, else the
// exit code, with the reason on stderr.
int checkDisplay(const CommandLine& cmd, const char* inUse, const char* lhDisplay, const char* display);

}  // namespace host
