// A photo that carries print-matching data, and a program folder whose
// product settings turn print matching on (the shipped settings turn it off).
#pragma once

#include "../../../../platform/exif/tests/ExifTestFiles.h"
#include "ProgramRun.h"
#include "win32.h"
#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace create_program {

inline constexpr uint32_t kPimPhotoColour = 0x3C965A;

// An 800 x 600 JPEG of one colour whose Exif block holds a print-matching
// block (tag 0xC4A5, "PrintIM" and its version).
inline std::filesystem::path pimPhoto(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path photo = folder / "pim.jpg";
    HGLOBAL dib = OrloDibNew(800, 600, 24, 2835, RGB(kPimPhotoColour >> 16, kPimPhotoColour >> 8 & 0xFF, kPimPhotoColour & 0xFF));
    EXPECT_NE(OrloDumpJpgFile(host::testing::windowsPath(photo).c_str(), dib, 95, 0), 0);
    GlobalFree(dib);
    std::ifstream in(photo, std::ios::binary);
    const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::vector<uint8_t> block(32, 0);
    std::memcpy(block.data(), "PrintIM\0" "0300", 12);
    const auto out = exiftest::withSegment(jpeg, exiftest::exifSegment({{0xC4A5, 7, 32, block}}, {}));
    std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return photo;
}

// The product's settings turn print matching off. The run uses a program
// folder of its own: the program linked in, every other installed file
// reached through a link, and product settings with print matching on.
inline std::filesystem::path programWithPrintMatching(const std::filesystem::path& folder) {
    const std::filesystem::path exe = LH_LUMENHARBOR, dist = exe.parent_path();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(dist)) {
        const std::filesystem::path name = entry.path().filename();
        if (name != exe.filename() && name != "Lumenharbor.set")
            std::filesystem::create_symlink(entry.path(), folder / name);
    }
    std::error_code linked;
    std::filesystem::create_hard_link(exe, folder / exe.filename(), linked);
    if (linked)
        std::filesystem::copy_file(exe, folder / exe.filename());
    std::ifstream in(dist / "Lumenharbor.set");
    std::string settings((std::istreambuf_iterator<char>(in)), {});
    const size_t at = settings.find("NoPIM=1");
    EXPECT_NE(at, std::string::npos) << "the product's setting";
    if (at != std::string::npos)
        settings.replace(at, 7, "NoPIM=0");
    std::ofstream(folder / "Lumenharbor.set") << settings;
    return folder / exe.filename();
}

}  // namespace create_program
