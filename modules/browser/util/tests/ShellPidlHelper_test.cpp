/*
 * Checks how shell item lists are measured, joined, copied and named, first on bytes built by hand
 * and then on lists the shell returns for a sandbox folder. makeList lays out the bytes and asList
 * views them as a list, so that results can be compared with memcmp. Lists from the helper and
 * from the shell are both given back through Free, and the interfaces are released before COM is
 * closed.
 */
#include "util/ShellPidlHelper.h"

#include "TestPaths.h"
#include "win32/shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace browser;
using browser_test::sandbox;
using browser_test::windowsPath;
using browser_test::writeFile;

// A list of items with the given payload bytes, each item its size (with the
// two size bytes) and its payload, then a zero terminator.
std::vector<BYTE> makeList(const std::vector<std::vector<BYTE>>& items) {
    std::vector<BYTE> out;
    for (const auto& payload : items) {
        // The size counts its own two bytes and is stored low byte first: payload {1, 2, 3}
        // becomes 05 00 01 02 03.
        USHORT size = USHORT(payload.size() + 2);
        out.push_back(BYTE(size & 0xFF));
        out.push_back(BYTE(size >> 8));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Only a view of the vector's bytes, which holds as long as the vector lives and is not resized.
const ITEMIDLIST* asList(const std::vector<BYTE>& bytes) { return reinterpret_cast<const ITEMIDLIST*>(bytes.data()); }

TEST(ShellPidlHelper, ListsAreJoinedAndCopiedByteForByte) {
    ShellPidlHelper helper;
    auto a = makeList({{1, 2, 3}, {4}});
    auto b = makeList({{9, 9}});
    EXPECT_EQ(ShellPidlHelper::ListSize(asList(a)), a.size());
    EXPECT_EQ(ShellPidlHelper::ListSize(nullptr), 0u);
    EXPECT_EQ(ShellPidlHelper::ListSize(asList(makeList({}))), 2u);

    ITEMIDLIST* joined = helper.Concat(asList(a), asList(b));
    ASSERT_NE(joined, nullptr);
    // The first list's terminator is dropped in the join: items of 5, 3 and 4 bytes plus a single
    // two-byte terminator make 14.
    auto expected = makeList({{1, 2, 3}, {4}, {9, 9}});
    ASSERT_EQ(ShellPidlHelper::ListSize(joined), expected.size());
    EXPECT_EQ(std::memcmp(joined, expected.data(), expected.size()), 0);
    helper.Free(joined);

    // The two sides are not treated alike: without a first list the result is a copy of the
    // second, but without a second list there is none.
    ITEMIDLIST* alone = helper.Concat(nullptr, asList(b));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(std::memcmp(alone, b.data(), b.size()), 0);
    helper.Free(alone);
    EXPECT_EQ(helper.Concat(asList(a), nullptr), nullptr);

    // The first item with the two bytes behind it: a terminator for a one-item list.
    ITEMIDLIST* first = helper.CopyItem(asList(b));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ShellPidlHelper::ListSize(first), b.size());
    EXPECT_EQ(std::memcmp(first, b.data(), b.size()), 0);
    helper.Free(first);
    EXPECT_EQ(helper.CopyItem(nullptr), nullptr);
}

TEST(ShellPidlHelper, DisplayNamesOfFolderItems) {
    CoInitialize(nullptr);
    writeFile(sandbox() / "names" / "Holiday photo.jpg");
    IShellFolder* desktop = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetDesktopFolder(&desktop)));
    std::string folderPath = windowsPath(sandbox() / "names");
    std::vector<WCHAR> wide(MAX_PATH);
    MultiByteToWideChar(CP_ACP, 0, folderPath.c_str(), -1, wide.data(), MAX_PATH);
    ITEMIDLIST* folderList = nullptr;
    ASSERT_TRUE(SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, wide.data(), nullptr, &folderList, nullptr)));
    IShellFolder* folder = nullptr;
    // The list came from the desktop, the root of the shell's namespace, so the desktop folder is
    // the one that can bind it.
    ASSERT_TRUE(SUCCEEDED(desktop->BindToObject(folderList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))));

    IEnumIDList* items = nullptr;
    ASSERT_TRUE(SUCCEEDED(folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items)));
    ITEMIDLIST* item = nullptr;
    ULONG fetched = 0;
    // The folder holds a single file, so the first item fetched must be the photo.
    ASSERT_EQ(items->Next(1, &item, &fetched), S_OK);

    ShellPidlHelper helper;
    char name[MAX_PATH];
    EXPECT_EQ(helper.GetDisplayName(folder, item, SHGDN_INFOLDER, name, sizeof name), 1);
    EXPECT_STREQ(name, "Holiday photo.jpg");
    EXPECT_EQ(helper.GetDisplayName(folder, item, SHGDN_FORPARSING, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), folderPath + "\\Holiday photo.jpg");
    EXPECT_EQ(helper.GetDisplayName(nullptr, item, 0, name, sizeof name), 0);
    EXPECT_EQ(helper.GetDisplayName(folder, nullptr, 0, name, sizeof name), 0);
    // The buffer held the full path from the earlier call, so this shows that a refusal clears it
    // rather than leaving an old name behind.
    EXPECT_STREQ(name, "");

    // A full list of the item joined from the folder's list and the relative one.
    ITEMIDLIST* full = helper.Concat(folderList, item);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(full, path));
    EXPECT_EQ(std::string(path), folderPath + "\\Holiday photo.jpg");
    helper.Free(full);

    helper.Free(item);
    items->Release();
    folder->Release();
    helper.Free(folderList);
    desktop->Release();
    CoUninitialize();
}

}  // namespace
