#include "ShellHost.h"

#include "HostMainWindow.h"
#include "commons/SharedObjectIds.h"
#include "support/Paths.h"
#include "win32/headless.h"

#include <cstring>

namespace shell_test {

namespace {

RecordingScreen* g_main = nullptr;

// Screens of other slots record too, but only the one for slot 0 can be reached through
// RecordedMain; a later slot 0 screen replaces it there.
SkinScreen* makeRecordingScreen(int slot, const char* name) {
    if (slot != 0)
        return new RecordingScreen(name);
    g_main = new RecordingScreen(name);
    return g_main;
}

Call record(unsigned message, unsigned subCode, long w, long l) {
    return Call{message, subCode, w, l, {}, {}};
}

}  // namespace

std::vector<Call> FakeMiniBrowser::CallsOf(unsigned message) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.message == message)
            out.push_back(c);
    return out;
}

long FakeMiniBrowser::InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) {
    Call c = record(message, subCode, w, l);
    // The text is copied at once, since the caller's buffer may be gone by the time a test looks
    // at the record.
    if ((message == 5 || message == 24) && w)
        c.text = reinterpret_cast<const char*>(w);
    // Attach and Move carry a rectangle.
    if ((message == 0 || message == 4) && w) {
        const RECT* r = reinterpret_cast<const RECT*>(w);
        c.values = {int32_t(r->left), int32_t(r->top), int32_t(r->right), int32_t(r->bottom)};
    }
    calls.push_back(c);
    // For many messages w is a plain number, not an address, so it is written through only in
    // cases 7 and 18.
    auto* out = reinterpret_cast<int32_t*>(w);
    switch (message) {
    case 7:
        if (out)
            *out = shown;
        return 0;
    case 18:
        if (out)
            *out = autoHide;
        return 0;
    case 10:
        return saveAnswer;
    default:
        return 0;
    }
}

std::vector<Call> Spy::CallsOf(unsigned message, unsigned subCode) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.message == message && c.subCode == subCode)
            out.push_back(c);
    return out;
}

long Spy::InterfaceDelegate(unsigned int message, unsigned int subCode, long w, long l) {
    Call c = record(message, subCode, w, l);
    SharedObj* owner = GetOwner();
    long id = owner ? owner->GetRegID() : 0;
    auto* values = reinterpret_cast<const int32_t*>(w);
    // Object, message and sub-code must all fit before w is read as a record; otherwise it may be
    // a plain number. Other calls are still recorded, with values left empty.
    if (values && id == SOBJID_MENUBAR && message == IFM_MENU && (subCode == 0 || subCode == 15)) {
        const auto* item = reinterpret_cast<const ShellMenuRecord*>(w);
        c.values = {item->moduleId, item->ownerId, item->item, item->topMenu, item->group, item->position};
        if (subCode == 15 && l)
            c.text = reinterpret_cast<const char*>(l);
    } else if (values && id == SOBJID_MINSIZE && message == 1) {
        c.values = {values[0], values[1]};
    } else if (values && id == SOBJID_COMMANDBAR && message == IFM_CMDBAR && subCode == 33) {
        c.values = {values[0], values[1], values[2]};
    }
    calls.push_back(c);
    if (!owner)
        return IFR_NOTHANDLED;
    // With the delegate off, the object handles the message itself instead of handing it back
    // here. Calls made to the same object during that time are not recorded.
    owner->SetDelegate(nullptr);
    long answer = owner->Interface(message, subCode, w, l);
    owner->SetDelegate(this);
    return answer;
}

int RecordingScreen::OnMessage(HWND, UINT msg, WPARAM, LPARAM) {
    messages.push_back(msg);
    if (msg == kFrameCloseQuery)
        return closeAnswer;
    if (msg == kFrameAllowLeave)
        return leaveAnswer;
    return 1;
}

RecordingScreen* RecordedMain() { return g_main; }

// Turns /tmp/a.ini into Z:\tmp\a.ini.
std::string WindowsPath(const std::string& hostPath) {
    std::string path = "Z:" + hostPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void WriteIni(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, GetIniFilePath());
}

void Pump() { host_test::PumpMessages(); }

void ShellHost::SetUp() {
    // A fatal failure inside the helper returns only from the helper; this macro makes SetUp stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(host_test::StartHostMain("ShellHostMain", main_, director_, host_));
    ASSERT_EQ(director_->LoadModule(WindowsPath(LH_DIST_DIR "/Commons.mll").c_str()), 1);
    mini_ = new FakeMiniBrowser;
    ASSERT_EQ(mini_->Register(), 1);
    for (long id : {SOBJID_MENUBAR, SOBJID_COMMANDBAR, SOBJID_MINSIZE}) {
        SharedObj* object = director_->GetSharedObj(id);
        ASSERT_NE(object, nullptr) << id;
        // The map creates the spy on first use, and its elements do not move when others are
        // added, so the pointer stays good.
        object->SetDelegate(&spies_[id]);
    }
}

void ShellHost::StartHost(const ModuleShellValues& values) {
    // The shell keeps the address of the values and reads it again on detach, so they must outlive
    // TearDown.
    AppShellAttach(GetModuleHandleA(nullptr), &values);
    attached_ = true;
    director_->FinishLoad();
    Pump();
}

void ShellHost::UseRecordingScreen() { ModuleFrame::SetScreenMaker(&makeRecordingScreen); }

int ShellHost::Activate() {
    int switched = Module() ? director_->SwitchModule(Module()) : 0;
    Pump();
    return switched;
}

long ShellHost::Deliver(MSG& record, int pass) {
    // The record goes by address, so the test sees what the hook changes in it. The module must be
    // loaded, as Module() is not checked.
    return Module()->Hook()->Interface(IFM_WNDMSG, WNDMSG_DELIVER, pass, reinterpret_cast<long>(&record));
}

void ShellHost::FillFileList(const std::vector<std::string>& entries) {
    InterfaceOBJ(SOBJID_FILELIST, FLM_REMOVEALL, 0, 0, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An insert makes the entry and a second message gives it its path; from an emptied list,
        // i is the end each time.
        InterfaceOBJ(SOBJID_FILELIST, FLM_INSERT, 0, long(i), 0);
        InterfaceOBJ(SOBJID_FILELIST, FLM_SETPATH, 0, long(i), reinterpret_cast<long>(entries[i].c_str()));
    }
}

long ShellHost::FileListCount() { return InterfaceOBJ(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0); }

long ShellHost::SharedValue(long key) {
    long value = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, key, reinterpret_cast<long>(&value));
    return value;
}

void ShellHost::SetSharedValue(long key, long value) {
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, key, value);
}

void ShellHost::TearDown() {
    // The director may be null here when SetUp failed early.
    for (auto& [id, spy] : spies_)
        if (SharedObj* object = director_ ? director_->GetSharedObj(id) : nullptr)
            object->SetDelegate(nullptr);
    host_test::StopHostMain(main_);
    Pump();
    director_.reset();
    if (attached_)
        AppShellDetach();
    attached_ = false;
    // A module's frame installed by a case answers its screens' messages and
    // opens photos its own way; the next case starts with the plain frame.
    ModuleFrame::SetScreenMaker(nullptr);
    ModuleFrame::SetScreenAnswersMessages(0);
    ModuleFrame::SetOpener(nullptr);
    g_main = nullptr;
    Pump();
}

}  // namespace shell_test
