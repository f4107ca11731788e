// A test host for the photo-book module: the shell's host (director, host
// objects, Commons, a recording mini browser) with a stand-in for the project
// manager's shared object 24 and its host window, and the module's library
// state attached as its entry does it.
#pragma once

#include "FolivraModule.h"
#include "ShellHost.h"

#include <vector>

namespace folivra_test {

// Object 24 as the photo book sees it: records what it is sent and whether
// the director knew module 13 at that moment; answers the host window.
class FakeProjectManager : public SharedObj {
public:
    long GetRegID() override { return SOBJID_PROJECT; }
    struct Seen {
        unsigned subCode;
        long w;
        bool moduleRegistered;
    };
    std::vector<Seen> seen;
    HWND host = nullptr;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) override;
};

// Records, in one sequence for all the objects it is set on, which object a
// message reached; then lets the object handle it.
class OrderSpy : public SObjDelegate {
public:
    explicit OrderSpy(std::vector<long>* order) : order_(order) {}
    long InterfaceDelegate(unsigned int message, unsigned int subCode, long w, long l) override;

private:
    std::vector<long>* order_;
};

class FolivraHost : public shell_test::ShellHost {
protected:
    void SetUp() override;
    void TearDown() override;
    // Attaches the module's library state, with BookRes from `resLibrary`
    // when given (else the library beside the test program).
    void Attach(const char* resLibrary = nullptr);
    folivra::FolivraModule* Module() { return folivra::TheModule(); }

    FakeProjectManager* manager_ = nullptr;
    HWND host_ = nullptr;
    bool folivraAttached_ = false;
};

}  // namespace folivra_test
