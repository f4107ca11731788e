// A test host for a module built on the shell: a headless main window with
// the host program's objects 8, 9 and 10, a director, the shared-objects
// module "Commons.mll" from the build, and a recording stand-in for the mini
// browser (object 20). Spies on objects 1, 4 and 17 record what the module
// tells them and pass it on. The module's library state is attached with the
// module's values, as its entry does it, and detached after each test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "director/IDirector.h"
#include "host/HostObjects.h"
#include "support/AppShell.h"

namespace shell_test {

struct Call {
    unsigned message, subCode;
    long w, l;
    std::string text;              // w as a text, for the messages that carry one
    std::vector<int32_t> values;   // w as 32-bit values, for records
};

// The mini browser while Glance is absent: records every message and answers
// the questions the shell asks.
class FakeMiniBrowser : public SharedObj {
public:
    long GetRegID() override { return kMiniBrowserObject; }
    std::vector<Call> calls;
    int shown = 0;
    int autoHide = 0;
    long saveAnswer = 77;
    std::vector<Call> CallsOf(unsigned message) const;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) override;
};

// Records what a registered object is sent, then lets the object handle it.
class Spy : public SObjDelegate {
public:
    std::vector<Call> calls;
    std::vector<Call> CallsOf(unsigned message, unsigned subCode) const;
    long InterfaceDelegate(unsigned int message, unsigned int subCode, long w, long l) override;
};

// A main screen that records its window messages and answers the close and
// leave questions as told.
class RecordingScreen : public SkinDialog {
public:
    explicit RecordingScreen(const char* name) : SkinDialog(name) {}
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    std::vector<UINT> messages;
    int closeAnswer = 1;
    int leaveAnswer = 1;
};
// The recording main screen of the running test, or null.
RecordingScreen* RecordedMain();

std::string WindowsPath(const std::string& hostPath);
void WriteIni(const char* section, const char* key, const char* value);
void Pump();

class ShellHost : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the host with the module attached with `values` and FinishLoad run.
    void StartHost(const ModuleShellValues& values);
    // Main screens are recording screens from now on.
    void UseRecordingScreen();
    AppModule* Module() { return ShellModule(); }
    HWND ModuleWindow() { return Module() ? Module()->Window() : nullptr; }
    // Makes the module current; 1 when the switch happened.
    int Activate();
    long Deliver(MSG& record, int pass);
    // The file list's entries, as the browser leaves them.
    void FillFileList(const std::vector<std::string>& entries);
    long FileListCount();
    long SharedValue(long key);
    void SetSharedValue(long key, long value);
    Spy& SpyOn(long object) { return spies_.at(object); }

    HWND main_ = nullptr;
    std::unique_ptr<IDirector> director_;
    HostObjects host_;
    FakeMiniBrowser* mini_ = nullptr;
    std::map<long, Spy> spies_;
    bool attached_ = false;
};

}  // namespace shell_test
