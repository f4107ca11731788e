// A test host for the folder tree: a headless main window, the browser's
// resource library, a sender that stands in for the host's objects (22: the
// data folder, 20: the mini browser's tree window, 26: the busy signal), a
// drive table and a data folder holding the test source plug-ins asked for,
// and the tree panel "bs_treeview" made on the main window. What the panel's
// screen is sent (2038, 2022) is recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panels/TreePanel.h"
#include "tree/FolderTree.h"
#include "tree/FolderTreePane.h"
#include "win32.h"

namespace tree_test {

namespace fs = std::filesystem;

fs::path Sandbox();
std::string WindowsPath(const fs::path& host);
void Pump();

struct Sent {
    UINT message;
    WPARAM wParam;
    std::string text;
};

// What the stand-in host objects were told and answer.
struct HostState {
    std::string dataFolder;  // Windows path with "\"
    HWND heldTree = nullptr;  // object 20's tree window
    std::vector<std::pair<unsigned, long>> miniBrowserCalls;
    int busyOn = 0, busyOff = 0;
};
HostState& Host();
// Run whenever the panel's screen is told of a new current folder (2038).
std::function<void()>& On2038();

class TreeFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the named test plug-ins ("TestAlbumSource", ...) into the data folder.
    void UsePlugins(const std::vector<std::string>& names);
    // Makes the panel (and with it the pane, the tree window and the control).
    void MakePanel();
    // Folders under the C: drive's host folder, made with their parents.
    fs::path DriveC() const { return Sandbox() / "c"; }
    void MakeFolder(const fs::path& folder);
    std::string Log() const;
    void ClearLog() const;

    browser::FolderTree* Tree() { return panel_->GetPane()->Tree(); }
    HWND Control() { return Tree()->TreeWindow(); }
    std::vector<std::string> ChildTexts(HTREEITEM parent);
    HTREEITEM Child(HTREEITEM parent, const std::string& text);
    HTREEITEM Select(HTREEITEM item);
    // The last 2038 the panel's screen got, or an empty record.
    Sent Last2038() const;

    HWND main_ = nullptr;
    std::unique_ptr<browser::TreePanel> panel_;
    std::vector<Sent> sent_;
};

}  // namespace tree_test
