// A project module that records which of its operations were called and
// answers as a test sets it.
#pragma once

#include "project_engine/ProjectModule.h"

#include <string>
#include <vector>

namespace project_engine_test {

// Stands in for a real project module in tests. Most operations go through record, which logs the
// operation's name in calls and returns a fixed or preset answer, so a test sets the answers
// first, runs the code and then inspects calls, added, opened and modified.
class FakeProjectModule : public ProjectModule {
public:
    FakeProjectModule(long id, const char* name) : id_(id), name_(name) {}
    long GetRegID() override { return id_; }
    const char* GetProjectTypeName() override { return name_.c_str(); }

    // Kept in call order. Some entries carry an argument after a space, such as "SetModified 1",
    // so Count needs that full text.
    std::vector<std::string> calls;
    // Returned by QuerySaveChanges; a test changes it to take the other path.
    int saveAnswer = 1;
    int exportAnswer = 1;
    int busy = 0;
    int modified = 0;
    std::vector<std::string> added;
    // Holds the path of the latest OpenProject only; an earlier one is overwritten.
    std::string opened;

    void ShowWorkspace() override { calls.push_back("ShowWorkspace"); }
    int HideWorkspace() override { return record("HideWorkspace", 1); }
    // Answers 0 and leaves the buffer unwritten; the call is not recorded either.
    int GetLastPhotoPath(char*) override { return 0; }
    int OpenProject(const char* path) override {
        // The assignment builds a std::string from the pointer, so path must not be null.
        opened = path;
        return record("OpenProject", 1);
    }
    int QuerySaveChanges() override { return record("QuerySaveChanges", saveAnswer); }
    int StartProjectWizard() override { return record("StartProjectWizard", 1); }
    int ExportPagesForOutput() override { return record("ExportPagesForOutput", exportAnswer); }
    int CmdNew() override { return record("CmdNew", 1); }
    int CmdOpen() override { return record("CmdOpen", 1); }
    int CmdSave() override { return record("CmdSave", 1); }
    int CmdSaveAsProject() override { return record("CmdSaveAsProject", 1); }
    int CmdSaveAsImage() override { return record("CmdSaveAsImage", 1); }
    int CmdSaveAsImages() override { return record("CmdSaveAsImages", 1); }
    int CmdUndo() override { return record("CmdUndo", 1); }
    int CmdRedo() override { return record("CmdRedo", 1); }
    int CmdAddText() override { return record("CmdAddText", 1); }
    int CmdBringForward() override { return record("CmdBringForward", 1); }
    int CmdSendBack() override { return record("CmdSendBack", 1); }
    int CmdRemove() override { return record("CmdRemove", 1); }
    int CmdPreview() override { return record("CmdPreview", 1); }
    int GetCommandState(int item, int* state) override {
        calls.push_back("GetCommandState " + std::to_string(item));
        *state = item == 7 ? kCommandGreyed : kCommandEnabled;
        return 1;
    }
    int GetProjectPhotos(char**) override { return 0; }
    int GetFirstPhotoPath(char*) override { return 0; }
    int ShowPanels(int) override { return 1; }
    int AddPhotos(char** paths, int count) override {
        // Paths pile up over several calls, and each is copied, so the caller may release its
        // array afterwards.
        for (int i = 0; i < count; ++i)
            added.push_back(paths[i]);
        return record("AddPhotos", 1);
    }
    int CloseDocument() override { return record("CloseDocument", 1); }
    void SetModified(int flag) override {
        modified = flag;
        calls.push_back("SetModified " + std::to_string(flag));
    }
    // Not recorded, so polling it does not disturb a comparison of the whole calls list.
    int IsBusy() override { return busy; }

    // Counts exact matches: "GetCommandState" alone finds nothing, because its entries end with
    // the item number.
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

private:
    // Logs before answering, so an operation set to refuse still shows up in calls.
    int record(const char* call, int answer) {
        calls.push_back(call);
        return answer;
    }
    long id_;
    std::string name_;
};

// A plain module for the other side of a switch (browser 1, print 6, ...).
class PlainModule : public Module {
public:
    explicit PlainModule(long id) : id_(id) {}
    long GetRegID() override { return id_; }

private:
    long id_;
};

}  // namespace project_engine_test
