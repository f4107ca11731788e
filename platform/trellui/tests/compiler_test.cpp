// The skin compiler: a sound skin is packed; a broken one fails with a message.
#include "TrlTesting.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Runs the skin compiler as a separate program and checks its exit status, its messages and the
// image file it packs. compile() writes a layout into the scratch directory, starts the program
// through the shell and reads back what it wrote to stderr. withControls() supplies the screen
// around the controls under test. The output of a good run is then loaded through the library, so
// packer and loader are checked against each other.
fs::path scratch() {
    const char* dir = std::getenv("LH_TEMP_DIR");
    fs::path p = fs::path(dir && *dir ? dir : "/tmp") / "trlskinc";
    fs::create_directories(p);
    return p;
}

// Runs the compiler on a layout text; answers its exit status and fills `messages`.
int compile(const std::string& layout, std::string& messages, const fs::path& outImages,
            const std::string& images = TRL_ART_DIR) {
    fs::path dir = scratch();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the compiler starts.
    std::ofstream(dir / "in.ui") << layout;
    std::string cmd = std::string(TRL_SKINC) + " --layout " + (dir / "in.ui").string() + " --images " + images +
                      " --ufzpack " + TRL_UFZPACK + " --out-layout " + (dir / "out.ui").string() +
                      " --out-images " + outImages.string() + " 2>" + (dir / "err.txt").string();
    int status = std::system(cmd.c_str());
    std::ifstream err(dir / "err.txt");
    messages.assign(std::istreambuf_iterator<char>(err), {});
    // A compiler killed by a signal gives -1, so a crash cannot pass for the status 1 of a refused
    // skin.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* kScreen = R"(<skin><screen name="s" width="50" height="40" background="bg.bmp">%s</screen></skin>)";

std::string withControls(const std::string& controls) {
    std::string t = kScreen;
    return t.replace(t.find("%s"), 2, controls);
}

}  // namespace

TEST(TrlSkinCompiler, PacksTheImagesASoundLayoutNames) {
    std::string messages;
    fs::path out = scratch() / "img.ui";
    // A packed file left from an earlier run would let the checks below pass even if this run
    // wrote nothing.
    fs::remove(out);
    ASSERT_EQ(compile(withControls(R"(<button name="b" rect="0,0,10,10"><image file="btn_n.bmp"/></button>)"),
                      messages, out),
              0)
        << messages;
    // The packed file loads as a skin and its screen paints from it.
    std::string layout = (scratch() / "out.ui").string();
    ASSERT_TRUE(TrlLoadSkin(nullptr, 0, layout.c_str(), out.string().c_str(), ""));
    HWND s = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP | WS_VISIBLE, "s", 0, 0, 1);
    ASSERT_NE(s, nullptr);
    trltest::pump();
    EXPECT_EQ(trltest::pixelOf(s, 0, 0), trltest::rgb(80, 80, 80));
    lh::trellui::resetForTests();
}

TEST(TrlSkinCompiler, BrokenSkinsFailWithAMessage) {
    // The second case clashes because b and B count as the same name; the third gives a rect of
    // three numbers.
    struct Case {
        std::string layout;
        const char* mentions;
    } cases[] = {
        {withControls(R"(<button name="b" rect="0,0,10,10"><image file="missing.bmp"/></button>)"), "missing.bmp"},
        {withControls(R"(<button name="b" rect="0,0,10,10"/><check name="B" rect="0,0,10,10"/>)"), "used twice"},
        {withControls(R"(<button name="b" rect="0,0,10"/>)"), "rect"},
        {"<skin><screen", "XML"},
    };
    for (auto& c : cases) {
        std::string messages;
        EXPECT_EQ(compile(c.layout, messages, scratch() / "bad.ui"), 1) << c.layout;
        EXPECT_NE(messages.find(c.mentions), std::string::npos) << messages;
    }
    // An image entry that is not a BMP file is refused too.
    fs::path junk = scratch() / "junk";
    fs::create_directories(junk);
    // The layout names bg.bmp alone and the file exists here, so the refusal must come from its
    // content.
    std::ofstream(junk / "bg.bmp") << "not a bitmap";
    std::string messages;
    EXPECT_EQ(compile(withControls(""), messages, scratch() / "bad.ui", junk.string()), 1);
    EXPECT_NE(messages.find("not a readable BMP"), std::string::npos) << messages;
}
