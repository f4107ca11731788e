// A small program built on the layer that the process tests start: it writes
// what it was given (GetCommandLineA, argv, its folder, the descriptors it
// inherited) to the file named by LH_CHILD_OUT, sleeps LH_CHILD_SLEEP
// milliseconds and exits with LH_CHILD_EXIT.
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (const char* out = std::getenv("LH_CHILD_OUT")) {
        if (FILE* f = std::fopen(out, "w")) {
            std::fprintf(f, "cmd=%s\n", GetCommandLineA());
            for (int i = 0; i < argc; ++i)
                std::fprintf(f, "arg=%s\n", argv[i]);
            char cwd[4096] = {};
            if (getcwd(cwd, sizeof cwd))
                std::fprintf(f, "cwd=%s\n", cwd);
            int extra = 0;
            if (DIR* d = opendir("/proc/self/fd")) {
                int own = dirfd(d);
                while (dirent* e = readdir(d)) {
                    int fd = std::atoi(e->d_name);
                    if (e->d_name[0] != '.' && fd > 2 && fd != own && fd != fileno(f))
                        ++extra;
                }
                closedir(d);
            }
            std::fprintf(f, "fds=%d\n", extra);
            std::fclose(f);
        }
    }
    if (const char* ms = std::getenv("LH_CHILD_SLEEP"))
        Sleep(static_cast<DWORD>(std::atoi(ms)));
    const char* code = std::getenv("LH_CHILD_EXIT");
    return code ? std::atoi(code) : 0;
}
