/*
 * Reads the arguments in one pass, then judges whether the display in use fits them. Parsing stops
 * at the first mistake, so the caller must look at error before it uses the other fields.
 * checkDisplay needs the name of the display already in use, so it comes after the display is
 * chosen.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host {

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine c;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // A lone "-" counts as a path, as does anything after "--"; empty arguments are dropped.
        if (optionsDone || a[0] != '-' || std::strcmp(a, "-") == 0) {
            if (*a)
                c.paths.emplace_back(a);
        } else if (std::strcmp(a, "--") == 0) {
            optionsDone = true;
        } else if (std::strcmp(a, "--headless") == 0) {
            c.headless = true;
        } else if (std::strcmp(a, "--timing") == 0) {
            c.timing = true;
        } else if (std::strcmp(a, "--help") == 0) {
            c.help = true;
        } else if (std::strcmp(a, "--version") == 0) {
            c.version = true;
        } else if (std::strcmp(a, "--screenshot") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                c.error = "--screenshot needs a file name";
                return c;
            }
            c.screenshot = argv[++i];
        } else if (std::strcmp(a, "--module") == 0 || std::strncmp(a, "--module=", 9) == 0) {
            // "--module" is eight characters long, so a[8] is either '=' or the terminator:
            // "--module=10" yields "10" from a + 9. A missing value becomes an empty string, which
            // the next check rejects.
            const char* value = a[8] == '=' ? a + 9 : i + 1 < argc ? argv[++i] : "";
            char* end = nullptr;
            long number = std::strtol(value, &end, 10);
            // The whole text must be a number from 1 to 65535; "3x" fails because end stops at the
            // x.
            if (!*value || *end || number <= 0 || number > 0xFFFF) {
                c.error = std::string("--module needs a module number, not '") + value + "'";
                return c;
            }
            c.module = number;
        } else if (std::strncmp(a, "--screenshot=", 13) == 0 && a[13]) {
            c.screenshot = a + 13;
        } else {
            c.error = std::string("unknown option ") + a;
            return c;
        }
    }
    return c;
}

int checkDisplay(const CommandLine& cmd, const char* inUse, const char* lhDisplay, const char* display) {
    if (cmd.headless || std::string(inUse ? inUse : "") != "headless")
        return 0;
    bool set = display && *display;
    // A non-empty LH_DISPLAY wins over DISPLAY, which on its own counts as asking for X.
    std::string asked = lhDisplay && *lhDisplay ? lhDisplay : set ? "x11" : "";
    if (asked == "headless")
        return 0;
    if (asked == "x11") {
        // The display library has said why on the line above.
        std::fprintf(stderr, "lumenharbor: the X display %s cannot be used; start with --headless to run without one\n",
                     set ? display : "(DISPLAY is not set)");
        return 1;
    }
    // A screenshot excuses a missing display, but not an X display that was asked for and failed
    // above.
    if (!cmd.screenshot.empty())
        return 0;
    std::fprintf(stderr,
                 "lumenharbor: DISPLAY is not set, so there is no screen to show the window on; start with "
                 "--headless to run on the in-memory display, or --screenshot FILE\n");
    return 1;
}

}  // namespace host
