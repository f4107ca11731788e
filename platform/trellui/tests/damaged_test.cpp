// Damaged skin files: mutated layout text, BMP images and image files are
// refused or read without running past their data (the sanitizers watch).
#include "TrlTesting.h"

#include "Layout.h"
#include "Pixmap.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// Feeds randomly damaged copies of valid files to the layout parser, the BMP decoder and the skin
// loader. mutate() takes its input by value, so damage does not build up from round to round.
// Refusing a file is a valid outcome; what is accepted must be consistent and must paint. The
// seeds are fixed, so a failing round comes back on the next run.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Flips bytes, cuts the tail or overwrites a 32-bit field with an extreme value.
std::vector<uint8_t> mutate(std::vector<uint8_t> v, std::mt19937& rng) {
    // The cases below take a remainder by the size, which must not be zero.
    if (v.empty())
        return v;
    switch (rng() % 3) {
    case 0:
        // The mask is between 1 and 255 and never 0, so each flip changes its byte.
        for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i) v[rng() % v.size()] ^= uint8_t(1 + rng() % 255);
        break;
    // The new length is below the old one and may be zero.
    case 1: v.resize(rng() % v.size()); break;
    default: {
        std::size_t at = rng() % v.size();
        uint32_t extreme[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0, 0x10000};
        uint32_t x = extreme[rng() % 5];
        // Written low byte first: 0x10000 becomes 00 00 01 00. Near the end of the data only the
        // bytes that fit are written.
        for (int i = 0; i < 4 && at + i < v.size(); ++i) v[at + i] = uint8_t(x >> (8 * i));
    }
    }
    return v;
}

}  // namespace

TEST(TrlDamaged, MutatedLayoutsAndImagesAreReadSafely) {
    std::mt19937 rng(12345);
    auto layout = readAll(trltest::kLayout);
    ASSERT_FALSE(layout.empty());
    for (int i = 0; i < 300; ++i) {
        auto m = mutate(layout, rng);
        std::string error;
        auto l = trl::parseLayout(std::string(m.begin(), m.end()), error);
        EXPECT_TRUE(l || !error.empty());
    }
    trl::Pixmap p(7, 5, 0xFF336699u);
    auto bmp = trl::encodeBmp(p);
    for (int i = 0; i < 2000; ++i) {
        auto m = mutate(bmp, rng);
        if (auto d = trl::decodeBmp(m.data(), m.size())) {
            EXPECT_EQ(d->px.size(), std::size_t(d->width) * d->height);
        }
    }
}

TEST(TrlDamaged, MutatedImageFilesAreRefusedOrLoaded) {
    std::mt19937 rng(777);
    auto images = readAll(trltest::kImages);
    ASSERT_FALSE(images.empty());
    const char* dir = std::getenv("LH_TEMP_DIR");
    std::string path = (std::filesystem::path(dir && *dir ? dir : "/tmp") / "img_damaged.ui").string();
    for (int i = 0; i < 30; ++i) {
        auto m = mutate(images, rng);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(m.data()), std::streamsize(m.size()));
        if (TrlLoadSkin(nullptr, 0, trltest::kLayout.c_str(), path.c_str(), "")) {
            // Whatever loaded paints without reading past an entry.
            HWND s = TrlCreateScreen(trltest::kLayout.c_str(), nullptr, WS_POPUP | WS_VISIBLE, "trl_all", 0, 0, 1);
            ASSERT_NE(s, nullptr);
            // Paints at once; otherwise the window could be destroyed before any image entry is
            // read.
            UpdateWindow(s);
            DestroyWindow(s);
        }
    }
    lh::trellui::resetForTests();
}
