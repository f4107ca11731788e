// View adoption, callbacks, tools and their chains, and the action history,
// with the two test tools of tools.tll (ids 101 and 102) in folder A.
#include "schdr_test_util.h"

#include <unistd.h>

#include <vector>

using namespace schdrtest;

namespace {

// A copy of the event's fields at the time of the call, since the event itself does not outlive
// it. For undo and redo, data already includes the 1000 the plug-in adds before it calls the hook.
struct Seen {
    int32_t tool;
    int32_t code;
    QimView* view;
    int32_t value, y;
    intptr_t data;
};

std::vector<Seen> g_seen;
// Global because the hook is a plain function pointer with no user argument. When empty, every
// event is answered with 1.
std::function<int32_t(int32_t, QimToolEvent*)> g_answer;

int32_t hook(int32_t tool, QimToolEvent* ev) {
    // Recorded before the answer is computed, so events sent from inside g_answer come later in
    // the list.
    g_seen.push_back(Seen{tool, ev->code, ev->view, ev->value, ev->y, ev->data});
    return g_answer ? g_answer(tool, ev) : 1;
}

std::vector<uint16_t> qstr(const std::string& s) {
    std::vector<uint16_t> v{uint16_t(s.size())};
    for (char c : s)
        v.push_back(uint8_t(c));
    v.push_back(0);
    return v;
}

// The temporary counted string lives until qimOpenTool returns.
QimToolInstance* open(const std::string& name) { return qimOpenTool(qstr(name).data()); }

// Opens the tool library once so its hook can be set (it stays loaded while
// the returned tool is open).
struct Tools {
    QimToolInstance* first;
    QimToolInstance* second;
    Tools() {
        g_seen.clear();
        g_answer = nullptr;
        first = open("\\0001:101");
        second = open("\\0001:102");
        // Opens the same library a second time just to reach testSetHook. Closing this handle
        // leaves the library and its hook in place, because the two open tools still hold it.
        HMODULE m = qimCompOpen((winPathOfTools()).c_str());
        auto set = reinterpret_cast<void (*)(int32_t (*)(int32_t, QimToolEvent*))>(qimCompProc(m, qstr("testSetHook").data()));
        set(hook);
        qimCompClose(m);
        // Drops whatever the set-up reported, so a test starts with an empty list.
        g_seen.clear();
    }
    ~Tools() {
        // Closing a tool can still reach the hook, so g_answer is reset only after both are
        // closed.
        qimCloseTool(first);
        qimCloseTool(second);
        g_answer = nullptr;
    }
    static std::string winPathOfTools() {
        char self[4096] = {};
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string dir(self, size_t(n > 0 ? n : 0));
        std::string p = "Z:" + dir.substr(0, dir.rfind('/')) + "/schdrA/tools.tll";
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }
};

// The user value must be the address of an int, which counts the calls.
int32_t countingProc(QimView*, uint32_t, void*, uintptr_t user) {
    ++*reinterpret_cast<int*>(user);
    return 7;
}

}  // namespace

TEST(QimSchdrTools, AdoptionAndCallbacks) {
    Doc d;
    // The 1 is no address of a counter: this works because the view refuses the callback and so
    // never calls it.
    EXPECT_EQ(qimAddCallBack(d.view, countingProc, 1), 0);  // not adopted
    qimAdoptSchdr(d.view);
    int a = 0, b = 0;
    EXPECT_EQ(qimAddCallBack(d.view, countingProc, reinterpret_cast<uintptr_t>(&a)), 1);
    // The procedure alone identifies a callback. A second user value does not register it again,
    // and b stays 0.
    EXPECT_EQ(qimAddCallBack(d.view, countingProc, reinterpret_cast<uintptr_t>(&b)), 0);  // already there
    EXPECT_EQ(qimAddCallBack(d.view, nullptr, 0), 0);
    // Moving the origin notifies the callbacks, which makes the count visible.
    qimSetViewOrg(d.view, 3, 3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    qimRemoveCallBack(d.view, countingProc);
    qimSetViewOrg(d.view, 4, 4);
    EXPECT_EQ(a, 1);

    QimView* own = qimCreateView(nullptr, nullptr);
    qimSetViewProc(own, countingProc, reinterpret_cast<uintptr_t>(&b));
    qimAdoptSchdr(own);  // a view with a proc is left alone
    EXPECT_EQ(qimAddCallBack(own, countingProc, 0), 0);
    qimDestroyView(own);
    EXPECT_EQ(b, 1);  // its own proc saw the destruction
}

TEST(QimSchdrTools, OpeningByName) {
    Tools t;
    ASSERT_NE(t.first, nullptr);
    ASSERT_NE(t.second, nullptr);
    struct Case {
        // The prefix selects how the rest is read: 0000 takes library and id ("tools.102"), 0001
        // an id alone, 0002 a position from 1, so "2" is found and "3" is not.
        const char* name;
        bool found;
    } cases[] = {
        {"\\0000:tools.102", true}, {"\\0000:tools.7", false}, {"\\0000:other.101", false},
        {"\\0001:102", true},       {"\\0001:0", false},       {"\\0002:2", true},
        {"\\0002:3", false},        {"\\0003:1", false},       {"\\0001:", false},
        {"short", false},
    };
    for (const Case& c : cases) {
        QimToolInstance* tool = open(c.name);
        EXPECT_EQ(tool != nullptr, c.found) << c.name;
        if (tool) {
            EXPECT_EQ(g_seen.back().code, QTE_OPEN);
            qimCloseTool(tool);
        }
    }
}

TEST(QimSchdrTools, MouseEventsRunThroughTheChain) {
    Tools t;
    Doc d;
    qimAdoptSchdr(d.view);
    EXPECT_EQ(qimActivateTool(t.first, d.view), 1);
    EXPECT_EQ(g_seen.back().code, QTE_ACTIVATE);
    const size_t before = g_seen.size();
    EXPECT_EQ(qimActivateTool(t.first, d.view), 0);  // already active there: nothing sent
    EXPECT_EQ(g_seen.size(), before);
    // From here events for the first tool go on to the second when the first answers 0. A linked
    // tool cannot be activated by itself.
    qimLinkTool(t.first, t.second);
    EXPECT_EQ(qimActivateTool(t.second, d.view), 0);  // linked behind another
    g_seen.clear();
    // Tool 1 declines and tool 2 accepts, so both must see the event and the result is 1.
    g_answer = [](int32_t tool, QimToolEvent*) { return tool == 2 ? 1 : 0; };
    // x is in the low word and y in the high one: -3 and 5 pack to 0x0005FFFD. The low word has to
    // be sign-extended to come back as -3.
    const LPARAM at = LPARAM((uint32_t(5) << 16) | uint16_t(int16_t(-3)));
    EXPECT_EQ(qimEventProcRawMsg(d.view, QTE_LBUTTONDOWN, 0, at), 1);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].tool, 1);
    EXPECT_EQ(g_seen[1].tool, 2);
    EXPECT_EQ(g_seen[0].value, -3);
    EXPECT_EQ(g_seen[0].y, 5);
    g_seen.clear();
    // This entry takes the window message number and translates it, while qimEventProcRawMsg is
    // given the tool event code directly.
    qimEventProc(d.view, 512, 0, at);  // mouse move
    EXPECT_EQ(g_seen[0].code, QTE_MOUSEMOVE);
    g_answer = [](int32_t, QimToolEvent*) { return 0; };
    EXPECT_EQ(qimEventProcRawMsg(d.view, QTE_LBUTTONUP, 0, 0), 0);
    g_answer = nullptr;
    g_seen.clear();
    // Destroying the view detaches its active tool for good.
    QimView* v = d.view;
    // The document gets a new view first, so its destructor does not destroy v a second time.
    d.view = qimCreateView(nullptr, nullptr);
    qimDestroyView(v);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen[0].code, QTE_DEACTIVATE);
    EXPECT_EQ(g_seen[0].value, 1);
}

TEST(QimSchdrTools, Parameters) {
    Tools t;
    int32_t v = 42;
    qimSetToolParam(t.first, 9, &v, 4);
    int32_t back = 0;
    EXPECT_EQ(qimGetToolParam(t.first, 9, &back, 4), 4);
    EXPECT_EQ(back, 42);
    // A null buffer only asks for the size stored.
    EXPECT_EQ(qimGetToolParam(t.first, 9, nullptr, 0), 4);
    EXPECT_EQ(qimGetToolParam(t.first, 8, &back, 4), 0);
    // Setting a null value removes the parameter, after which its size reads as 0.
    qimSetToolParam(t.first, 9, nullptr, 0);
    EXPECT_EQ(qimGetToolParam(t.first, 9, &back, 4), 0);
}

TEST(QimSchdrTools, HistoryUndoRedoAndDiscard) {
    Tools t;
    Doc d;
    int32_t limit = 3;
    qimSetPictureProperty(d.pic, QPP_HISTORY, &limit, 4);
    qimAdoptSchdr(d.view);
    qimActivateTool(t.first, d.view);
    // The tool registers an action for every button press, as the current tool.
    g_answer = [&](int32_t, QimToolEvent* ev) {
        // The value is the low word of the message, so press(4) registers an action whose data is
        // 4.
        if (ev->code == QTE_LBUTTONDOWN)
            qimSchRegisterAction(ev->view, ev->value);
        return 1;
    };
    auto press = [&](int data) { qimEventProcRawMsg(d.view, QTE_LBUTTONDOWN, 0, LPARAM(data)); };
    auto info = [&] {
        // c is the number of actions kept and p how many of them are applied; undo lowers p and
        // leaves c alone.
        int32_t c = 0, p = 0;
        qimGetActionInfo(d.pic, &c, &p);
        return std::pair{c, p};
    };
    // A tool is current only while it handles an event, so a call from outside registers nothing.
    qimSchRegisterAction(d.view, 5);  // no current tool: nothing
    EXPECT_EQ(info(), (std::pair{0, 0}));
    EXPECT_EQ(qimEventProcRawMsg(d.view, QTE_UNDO, 0, 0), 0);
    for (int i = 1; i <= 3; ++i)
        press(i);
    EXPECT_EQ(info(), (std::pair{3, 3}));
    EXPECT_EQ(qimEventProcRawMsg(d.view, QTE_REDO, 0, 0), 0);  // nothing to redo
    g_seen.clear();
    press(4);  // the oldest is discarded to stay within the limit
    EXPECT_EQ(info(), (std::pair{3, 3}));
    ASSERT_FALSE(g_seen.empty());
    // Entry 0 is the button press itself. The discard follows it because it is sent while the tool
    // registers the new action.
    EXPECT_EQ(g_seen[1].code, QTE_DISCARD);
    EXPECT_EQ(g_seen[1].data, 1);

    g_seen.clear();
    EXPECT_EQ(qimEventProcRawMsg(d.view, QTE_UNDO, 0, 0), 1);
    EXPECT_EQ(g_seen[0].code, QTE_UNDO);
    EXPECT_EQ(g_seen[0].data, 1004);  // the tool's change of the data is kept
    // Undoes action 3, whose data becomes 1003; the redo below adds another 1000 and gives 2003.
    EXPECT_EQ(qimEventProcRawMsg(d.view, QTE_UNDO, 0, 0), 1);
    EXPECT_EQ(info(), (std::pair{3, 1}));
    EXPECT_EQ(qimEventProcRawMsg(d.view, QTE_REDO, 0, 0), 1);
    EXPECT_EQ(g_seen.back().data, 2003);
    EXPECT_EQ(info(), (std::pair{3, 2}));
    g_seen.clear();
    // The last argument is an index from the oldest action: the history is now 2, 2003, 1004, so 0
    // selects data 2. Reapplying leaves the position alone, and index 9 is refused.
    EXPECT_EQ(qimEventProcRawMsg(d.view, QTE_REAPPLY, 0, 0), 1);
    EXPECT_EQ(g_seen[0].code, QTE_REAPPLY);
    EXPECT_EQ(g_seen[0].data, 2);
    EXPECT_EQ(info(), (std::pair{3, 2}));
    EXPECT_EQ(qimEventProcRawMsg(d.view, QTE_REAPPLY, 0, 9), 0);

    g_seen.clear();
    // The undone 1004 makes way for 7, leaving 2, 2003, 7. That is within the limit, so the oldest
    // stays.
    press(7);  // after an undo, the undone action is dropped first
    EXPECT_EQ(info(), (std::pair{3, 3}));
    EXPECT_EQ(g_seen[1].code, QTE_DISCARD);
    EXPECT_EQ(g_seen[1].data, 1004);
    g_answer = nullptr;
    // Done before the list is cleared, so that no event of it is counted with the discards below.
    qimActivateTool(t.first, nullptr);

    // Deleting the picture through the scheduler discards what is left.
    g_seen.clear();
    QimPicture* pic = d.pic;
    // The view is moved to a new picture before the old one is deleted, and the document's
    // destructor then deletes the new one.
    d.pic = qimCreatePicture();
    qimSetViewPicture(d.view, d.pic);
    qimSchDeletePicture(pic);
    EXPECT_EQ(g_seen.size(), 3u);
    for (const Seen& s : g_seen)
        EXPECT_EQ(s.code, QTE_DISCARD);
}
