// A test host for the browser shell: a headless main window with the host
// program's objects 8, 9 and 10, a director, and recording fakes of the
// shared objects the browser talks to (menu bar 1, command bar 4, minimum
// size 17, file list 18, published values 19, selection 21, shared values
// 25, settings notices 26). The browser's library state is attached as the
// library's entry does it and detached again after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BrowserCommands.h"
#include "BrowserModule.h"
#include "BrowserSkinScreen.h"
#include "director/IDirector.h"
#include "host/HostObjects.h"
#include "win32.h"

namespace shell_test {

namespace fs = std::filesystem;

std::string WindowsPath(const fs::path& host);
fs::path Sandbox();
std::string IniPath();
void WriteIni(const char* section, const char* key, const char* value);
std::string ReadIni(const char* section, const char* key);
void Pump();
// A shell link to `target`, written as the shell writes one.
bool WriteShortcut(const std::string& target, const std::string& file);

// One message a fake was sent.
struct Call {
    unsigned message, subCode;
    long w, l;
};

// Records every message; the file lists, the shared values and the minimum
// size keep what they are told as the real objects do.
class FakeObject : public SharedObj {
public:
    explicit FakeObject(long id) : id_(id) {}
    long GetRegID() override { return id_; }

    std::vector<Call> calls;
    std::vector<browser::MenuItemDescription> menuItems;  // object 1, sub 0
    std::vector<std::string> entries;                     // objects 18 and 21
    std::map<long, long> values;                          // object 25
    std::vector<std::pair<int32_t, int32_t>> minimumSizes;  // object 17

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) override;

private:
    long id_;
};

// A screen that records what the screen set hands it and answers 2521 as told.
class RecordingScreen : public browser::SkinDialog {
public:
    explicit RecordingScreen(const char* name) : SkinDialog(name) {}
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;
    HWND Attach(HWND window) override;
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    int OnScreenNotice(WPARAM wParam, LPARAM lParam) override;
    ~RecordingScreen() override;

    struct Command {
        int command;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Command> commands;
    std::vector<std::pair<WPARAM, LPARAM>> screenNotices;

    struct Notice {
        UINT code;
        std::string text;  // wParam as a text, for the hand-over codes
        LPARAM lParam;
    };
    std::vector<Notice> notices;
    std::vector<UINT> messages;
    std::vector<HWND> attached;
    int closeAnswer = 1;
};

// What the recording screens of the last test left (the set owns them);
// null once the set has deleted the slot's screen.
RecordingScreen* RecordedScreen(int slot);
// A deleted recording screen: its name and the window messages it had.
struct DeletedScreen {
    std::string name;
    std::vector<UINT> messages;
};
std::vector<DeletedScreen>& DeletedScreens();

class ShellFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the browser current (its first activation creates the frame).
    void Activate();
    // Screens of the set become RecordingScreens (slot 0 too) from now on.
    void UseRecordingScreens();
    browser::BrowserModule* Browser() { return browser::RegisteredBrowser(); }
    FakeObject* Fake(long id) { return fakes_.at(id); }
    // The host's end: its windows, then the director with the modules.
    void EndHost();
    // Delivers a main-window message to the browser's hook at a pass.
    long Deliver(MSG& record, int pass);

    HWND main_ = nullptr;
    std::unique_ptr<IDirector> director_;
    HostObjects host_;
    std::map<long, FakeObject*> fakes_;
};

}  // namespace shell_test
