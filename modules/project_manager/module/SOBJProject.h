// SOBJProject (shared object 24): the project manager's list of the project
// modules, the current one, and the windows a project module lives in; the
// project modules reach it with IFM_PROJECT. Neither list owns its modules:
// the director does.
#pragma once

#include "ProjectIds.h"

#include "director/SharedObj.h"
#include "project_engine/ProjectModule.h"
#include "win32.h"

#include <mutex>
#include <string>
#include <vector>

namespace project {

class SOBJProject : public SharedObj {
public:
    long GetRegID() override { return SOBJID_PROJECT; }
    // Orders the display list by "projectlist.xml" in the module folder;
    // without a usable file, the registration order.
    void FinishLoad() override;

    // Makes the display entry whose type name is [Wizard Panel] DefaultProj
    // current (else the first entry), shows it and starts its wizard; 1 when
    // it made one current, 0 when one was current already or there is none.
    int SelectDefaultProject();

    ProjectModule* Current() const { return current_; }
    const std::vector<ProjectModule*>& Registered() const { return registered_; }
    const std::vector<ProjectModule*>& Display() const { return display_; }
    // The project-list file FinishLoad reads (set before it runs).
    void SetListFile(const std::string& path) { listFile_ = path; }

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) override;

private:
    long MakeCurrent(ProjectModule* module);
    long OpenFromClipboard(int* handed);
    ProjectModule* Registered(long id) const;

    std::vector<ProjectModule*> registered_;
    std::vector<ProjectModule*> display_;
    ProjectModule* current_ = nullptr;
    HWND parent_ = nullptr;
    HWND panel_ = nullptr;
    std::mutex registeredLock_;
    std::mutex displayLock_;
    std::string listFile_;
};

// The project type in a project file's header: 0 for a file shorter than 80
// bytes or without the project mark; a stored 0 stands for the calendar (12).
long ReadProjectTypeId(const char* path);
// The path on the clipboard in the private format, or "".
std::string ReadClipboardProjectPath(HWND owner);

}  // namespace project
