// Test modules and shared objects that record every call the framework makes
// on them into one process-wide log, and plans that tell a test library's
// entry what to create and register when it is loaded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "director/IDirector.h"
#include "director/Module.h"
#include "director/SharedObj.h"

#define DIRTEST_API __attribute__((visibility("default")))

namespace dirtest {

DIRTEST_API std::vector<std::string>& Log();
DIRTEST_API void Record(const std::string& entry);
// "M12", or "null".
DIRTEST_API std::string Name(Module* module);

// What a test module answers when asked to switch.
struct Answers {
    int allowActivate = 1;
    int allowDeactivate = 1;
};
DIRTEST_API std::map<long, Answers>& ModuleAnswers();

// Message a test module sends shared object 2 from its destructor.
inline constexpr unsigned int kGoodbye = 99;

// Records "M<id>.<operation>(<module>)" for every virtual operation, and
// "~M<id>" with what it still sees of the director when deleted.
class DIRTEST_API TestModule : public Module {
public:
    explicit TestModule(long id) : id_(id) {}
    ~TestModule() override;
    long GetRegID() override { return id_; }
    void FinishLoad() override;
    long Interface(unsigned int message, unsigned int subCode, long param1, long param2) override;

protected:
    int AllowActivate(Module* previous) override;
    int AllowDeactivate(Module* next) override;
    void ActivateSelf(Module* previous) override;
    void DeactivateSelf(Module* next) override;

private:
    long id_;
};

// Records "S<id>.<operation>(...)"; message 0x80000003/0x21 is recorded with
// the three values of its button key. With unregisterOnSwitch it leaves the
// registry during its first SwitchModule.
class DIRTEST_API TestSharedObj : public SharedObj {
public:
    explicit TestSharedObj(long id, bool unregisterOnSwitch = false) : id_(id), unregisterOnSwitch_(unregisterOnSwitch) {}
    ~TestSharedObj() override;
    long GetRegID() override { return id_; }
    void FinishLoad() override;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;
    void SwitchModule(Module* previous, Module* next) override;

private:
    long id_;
    bool unregisterOnSwitch_;
};

struct Planned {
    enum Kind { kModule, kSharedObj } kind;
    long id;
};
// What each test library creates on load, by library name.
DIRTEST_API std::map<std::string, std::vector<Planned>>& Plans();
// Creates and registers the library's planned objects, in order, deleting
// each one the director refuses.
DIRTEST_API void CreatePlanned(const std::string& library);

}  // namespace dirtest
