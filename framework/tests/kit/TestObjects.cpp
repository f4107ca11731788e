/*
 * Test doubles that turn framework calls into text entries in one shared log, which tests compare
 * with the order they expect. Modules and shared objects build an entry from their number and
 * arguments, then give an answer computed from the number or looked up in a table. Log, answers
 * and plans are function-local statics, created on first use, and keep their contents from one
 * test to the next unless cleared. Plans must be filled before a library loads, because its entry
 * reads them at that moment.
 */
#include "TestObjects.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace dirtest {

namespace {

// Joins texts by appending, which keeps GCC's optimiser from false overlap warnings.
template <class... Parts>
std::string Cat(const Parts&... parts) {
    std::string text;
    (text.append(std::string_view(parts)), ...);
    return text;
}

}  // namespace

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

void Record(const std::string& entry) { Log().push_back(entry); }

std::string Name(Module* module) { return module ? Cat("M", std::to_string(module->GetRegID())) : "null"; }

std::map<long, Answers>& ModuleAnswers() {
    static std::map<long, Answers> answers;
    return answers;
}

namespace {

std::string prefix(long id) { return Cat("M", std::to_string(id), "."); }

// How a destructor finds the director: whether it is still set and whether
// this object can still be reached by number.
std::string directorView(bool reachable) {
    // Tested first because without a director the caller's lookup is skipped and reachable is
    // false anyway.
    if (!g_IDirector)
        return "(no director)";
    return reachable ? "(reachable)" : "(unreachable)";
}

}  // namespace

TestModule::~TestModule() {
    // Comparing addresses, not just numbers, matters for duplicates: a refused second module 6
    // logs "~M6(unreachable)" while the first one still holds the number.
    Record(Cat("~M", std::to_string(id_), directorView(g_IDirector && g_IDirector->GetModule(id_) == this)));
    // Shows whether the shared objects are still there for a module's last words.
    InterfaceOBJ(2, kGoodbye, 0, id_, 0);
}

void TestModule::FinishLoad() { Record(Cat(prefix(id_), "FinishLoad")); }

long TestModule::Interface(unsigned int message, unsigned int subCode, long param1, long param2) {
    Record(Cat(prefix(id_), "Interface(", std::to_string(message), ",", std::to_string(subCode), ",",
               std::to_string(param1), ",", std::to_string(param2), ")"));
    // Number and message can both be read from the answer: module 3 answers 309 to message 9, as
    // long as messages stay below 100.
    return id_ * 100 + message;
}

int TestModule::AllowActivate(Module* previous) {
    Record(Cat(prefix(id_), "AllowActivate(", Name(previous), ")"));
    // A module without an entry gets a default one inserted here, and its value 1 allows the
    // switch.
    return ModuleAnswers()[id_].allowActivate;
}

int TestModule::AllowDeactivate(Module* next) {
    Record(Cat(prefix(id_), "AllowDeactivate(", Name(next), ")"));
    return ModuleAnswers()[id_].allowDeactivate;
}

void TestModule::ActivateSelf(Module* previous) { Record(Cat(prefix(id_), "ActivateSelf(", Name(previous), ")")); }

void TestModule::DeactivateSelf(Module* next) { Record(Cat(prefix(id_), "DeactivateSelf(", Name(next), ")")); }

TestSharedObj::~TestSharedObj() {
    Record(Cat("~S", std::to_string(id_), directorView(g_IDirector && g_IDirector->GetSharedObj(id_) == this)));
}

void TestSharedObj::FinishLoad() { Record(Cat("S", std::to_string(id_), ".FinishLoad")); }

long TestSharedObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    char text[160];
    if (message == 0x80000003u && subCode == 0x21) {
        // For this message param1 is an address, which must point to at least three 32-bit values.
        auto key = reinterpret_cast<const int32_t*>(param1);
        std::snprintf(text, sizeof text, "S%ld.Interface(0x%X,0x%X,{%d,%d,%d},%ld)", id_, message, subCode, key[0],
                      key[1], key[2], param2);
    } else {
        std::snprintf(text, sizeof text, "S%ld.Interface(%u,%u,%ld,%ld)", id_, message, subCode, param1, param2);
    }
    std::string entry = text;
    // The title bar is told after the new module became current.
    if (message == 3 && g_IDirector)
        entry += Cat(" cur=", Name(g_IDirector->GetCurModule()));
    Record(entry);
    return id_ * 100 + message;
}

void TestSharedObj::SwitchModule(Module* previous, Module* next) {
    Record(Cat("S", std::to_string(id_), ".SwitchModule(", Name(previous), ",", Name(next), ")"));
    if (unregisterOnSwitch_) {
        // Cleared before Unregister runs, so a later switch does not try again.
        unregisterOnSwitch_ = false;
        Record(Cat("S", std::to_string(id_), ".Unregister=", std::to_string(Unregister())));
    }
}

std::map<std::string, std::vector<Planned>>& Plans() {
    static std::map<std::string, std::vector<Planned>> plans;
    return plans;
}

void CreatePlanned(const std::string& library) {
    // A library without a plan gets an empty list and creates nothing.
    for (const Planned& planned : Plans()[library]) {
        if (planned.kind == Planned::kModule) {
            Module* module = new TestModule(planned.id);
            // Register also answers 0 when there is no director, so the module is then deleted at
            // once and logs "~M3(no director)" for number 3.
            if (!module->Register())
                delete module;
        } else {
            SharedObj* object = new TestSharedObj(planned.id);
            if (!object->Register())
                delete object;
        }
    }
}

}  // namespace dirtest
