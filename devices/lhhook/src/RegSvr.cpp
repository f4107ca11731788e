// lhregsvr [/u] LIBRARY: registers an in-process server by calling its
// DllRegisterServer (with /u its DllUnregisterServer), as the installation
// does for the suite's servers. LIBRARY is a Windows path or a host path.
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A host path becomes a Windows path on drive Z:, which is "/".
std::string windowsPath(const char* arg) {
    if (arg[0] != '/')
        return arg;
    char* real = realpath(arg, nullptr);
    std::string host = real ? real : arg;
    std::free(real);
    std::string out = "Z:";
    for (char c : host)
        out += c == '/' ? '\\' : c;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool unregister = argc == 3 && (std::strcmp(argv[1], "/u") == 0 || std::strcmp(argv[1], "-u") == 0);
    if (argc != 2 && !unregister) {
        std::fprintf(stderr, "usage: lhregsvr [/u] LIBRARY\n");
        return 2;
    }
    const std::string library = windowsPath(argv[argc - 1]);
    HMODULE module = LoadLibraryA(library.c_str());
    if (!module) {
        std::fprintf(stderr, "lhregsvr: cannot load %s (error %lu)\n", library.c_str(), (unsigned long)GetLastError());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto call = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(module, entry));
    if (!call) {
        std::fprintf(stderr, "lhregsvr: %s has no %s\n", library.c_str(), entry);
        FreeLibrary(module);
        return 1;
    }
    const HRESULT hr = call();
    FreeLibrary(module);
    if (hr != S_OK) {
        std::fprintf(stderr, "lhregsvr: %s answered 0x%08lX\n", entry, (unsigned long)(uint32_t)hr);
        return 1;
    }
    return 0;
}
