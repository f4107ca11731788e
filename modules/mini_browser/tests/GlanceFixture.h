// A test host for object 20: a headless main window with the host program's
// objects 8, 9 and 10, a director, recording fakes of the file list 18 and
// the selection 21, two fake modules (5, and 1 standing for the browser) and
// recorders of the messages the panel, the work window and tree hosts get.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MiniAlbumObject.h"
#include "director/IDirector.h"
#include "host/HostObjects.h"
#include "win32.h"

namespace glance_test {

struct Call {
    unsigned message, subCode;
    long w, l;
};

// Keeps entries as the real file lists do.
class FakeList : public SharedObj {
public:
    explicit FakeList(long id) : id_(id) {}
    long GetRegID() override { return id_; }
    std::vector<std::string> entries;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) override;

private:
    long id_;
};

class FakeModule : public Module {
public:
    explicit FakeModule(long id) : id_(id) {}
    long GetRegID() override { return id_; }
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override {
        calls.push_back({message, subCode, w, l});
        return 0;
    }
    std::vector<Call> calls;

private:
    long id_;
};

// A window message a recorder saw; text is lParam read as a string when asked.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;
};

// Records the messages from 2024 up sent to `window` (its procedure is
// wrapped); messages listed in `textMessages` have lParam kept as a text.
std::vector<Seen>& Record(HWND window, std::vector<UINT> textMessages = {});
std::vector<Seen> Only(const std::vector<Seen>& seen, UINT message);
// A plain child window of `parent` that records what it gets.
HWND RecordingWindow(HWND parent, int x, int y, int width, int height);
void Pump();

class GlanceFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    long Send(unsigned message, unsigned subCode = 0, long w = 0, long l = 0);
    template <typename T>
    long SendPtr(unsigned message, T* pointer, unsigned subCode = 0) {
        return Send(message, subCode, static_cast<long>(reinterpret_cast<intptr_t>(pointer)));
    }
    void Activate(Module* module) { director_->SwitchModule(module); }
    // Attaches the current module with a panel rectangle.
    void AttachAt(RECT rect) { SendPtr(0, &rect); }
    glance::SOBJMiniAlbum* Object() { return glance::RegisteredMiniAlbum(); }
    // Shows the panel beside the current module with its tree pane; the tree control.
    HWND ShowTreePane();

    // The panes' skin is loaded through FinishLoad unless a test clears this first.
    bool loadSkin_ = true;
    HWND main_ = nullptr;
    std::unique_ptr<IDirector> director_;
    HostObjects host_;
    FakeList* fileList_ = nullptr;
    FakeList* selected_ = nullptr;
    FakeModule* module_ = nullptr;
    FakeModule* browser_ = nullptr;
};

}  // namespace glance_test
