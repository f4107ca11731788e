/*
 * Checks the list of layer nodes: appending, inserting, removing and reordering, and which node is
 * current after each step. Positions count from 1. The paths helper reads the chain in both
 * directions after a change, so a broken back link or a wrong count shows up along with a wrong
 * order.
 */
#include "project_engine/LayerInfoList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> paths(const LayerInfoList& list) {
    std::vector<std::string> out;
    for (LayerInfoNode* n = list.Head(); n; n = n->next)
        out.push_back(n->sourcePath);
    // The chain is the same read backwards.
    std::vector<std::string> back;
    // Walks the previous links from the tail and inserts at the front, which gives the forward
    // order again if both sets of links agree.
    for (LayerInfoNode* n = list.Tail(); n; n = n->previous)
        back.insert(back.begin(), n->sourcePath);
    EXPECT_EQ(out, back);
    EXPECT_EQ(int(out.size()), list.Count());
    return out;
}

using Paths = std::vector<std::string>;

}  // namespace

TEST(LayerInfoList, AppendsGetAtAndSetCurrent) {
    LayerInfoList list;
    list.Append("a", 0, false);
    list.Append("b", 0, false);
    list.Append(nullptr, -1, false);
    EXPECT_EQ(paths(list), (Paths{"a", "b", ""}));
    EXPECT_EQ(list.CurrentPosition(), 3);
    EXPECT_EQ(list.GetAt(5), nullptr);
    // Position 0 is taken as the first node, here and in SetCurrent, while a position past the end
    // gives null or 0.
    EXPECT_EQ(list.GetAt(0), list.Head());
    EXPECT_EQ(list.GetAt(3)->sourceLayer, -1);
    EXPECT_EQ(list.SetCurrent(4), 0);
    EXPECT_EQ(list.CurrentPosition(), 3);
    EXPECT_EQ(list.SetCurrent(0), 1);
    EXPECT_EQ(list.CurrentPosition(), 1);
    EXPECT_EQ(list.Head()->current, 1);
    EXPECT_EQ(list.Tail()->current, 0);
}

TEST(LayerInfoList, InsertAtKeepsCurrentAndAppendsPastTheEnd) {
    LayerInfoList list;
    for (const char* p : {"a", "b", "c"})
        list.Append(p, 0, false);
    LayerInfoNode* current = list.Current();
    EXPECT_EQ(list.InsertAt("n", 0, 2), 1);
    EXPECT_EQ(paths(list), (Paths{"a", "n", "b", "c"}));
    EXPECT_EQ(list.Current(), current);
    // The answer is the zero-based index of the new node: 1 for "n" put at position 2, and 4 for
    // "z", which lands fifth although 9 was asked for.
    EXPECT_EQ(list.InsertAt("z", 0, 9), 4);
    list.Append("last", 0, false);
    EXPECT_EQ(paths(list), (Paths{"a", "n", "b", "c", "z", "last"}));
    EXPECT_EQ(list.GetAt(2)->zoom, 1.0);
}

TEST(LayerInfoList, RemovingMovesCurrentToTheNextNode) {
    LayerInfoList list;
    for (const char* p : {"a", "b", "c"})
        list.Append(p, 0, false);
    // The test does not free these two blocks; they are left to the node that is removed next.
    list.GetAt(2)->SetSource(GlobalAlloc(GMEM_MOVEABLE, 16), GlobalAlloc(GMEM_MOVEABLE, 16));
    list.SetCurrent(2);
    EXPECT_EQ(list.RemoveCurrentNode(), 1);
    EXPECT_EQ(paths(list), (Paths{"a", "c"}));
    EXPECT_STREQ(list.Current()->sourcePath, "c");
    EXPECT_EQ(list.RemoveCurrentNode(), 1);
    // Removing the last node leaves no current node although "a" remains, so a further removal
    // answers 0 until SetCurrent picks one.
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.Tail(), list.Head());
    EXPECT_EQ(list.RemoveCurrentNode(), 0);
    list.SetCurrent(1);
    EXPECT_EQ(list.RemoveCurrentNode(), 1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.RemoveCurrentNode(), 0);
}

TEST(LayerInfoList, MovesSwapWithNeighboursButNeverTheTail) {
    LayerInfoList list;
    for (const char* p : {"a", "b", "c", "background"})
        list.Append(p, 0, false);
    list.SetCurrent(2);
    EXPECT_EQ(list.MoveCurrentUp(), 1);
    EXPECT_EQ(paths(list), (Paths{"b", "a", "c", "background"}));
    EXPECT_EQ(list.CurrentPosition(), 1);
    EXPECT_EQ(list.MoveCurrentUp(), 0);
    EXPECT_EQ(list.MoveCurrentDown(), 1);
    EXPECT_EQ(list.MoveCurrentDown(), 1);
    EXPECT_EQ(paths(list), (Paths{"a", "c", "b", "background"}));
    // "b" is now third and only the tail is below it. The tail keeps its place, so neither this
    // move nor moving the tail itself up succeeds.
    EXPECT_EQ(list.MoveCurrentDown(), 0);
    list.SetCurrent(4);
    EXPECT_EQ(list.MoveCurrentUp(), 0);
}
