#include "CommandLine.h"

#include <cstring>

namespace host {

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine c;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (optionsDone || a[0] != '-' || std::strcmp(a, "-") == 0) {
            if (*a)
                c.paths.emplace_back(a);
        } else if (std::strcmp(a, "--") == 0) {
            optionsDone = true;
        } else if (std::strcmp(a, "--headless") == 0) {
            c.headless = true;
        } else if (std::strcmp(a, "--timing") == 0) {
            c.timing = true;
        } else if (std::strcmp(a, "--screenshot") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                c.error = "--screenshot needs a file name";
                return c;
            }
            c.screenshot = argv[++i];
        } else if (std::strncmp(a, "--screenshot=", 13) == 0 && a[13]) {
            c.screenshot = a + 13;
        } else {
            c.error = std::string("unknown option ") + a;
            return c;
        }
    }
    return c;
}

}  // namespace host
