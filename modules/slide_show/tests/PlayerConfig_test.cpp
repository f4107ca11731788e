// The stand-alone player's reading of "slideshow.cfg" as outside bytes: the
// names it takes, the lengths it refuses, and the fuzz seeds replayed.
#include "CfgFuzz.h"
#include "PlayerConfig.h"
#include "corpus_replay.h"
#include "slide_show/SlideShowExport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace slide_show;

// Builds a cfg in memory: header, play flag, music name, then one record for each photo. The
// buffer starts as zeros, which ends every name shorter than its field. Lengths are not checked,
// so names must fit, and only the low byte of play is stored.
std::vector<uint8_t> cfgBytes(uint32_t play, const std::string& music, const std::vector<std::string>& photos) {
    std::vector<uint8_t> out(kCfgFixedSize + photos.size() * kCfgPhotoRecordSize, 0);
    std::memcpy(out.data(), kCfgHeader, sizeof kCfgHeader);
    out[kCfgHeaderSize] = static_cast<uint8_t>(play);
    std::memcpy(out.data() + kCfgHeaderSize + 4, music.data(), music.size());
    for (size_t i = 0; i < photos.size(); ++i)
        std::memcpy(out.data() + kCfgFixedSize + i * kCfgPhotoRecordSize, photos[i].data(), photos[i].size());
    return out;
}

TEST(PlayerConfig, NamesThatLeaveThePlayersFolderAreSkipped) {
    // Names are taken only when relative and made of ordinary parts. ".." is refused as a whole
    // part but not inside one, which is why "dat\\a..b.jpg" passes. An empty part, a "." part and
    // a control character are refused too.
    const struct {
        const char* name;
        const char* taken;  // "" refused
    } cases[] = {
        {"dat\\a.jpg", "dat\\a.jpg"},     {"dat\\sub\\b.jpg", "dat\\sub\\b.jpg"}, {"dat\\..\\..\\x.jpg", ""},
        {"..\\x.jpg", ""},                {"dat\\..", ""},                        {"C:\\x.jpg", ""},
        {"\\\\server\\x.jpg", ""},        {"\\x.jpg", ""},                        {"/etc/passwd", ""},
        {"dat/../x.jpg", ""},             {"dat\\\\x.jpg", ""},                   {"dat\\.\\x.jpg", ""},
        {"dat\\a\tb.jpg", ""},            {"", ""},                               {"dat\\a..b.jpg", "dat\\a..b.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayerRelativeName(c.name, std::strlen(c.name) + 1), c.taken) << c.name;
    // Only the four bytes "dat\\" are inside the field and none of them is zero, so the name has
    // no end and is refused.
    EXPECT_EQ(PlayerRelativeName("dat\\abc", 4), "") << "not terminated within its field";

    std::vector<std::string> photos;
    for (const auto& c : cases)
        photos.emplace_back(c.name);
    PlayerConfig config;
    // The temporary buffer lives until the end of this statement, so the pointer stays valid for
    // the whole call.
    ASSERT_TRUE(ParsePlayerConfig(cfgBytes(1, "..\\song.mp3", photos).data(),
                                  kCfgFixedSize + photos.size() * kCfgPhotoRecordSize, &config));
    EXPECT_EQ(config.photos, (std::vector<std::string>{"dat\\a.jpg", "dat\\sub\\b.jpg", "dat\\a..b.jpg"}));
    // Three of the fifteen names are taken. The other twelve, the empty one included, are counted
    // as skipped, and none of them makes the file fail.
    EXPECT_EQ(config.skipped, 12);
    EXPECT_TRUE(config.playAudio);
    EXPECT_EQ(config.music, "") << "a music name outside the folder is dropped";
}

TEST(PlayerConfig, OnlyOurHeaderAndWholeRecordsAreRead) {
    const std::vector<uint8_t> two = cfgBytes(0, "dat\\", {"dat\\a.jpg", "dat\\b.jpg"});
    PlayerConfig config;
    ASSERT_TRUE(ParsePlayerConfig(two.data(), two.size(), &config));
    EXPECT_EQ(config.photos.size(), 2u);
    EXPECT_FALSE(config.playAudio);
    EXPECT_EQ(config.music, "") << "the folder alone names no music";
    // The fixed part alone is a valid cfg without photos. The same config is passed again, so this
    // also shows that the two photos read before are cleared.
    ASSERT_TRUE(ParsePlayerConfig(two.data(), kCfgFixedSize, &config));
    EXPECT_TRUE(config.photos.empty());
    // The cuts are an empty file, one byte short of the fixed part, one byte short of the last
    // record, and ten bytes into the first. A partial record fails the whole file instead of being
    // dropped.
    for (size_t cut : {size_t(0), size_t(kCfgFixedSize - 1), two.size() - 1, size_t(kCfgFixedSize + 10)})
        EXPECT_FALSE(ParsePlayerConfig(two.data(), cut, &config)) << cut;
    std::vector<uint8_t> other = two;
    // One wrong byte in the header is enough to refuse an otherwise whole file.
    other[0] = 'X';
    EXPECT_FALSE(ParsePlayerConfig(other.data(), other.size(), &config));
}

TEST(PlayerConfigFuzzCorpus, EveryCfgSeedReplaysCleanly) {
    // Runs the fuzz target over the stored cfg seeds as an ordinary test, so inputs kept from
    // fuzzing are tried without a fuzzer.
    lh::testing::replayCorpus(SLIDESHOW_CORPUS_DIR, "cfg", slideshow_fuzz::fuzzPlayerConfig);
}

}  // namespace
