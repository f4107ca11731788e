/*
 * Runs the player's configuration parser over the input and aborts when a promise about its result
 * is broken, which a fuzzer reports as a crash. A refused input ends the run with 0. An accepted
 * one must account for its records and keep its names inside the folder.
 */
#include "CfgFuzz.h"

#include "PlayerConfig.h"
#include "slide_show/SlideShowExport.h"

#include <cstdlib>
#include <string>

namespace slideshow_fuzz {

namespace {

// No part of the name is empty, "." or "..", and it names no drive or root.
bool staysInside(const std::string& name) {
    if (name.empty() || name.find(':') != std::string::npos)
        return false;
    std::string part;
    // Runs one step past the end so the last part is tested too: "a/" ends in an empty part and is
    // refused.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (part.empty() || part == "." || part == "..")
                return false;
            part.clear();
        } else {
            part += name[i];
        }
    }
    return true;
}

}  // namespace

int fuzzPlayerConfig(const uint8_t* data, size_t size) {
    slide_show::PlayerConfig config;
    if (!slide_show::ParsePlayerConfig(data, size, &config))
        return 0;
    // Unsigned, so this relies on the parser having refused anything shorter than the fixed part.
    const size_t records = (size - slide_show::kCfgFixedSize) / slide_show::kCfgPhotoRecordSize;
    if (config.photos.size() + size_t(config.skipped) != records)
        abort();
    for (const std::string& photo : config.photos)
        if (!staysInside(photo) || slide_show::PlayerRelativeName(photo.c_str(), photo.size() + 1) != photo)
            abort();
    if (!config.music.empty() && !staysInside(config.music))
        abort();
    return 0;
}

}  // namespace slideshow_fuzz
