// The project-module interface: its default Interface and the registration
// order (the project manager first, then the director).
#include "FakeProjectModule.h"

#include "director/IDirector.h"

#include <gtest/gtest.h>

#include <memory>

namespace project_engine_test {

namespace {

// Object 24 for the test: records whether the director knew the module when
// the module announced itself, and answers as told.
class Announcements : public SharedObj {
public:
    long GetRegID() override { return SOBJID_PROJECT; }
    std::vector<std::pair<unsigned, bool>> seen;
    long answer = 0;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long w, long) override {
        if (message != IFM_PROJECT)
            return IFR_NOTHANDLED;
        auto* module = reinterpret_cast<ProjectModule*>(w);
        seen.emplace_back(subCode, g_IDirector->GetModule(module->GetRegID()) == module);
        return answer;
    }
};

}  // namespace

TEST(ProjectModule, TheDefaultInterfaceShowsTheWorkspaceOnSubCode7Only) {
    FakeProjectModule module(13, "Folivra");
    EXPECT_EQ(module.Interface(IFM_PROJECT, PRJ_SHOWWORKSPACE, 0, 0), 0);
    EXPECT_EQ(module.calls, (std::vector<std::string>{"ShowWorkspace"}));
    for (auto [message, subCode] : {std::pair{IFM_PROJECT, 6u}, {IFM_PROJECT, 8u}, {0x80000003u, 7u}, {10u, 0u}})
        EXPECT_EQ(module.Interface(message, subCode, 0, 0), IFR_NOTHANDLED) << message << " " << subCode;
    EXPECT_EQ(module.calls.size(), 1u);
    EXPECT_EQ(module.FrameWindow(), nullptr);
}

TEST(ProjectModule, RegistrationAnnouncesFirstAndAnswersWhatTheDirectorSays) {
    IDirector director(nullptr, nullptr);
    auto* announcements = new Announcements;
    ASSERT_EQ(announcements->Register(), 1);
    announcements->answer = 1;  // a refusal by the project manager does not stop the director's registration
    auto* first = new FakeProjectModule(12, "Calendar");
    EXPECT_EQ(first->RegisterProject(), 1);
    auto second = std::make_unique<FakeProjectModule>(12, "Other");
    EXPECT_EQ(second->RegisterProject(), 0) << "the number is taken";
    ASSERT_EQ(announcements->seen.size(), 2u);
    EXPECT_EQ(announcements->seen[0], (std::pair<unsigned, bool>{PRJ_REGISTER, false}));
    EXPECT_EQ(first->UnregisterProject(), 1);
    EXPECT_EQ(announcements->seen.back().first, PRJ_UNREGISTER);
    EXPECT_EQ(director.GetModule(12), nullptr);
    delete first;
}

// Without a director nothing registers and nothing is sent.
TEST(ProjectModule, WithoutADirectorRegistrationFails) {
    FakeProjectModule module(13, "Folivra");
    EXPECT_EQ(g_IDirector, nullptr);
    EXPECT_EQ(module.RegisterProject(), 0);
}

}  // namespace project_engine_test
