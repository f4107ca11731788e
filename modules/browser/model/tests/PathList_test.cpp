/*
 * Checks a path list in two parts: its entries with the combined text run together from them, and
 * a clipboard block of zero-ended paths. The cases change the entries through Add, Remove,
 * RemoveFolder and Clear, then compare entries and text side by side, because the two can end up
 * in different orders. The clipboard has its own add, reset and empty calls. Each case but the
 * last builds its own list, so no state passes between them.
 */
#include "model/PathList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using browser::PathList;

std::vector<std::string> entriesOf(const PathList& list) {
    std::vector<std::string> out;
    // Count() has to bound the loop: At() answers null on an empty list, and a std::string cannot
    // be built from null.
    for (int i = 0; i < list.Count(); ++i)
        out.emplace_back(list.At(i));
    return out;
}

TEST(PathList, RemoveTakesTheLastEntryButTheFirstPieceOfText) {
    PathList list;
    list.Add("A");
    list.Add("B");
    list.Add("A");
    EXPECT_STREQ(list.CombinedText(), "ABA");
    // The entries lose their last "A" and stay A, B, while the text loses its first "A": "ABA"
    // becomes "BA". From here on the text no longer follows the order of the entries.
    EXPECT_EQ(list.Remove("A"), 1);
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"A", "B"}));
    EXPECT_STREQ(list.CombinedText(), "BA");

    // A path that is not there, or another letter case, changes nothing.
    EXPECT_EQ(list.Remove("C"), 1);
    EXPECT_EQ(list.Remove("a"), 1);
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"A", "B"}));
    EXPECT_STREQ(list.CombinedText(), "BA");

    EXPECT_EQ(list.Clear(), 1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_STREQ(list.CombinedText(), "");
    EXPECT_EQ(list.At(0), nullptr);
}

TEST(PathList, RemoveFolderKeepsSubfoldersAndOtherLetterCase) {
    PathList list;
    for (const char* path : {"D:\\p\\a.jpg", "D:\\p\\sub\\c.jpg", "D:\\p\\b.jpg", "D:\\P\\d.jpg", "E:\\p\\e.jpg"})
        list.Add(path);
    // x.jpg was never added: the argument just names the folder. a.jpg and b.jpg go, while
    // sub\c.jpg, the capital P folder and the same folder name on E: stay.
    EXPECT_EQ(list.RemoveFolder("D:\\p\\x.jpg"), 1);
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"D:\\p\\sub\\c.jpg", "D:\\P\\d.jpg", "E:\\p\\e.jpg"}));
    EXPECT_STREQ(list.CombinedText(), "D:\\p\\sub\\c.jpgD:\\P\\d.jpgE:\\p\\e.jpg");
}

TEST(PathList, CombinedTextGrowsPastTheOldFixedSize) {
    // 3,000 paths of 90 characters overflowed a 260,000-character text.
    PathList list;
    std::vector<std::string> paths;
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d.jpg", i);
        // The prefix "C:\photos\" has 10 characters and the name 9, so 71 x's bring the path to
        // 90. The number in the name makes each path unique.
        std::string path = "C:\\photos\\" + std::string(90 - 10 - std::strlen(name), 'x') + name;
        ASSERT_EQ(path.size(), 90u);
        paths.push_back(path);
        list.Add(path.c_str());
    }
    EXPECT_EQ(std::strlen(list.CombinedText()), 270000u);
    list.Remove(paths[2999].c_str());
    list.Remove(paths[0].c_str());
    EXPECT_EQ(list.Count(), 2998);
    EXPECT_EQ(std::strlen(list.CombinedText()), 269820u);
    // Two removals of 90 take 270,000 to 269,820. Finding path 2998 in the last 90 characters
    // shows that the text was closed up without a gap.
    EXPECT_EQ(std::string(list.CombinedText()).rfind(paths[2998]), 269820u - 90u);
}

TEST(PathList, LongPathsAreCutToOneEntry) {
    PathList list;
    std::string longPath(400, 'p');
    list.Add(longPath.c_str());
    // 259 characters and the ending zero make up the 260 of MAX_PATH. The text must get the same
    // cut path, not the 400 characters passed in.
    EXPECT_EQ(std::strlen(list.At(0)), 259u);
    EXPECT_EQ(std::strlen(list.CombinedText()), 259u);
}

TEST(PathList, ShortcutTests) {
    // One path that is no shortcut is enough for 1, .LNK counts like .lnk, and a .lnk in a folder
    // name does not make its file a shortcut. An empty list gives 0.
    struct Case {
        std::vector<const char*> paths;
        int nonShortcut;
    } cases[] = {
        {{}, 0},
        {{"C:\\a.lnk", "C:\\b.LNK"}, 0},
        {{"C:\\a.lnk", "C:\\b.jpg", "C:\\c.lnk"}, 1},
        {{"C:\\dir.lnk\\noext"}, 1},
    };
    for (const Case& c : cases) {
        PathList list;
        list.ResetClipboard();
        for (const char* p : c.paths) {
            list.Add(p);
            list.AddToClipboard(p);
        }
        EXPECT_EQ(list.HasNonShortcut(), c.nonShortcut) << c.paths.size();
        EXPECT_EQ(list.ClipboardHasNonShortcut(), c.nonShortcut) << c.paths.size();
    }
}

TEST(PathList, ClipboardIsAZeroSeparatedListEndedByTwoZeros) {
    PathList list;
    EXPECT_EQ(list.IsClipboardEmpty(), 1);
    EXPECT_EQ(list.AddToClipboard(""), 0);
    EXPECT_EQ(list.AddToClipboard(nullptr), 0);
    EXPECT_EQ(list.IsClipboardEmpty(), 1);
    EXPECT_EQ(list.AddToClipboard("C:\\a.jpg"), 1);
    EXPECT_EQ(list.IsClipboardEmpty(), 0);
    EXPECT_EQ(list.AddToClipboard("D:\\b.png"), 1);
    // The literal's own ending zero is the second closing one, so sizeof covers 8 + 1 + 8 + 1 + 1
    // = 19 bytes.
    const char expected[] = "C:\\a.jpg\0D:\\b.png\0";
    EXPECT_EQ(std::memcmp(list.Clipboard(), expected, sizeof expected), 0);
    EXPECT_EQ(list.ResetClipboard(), 1);
    EXPECT_EQ(list.IsClipboardEmpty(), 1);
    // Byte 9 held the "D" of the second path, so the reset must clear more than the first byte.
    EXPECT_EQ(list.Clipboard()[9], '\0');
}

TEST(PathList, ClipboardRefusesWhatWouldNotFit) {
    PathList list;
    // 1,000 entries of 258 characters (259 bytes each) fill 259,000 bytes.
    std::string path(258, 'q');
    int added = 0;
    while (list.AddToClipboard(path.c_str()))
        ++added;
    EXPECT_EQ(added, 1003);
    // The list still ends in two zeros inside the block.
    const char* clip = list.Clipboard();
    int end = 0;
    while (!(clip[end] == '\0' && clip[end + 1] == '\0'))
        ++end;
    EXPECT_LT(end + 1, PathList::kClipboardSize);
    EXPECT_EQ(end, 1003 * 259 - 1);
    // A shorter path still fits into what is left.
    std::string rest(PathList::kClipboardSize - 2 - end - 1, 'r');
    EXPECT_EQ(list.AddToClipboard(rest.c_str()), 1);
    EXPECT_EQ(list.AddToClipboard("x"), 0);
}

TEST(PathList, TheModuleHasOneList) {
    EXPECT_EQ(&browser::ThePathList(), &browser::ThePathList());
}

}  // namespace
