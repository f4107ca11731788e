// A stand-in directory-change hook library "Hook.dll" for the tests: each
// call of HookDirectoryChange appends "<on> <window>" to the file that
// FAKE_HOOK_LOG names.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int HookDirectoryChange(int on, void* window) {
    if (const char* file = std::getenv("FAKE_HOOK_LOG"))
        if (FILE* f = std::fopen(file, "a")) {
            std::fprintf(f, "%d %s\n", on, window ? "window" : "none");
            std::fclose(f);
        }
    return 1;
}
