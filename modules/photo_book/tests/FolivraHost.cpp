/*
 * Builds the host window and project-manager object that photo-book tests run on, and records the
 * messages sent to objects. SetUp lets the shell start first, because the host window is a child
 * of the director's work window. Attach is a separate call, so a test chooses when the module's
 * state appears, and TearDown detaches only if that call was made.
 */
#include "FolivraHost.h"

#include "commons/SharedObjectIds.h"

namespace folivra_test {

long FakeProjectManager::InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) {
    if (message != IFM_PROJECT)
        return IFR_NOTHANDLED;
    seen.push_back({subCode, w, g_IDirector && g_IDirector->GetModule(folivra::kModuleId) != nullptr});
    if (subCode == PRJ_PARENTWINDOW && w == 1 && l) {
        *reinterpret_cast<HWND*>(l) = host;
        return 0;
    }
    return subCode == PRJ_REGISTER ? 0 : IFR_NOTHANDLED;
}

long OrderSpy::InterfaceDelegate(unsigned int message, unsigned int subCode, long w, long l) {
    SharedObj* owner = GetOwner();
    if (!owner)
        return IFR_NOTHANDLED;
    order_->push_back(owner->GetRegID());
    // The spy takes itself off while the owner handles the message, otherwise Interface would come
    // back here without end. It is put on again afterwards, so the next message is recorded too.
    owner->SetDelegate(nullptr);
    long answer = owner->Interface(message, subCode, w, l);
    owner->SetDelegate(this);
    return answer;
}

void FolivraHost::SetUp() {
    ShellHost::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    RECT work;
    GetClientRect(director_->GetWorkWnd(), &work);
    host_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, work.right, work.bottom,
                            director_->GetWorkWnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(host_, nullptr);
    manager_ = new FakeProjectManager;
    manager_->host = host_;
    ASSERT_EQ(manager_->Register(), 1);
}

void FolivraHost::Attach(const char* resLibrary) {
    folivra::FolivraAttach(GetModuleHandleA(nullptr), resLibrary);
    folivraAttached_ = true;
}

void FolivraHost::TearDown() {
    ShellHost::TearDown();
    if (folivraAttached_)
        folivra::FolivraDetach();
    folivra::SetWorkspaceMaker(nullptr);
    folivraAttached_ = false;
}

}  // namespace folivra_test
