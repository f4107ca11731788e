// The host program's shared objects 8, 9 and 10, through their messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "host/HostObjects.h"
#include "win32/memory.h"

namespace {

// One log shared by the listeners and the host procedure, so a single comparison checks the order
// across all of them. Being static, it outlives each test and has to be cleared between them.
std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
}

// Records each delivery; answers `answer` to pass 1, optionally rewriting the
// record as a handled message with a result.
class Listener : public SharedObj {
public:
    // A negative `result` means that the record is left as it came, even when the answer is
    // WNDMSG_CONSUMED.
    Listener(const char* name, long answer = 0, LPARAM result = -1) : name_(name), answer_(answer), result_(result) {}
    SharedObj* leaveWith = nullptr;  // unsubscribes this object during its first delivery

protected:
    // `l` carries the address of the MSG record, so a long must be as wide as a pointer here. The
    // call is logged before anything is checked: listener "a" told of message 5 in pass 1 adds
    // "a1:5".
    long InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long l) override {
        auto record = reinterpret_cast<MSG*>(l);
        Heard().push_back(name_ + std::to_string(pass) + ":" + std::to_string(record->message));
        if (leaveWith) {
            // Calls back into the object that is delivering at this moment, so its list of
            // subscribers changes in the middle of a dispatch. Clearing the field afterwards keeps
            // this to one time.
            InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_UNSUBSCRIBE, reinterpret_cast<long>(leaveWith), 0);
            leaveWith = nullptr;
        }
        // Only a pass 1 delivery gets the configured answer; pass 2 gets 0.
        if (message != IFM_WNDMSG || subCode != WNDMSG_DELIVER || pass != 1)
            return 0;
        if (answer_ == WNDMSG_CONSUMED && result_ >= 0) {
            // The consumer's result travels back in the record itself: lParam holds the value, and
            // the rewritten message and wParam 2 mark it as handled. The log entry was made
            // earlier and keeps the original message number.
            record->message = WM_USER + 1;
            record->wParam = 2;
            record->lParam = result_;
        }
        return answer_;
    }

private:
    std::string name_;
    long answer_;
    LPARAM result_;
};

LRESULT HostHandles(HWND, UINT message, WPARAM, LPARAM) {
    Heard().push_back("host:" + std::to_string(message));
    // A value no listener produces, so a test can tell that Dispatch passed on the host
    // procedure's own result.
    return 77;
}

class HostObjectsTest : public testing::Test {
protected:
    void SetUp() override {
        // The director comes before the registration because the registered objects are looked up
        // through it. Members are destroyed in reverse order, so it also outlives `host_`.
        director_ = std::make_unique<IDirector>(nullptr, nullptr);
        host_ = RegisterHostObjects();
        ASSERT_NE(host_.skin, nullptr);
        ASSERT_NE(host_.wndMsg, nullptr);
        ASSERT_NE(host_.resources, nullptr);
        Heard().clear();
    }
    // Goes through the message interface instead of the object's methods, with the subscriber's
    // address as the first argument.
    static long Subscribe(SharedObj* object, unsigned int subCode = WNDMSG_SUBSCRIBE) {
        return InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, subCode, reinterpret_cast<long>(object), 0);
    }
    std::unique_ptr<IDirector> director_;
    HostObjects host_;
};

TEST_F(HostObjectsTest, RegistersEightNineAndTen) {
    EXPECT_EQ(director_->GetSharedObj(8), host_.skin);
    EXPECT_EQ(director_->GetSharedObj(9), host_.wndMsg);
    EXPECT_EQ(director_->GetSharedObj(10), host_.resources);
}

TEST_F(HostObjectsTest, MessagesReachSubscribersInBothPasses) {
    Listener a("a"), b("b");
    EXPECT_EQ(Subscribe(&a), 0);
    EXPECT_EQ(Subscribe(&b), 0);
    EXPECT_EQ(Subscribe(&a), 0);  // once only
    EXPECT_EQ(host_.wndMsg->SubscriberCount(), 2);
    EXPECT_EQ(host_.wndMsg->Dispatch(nullptr, 5, 0, 0, HostHandles), 77);
    // Pass 2 runs in the order of subscription too, not reversed, and the host procedure stands
    // between the passes. The repeated subscription of `a` adds no second "a1:5".
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a1:5", "b1:5", "host:5", "a2:5", "b2:5"}));

    EXPECT_EQ(Subscribe(&a, WNDMSG_UNSUBSCRIBE), 0);
    // Leaving a second time is still answered with 0.
    EXPECT_EQ(Subscribe(&a, WNDMSG_UNSUBSCRIBE), 0);
    Heard().clear();
    host_.wndMsg->Dispatch(nullptr, 31, 0, 0, HostHandles);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"b1:31", "host:31", "b2:31"}));
    // The listener lives on this test's stack while the host object lives on in the fixture, so it
    // must leave the list before the test returns.
    Subscribe(&b, WNDMSG_UNSUBSCRIBE);
}

TEST_F(HostObjectsTest, AnswerTwoConsumesTheMessage) {
    struct Case {
        const char* what;
        LPARAM result;  // what the consumer writes into the record; -1 writes nothing
        LRESULT procedureResult;
    };
    const Case cases[] = {{"with a result", 1234, 1234}, {"without a result", -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heard().clear();
        Listener first("a"), consumer("c", WNDMSG_CONSUMED, c.result), after("z");
        Subscribe(&first);
        Subscribe(&consumer);
        Subscribe(&after);
        // With a result, the 1234 comes from the record's lParam. Without one the answer is 0 and
        // not the host procedure's 77, since that procedure is not called.
        EXPECT_EQ(host_.wndMsg->Dispatch(nullptr, 0x201, 0, 0, HostHandles), c.procedureResult);
        // 0x201 is 513 in the log. Once "c" consumes the message, neither "z" nor the host
        // procedure hears it, and there is no pass 2 even for "a", which had already been told.
        EXPECT_EQ(Heard(), (std::vector<std::string>{"a1:513", "c1:513"}));
        Subscribe(&first, WNDMSG_UNSUBSCRIBE);
        Subscribe(&consumer, WNDMSG_UNSUBSCRIBE);
        Subscribe(&after, WNDMSG_UNSUBSCRIBE);
    }
    EXPECT_EQ(host_.wndMsg->SubscriberCount(), 0);
}

TEST_F(HostObjectsTest, SubscriberMayLeaveWhileItIsTold) {
    Listener a("a"), b("b");
    // `a` removes itself in pass 1. `b`, next in the list, must not be skipped because of that,
    // and `a` gets no pass 2.
    a.leaveWith = &a;
    Subscribe(&a);
    Subscribe(&b);
    // Without a host procedure both passes still run, and the log has no "host:" entry.
    host_.wndMsg->Dispatch(nullptr, 5, 0, 0, nullptr);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a1:5", "b1:5", "b2:5"}));
    Subscribe(&b, WNDMSG_UNSUBSCRIBE);
}

TEST_F(HostObjectsTest, WndMsgRefusesWhatItDoesNotKnow) {
    // Refused in turn: subscribing a null object, the sub code 7, and the message 1.
    EXPECT_EQ(InterfaceOBJ(9, IFM_WNDMSG, WNDMSG_SUBSCRIBE, 0, 0), IFR_NOTHANDLED);
    EXPECT_EQ(InterfaceOBJ(9, IFM_WNDMSG, 7, 0, 0), IFR_NOTHANDLED);
    EXPECT_EQ(InterfaceOBJ(9, 1, WNDMSG_SUBSCRIBE, 0, 0), IFR_NOTHANDLED);
}

TEST_F(HostObjectsTest, SkinObjectHearsTheWorkAreaAndNamesTheStyle) {
    // The last two arguments carry the width and the height themselves, not addresses.
    EXPECT_EQ(InterfaceOBJ(8, 1, 6, 748, 540), 0);
    EXPECT_EQ(host_.skin->WorkWidth(), 748);
    EXPECT_EQ(host_.skin->WorkHeight(), 540);

    // Filled with 'x' so that a terminator or a fifth byte written by the object would show.
    char style[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(InterfaceOBJ(8, 2, 6, 0, reinterpret_cast<long>(style)), 0);
    EXPECT_EQ(std::string(style, 5), "flatx");  // four bytes, no terminator

    // Starts as a non-null handle, so the null found below must have been written by the object.
    HGLOBAL image = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(InterfaceOBJ(8, 1, 5, 0, reinterpret_cast<long>(&image)), 0);
    EXPECT_EQ(image, nullptr);  // no host skin image given yet
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, 64);
    host_.skin->SetSkinImage(dib);
    EXPECT_EQ(InterfaceOBJ(8, 1, 5, 0, reinterpret_cast<long>(&image)), 0);
    EXPECT_EQ(image, dib);

    EXPECT_EQ(InterfaceOBJ(8, 3, 6, 0, 0), IFR_NOTHANDLED);
    EXPECT_EQ(InterfaceOBJ(8, 1, 9, 0, 0), IFR_NOTHANDLED);
}

TEST_F(HostObjectsTest, SkinObjectLendsTheBackground) {
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, 64);
    host_.skin->SetBackground(dib);
    // The object answers in 32-bit words, so a 64-bit handle is compared by its low half:
    // 0x7F0012345678 would arrive as 0x12345678. The second word is a nonzero value that is handed
    // back later to end the lend.
    uint32_t values[2] = {0, 0};
    EXPECT_EQ(InterfaceOBJ(8, 1, 2, reinterpret_cast<long>(&values[0]), reinterpret_cast<long>(&values[1])), 0);
    EXPECT_EQ(values[0], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dib)));
    EXPECT_NE(values[1], 0u);
    EXPECT_EQ(host_.skin->OpenLends(), 1);
    EXPECT_EQ(InterfaceOBJ(8, 1, 3, reinterpret_cast<long>(&values[1]), 0), 0);
    EXPECT_EQ(host_.skin->OpenLends(), 0);
    // The same value again is answered with 0, but the count stays at 0 instead of falling to -1.
    EXPECT_EQ(InterfaceOBJ(8, 1, 3, reinterpret_cast<long>(&values[1]), 0), 0);  // given back once only
    EXPECT_EQ(host_.skin->OpenLends(), 0);
}

TEST_F(HostObjectsTest, ResourceObjectAnswersStringsFontsAndMetrics) {
    struct StringCase {
        long id;
        const char* text;  // null: unknown
    };
    const StringCase strings[] = {{101, "Ready"}, {145, "Lumenharbor"}, {116, "Help"}, {9999, nullptr}};
    for (const StringCase& c : strings) {
        // The preset text shows that an unknown id leaves the caller's buffer alone.
        char buffer[260] = "untouched";
        long answer = InterfaceOBJ(10, IFM_HOSTRESOURCE, 2, c.id, reinterpret_cast<long>(buffer));
        if (c.text) {
            // The answer is the length without the terminator, 5 for "Ready".
            EXPECT_EQ(answer, static_cast<long>(std::strlen(c.text)));
            EXPECT_STREQ(buffer, c.text);
        } else {
            EXPECT_EQ(answer, IFR_NOTHANDLED);
            EXPECT_STREQ(buffer, "untouched");
        }
    }

    struct MetricCase {
        long id;
        int expected;  // with the sender's default 999 stored first
        long answer;
    };
    // The last row shows the fallback: an unknown id is refused and the sender's 999 stays in
    // place.
    const MetricCase metrics[] = {{0, 25, 0}, {6, 25, 0}, {9, 45, 0}, {19, 661, 0}, {12, 999, IFR_NOTHANDLED}};
    for (const MetricCase& c : metrics) {
        int value = 999;
        EXPECT_EQ(InterfaceOBJ(10, IFM_HOSTRESOURCE, 4, c.id, reinterpret_cast<long>(&value)), c.answer) << c.id;
        EXPECT_EQ(value, c.expected) << c.id;
    }

    const LOGFONTA* font = nullptr;
    // The object stores a pointer to a font description at the given address. An unknown font id,
    // 3 below, leaves that pointer null.
    EXPECT_EQ(InterfaceOBJ(10, IFM_HOSTRESOURCE, 3, 2, reinterpret_cast<long>(&font)), 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->lfWeight, FW_BOLD);
    const LOGFONTA* none = nullptr;
    EXPECT_EQ(InterfaceOBJ(10, IFM_HOSTRESOURCE, 3, 3, reinterpret_cast<long>(&none)), IFR_NOTHANDLED);
    EXPECT_EQ(none, nullptr);

    EXPECT_EQ(InterfaceOBJ(10, IFM_HOSTRESOURCE, 5, 0, 0), 0);
    // String 101 exists, but under message 1 the request is refused, and the null buffer is never
    // needed.
    EXPECT_EQ(InterfaceOBJ(10, 1, 2, 101, 0), IFR_NOTHANDLED);
}

}  // namespace
