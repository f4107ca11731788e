// The tree view: notification order and vetoes, sorting, label editing, stale
// item handles, scrolling, keys, and the pixels of a small tree.
#include "user_testing.h"
#include "win32/headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace usertest;
namespace hl = lh::win32::headless;

namespace {

struct Note {
    UINT code;
    UINT action;
    HTREEITEM item;     // itemNew (itemOld for TVN_DELETEITEMA)
    std::string text;   // TVN_ENDLABELEDITA: the new text, "(null)" when cancelled
    int scrollMax = -1;  // the vertical bar's maximum when the parent heard it
};

struct TreeView : ::testing::Test {
    void SetUp() override {
        registerRecorder();
        hl::resetInputState();
        lh::win32::useVirtualClock(true);
        InitCommonControls();
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));
        parent = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        Recorder::instance().handler = [this](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT& r) {
            if (h != parent || m != WM_NOTIFY)
                return false;
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            Note n{hdr->code, 0, nullptr, "", -1};
            SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
            if (GetScrollInfo(hdr->hwndFrom, SB_VERT, &si))
                n.scrollMax = si.nMax;
            switch (hdr->code) {
            case TVN_SELCHANGINGA:
            case TVN_SELCHANGEDA:
            case TVN_ITEMEXPANDINGA:
            case TVN_ITEMEXPANDEDA:
            case TVN_BEGINDRAGA: {
                auto* nm = reinterpret_cast<NMTREEVIEWA*>(lp);
                n.action = nm->action;
                n.item = nm->itemNew.hItem;
                break;
            }
            case TVN_DELETEITEMA: n.item = reinterpret_cast<NMTREEVIEWA*>(lp)->itemOld.hItem; break;
            case TVN_BEGINLABELEDITA:
            case TVN_ENDLABELEDITA: {
                auto* di = reinterpret_cast<NMTVDISPINFOA*>(lp);
                n.item = di->item.hItem;
                n.text = di->item.pszText ? di->item.pszText : "(null)";
                break;
            }
            case TVN_GETDISPINFOA: {
                auto* di = reinterpret_cast<NMTVDISPINFOA*>(lp);
                if (di->item.mask & TVIF_TEXT)
                    snprintf(di->item.pszText, static_cast<std::size_t>(di->item.cchTextMax), "cb%ld",
                             static_cast<long>(di->item.lParam));
                return true;
            }
            case NM_SETFOCUS:
            case NM_KILLFOCUS: return true;  // focus moves are not what these tests look at
            default: break;
            }
            notes.push_back(n);
            auto veto = answers.find(hdr->code);
            r = veto != answers.end() ? veto->second : 0;
            return true;
        };
    }
    void TearDown() override {
        Recorder::instance().handler = nullptr;
        lh::win32::useVirtualClock(false);
        DestroyWindow(parent);
    }
    HWND makeTree(DWORD style, int w = 200, int h = 200) {
        HWND t = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(5)), nullptr, nullptr);
        EXPECT_TRUE(t);
        return t;
    }
    static HTREEITEM add(HWND t, HTREEITEM parentItem, const char* text, LPARAM lp = 0, HTREEITEM after = TVI_LAST) {
        TVINSERTSTRUCTA is{};
        is.hParent = parentItem;
        is.hInsertAfter = after;
        is.item.mask = TVIF_TEXT | TVIF_PARAM;
        is.item.pszText = const_cast<char*>(text);
        is.item.lParam = lp;
        return TreeView_InsertItem(t, &is);
    }
    static std::string textOf(HWND t, HTREEITEM h) {
        char buf[64] = {};
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = h;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        return TreeView_GetItem(t, &it) ? buf : "<fail>";
    }
    static std::vector<std::string> children(HWND t, HTREEITEM p) {
        std::vector<std::string> out;
        for (HTREEITEM c = TreeView_GetChild(t, p); c; c = TreeView_GetNextSibling(t, c))
            out.push_back(textOf(t, c));
        return out;
    }
    std::vector<UINT> codes() {
        std::vector<UINT> out;
        for (auto& n : notes)
            if (n.code != NM_SETFOCUS && n.code != NM_KILLFOCUS && n.code != TVN_KEYDOWN)
                out.push_back(n.code);
        notes.clear();
        return out;
    }
    HWND parent = nullptr;
    std::vector<Note> notes;
    std::map<UINT, LRESULT> answers;
};

}  // namespace

TEST_F(TreeView, ExpandAndSelectNotifyInOrderAndCanBeVetoed) {
    HWND t = makeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    HTREEITEM root = add(t, TVI_ROOT, "Root");
    HTREEITEM a = add(t, root, "A");
    HTREEITEM b = add(t, root, "B");
    EXPECT_EQ(TreeView_GetCount(t), 3u);
    notes.clear();

    answers[TVN_ITEMEXPANDINGA] = TRUE;
    EXPECT_FALSE(TreeView_Expand(t, root, TVE_EXPAND));
    EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGA}));
    EXPECT_FALSE(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED));
    answers.clear();
    EXPECT_TRUE(TreeView_Expand(t, root, TVE_EXPAND));
    EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED | TVIS_EXPANDEDONCE),
              TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    // Once expanded, a message expands it again without notifications; the user's click still notifies.
    TreeView_Expand(t, root, TVE_COLLAPSE);
    codes();
    EXPECT_TRUE(TreeView_Expand(t, root, TVE_EXPAND));
    EXPECT_TRUE(codes().empty());
    pump();
    hl::click(9, 9);  // the root's button (indent 19: centre at 9)
    pump();
    EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    EXPECT_FALSE(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED));
    // An item without children does not expand and says nothing.
    EXPECT_FALSE(TreeView_Expand(t, a, TVE_EXPAND));
    EXPECT_TRUE(codes().empty());

    // Selecting a hidden item opens its parent (quietly: expanded once) and tells the change.
    EXPECT_TRUE(TreeView_SelectItem(t, b));
    EXPECT_EQ(codes(), (std::vector<UINT>{TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
    EXPECT_EQ(TreeView_GetSelection(t), b);
    answers[TVN_SELCHANGINGA] = TRUE;
    EXPECT_FALSE(TreeView_SelectItem(t, a));
    EXPECT_EQ(TreeView_GetSelection(t), b);
    answers.clear();
    codes();
    // A click: NM_CLICK first, then the change by mouse.
    hl::click(41, 27);  // A's label, row 1
    pump();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].code, NM_CLICK);
    EXPECT_EQ(notes[1].code, TVN_SELCHANGINGA);
    EXPECT_EQ(notes[1].action, static_cast<UINT>(TVC_BYMOUSE));
    EXPECT_EQ(notes[2].item, a);
    codes();
    // Keys move the selection.
    SendMessageA(t, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(TreeView_GetSelection(t), b);
    SendMessageA(t, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(TreeView_GetSelection(t), root);
    SendMessageA(t, WM_KEYDOWN, VK_LEFT, 0);  // collapses
    EXPECT_FALSE(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED));
}

// TVM_EXPAND step by step: once expanded, the item's later expansions and collapses
// through messages are quiet, the resetting collapse too; after the reset the next
// expansion notifies again.
TEST_F(TreeView, MessagesToAnItemExpandedOnceAreQuietUntilReset) {
    HWND t = makeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    HTREEITEM root = add(t, TVI_ROOT, "Root");
    add(t, root, "A");
    notes.clear();
    const std::vector<UINT> both{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}, none{};
    struct Step {
        const char* what;
        UINT code;
        std::vector<UINT> heard;
        UINT state;  // expanded and expanded-once bits afterwards
    } steps[] = {
        {"first expansion", TVE_EXPAND, both, TVIS_EXPANDED | TVIS_EXPANDEDONCE},
        {"collapse", TVE_COLLAPSE, none, TVIS_EXPANDEDONCE},
        {"expansion again", TVE_EXPAND, none, TVIS_EXPANDED | TVIS_EXPANDEDONCE},
        {"toggle closed", TVE_TOGGLE, none, TVIS_EXPANDEDONCE},
        {"collapse with reset", TVE_COLLAPSE | TVE_COLLAPSERESET, {TVN_DELETEITEMA}, 0},  // its child goes
    };
    for (const auto& s : steps) {
        SendMessageA(t, TVM_EXPAND, s.code, reinterpret_cast<LPARAM>(root));
        EXPECT_EQ(codes(), s.heard) << s.what;
        EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED | TVIS_EXPANDEDONCE),
                  static_cast<LRESULT>(s.state))
            << s.what;
    }
    // The reset took the children; with a new one the next expansion is heard again.
    add(t, root, "B");
    codes();
    EXPECT_TRUE(TreeView_Expand(t, root, TVE_EXPAND));
    EXPECT_EQ(codes(), both);
}

TEST_F(TreeView, DeletedItemsAreStaleHandles) {
    HWND t = makeTree(TVS_HASBUTTONS);
    HTREEITEM root = add(t, TVI_ROOT, "Root");
    HTREEITEM child = add(t, root, "Child");
    HTREEITEM grand = add(t, child, "Grand");
    notes.clear();
    EXPECT_TRUE(TreeView_DeleteItem(t, child));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].item, grand) << "children go first";
    EXPECT_EQ(notes[1].item, child);
    EXPECT_EQ(textOf(t, child), "<fail>");
    EXPECT_FALSE(TreeView_DeleteItem(t, child));
    EXPECT_FALSE(TreeView_Expand(t, grand, TVE_EXPAND));
    EXPECT_FALSE(TreeView_SelectItem(t, child));
    EXPECT_EQ(add(t, child, "orphan"), nullptr);
    // A new item in the freed slot gets a new handle; the old one stays dead.
    HTREEITEM again = add(t, root, "Again");
    EXPECT_NE(again, child);
    EXPECT_EQ(textOf(t, child), "<fail>");
    EXPECT_EQ(textOf(t, again), "Again");
    EXPECT_EQ(TreeView_GetNextItem(t, child, TVGN_NEXT), nullptr);
    // Another tree's items mean nothing here.
    HWND other = makeTree(0);
    HTREEITEM foreign = add(other, TVI_ROOT, "x");
    EXPECT_EQ(textOf(t, foreign) == "x", false);
    TreeView_DeleteAllItems(t);
    EXPECT_EQ(TreeView_GetCount(t), 0u);
    EXPECT_EQ(textOf(t, root), "<fail>");
}

namespace {
int CALLBACK byParamDescending(LPARAM a, LPARAM b, LPARAM sign) { return static_cast<int>((b - a) * sign); }
}  // namespace

TEST_F(TreeView, SortsByCallbackAndByText) {
    HWND t = makeTree(0);
    HTREEITEM root = add(t, TVI_ROOT, "root");
    add(t, root, "beta", 2);
    add(t, root, "Alpha", 1);
    add(t, root, "gamma", 3);
    TVSORTCB cb{root, byParamDescending, 1};
    EXPECT_TRUE(SendMessageA(t, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&cb)));
    EXPECT_EQ(children(t, root), (std::vector<std::string>{"gamma", "beta", "Alpha"}));
    EXPECT_TRUE(SendMessageA(t, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(root)));
    EXPECT_EQ(children(t, root), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // Inserting with TVI_SORT finds its place; TVI_FIRST goes in front.
    add(t, root, "Delta", 4, TVI_SORT);
    add(t, root, "zz", 5, TVI_FIRST);
    EXPECT_EQ(children(t, root), (std::vector<std::string>{"zz", "Alpha", "beta", "Delta", "gamma"}));
    // A stale parent sorts nothing.
    TreeView_DeleteItem(t, root);
    cb.hParent = root;
    EXPECT_FALSE(SendMessageA(t, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&cb)));
}

TEST_F(TreeView, CallbackTextAndShortBuffers) {
    HWND t = makeTree(0);
    TVINSERTSTRUCTA is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    is.item.pszText = LPSTR_TEXTCALLBACKA;
    is.item.lParam = 42;
    is.item.cChildren = 1;
    HTREEITEM h = TreeView_InsertItem(t, &is);
    EXPECT_EQ(textOf(t, h), "cb42");
    // "Photos" into 4 bytes: cut and terminated.
    HTREEITEM p = add(t, TVI_ROOT, "Photos");
    char buf[4] = {'#', '#', '#', '#'};
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_CHILDREN;
    it.hItem = p;
    it.pszText = buf;
    it.cchTextMax = 4;
    EXPECT_TRUE(TreeView_GetItem(t, &it));
    EXPECT_STREQ(buf, "Pho");
    EXPECT_EQ(it.cChildren, 0);
    // The children mark expands an item that has none yet (its children come on TVN_ITEMEXPANDINGA).
    notes.clear();
    EXPECT_TRUE(TreeView_Expand(t, h, TVE_EXPAND));
    EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
}

TEST_F(TreeView, LabelEditsEndWithTextOrNull) {
    HWND t = makeTree(TVS_EDITLABELS);
    HTREEITEM a = add(t, TVI_ROOT, "Album");
    SetFocus(t);
    notes.clear();
    HWND edit = TreeView_EditLabel(t, a);
    ASSERT_TRUE(edit);
    char cls[16];
    GetClassNameA(edit, cls, sizeof cls);
    EXPECT_STREQ(cls, "Edit");
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(t, TVM_GETEDITCONTROL, 0, 0)), edit);
    EXPECT_EQ(GetFocus(), edit);
    SendMessageA(edit, WM_CHAR, 'X', 1);
    SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(edit));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, TVN_BEGINLABELEDITA);
    EXPECT_EQ(notes[0].text, "Album");
    EXPECT_EQ(notes[1].code, TVN_ENDLABELEDITA);
    EXPECT_EQ(notes[1].text, "(null)") << "Esc cancels with a null text";
    EXPECT_EQ(textOf(t, a), "Album");

    // Enter ends with the text; the label changes only when the parent answers TRUE.
    for (LRESULT accept : {0, 1}) {
        answers[TVN_ENDLABELEDITA] = accept;
        notes.clear();
        edit = TreeView_EditLabel(t, a);
        ASSERT_TRUE(edit);
        SetWindowTextA(edit, accept ? "Trip" : "Nope");
        SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[1].text, accept ? "Trip" : "Nope");
    }
    EXPECT_EQ(textOf(t, a), "Trip");
    // Losing the focus ends the edit, keeping the text.
    answers[TVN_ENDLABELEDITA] = TRUE;
    edit = TreeView_EditLabel(t, a);
    SetWindowTextA(edit, "Moved");
    SetFocus(parent);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(textOf(t, a), "Moved");
    // A refused start leaves no edit.
    answers[TVN_BEGINLABELEDITA] = TRUE;
    EXPECT_EQ(TreeView_EditLabel(t, a), nullptr);
    EXPECT_EQ(SendMessageA(t, TVM_GETEDITCONTROL, 0, 0), 0);
}

TEST_F(TreeView, ScrollInfoFollowsRowsAndDragsStart) {
    HWND t = makeTree(TVS_HASBUTTONS, 200, 10 * 18);
    SendMessageA(t, TVM_SETITEMHEIGHT, 18, 0);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(add(t, TVI_ROOT, ("item " + std::to_string(i)).c_str()));
    pump();
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(t, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 29);
    RECT rc;
    GetClientRect(t, &rc);
    EXPECT_EQ(si.nPage, static_cast<UINT>(rc.bottom / 18));
    SendMessageA(t, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
    EXPECT_EQ(TreeView_GetNextItem(t, nullptr, TVGN_FIRSTVISIBLE), items[7]);
    EXPECT_EQ(GetScrollPos(t, SB_VERT), 7);
    // The whole-row rectangle of a visible item.
    RECT r;
    *reinterpret_cast<HTREEITEM*>(&r) = items[8];
    EXPECT_TRUE(SendMessageA(t, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.top, 18);
    EXPECT_EQ(r.right, rc.right);
    TVHITTESTINFO ht{{10, 20}, 0, nullptr};
    EXPECT_EQ(TreeView_HitTest(t, &ht), items[8]);
    EXPECT_TRUE(ht.flags & TVHT_ONITEMLABEL);
    // Pressing on an item and moving past the drag distance starts a drag of it.
    pump();
    notes.clear();
    hl::mouseDown(10, 20);
    hl::mouseMove(60, 40);
    hl::mouseUp(60, 40);
    pump();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].code, TVN_BEGINDRAGA);
    EXPECT_EQ(notes[0].item, items[8]);
    // A node of 30 children expands: the parent reads the new rows in TVN_ITEMEXPANDEDA.
    HTREEITEM folder = items[29];
    for (int i = 0; i < 30; ++i)
        add(t, folder, "child");
    notes.clear();
    TreeView_Expand(t, folder, TVE_EXPAND);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].code, TVN_ITEMEXPANDEDA);
    EXPECT_EQ(notes[1].scrollMax, 59);
    HIMAGELIST drag = reinterpret_cast<HIMAGELIST>(SendMessageA(t, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(items[8])));
    ASSERT_TRUE(drag);
    EXPECT_EQ(ImageList_GetImageCount(drag), 1);
    ImageList_Destroy(drag);
}

// Selecting a deep item in a narrow tree scrolls it sideways until its
// button and label show; a shallow one brings the tree back to its left edge.
TEST_F(TreeView, SelectingScrollsSidewaysToTheItemsLabel) {
    HWND t = makeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 80, 200);
    HTREEITEM top = add(t, TVI_ROOT, "top");
    HTREEITEM deep = top;
    for (int level = 0; level < 6; ++level)
        deep = add(t, deep, ("level " + std::to_string(level)).c_str());
    pump();
    RECT client;
    GetClientRect(t, &client);
    auto labelOf = [&](HTREEITEM h) {
        RECT r;
        *reinterpret_cast<HTREEITEM*>(&r) = h;
        EXPECT_TRUE(SendMessageA(t, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
        return r;
    };
    TreeView_SelectItem(t, deep);
    pump();
    const RECT label = labelOf(deep);
    EXPECT_GE(label.left, 0);
    EXPECT_LE(label.right, client.right);
    EXPECT_GT(GetScrollPos(t, SB_HORZ), 0);
    TreeView_SelectItem(t, top);
    pump();
    EXPECT_EQ(GetScrollPos(t, SB_HORZ), 0);
    EXPECT_GE(labelOf(top).left, 0);
}

TEST_F(TreeView, SmallTreePixelsWithAGhostedItem) {
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
    for (COLORREF c : {RGB(255, 0, 0), RGB(0, 0, 255)}) {
        HBITMAP bm = CreateBitmap(16, 16, 1, 32, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT all{0, 0, 16, 16};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &all, b);
        DeleteObject(b);
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_Add(il, bm, nullptr);
        DeleteObject(bm);
    }
    HWND t = makeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 200, 100);
    SendMessageA(t, TVM_SETBKCOLOR, 0, RGB(255, 255, 255));
    SendMessageA(t, TVM_SETITEMHEIGHT, 18, 0);
    EXPECT_EQ(TreeView_SetImageList(t, il, TVSIL_NORMAL), nullptr);
    TVINSERTSTRUCTA is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    is.item.pszText = const_cast<char*>("Root");
    is.item.iImage = is.item.iSelectedImage = 1;
    HTREEITEM root = TreeView_InsertItem(t, &is);
    is.hParent = root;
    is.item.iImage = is.item.iSelectedImage = 0;
    is.item.pszText = const_cast<char*>("Cut");
    is.item.mask |= TVIF_STATE;
    is.item.state = is.item.stateMask = TVIS_CUT;
    TreeView_InsertItem(t, &is);
    is.item.mask &= ~static_cast<UINT>(TVIF_STATE);
    is.item.pszText = const_cast<char*>("Kept");
    HTREEITEM kept = TreeView_InsertItem(t, &is);
    TreeView_Expand(t, root, TVE_EXPAND);
    TreeView_SelectItem(t, kept);
    SetFocus(parent);
    pump();
    auto px = [](int x, int y) { return hl::screenPixel(x, y); };
    const COLORREF white = RGB(255, 255, 255), gray = GetSysColor(COLOR_GRAYTEXT), ink = GetSysColor(COLOR_WINDOWTEXT);
    // Row 0: the root's button (9x9 box centred at (9, 9)) with a minus, its blue icon at x 19..34.
    EXPECT_EQ(px(5, 5), gray);
    EXPECT_EQ(px(13, 13), gray);
    EXPECT_EQ(px(9, 9), ink);
    EXPECT_EQ(px(9, 7), white) << "expanded: no vertical bar";
    EXPECT_EQ(px(19, 1), RGB(0, 0, 255));
    EXPECT_EQ(px(34, 16), RGB(0, 0, 255));
    EXPECT_EQ(px(35, 8), white);
    // Row 1: the cut item's red icon at x 38, ghosted half way to the white background.
    EXPECT_EQ(px(38, 19), RGB(255, 127, 127));
    EXPECT_EQ(px(53, 34), RGB(255, 127, 127));
    // Row 2: the kept item in full red; its label selected without focus (shown always).
    EXPECT_EQ(px(38, 37), RGB(255, 0, 0));
    EXPECT_EQ(px(57, 37), GetSysColor(COLOR_BTNFACE));
    // The dotted line into the children's column at x 28, joining row 1's branch at y 27.
    EXPECT_EQ(px(28, 18), gray);
    EXPECT_EQ(px(28, 19), white);
    EXPECT_EQ(px(30, 28) == gray || px(31, 27) == gray, true);
    EXPECT_EQ(px(28, 55), white) << "the last child's line stops at its middle";
    DestroyWindow(t);
    ImageList_Destroy(il);
}

// A zero state mask with TVIF_STATE answers every state bit, also while the
// parent hears of an expansion.
TEST_F(TreeView, AZeroStateMaskAnswersEveryStateBit) {
    HWND t = makeTree(0);
    HTREEITEM a = add(t, TVI_ROOT, "a");
    add(t, a, "child");
    TreeView_SelectItem(t, a);
    auto stateOf = [](HWND tree, HTREEITEM h) {
        TVITEMA it{};
        it.mask = TVIF_STATE;
        it.hItem = h;
        it.stateMask = 0;
        it.state = 0xDEAD0000;
        return TreeView_GetItem(tree, &it) ? it.state : ~0u;
    };
    EXPECT_EQ(stateOf(t, a) & (TVIS_SELECTED | TVIS_EXPANDED), static_cast<UINT>(TVIS_SELECTED));
    std::vector<UINT> during;
    auto recordNotes = Recorder::instance().handler;
    Recorder::instance().handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT& r) {
        if (h == parent && m == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            if (hdr->code == TVN_ITEMEXPANDINGA || hdr->code == TVN_ITEMEXPANDEDA)
                during.push_back(stateOf(hdr->hwndFrom, a) & (TVIS_SELECTED | TVIS_EXPANDED));
        }
        return recordNotes(h, m, wp, lp, r);
    };
    EXPECT_TRUE(TreeView_Expand(t, a, TVE_EXPAND));
    Recorder::instance().handler = recordNotes;
    // Before the expansion, then after it.
    EXPECT_EQ(during, (std::vector<UINT>{TVIS_SELECTED, TVIS_SELECTED | TVIS_EXPANDED}));
    EXPECT_EQ(stateOf(t, a) & (TVIS_SELECTED | TVIS_EXPANDED), static_cast<UINT>(TVIS_SELECTED | TVIS_EXPANDED));
}

// TVM_SORTCHILDREN sorts one level unless asked to recurse; the root (NULL
// or TVI_ROOT) stands for the top level.
TEST_F(TreeView, SortingChildrenTakesOneLevelUnlessAskedToRecurse) {
    struct Row {
        const char* name;
        bool recurse;
        int parentItem;  // 0 NULL, 1 TVI_ROOT, 2 the item "b"
        std::vector<std::string> top, underB, underA;
    };
    const Row rows[] = {
        {"NULL", false, 0, {"a", "b"}, {"y", "x"}, {"q", "p"}},
        {"TVI_ROOT", false, 1, {"a", "b"}, {"y", "x"}, {"q", "p"}},
        {"TVI_ROOT, recursing", true, 1, {"a", "b"}, {"x", "y"}, {"p", "q"}},
        {"an item", false, 2, {"b", "a"}, {"x", "y"}, {"q", "p"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND t = makeTree(0);
        HTREEITEM b = add(t, TVI_ROOT, "b");
        HTREEITEM a = add(t, TVI_ROOT, "a");
        for (const char* c : {"y", "x"})
            add(t, b, c);
        add(t, a, "q");
        add(t, a, "p");
        HTREEITEM which = row.parentItem == 0 ? nullptr : row.parentItem == 1 ? TVI_ROOT : b;
        EXPECT_EQ(SendMessageA(t, TVM_SORTCHILDREN, row.recurse, reinterpret_cast<LPARAM>(which)), TRUE);
        EXPECT_EQ(children(t, TVI_ROOT), row.top);
        EXPECT_EQ(children(t, b), row.underB);
        EXPECT_EQ(children(t, a), row.underA);
        DestroyWindow(t);
    }
}

// EN_KILLFOCUS from the label's edit ends the edit with its text; the parent
// gets MAX_PATH characters of room to change the text in.
TEST_F(TreeView, TheLabelEditEndsOnItsKillFocusNotice) {
    HWND t = makeTree(TVS_EDITLABELS);
    HTREEITEM a = add(t, TVI_ROOT, "Album");
    SetFocus(t);
    answers[TVN_ENDLABELEDITA] = TRUE;
    int room = 0;
    auto recordNotes = Recorder::instance().handler;
    Recorder::instance().handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT& r) {
        if (h == parent && m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TVN_ENDLABELEDITA) {
            auto* di = reinterpret_cast<NMTVDISPINFOA*>(lp);
            room = di->item.cchTextMax;
            // Writes the whole room it was given.
            std::memset(di->item.pszText, 'z', static_cast<std::size_t>(room) - 1);
            std::memcpy(di->item.pszText, "Trip", 5);
        }
        return recordNotes(h, m, wp, lp, r);
    };
    HWND edit = TreeView_EditLabel(t, a);
    ASSERT_TRUE(edit);
    SetWindowTextA(edit, "Tr");
    SendMessageA(t, WM_COMMAND, MAKEWPARAM(0, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
    Recorder::instance().handler = recordNotes;
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(SendMessageA(t, TVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(room, MAX_PATH);
    EXPECT_EQ(textOf(t, a), "Trip");
}
