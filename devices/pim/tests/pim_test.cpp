// CheckIsPIM against photos whose Exif data the test writes.
#include "../../../platform/exif/tests/ExifTestFiles.h"
#include "pim/Pim.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The smallest JPEG the reader walks: SOI, a scan, EOI.
const std::vector<uint8_t> kBare{0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9};

// Builds a block of any length: the copy is cut to size, so printIm(8) holds just the name and its
// zero, while printIm(20) also has the version and zeros after it.
std::vector<uint8_t> printIm(std::size_t size) {
    std::vector<uint8_t> v(size, 0);
    std::memcpy(v.data(), "PrintIM\0" "0300", std::min<std::size_t>(size, 12));
    return v;
}

TEST(Pim, SeesAPrintImBlockTheTestWrote) {
    std::string root = std::string(std::getenv("LH_SANDBOX")) + "/pim";
    fs::create_directories(root);
    auto win = [&](const std::string& name) {
        std::string p = "Z:" + root + "/" + name;
        for (auto& c : p)
            if (c == '/')
                c = '\\';
        return p;
    };
    // The last column is the expected CheckIsPIM answer. The 8-byte block has the right signature
    // but falls short of the 16-byte minimum, whereas the 20 bytes of 'x' are long enough and fail
    // on the signature, so the two conditions are tested apart.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int answer;
    } cases[] = {
        {"PrintIM block in IFD0",
         exiftest::withSegment(kBare, exiftest::exifSegment({{0xC4A5, 7, 32, printIm(32)}}, {})), 1},
        {"beside other tags",
         exiftest::withSegment(kBare, exiftest::exifSegment({{0x010F, 2, 4, exiftest::text("Ann")}, {0xC4A5, 7, 20, printIm(20)}},
                                                             {{0x9000, 7, 4, {'0', '2', '2', '0'}}})),
         1},
        {"no block", exiftest::withSegment(kBare, exiftest::exifSegment({{0x010F, 2, 4, exiftest::text("Ann")}}, {})), 0},
        {"block too short", exiftest::withSegment(kBare, exiftest::exifSegment({{0xC4A5, 7, 8, printIm(8)}}, {})), 0},
        {"block of another kind",
         exiftest::withSegment(kBare, exiftest::exifSegment({{0xC4A5, 7, 20, std::vector<uint8_t>(20, 'x')}}, {})), 0},
        {"no Exif at all", kBare, 0},
        {"not a JPEG", {'G', 'I', 'F', '8'}, 0},
    };
    for (auto& c : cases) {
        // Every case reuses one file name, so the old content is truncated; the temporary stream
        // closes before CheckIsPIM opens the file.
        std::ofstream(root + "/p.jpg", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_EQ(CheckIsPIM(win("p.jpg").c_str()), c.answer) << c.what;
    }
    // A file that cannot be opened and a null path both count as having no block.
    EXPECT_EQ(CheckIsPIM(win("missing.jpg").c_str()), 0);
    EXPECT_EQ(CheckIsPIM(nullptr), 0);
}

}  // namespace
