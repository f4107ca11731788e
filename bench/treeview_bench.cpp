// Expanding a tree-view folder node that holds 5,000 children: the children are
// inserted under the collapsed node first (as the folder tree fills a folder
// on TVN_ITEMEXPANDING), then one expansion and the repaint that follows are
// timed. Sorted insertion and callback sorting of the same children are timed
// beside it, and a level of 1,500 or 2,000 folders inserted into and deleted
// from an open node one item at a time.
#include "win32.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kChildren = 5000;

LRESULT CALLBACK hostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

struct Tree {
    Tree() {
        static bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = hostProc;
            wc.lpszClassName = "BenchHost";
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        host = CreateWindowExA(0, "BenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr, nullptr, nullptr,
                               nullptr);
        tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                                        TVS_LINESATROOT,
                               0, 0, 300, 600, host, nullptr, nullptr, nullptr);
        SHFILEINFOA fi{};
        auto list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("Z:\\", 0, &fi, sizeof fi, 0x4001));
        SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
        TVINSERTSTRUCTA is{};
        is.hParent = TVI_ROOT;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        is.item.pszText = const_cast<char*>("Pictures");
        is.item.cChildren = 1;
        is.item.iImage = is.item.iSelectedImage = fi.iIcon;
        node = TreeView_InsertItem(tree, &is);
    }
    ~Tree() { DestroyWindow(host); }
    void fill(HTREEITEM after) {
        TVINSERTSTRUCTA is{};
        is.hParent = node;
        is.hInsertAfter = after;
        is.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
        is.item.cChildren = 1;
        for (int i = 0; i < kChildren; ++i) {
            std::string name = "Folder " + std::to_string((i * 7919) % kChildren);
            is.item.pszText = name.data();
            is.item.lParam = (i * 7919) % kChildren;
            TreeView_InsertItem(tree, &is);
        }
    }
    HWND host = nullptr, tree = nullptr;
    HTREEITEM node = nullptr;
};

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

// Times only `work`; setting up and tearing down the tree stay outside.
template <class Setup, class Work>
void timed(benchmark::State& state, Setup setup, Work work) {
    for (auto _ : state) {
        Tree t;
        setup(t);
        auto start = std::chrono::steady_clock::now();
        work(t);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_ExpandFolderOf5000(benchmark::State& state) {
    timed(
        state,
        [](Tree& t) {
            t.fill(TVI_LAST);
            pump();
        },
        [](Tree& t) {
            TreeView_Expand(t.tree, t.node, TVE_EXPAND);
            UpdateWindow(t.tree);
        });
}
BENCHMARK(BM_ExpandFolderOf5000)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Insert5000Sorted(benchmark::State& state) {
    timed(state, [](Tree&) {}, [](Tree& t) { t.fill(TVI_SORT); });
}
BENCHMARK(BM_Insert5000Sorted)->Unit(benchmark::kMillisecond)->UseManualTime();

int CALLBACK byParam(LPARAM a, LPARAM b, LPARAM) { return a < b ? -1 : a > b ? 1 : 0; }

void BM_SortChildrenCallbackOf5000(benchmark::State& state) {
    timed(
        state, [](Tree& t) { t.fill(TVI_LAST); },
        [](Tree& t) {
            TVSORTCB cb{t.node, byParam, 0};
            SendMessageA(t.tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&cb));
        });
}
BENCHMARK(BM_SortChildrenCallbackOf5000)->Unit(benchmark::kMillisecond)->UseManualTime();

// A level of folders under an open node, inserted one by one and deleted one
// by one the way the folder tree lets go of its items (record detached, item
// deleted, next sibling looked up), each followed by one repaint.
void openNode(Tree& t) {
    TreeView_Expand(t.tree, t.node, TVE_EXPAND);
    UpdateWindow(t.tree);
}

void insertLevel(Tree& t, int count) {
    TVINSERTSTRUCTA is{};
    is.hParent = t.node;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    for (int i = 0; i < count; ++i) {
        std::string name = "Folder " + std::to_string(i);
        is.item.pszText = name.data();
        is.item.lParam = i;
        TreeView_InsertItem(t.tree, &is);
    }
}

void BM_InsertLevel(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    timed(
        state, [](Tree& t) { openNode(t); },
        [count](Tree& t) {
            insertLevel(t, count);
            UpdateWindow(t.tree);
        });
}
BENCHMARK(BM_InsertLevel)->Arg(1500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DeleteLevel(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    timed(
        state,
        [count](Tree& t) {
            openNode(t);
            insertLevel(t, count);
            UpdateWindow(t.tree);
        },
        [](Tree& t) {
            HTREEITEM child = TreeView_GetChild(t.tree, t.node);
            while (child) {
                HTREEITEM following = TreeView_GetNextSibling(t.tree, child);
                TVITEMA detach{};
                detach.mask = TVIF_HANDLE | TVIF_PARAM;
                detach.hItem = child;
                TreeView_SetItem(t.tree, &detach);
                TreeView_DeleteItem(t.tree, child);
                child = following;
            }
            UpdateWindow(t.tree);
        });
}
BENCHMARK(BM_DeleteLevel)->Arg(1500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
