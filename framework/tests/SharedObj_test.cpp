// Modules and shared objects: registration by number, the send functions and
// the message delegate.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "TestObjects.h"
#include "director/IDirector.h"

namespace {

using dirtest::Log;
using dirtest::TestModule;
using dirtest::TestSharedObj;
using Entries = std::vector<std::string>;

// Overrides nothing, so the first test sees the base class's own answers: number 0 and
// IFR_NOTHANDLED.
class PlainObject : public SharedObj {};

// A shared object that answers its own messages with a fixed value.
class Answering : public SharedObj {
public:
    explicit Answering(long id) : id_(id) {}
    long GetRegID() override { return id_; }
    int selfCalls = 0;
    long lastParam1 = 0;

protected:
    long InterfaceSelf(unsigned int, unsigned int, long param1, long) override {
        ++selfCalls;
        lastParam1 = param1;
        return 500;
    }

private:
    long id_;
};

class Delegate : public SObjDelegate {
public:
    explicit Delegate(long answer) : answer_(answer) {}
    // The sum shows both which delegate answered and which message it got: Delegate(1000) gives
    // 1003 for message 3. Neither delegate used below can produce the 500 that Answering itself
    // returns.
    long InterfaceDelegate(unsigned int message, unsigned int, long, long) override { return answer_ + message; }

private:
    long answer_;
};

TEST(SharedObj, PlainObjectHandlesNothingAndHasNumberZero) {
    PlainObject object;
    EXPECT_EQ(object.GetRegID(), 0);
    const unsigned int messages[] = {0, 1, 3, 1000, 0x80000002u, 0xFFFFFFFFu};
    for (unsigned int message : messages)
        EXPECT_EQ(object.Interface(message, 7, -1, 1), IFR_NOTHANDLED);
    object.FinishLoad();
    EXPECT_EQ(object.GetDelegate(), nullptr);

    // Register takes no director argument, so one has to exist before the calls below. The object
    // sits on the stack and outlives the director, hence the Unregister at the end.
    IDirector director(nullptr, nullptr);
    ASSERT_EQ(object.Register(), 1);
    EXPECT_EQ(director.GetSharedObj(0), &object);
    EXPECT_EQ(director.SwitchModule(nullptr), 0);
    EXPECT_EQ(object.Unregister(), 1);
}

TEST(SharedObj, DelegateTakesMessagesOverUntilCleared) {
    // Never registered: a delegate works on the object alone and needs no director.
    Answering object(5);
    Delegate first(1000), second(2000);

    object.SetDelegate(&first);
    EXPECT_EQ(first.GetOwner(), &object);
    EXPECT_EQ(object.Interface(3, 0, 0, 0), 1003);
    EXPECT_EQ(object.selfCalls, 0);

    // The second delegate is set without clearing the first, so the object itself must drop the
    // old one's owner.
    object.SetDelegate(&second);
    EXPECT_EQ(first.GetOwner(), nullptr);
    EXPECT_EQ(second.GetOwner(), &object);
    EXPECT_EQ(object.GetDelegate(), &second);
    EXPECT_EQ(object.Interface(4, 0, 0, 0), 2004);

    object.SetDelegate(nullptr);
    EXPECT_EQ(second.GetOwner(), nullptr);
    EXPECT_EQ(object.Interface(4, 0, 0, 0), 500);
    // One call in total: the messages 3 and 4 sent earlier went to the delegates and never reached
    // InterfaceSelf.
    EXPECT_EQ(object.selfCalls, 1);

    // A delegate that handles nothing still takes the message over. The answer is IFR_NOTHANDLED,
    // not the object's own 500.
    SObjDelegate plain;
    object.SetDelegate(&plain);
    EXPECT_EQ(object.Interface(4, 0, 0, 0), IFR_NOTHANDLED);
    // plain is destroyed before object, being declared after it, so it is detached first.
    object.SetDelegate(nullptr);
}

TEST(SharedObj, RegisterNeedsADirector) {
    // The whole test rests on no director being left over from an earlier one.
    ASSERT_EQ(g_IDirector, nullptr);
    TestModule module(3);
    TestSharedObj object(3);
    EXPECT_EQ(module.Register(), 0);
    EXPECT_EQ(module.Unregister(), 0);
    EXPECT_EQ(object.Register(), 0);
    EXPECT_EQ(object.Unregister(), 0);
    EXPECT_EQ(InterfaceMOD(3, 1, 0, 0, 0), IFR_NOTHANDLED);
    EXPECT_EQ(InterfaceOBJ(3, 1, 0, 0, 0), IFR_NOTHANDLED);
}

TEST(SharedObj, SendFunctionsReachWhatIsRegisteredUnderTheNumber) {
    IDirector director(nullptr, nullptr);
    auto module = new TestModule(3);
    auto object = new Answering(3);  // the same number names a module and a shared object
    ASSERT_EQ(module->Register(), 1);
    ASSERT_EQ(object->Register(), 1);

    int32_t record[2] = {1, 2};
    // Works only where long is as wide as a pointer, since message parameters are long.
    long pointer = reinterpret_cast<long>(record);
    EXPECT_EQ(InterfaceOBJ(3, 9, 1, pointer, 0), 500);
    EXPECT_EQ(object->lastParam1, pointer);  // a pointer travels whole in a parameter
    // 309 is 3 * 100 + 9, the module's answer, while the shared object under the same number gives
    // 500. The two answers show which of the two was reached.
    EXPECT_EQ(InterfaceMOD(3, 9, 1, -7, 8), 309);
    EXPECT_EQ(Log().back(), "M3.Interface(9,1,-7,8)");

    // Nothing is registered under these: zero, the number next to the used one, its negative and
    // the largest 32-bit value.
    const long unknown[] = {0, 4, -3, 0x7FFFFFFF};
    for (long id : unknown) {
        EXPECT_EQ(InterfaceOBJ(id, 9, 1, 0, 0), IFR_NOTHANDLED);
        EXPECT_EQ(InterfaceMOD(id, 9, 1, 0, 0), IFR_NOTHANDLED);
    }

    EXPECT_EQ(object->Unregister(), 1);
    EXPECT_EQ(InterfaceOBJ(3, 9, 1, 0, 0), IFR_NOTHANDLED);
    // The number is already free, so a second Unregister finds nothing and answers 0.
    EXPECT_EQ(object->Unregister(), 0);
    EXPECT_EQ(InterfaceMOD(3, 9, 1, 0, 0), 309);  // the module of that number stays
    delete object;
}

TEST(SharedObj, DuplicateNumbersAreRefusedAndUnregisterTakesWhateverHasTheNumber) {
    IDirector director(nullptr, nullptr);
    auto first = new TestSharedObj(6);
    // The refused duplicates never enter the registry, so the test keeps them in unique_ptr,
    // unlike first and module.
    auto second = std::make_unique<TestSharedObj>(6);
    auto module = new TestModule(6);
    auto twin = std::make_unique<TestModule>(6);
    ASSERT_EQ(first->Register(), 1);
    EXPECT_EQ(second->Register(), 0);
    ASSERT_EQ(module->Register(), 1);
    EXPECT_EQ(twin->Register(), 0);
    EXPECT_EQ(director.GetSharedObj(6), first);
    EXPECT_EQ(director.GetModule(6), module);

    // Not the registered objects themselves, but the same numbers.
    EXPECT_EQ(second->Unregister(), 1);
    EXPECT_EQ(twin->Unregister(), 1);
    EXPECT_EQ(director.GetSharedObj(6), nullptr);
    EXPECT_EQ(director.GetModule(6), nullptr);
    EXPECT_EQ(second->Unregister(), 0);
    // second and twin took these two out of the registry by number, so the test deletes them
    // itself.
    delete first;
    delete module;
}

}  // namespace
