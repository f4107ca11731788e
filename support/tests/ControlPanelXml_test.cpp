/*
 * Checks ControlPanelXml by writing small panel files into the sandbox, loading them and
 * inspecting the item tree. Loading opens the tree except below Content elements, which are read
 * when first toggled; NextItem then skips or enters collapsed branches according to its second
 * argument. Many tests share kPanel and find items by names that encode their position, so a
 * change to that text shifts the expected names. Others cover repeated captions, very deep
 * nesting, unreadable files and the ownership of item data.
 */
#include "support/ControlPanelXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string writePanel(const std::string& leaf, const std::string& text) {
    fs::path p = fs::path(std::getenv("LH_SANDBOX")) / leaf;
    std::ofstream(p) << text;
    return "Z:" + p.string();
}

// The create module's nesting: controlpanel, Contents, Content, SubContent.
const char kPanel[] = R"(<?xml version="1.0"?>
<controlpanel canexpand="1" cbuf="Create">
  <autohide>1</autohide>
  <Contents cbuf="Photo" cstyle="normal" canexpand="1" lParam1="7">
    <Content cbuf="Frames" cstyle="radio" canexpand="1" font="BOLD" lParam2="-3">
      <SubContent cbuf="Classic" cstyle="check"/>
      <SubContent cbuf="Modern frames" cstyle="odd"/>
    </Content>
    <Content cbuf="Edges" canexpand="1">
      <SubContent cbuf="Soft"/>
    </Content>
  </Contents>
  <!-- a note -->
  <Contents cbuf="Text and a longer caption" canexpand="1">
    <Leaf cbuf="Font"/>
  </Contents>
</controlpanel>
)";

// A null start gives the root, and 0 as the second argument keeps the walk out of collapsed
// branches.
std::vector<std::string> visibleNames(ControlPanelXml& panel) {
    std::vector<std::string> out;
    for (ControlPanelItem* i = panel.NextItem(nullptr, 0); i; i = panel.NextItem(i, 0))
        out.push_back(i->name);
    return out;
}

TEST(ControlPanelXml, LoadsTheTreeButLeavesContentBranchesForLater) {
    ControlPanelXml panel(writePanel("panel.xml", kPanel).c_str());
    EXPECT_EQ(panel.Root(), nullptr);  // nothing is read before loading
    ASSERT_EQ(panel.LoadTree(), 1);
    ControlPanelItem* root = panel.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->tag, "controlpanel");
    EXPECT_STREQ(root->name, "PANELBUTTON0");
    EXPECT_EQ(root->level, 0);
    EXPECT_EQ(root->lParam1, 0);  // absent on the root
    EXPECT_STREQ(panel.AutoHide(), "1");
    // A name is built from the parent's digits without their underscore, then an underscore and
    // the sibling index: the first child of PANELBUTTON0_1 is PANELBUTTON01_0. The SubContent
    // items are missing because their Content parents have not been opened.
    EXPECT_EQ(visibleNames(panel), (std::vector<std::string>{"PANELBUTTON0", "PANELBUTTON0_0", "PANELBUTTON00_0",
                                                             "PANELBUTTON00_1", "PANELBUTTON0_1", "PANELBUTTON01_0"}));
    ControlPanelItem* frames = panel.FindItem("PANELBUTTON00_0", nullptr);
    ASSERT_NE(frames, nullptr);
    EXPECT_STREQ(frames->tag, "Content");
    // Frames has two children in the file, yet no child and no state flag is set until it is
    // toggled.
    EXPECT_EQ(frames->firstChild, nullptr);
    EXPECT_EQ(frames->state, 0u);
    EXPECT_EQ(frames->level, 2);
    EXPECT_EQ(frames->index, 0);
}

TEST(ControlPanelXml, AttributesAndDefaults) {
    ControlPanelXml panel(writePanel("panel.xml", kPanel).c_str());
    panel.LoadTree();
    ControlPanelItem* photo = panel.FindItem("PANELBUTTON0_0", nullptr);
    ASSERT_NE(photo, nullptr);
    EXPECT_STREQ(photo->text, "Photo");
    // The low bits carry the kind, 1 for normal, 2 for radio and 3 for check, with the flags
    // combined in. An absent lParam reads as -1 here, unlike the 0 on the root.
    EXPECT_EQ(photo->style, 1u | ControlPanelItem::kCanExpand);
    EXPECT_EQ(photo->lParam1, 7);
    EXPECT_EQ(photo->lParam2, -1);
    EXPECT_EQ(photo->lParam3, -1);
    ControlPanelItem* frames = photo->firstChild;
    EXPECT_EQ(frames->style, 2u | ControlPanelItem::kCanExpand | ControlPanelItem::kBold);
    EXPECT_EQ(frames->lParam2, -3);
    // The children exist only after this first toggle; before it firstChild is null.
    panel.ToggleItem(frames);
    EXPECT_EQ(frames->firstChild->style, 3u);
    EXPECT_EQ(frames->firstChild->nextSibling->style, 0u);  // unknown kinds are static
    EXPECT_EQ(frames->firstChild->parent, frames);
    EXPECT_EQ(frames->firstChild->nextSibling->prevSibling, frames->firstChild);
}

TEST(ControlPanelXml, ContentBranchesOpenOnDemandAndToggle) {
    ControlPanelXml panel(writePanel("panel.xml", kPanel).c_str());
    panel.LoadTree();
    ControlPanelItem* frames = panel.FindItem("PANELBUTTON00_0", nullptr);
    EXPECT_EQ(panel.FindItem("PANELBUTTON000_0", nullptr), nullptr);
    EXPECT_EQ(panel.ToggleItem(frames), 1);
    // The first toggle both reads the children and expands. The second clears kExpanded alone, so
    // the children stay in memory and classic remains a valid pointer.
    EXPECT_EQ(frames->state, ControlPanelItem::kExpanded | ControlPanelItem::kLoaded);
    ControlPanelItem* classic = panel.FindItem("PANELBUTTON000_0", nullptr);
    ASSERT_NE(classic, nullptr);
    EXPECT_STREQ(classic->text, "Classic");
    EXPECT_EQ(classic->level, 3);
    EXPECT_EQ(panel.IsItemVisible(classic), 1);
    EXPECT_EQ(panel.FindExpandedChild(frames->parent), frames);

    EXPECT_EQ(panel.ToggleItem(frames), 1);  // collapses
    EXPECT_EQ(frames->state, ControlPanelItem::kLoaded);
    EXPECT_EQ(panel.IsItemVisible(classic), 0);
    EXPECT_EQ(panel.FindItem("PANELBUTTON000_0", nullptr), nullptr);  // not inside a collapsed branch
    EXPECT_EQ(panel.FindExpandedChild(frames->parent), nullptr);
    // Walking into children reaches it all the same.
    EXPECT_EQ(panel.NextItem(frames, 1), classic);
    EXPECT_EQ(panel.NextItem(frames, 0), frames->nextSibling);

    EXPECT_EQ(panel.ToggleItem(classic), 0);  // cannot expand
    EXPECT_EQ(panel.ToggleItem(nullptr), 0);
}

// The children are matched by tag and text, so the second Same gets the first one's SubContent,
// while the item names still follow its own position.
TEST(ControlPanelXml, SiblingsOfTheSameTextShareTheFirstOnesChildren) {
    const char xml[] = R"(<controlpanel canexpand="1">
  <Content cbuf="Same" canexpand="1"><SubContent cbuf="first"/></Content>
  <Content cbuf="Same" canexpand="1"><SubContent cbuf="second"/></Content>
</controlpanel>)";
    ControlPanelXml panel(writePanel("same.xml", xml).c_str());
    panel.LoadTree();
    ControlPanelItem* second = panel.FindItem("PANELBUTTON0_1", nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(panel.ToggleItem(second), 1);
    ASSERT_NE(second->firstChild, nullptr);
    EXPECT_STREQ(second->firstChild->text, "first");
    EXPECT_STREQ(second->firstChild->name, "PANELBUTTON01_0");
}

// A child repeating its ancestor's tag and caption is read from its own element,
// not its ancestor's: the tree ends where the file does.
TEST(ControlPanelXml, AChildRepeatingAnAncestorReadsItsOwnElement) {
    const char xml[] = R"(<controlpanel canexpand="1"><G cbuf="A" canexpand="1"><G cbuf="A" canexpand="1">)"
                       R"(<G cbuf="A" canexpand="1"><L cbuf="leaf"/></G></G></G></controlpanel>)";
    ControlPanelXml panel(writePanel("repeat.xml", xml).c_str());
    ASSERT_EQ(panel.LoadTree(), 1);
    // G is not a Content element, so LoadTree reads all these levels at once and the walk needs no
    // toggling.
    std::vector<std::pair<std::string, int>> items;
    for (ControlPanelItem* i = panel.Root(); i; i = panel.NextItem(i, 1))
        items.emplace_back(i->text, i->level);
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"", 0}, {"A", 1}, {"A", 2}, {"A", 3}, {"leaf", 4}}));
}

// However deep a file nests, loading stops at a fixed depth.
TEST(ControlPanelXml, DeepNestingStopsAtABoundedLevel) {
    std::string xml = "<controlpanel canexpand=\"1\">";
    // Different captions keep each level distinct from its ancestors, so this measures depth alone
    // and not repeated text.
    for (int i = 0; i < 3000; ++i)
        xml += "<G cbuf=\"" + std::to_string(i) + "\" canexpand=\"1\">";
    for (int i = 0; i < 3000; ++i)
        xml += "</G>";
    xml += "</controlpanel>";
    ControlPanelXml panel(writePanel("deep.xml", xml).c_str());
    ASSERT_EQ(panel.LoadTree(), 1);
    int deepest = 0;
    for (ControlPanelItem* i = panel.Root(); i; i = panel.NextItem(i, 1))
        deepest = std::max(deepest, i->level);
    EXPECT_GE(deepest, 16);   // real panels nest a few levels: those all load
    EXPECT_LE(deepest, 100);  // and no file takes it much further
    ControlPanelItem* last = panel.Root();
    while (last->firstChild)
        last = last->firstChild;
    // The limit also holds for later expansion: the deepest loaded item can expand and has a child
    // in the file, yet the answer is 0.
    EXPECT_EQ(panel.ExpandItem(last), 0u);
}

TEST(ControlPanelXml, LongestVisibleText) {
    ControlPanelXml panel(writePanel("panel.xml", kPanel).c_str());
    panel.LoadTree();
    // Loading leaves this item expanded, so the toggle further down collapses it.
    ControlPanelItem* longest = panel.FindLongestText();
    ASSERT_NE(longest, nullptr);
    EXPECT_STREQ(longest->text, "Text and a longer caption");
    panel.ToggleItem(longest);  // hidden children no longer count, the item still does
    EXPECT_STREQ(panel.FindLongestText()->text, "Text and a longer caption");
}

TEST(ControlPanelXml, BrokenFilesGiveAnEmptyPanel) {
    // The "no root" case is well-formed XML with the wrong top element. The explicit length 4
    // keeps the bytes after the leading NUL, which would otherwise end the string at once.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"malformed", "<controlpanel canexpand=\"1\"><Contents cbuf=\"a\"></controlpanel>"},
        {"no root", "<panel><Contents cbuf=\"a\"/></panel>"},
        {"empty", ""},
        {"binary", std::string("\0\x01\xff<", 4)},
    };
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        ControlPanelXml panel(writePanel("broken.xml", text).c_str());
        EXPECT_EQ(panel.LoadTree(), 0);
        EXPECT_EQ(panel.Root(), nullptr);
        EXPECT_EQ(panel.NextItem(nullptr, 0), nullptr);
        EXPECT_EQ(panel.FindLongestText(), nullptr);
    }
    ControlPanelXml missing("Z:\\no\\such\\panel.xml");
    EXPECT_EQ(missing.ExpandItem(nullptr), 0u);
    EXPECT_EQ(missing.Root(), nullptr);
}

// Loading marks the item as expanded although it has no child, so NextItem has to go on to the
// sibling instead of stopping at a null firstChild.
TEST(ControlPanelXml, AnExpandedItemWithoutChildrenDoesNotEndTheWalk) {
    const char xml[] = R"(<controlpanel canexpand="1">
  <Contents cbuf="empty" canexpand="1"/>
  <Contents cbuf="after"/>
</controlpanel>)";
    ControlPanelXml panel(writePanel("empty.xml", xml).c_str());
    panel.LoadTree();
    ControlPanelItem* empty = panel.FindItem("PANELBUTTON0_0", nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->state & ControlPanelItem::kExpanded);
    ASSERT_NE(panel.NextItem(empty, 0), nullptr);
    EXPECT_STREQ(panel.NextItem(empty, 0)->text, "after");
}

// Counts destructions, which shows whether the panel deletes the data attached to its items.
struct CountedData : PanelItemData {
    explicit CountedData(int* counter) : counter(counter) {}
    ~CountedData() override { ++*counter; }
    int* counter;
};

TEST(ControlPanelXml, FreeingItemsUnlinksThemAndDeletesTheirData) {
    int deleted = 0;
    {
        // The inner block ends the panel's life before the last check, so data still attached by
        // then is counted there.
        ControlPanelXml panel(writePanel("panel.xml", kPanel).c_str());
        panel.LoadTree();
        ControlPanelItem* photo = panel.FindItem("PANELBUTTON0_0", nullptr);
        ControlPanelItem* text = photo->nextSibling;
        photo->firstChild->data = new CountedData(&deleted);
        text->data = new CountedData(&deleted);
        // Freeing Photo takes its subtree along, so the data on Frames goes as well and photo must
        // not be used afterwards. The Text item becomes the first child but keeps the name
        // PANELBUTTON0_1: names are not renumbered.
        panel.FreeItem(photo);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(panel.Root()->firstChild, text);
        EXPECT_EQ(text->prevSibling, nullptr);
        EXPECT_EQ(visibleNames(panel), (std::vector<std::string>{"PANELBUTTON0", "PANELBUTTON0_1", "PANELBUTTON01_0"}));
    }
    EXPECT_EQ(deleted, 2);  // the rest went with the panel
}

}  // namespace
