// The fixture of the project manager's tests over the recording project
// modules: the shell's test host with the project manager attached, its
// stubs loaded from the project-types folder beside the test program.
#pragma once

#include "FakeProjectModule.h"
#include "ProjectMainScreen.h"
#include "ProjectManagerModule.h"
#include "SOBJProject.h"
#include "ShellHost.h"

#include "commons/SharedObjectIds.h"
#include "project_engine/ProjectFolders.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace project_stub_test {

using project_engine_test::FakeProjectModule;
using project_engine_test::PlainModule;
using project::SOBJProject;


// These helpers prepare the files the manager reads, and the fixture brings up a manager that can
// be switched to and away from. The project list and the environment setting are in place before
// the manager is attached, and the wizard settings before its first activation. Cases then call
// Enter and look at the result through the short accessors, which ask the director or the manager
// anew on each call.
inline std::string moduleFolder() {
    char path[MAX_PATH] = "";
    GetModuleFolder(path);
    return path;
}

inline std::string userFolder(const char* sub) {
    return project::UserDataPath(sub);
}

// A missing key gives the fallback, which is empty by default, so a missing and an empty entry
// look alike. Longer values are cut to the buffer.
inline std::string profile(const char* section, const char* key, const std::string& file, const char* fallback = "") {
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA(section, key, fallback, value, MAX_PATH, file.c_str());
    return value;
}

inline void writeFile(const std::string& path, const std::string& text) {
    // An existing file is replaced, but the folder must already exist, because CreateFileA doesn't
    // create it.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &wrote, nullptr);
    CloseHandle(file);
}

inline void writeHandOver(const std::vector<std::string>& photos) {
    const char* ini = GetIniFilePath();
    // A null key removes the whole section, so no photo or SpecFile of an earlier hand-over
    // survives. Two photos then give TotalNum 2 and the keys 0 and 1.
    WritePrivateProfileStringA("TransferFile", nullptr, nullptr, ini);
    WritePrivateProfileStringA("TransferFile", "HasPRJ", "0", ini);
    WritePrivateProfileStringA("TransferFile", "TotalNum", std::to_string(photos.size()).c_str(), ini);
    for (size_t i = 0; i < photos.size(); ++i)
        WritePrivateProfileStringA("TransferFile", std::to_string(i).c_str(), photos[i].c_str(), ini);
}

class StubHost : public shell_test::ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        // A failed assertion in the base SetUp returns only from that function, so it has to be
        // checked again here.
        ASSERT_FALSE(HasFatalFailure());
        // The display order of this installation: all three stubs.
        writeFile(moduleFolder() + "projectlist.xml",
                  "<ProjectList><Project>12</Project><Project>13</Project><Project>16</Project></ProjectList>");
        // The greeting-card type stays uninstalled unless a case installs it.
        setenv("PM_STUBS_ABSENT", "14", 1);
        project::ProjectAttach(GetModuleHandleA(nullptr));
        attachedProject_ = true;
        ASSERT_NE(project::TheModule(), nullptr);
        WritePrivateProfileStringA("Wizard Panel", "NeverShow", "1", project::ProjectsIniPath());
        // With no default named, the first displayed type, 12, becomes current, which many cases
        // rely on.
        WritePrivateProfileStringA("Wizard Panel", "DefaultProj", "", project::ProjectsIniPath());
        director_->FinishLoad();
        for (long id : {1L, 2L, 6L, 11L}) {
            auto* other = new PlainModule(id);
            ASSERT_EQ(other->Register(), 1);
        }
    }
    // GoogleTest calls this even when SetUp failed, so the flag keeps a manager that was never
    // attached from being detached. The shell is taken down first.
    void TearDown() override {
        ShellHost::TearDown();
        if (attachedProject_)
            project::ProjectDetach();
    }
    ::Module* Manager() { return project::TheModule(); }
    ::Module* Other(long id) { return director_->GetModule(id); }
    // The cast is unchecked, so pass only the ids of the stubs, not those of the plain modules.
    FakeProjectModule* Stub(long id) { return static_cast<FakeProjectModule*>(director_->GetModule(id)); }
    // Switches to the project manager and lets its posted work run.
    void Enter() {
        // A failure here leaves only Enter, without the pump; the case is marked failed but runs
        // on.
        ASSERT_EQ(director_->SwitchModule(Manager()), 1);
        shell_test::Pump();
    }
    ProjectModule* Current() {
        SOBJProject* projects = project::TheModule()->Projects();
        return projects ? projects->Current() : nullptr;
    }
    project::ProjectMainScreen* Screen() { return project::TheMainScreen(); }
    int FrameLeft() {
        RECT r{};
        GetWindowRect(project::ProjectFrameWindow(), &r);
        // The rectangle is converted as two points from screen to work window coordinates, so 0
        // means the work window's left edge.
        MapWindowPoints(nullptr, director_->GetWorkWnd(), reinterpret_cast<POINT*>(&r), 2);
        return r.left;
    }
    bool attachedProject_ = false;
};

}  // namespace project_stub_test
