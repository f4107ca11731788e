// libFuzzer target: bytes taken as a clip-art theme list, asked for the name
// of one album.
#include "support/Catalog.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string host = "/tmp/decor_themes_" + std::to_string(getpid()) + ".xml";
    if (FILE* f = std::fopen(host.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    char name[MAX_PATH];
    FindCatalogName(("Z:" + host).c_str(), "Animals", name);
    std::remove(host.c_str());
    return 0;
}
