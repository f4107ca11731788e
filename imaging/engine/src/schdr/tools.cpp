// Tool plug-ins (".tll" beside the scheduler), views adopted by the
// scheduler, mouse events through tool chains, and the per-picture action
// history that hands each action back to the tool that made it.
#include "qim/qimschdr.h"
#include "../guard_p.h"
#include "win32/module.h"

#include <cstring>
#include <string>
#include <vector>

// A tool's parameter: the generic property-list rules (found or new entries
// go to the front).
struct QimToolParam {
    // The key within a tool's list; qimSetToolParam replaces an entry with the same id, so ids
    // stay unique.
    int32_t id;
    // Kept equal to the number of bytes in data.
    int32_t size;
    QimToolParam* next;
    std::vector<uint8_t> data;
};

struct QimToolInstance {
    int32_t library;  // index in the library list; -1 when not counted there
    int32_t index;    // the tool's number in its library, from 1
    QimToolProc proc;
    // Null while the tool is not active on a view.
    QimView* view;
    QimToolParam* params;
    // Gets a mouse event when this tool answers 0 to it.
    QimToolInstance* next;
    // Non-null for a tool linked behind another, which bars it from being activated itself.
    QimToolInstance* prev;
};

namespace {

using Param = QimToolParam;

// One listed library file. Instances and action records refer to it by its place in the list, so
// entries must not be removed or reordered.
struct QimToolLibrary {
    // Instances that hold the library; the module may be closed when this falls to zero.
    int32_t useCount;
    char path[MAX_PATH];
    HMODULE module;
    // Stays valid after the module is closed, which lets findTool number tools across libraries
    // without loading each one.
    int32_t toolCount;
    // Points into the module, so it is cleared together with it.
    QimToolInfoProc info;
};

struct Callback {
    QimViewProc proc;
    uintptr_t user;
};

// Created by qimAdoptSchdr, reached through the view proc's user value, and freed when the view
// sends QVM_DESTROY.
struct QimAdoptRecord {
    // Head of the tool chain that receives the view's mouse events.
    QimToolInstance* active;
    std::vector<Callback> callbacks;
};

// Names the tool by library and number rather than by pointer, so an action can outlive the
// instance that registered it. The meaning of data is known to the tool alone.
struct QimActionRecord {
    int32_t library;
    int32_t index;
    intptr_t data;
};

std::vector<QimToolLibrary>* g_libraries = nullptr;  // built on the first qimOpenTool
// The tool whose proc is running; qimSchRegisterAction credits new actions to it.
QimToolInstance* g_current = nullptr;

std::vector<uint16_t> qstr(const char* s) {
    std::vector<uint16_t> v{uint16_t(std::strlen(s))};
    for (const char* p = s; *p; ++p)
        v.push_back(uint8_t(*p));
    v.push_back(0);
    return v;
}

QimToolInfoProc infoEntry(HMODULE m) {
    return reinterpret_cast<QimToolInfoProc>(qimCompProc(m, qstr("qimToolInfo").data()));
}

int32_t SchedulerViewProc(QimView* view, uint32_t msg, void* record, uintptr_t user);

QimAdoptRecord* adoptRecord(QimView* view) {
    if (!view)
        return nullptr;
    uintptr_t user = 0;
    // The user value may be read as a record only when the view proc is the scheduler's own;
    // another proc's user value could be anything.
    return qimGetViewProc(view, &user) == SchedulerViewProc ? reinterpret_cast<QimAdoptRecord*>(user) : nullptr;
}

// Calls a tool's proc as the current tool; a proc that raises answers 0.
int32_t callTool(QimToolInstance* current, QimToolProc proc, QimToolEvent* ev) {
    if (!proc)
        return 0;
    // Saved and restored because a proc can cause another tool to be called, and the outer tool
    // must be current again afterwards.
    QimToolInstance* saved = g_current;
    g_current = current;
    int32_t r = 0;
    try {
        r = proc(ev);
    } catch (const lh::win32::StructuredException&) {
        r = 0;
    }
    g_current = saved;
    return r;
}

QimToolEvent makeEvent(QimView* view, QimToolInstance* tool, int32_t code, int32_t value = 0, intptr_t data = 0) {
    return QimToolEvent{view, tool, code, 0, value, 0, 0, data};
}

std::string ownFolder() {
    HMODULE self = nullptr;
    // Looking up an address inside this code finds the module it lives in, not the host program.
    // The reference count is left alone, so there is nothing to release.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&qimOpenTool), &self);
    char path[MAX_PATH] = {};
    if (!self || !GetModuleFileNameA(self, path, MAX_PATH))
        qimThrow(QERR_FAIL);
    std::string p(path);
    // Without a backslash rfind gives npos, npos + 1 wraps to 0, and the folder is empty.
    return p.substr(0, p.rfind('\\') + 1);
}

struct Listing {
    std::string folder;
};

// Opens a library just long enough to ask for its tool count, then closes it. Answering 1
// continues the listing and 0 ends it, which a path too long for the record also does.
int listToolLibrary(QimFileEntry* e, uintptr_t user) {
    const auto* l = reinterpret_cast<Listing*>(user);
    const std::string path = l->folder + e->name;
    if (path.size() >= MAX_PATH)
        return 0;
    try {
        HMODULE m = qimCompOpen(path.c_str());
        int32_t count = 0;
        try {
            // Tool number 0 asks for the number of tools.
            count = infoEntry(m)(0, nullptr, nullptr);
        } catch (...) {
            qimCompClose(m);
            throw;
        }
        qimCompClose(m);
        QimToolLibrary lib{};
        std::strncpy(lib.path, path.c_str(), MAX_PATH - 1);
        lib.toolCount = count;
        g_libraries->push_back(lib);
        return 1;
    } catch (...) {
        return 0;  // a library that fails ends the listing; those listed stay
    }
}

void LoadToolLibraries() {
    // A list that turned out empty counts as built too, so libraries added to the folder later are
    // not noticed.
    if (g_libraries)
        return;
    // Must exist before the enumeration, since listToolLibrary appends to it.
    g_libraries = new std::vector<QimToolLibrary>();
    g_libraries->reserve(10);
    Listing l{ownFolder()};
    qimFileEnum((l.folder + "*.tll").c_str(), listToolLibrary, reinterpret_cast<uintptr_t>(&l));
}

// Loads the module if needed and refreshes its entry and tool count. useCount is not raised, so
// the caller must follow up with an instance or with unloadIfUnused, or the module stays loaded.
QimToolInfoProc LoadToolLibrary(QimToolLibrary& lib) {
    if (!lib.module)
        lib.module = qimCompOpen(lib.path);
    lib.info = infoEntry(lib.module);
    lib.toolCount = lib.info(0, nullptr, nullptr);
    return lib.info;
}

void unloadIfUnused(QimToolLibrary& lib) {
    if (lib.useCount <= 0 && lib.module) {
        lib.useCount = 0;
        qimCompClose(lib.module);
        lib.module = nullptr;
        lib.info = nullptr;
    }
}

void freeParams(QimToolInstance* t) {
    for (Param* p = t->params; p;) {
        Param* next = p->next;
        delete p;
        p = next;
    }
    t->params = nullptr;
}

void ReleaseTool(QimToolInstance* t) {
    if (!t)
        return;
    // Both neighbours are cut loose, not joined: releasing B from A, B, C leaves A and C as
    // separate chains.
    if (t->prev)
        t->prev->next = nullptr;
    if (t->next)
        t->next->prev = nullptr;
    // Skips instances made with library -1, which were not counted.
    if (g_libraries && t->library >= 0 && size_t(t->library) < g_libraries->size()) {
        QimToolLibrary& lib = (*g_libraries)[size_t(t->library)];
        lib.useCount -= 1;
        // May unload the code behind t->proc, so the tool must have had its last event by now.
        unloadIfUnused(lib);
    }
    freeParams(t);
    qimHeapFree(nullptr, t);
}

QimToolInstance* newInstance(int32_t library, int32_t index, QimToolProc proc) {
    auto* t = static_cast<QimToolInstance*>(qimHeapAlloc(nullptr, sizeof(QimToolInstance)));
    std::memset(t, 0, sizeof *t);
    t->library = library;
    t->index = index;
    t->proc = proc;
    // A library of 0 or more requires the list to exist and the index to be in range. The
    // increment is undone by ReleaseTool.
    if (library >= 0)
        (*g_libraries)[size_t(library)].useCount += 1;
    return t;
}

// A temporary instance of the tool an action came from; its proc is null
// when the library cannot be reached any more.
QimToolInstance* InstantiateTool(int32_t library, int32_t index) {
    // Starts out uncounted, so ReleaseTool leaves useCount alone if the steps below fail.
    QimToolInstance* t = newInstance(-1, index, nullptr);
    if (!g_libraries || library < 0 || size_t(library) >= g_libraries->size())
        return t;
    try {
        QimToolLibrary& lib = (*g_libraries)[size_t(library)];
        QimToolProc proc = nullptr;
        LoadToolLibrary(lib)(index, &proc, nullptr);
        if (proc) {
            t->proc = proc;
            // Set together with the increment below, so that ReleaseTool gives back exactly what
            // was taken.
            t->library = library;
            lib.useCount += 1;
        } else {
            unloadIfUnused(lib);
        }
    } catch (const lh::win32::StructuredException&) {
    }
    return t;
}

// Moves a tool to a view, or off its view when view is null, and answers 1 if that changed
// something. Tools can refuse by answering 0; forced overrides a tool's refusal to leave its own
// view.
int32_t ActivateTool(QimToolInstance* tool, QimView* view, int32_t forced) {
    if (!tool || tool->prev)
        return 0;
    bool detached = false;
    if (tool->view) {
        if (tool->view == view)
            return 0;
        QimToolEvent ev = makeEvent(tool->view, tool, QTE_DEACTIVATE, forced);
        if (!callTool(tool, tool->proc, &ev) && !forced)
            return 0;
        // Needs tool->view, so it comes before that is cleared.
        if (QimAdoptRecord* a = adoptRecord(tool->view); a && a->active == tool)
            a->active = nullptr;
        tool->view = nullptr;
        detached = true;
    }
    if (!view)
        return detached ? 1 : 0;
    QimToolEvent on = makeEvent(view, tool, QTE_ACTIVATE);
    // The newcomer is asked before the view's present tool is disturbed, so a refusal leaves that
    // one active. The newcomer has already left its former view by then.
    if (!callTool(tool, tool->proc, &on))
        return 0;
    QimAdoptRecord* a = adoptRecord(view);
    if (a && a->active) {
        QimToolInstance* old = a->active;
        QimToolEvent off = makeEvent(view, old, QTE_DEACTIVATE, forced);
        if (!callTool(tool, old->proc, &off))
            return 0;
        old->view = nullptr;
        a->active = nullptr;
    }
    if (a)
        a->active = tool;
    tool->view = view;
    return 1;
}

int32_t SchedulerViewProc(QimView* view, uint32_t msg, void* record, uintptr_t user) {
    auto* a = reinterpret_cast<QimAdoptRecord*>(user);
    int32_t answer = 0;
    // Reading by index keeps the loop valid if a callback adds another and the vector moves. The
    // last callback's answer is the one returned, or 0 with none.
    for (size_t i = 0; i < a->callbacks.size(); ++i)
        answer = a->callbacks[i].proc(view, msg, record, a->callbacks[i].user);
    if (msg == QVM_DESTROY) {
        // Has to run while the scheduler's proc is still installed: ActivateTool finds the record
        // through it. The record is deleted last.
        if (a->active)
            ActivateTool(a->active, nullptr, 1);
        qimSetViewProc(view, nullptr, 0);
        delete a;
    }
    return answer;
}

QimActionRecord* actionAt(QimPicture* pic, int32_t i) { return reinterpret_cast<QimActionRecord*>(qimGetAction(pic, i)); }

// Runs the tool's proc on a temporary instance, so the tool need not be open. The answer is 1 even
// if the library could not be loaded and no proc ran.
int32_t handBack(QimActionRecord* rec, int32_t code) {
    QimToolInstance* t = InstantiateTool(rec->library, rec->index);
    QimToolEvent ev = makeEvent(nullptr, t, code, 0, rec->data);
    callTool(t, t->proc, &ev);
    // Undo and redo may exchange the data, for example for what the opposite step needs, so the
    // event's value is stored back.
    if (code == QTE_UNDO || code == QTE_REDO)
        rec->data = ev.data;
    ReleaseTool(t);
    return 1;
}

// Lets the tool dispose of its data and frees the record, but leaves the history slot pointing to
// it. The caller must clear or shift that slot next.
void discardAction(QimPicture* pic, int32_t i) {
    QimActionRecord* rec = actionAt(pic, i);
    if (!rec)
        return;
    handBack(rec, QTE_DISCARD);
    delete rec;
}

// Resolves a name made of a backslash, "000", a form digit, a colon and the rest. Form 0 takes a
// file name and a tool number, form 1 a number the tool describes itself with, and form 2 a
// running number over all libraries. A hit returns a counted instance; libraries tried in vain are
// unloaded if unused.
QimToolInstance* findTool(const qimStr* name) {
    const int32_t len = qimStrLen(name);
    // Six units of prefix must be followed by at least one more.
    if (len <= 6 || !g_libraries || g_libraries->empty())
        return nullptr;
    const uint16_t* u = name + 1;
    const char prefix[5] = {'\\', '0', '0', '0', 0};
    for (int i = 0; i < 4; ++i)
        if (u[i] != uint16_t(prefix[i]))
            return nullptr;
    if (u[5] != ':' || u[4] < '0' || u[4] > '2')
        return nullptr;
    const int form = u[4] - '0';
    // The copied text plus its count and closing zero.
    std::vector<uint16_t> rest(size_t(len - 6) + 2);
    qimStrnCpy(rest.data(), name, 6, 0);
    auto& libs = *g_libraries;
    QimToolProc proc = nullptr;
    if (form == 0) {
        // The last dot separates file from number: "a.b.3" means tool 3 of "a.b.tll".
        int32_t dot = -1;
        for (int32_t i = rest[0] - 1; i >= 0; --i)
            if (rest[1 + size_t(i)] == '.') {
                dot = i;
                break;
            }
        if (dot < 0)
            return nullptr;
        std::vector<uint16_t> num(size_t(rest[0]) + 2);
        qimStrnCpy(num.data(), rest.data(), dot + 1, 0);
        const int32_t n = qimStrToNum(num.data());
        if (n <= 0)
            return nullptr;
        std::string file;
        // Runs up to and including the dot, so adding "tll" completes the file name.
        for (int32_t i = 0; i <= dot; ++i)
            file += char(rest[1 + size_t(i)]);
        file += "tll";
        for (size_t k = 0; k < libs.size(); ++k) {
            const std::string path = libs[k].path;
            if (path.size() < file.size() || path.compare(path.size() - file.size(), file.size(), file) != 0)
                continue;
            // The match must begin at a folder boundary, so "draw.tll" does not pick "mydraw.tll".
            // The comparison is case-sensitive.
            if (path.size() != file.size() && path[path.size() - file.size() - 1] != '\\')
                continue;
            QimToolInfoProc info = LoadToolLibrary(libs[k]);
            for (int32_t i = 1; i <= libs[k].toolCount; ++i) {
                proc = nullptr;
                // The number in the name is compared with what the library answers for tool i, not
                // with i itself.
                if (info(i, &proc, nullptr) == n && proc)
                    return newInstance(int32_t(k), i, proc);
            }
            unloadIfUnused(libs[k]);
            // The first library with this file name decides; later ones are not tried.
            return nullptr;
        }
        return nullptr;
    }
    const int32_t n = qimStrToNum(rest.data());
    if (form == 1) {
        // desc is cleared for each tool, so 0 would match one that left its first element unset.
        if (n == 0)
            return nullptr;
        for (size_t k = 0; k < libs.size(); ++k) {
            QimToolInfoProc info = LoadToolLibrary(libs[k]);
            for (int32_t i = 1; i <= libs[k].toolCount; ++i) {
                int32_t desc[256] = {};
                proc = nullptr;
                info(i, &proc, desc);
                if (desc[0] == n && proc)
                    return newInstance(int32_t(k), i, proc);
            }
            unloadIfUnused(libs[k]);
        }
        return nullptr;
    }
    // Tools are numbered from 1 through the libraries in list order. With counts of 3 and 4,
    // number 5 skips the first three and becomes tool 2 of the second library. Stored counts
    // suffice, so just the chosen library is loaded.
    int32_t before = 0;
    for (size_t k = 0; k < libs.size(); ++k) {
        if (n > before && n <= before + libs[k].toolCount) {
            QimToolInfoProc info = LoadToolLibrary(libs[k]);
            proc = nullptr;
            info(n - before, &proc, nullptr);
            if (proc)
                return newInstance(int32_t(k), n - before, proc);
            unloadIfUnused(libs[k]);
            return nullptr;
        }
        before += libs[k].toolCount;
    }
    return nullptr;
}

}  // namespace

extern "C" {

int32_t qimAdoptSchdr(QimView* view) {
    // A view that already has a proc keeps it, whether it is a foreign one or the scheduler's from
    // an earlier call.
    if (view && !qimGetViewProc(view, nullptr))
        qimSetViewProc(view, SchedulerViewProc, reinterpret_cast<uintptr_t>(new QimAdoptRecord{}));
    return 0;
}

int32_t qimAddCallBack(QimView* view, QimViewProc proc, uintptr_t user) {
    QimAdoptRecord* a = adoptRecord(view);
    if (!a || !proc)
        return 0;
    // The proc alone identifies a callback; adding it again with another user value is refused.
    for (const Callback& c : a->callbacks)
        if (c.proc == proc)
            return 0;
    if (a->callbacks.size() == a->callbacks.capacity())
        a->callbacks.reserve(a->callbacks.capacity() + 10);
    a->callbacks.push_back(Callback{proc, user});
    return 1;
}

int32_t qimRemoveCallBack(QimView* view, QimViewProc proc) {
    if (QimAdoptRecord* a = adoptRecord(view))
        for (size_t i = 0; i < a->callbacks.size(); ++i)
            if (a->callbacks[i].proc == proc) {
                a->callbacks.erase(a->callbacks.begin() + std::ptrdiff_t(i));
                break;
            }
    return 0;
}

int32_t qimEventProc(QimView* view, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    const uint32_t code = msg == 512 ? 6 : msg == 513 ? 5 : msg == 514 ? 10 : 0;
    // The result is dropped, so a caller cannot learn here whether a tool took the event.
    if (code)
        qimEventProcRawMsg(view, code, wParam, lParam);
    return 0;
}

int32_t qimEventProcRawMsg(QimView* view, uint32_t code, WPARAM, LPARAM lParam) {
    if (code == 5 || code == 6 || code == 10) {
        QimAdoptRecord* a = adoptRecord(view);
        if (!a || !a->active)
            return 0;
        // Each half of lParam is read as a signed 16-bit value, so 0xFFFF arrives as -1 rather
        // than 65535.
        QimToolEvent ev{view, a->active, int32_t(code), 0, int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF), 0, 0};
        // The same event travels down the chain until a tool answers non-zero. Changes a tool
        // makes to it are seen by those behind.
        for (QimToolInstance* t = a->active; t; t = t->next) {
            ev.tool = t;
            if (qimSendEvent(&ev))
                return 1;
        }
        return 0;
    }
    QimPicture* pic = view ? qimGetViewPicture(view) : nullptr;
    if (!pic)
        return 0;
    int32_t count = 0, pos = 0;
    qimGetActionInfo(pic, &count, &pos);
    if (code == 11 || code == 12) {
        // pos counts the actions in effect. With 3 actions and pos 2, undo takes record 1 and redo
        // record 2.
        QimActionRecord* rec = actionAt(pic, code == 11 ? pos - 1 : pos);
        if (!rec || (code == 11 && pos < 1) || (code == 12 && pos >= count))
            return 0;
        handBack(rec, code == 11 ? QTE_UNDO : QTE_REDO);
        // The position moves after the tool has done its part, so the tool still sees the old
        // position.
        qimShiftAction(pic, code == 11 ? 1 : 2);
        return 1;
    }
    if (code == 14) {
        // Here lParam is an action's index, and the position in the history stays where it is.
        QimActionRecord* rec = actionAt(pic, int32_t(lParam));
        if (!rec)
            return 0;
        return handBack(rec, QTE_REAPPLY);
    }
    return 0;
}

int32_t qimSendEvent(QimToolEvent* ev) {
    if (!ev || !ev->tool)
        return 0;
    QimToolInstance* t = ev->tool;
    // Answered from the library rather than the tool's proc. data must be the address of a buffer
    // that covers the info, answer and path fields; the tool's library must be loaded.
    if (ev->code == QTE_DESCRIBE) {
        if (!ev->data || !g_libraries || t->library < 0 || size_t(t->library) >= g_libraries->size())
            return 0;
        QimToolLibrary& lib = (*g_libraries)[size_t(t->library)];
        if (!lib.info)
            return 0;
        auto* rec = reinterpret_cast<uint8_t*>(ev->data);
        const int32_t answer = lib.info(t->index, nullptr, rec + QIM_DESCRIBE_INFO);
        // memcpy works whatever the alignment of the field.
        std::memcpy(rec + QIM_DESCRIBE_ANSWER, &answer, 4);
        std::memcpy(rec + QIM_DESCRIBE_PATH, lib.path, MAX_PATH);
        return 1;
    }
    return callTool(t, t->proc, ev);
}

QimToolInstance* qimOpenTool(const qimStr* name) {
    LoadToolLibraries();
    QimToolInstance* t = findTool(name);
    if (t) {
        QimToolEvent ev = makeEvent(nullptr, t, QTE_OPEN);
        QimToolInstance* saved = g_current;
        g_current = t;
        // findTool returns only instances with a proc, so no null check is needed. The answer to
        // QTE_OPEN is ignored, and the tool is returned even if it is 0.
        t->proc(&ev);
        g_current = saved;
    }
    return t;
}

int32_t qimActivateTool(QimToolInstance* tool, QimView* view) { return ActivateTool(tool, view, 0); }

void qimCloseTool(QimToolInstance* tool) {
    if (!tool)
        return;
    // The order matters: the tool leaves its view, hears QTE_CLOSE, and is then released, which
    // may unload the code that handled both.
    ActivateTool(tool, nullptr, 1);
    QimToolEvent ev = makeEvent(nullptr, tool, QTE_CLOSE);
    qimSendEvent(&ev);
    ReleaseTool(tool);
}

// Puts one tool directly behind another, cutting whatever link either had on that side. A null
// behind ends the chain after tool, and a null tool detaches behind from the one in front of it.
void qimLinkTool(QimToolInstance* tool, QimToolInstance* behind) {
    if (tool && tool->next != behind) {
        if (tool->next)
            tool->next->prev = nullptr;
        tool->next = behind;
    }
    if (behind && behind->prev != tool) {
        if (behind->prev)
            behind->prev->next = nullptr;
        behind->prev = tool;
        // A linked tool gets its events through the chain's head and holds no view itself.
        behind->view = nullptr;
    }
}

int32_t qimGetToolParam(QimToolInstance* tool, int32_t id, void* buf, int32_t size) {
    if (!tool)
        return 0;
    Param* prev = nullptr;
    for (Param* p = tool->params; p; prev = p, p = p->next) {
        if (p->id != id)
            continue;
        if (prev) {  // a found entry moves to the front
            prev->next = p->next;
            p->next = tool->params;
            tool->params = p;
        }
        // Without a buffer the full size is answered, so a caller can ask first and allocate.
        // Otherwise the copy is cut to the smaller size; a missing id answers 0.
        if (!buf || size <= 0)
            return p->size;
        const int32_t n = std::min(size, p->size);
        std::memcpy(buf, p->data.data(), size_t(n));
        return n;
    }
    return 0;
}

void qimSetToolParam(QimToolInstance* tool, int32_t id, const void* data, int32_t size) {
    if (!tool)
        return;
    qim::guarded(
        [&] {
            Param* prev = nullptr;
            Param* p = tool->params;
            while (p && p->id != id) {
                prev = p;
                p = p->next;
            }
            // A found entry is taken off the list first, then either deleted, when data is null,
            // or refilled and put at the front.
            if (p) {
                (prev ? prev->next : tool->params) = p->next;
                if (!data) {
                    delete p;
                    return;
                }
            } else {
                if (!data)
                    return;
                p = new Param{id, 0, nullptr, {}};
            }
            // A negative size is stored as 0. Non-null data of size 0 keeps an empty entry rather
            // than deleting it.
            p->size = std::max(size, 0);
            p->data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + p->size);
            p->next = tool->params;
            tool->params = p;
        },
        [] {});
}

void qimSchRegisterAction(QimView* view, intptr_t data) {
    // Without a current tool there is nobody to hand the action back to, so calls from outside a
    // tool's proc do nothing.
    if (!view || !data || !g_current)
        return;
    QimPicture* pic = qimGetViewPicture(view);
    if (!pic)
        return;
    int32_t count = 0, pos = 0;
    qimGetActionInfo(pic, &count, &pos);
    // A new action makes the undone ones unreachable, so they go first, last to first: with 5
    // actions and pos 3, record 4 and then record 3. The figures are read again after each
    // removal.
    while (pos < count) {
        discardAction(pic, count - 1);
        qimSetAction(pic, count - 1, 0);
        qimGetActionInfo(pic, &count, &pos);
    }
    int32_t limit = 0;
    qimGetPictureProperty(pic, QPP_HISTORY, &limit, 4);
    // At the limit the oldest action makes way. The test for at least one action matters when the
    // limit is 0 and there is nothing to discard.
    if (count >= limit && count >= 1) {
        discardAction(pic, 0);
        qimShiftAction(pic, 3);
        qimGetActionInfo(pic, &count, &pos);
    }
    auto* rec = new QimActionRecord{g_current->library, g_current->index, data};
    if (!qimSetAction(pic, count, reinterpret_cast<QimAction>(rec))) {
        delete rec;
        return;
    }
    // The tool has already carried the action out, so the position steps past it and the next undo
    // finds it.
    qimShiftAction(pic, 2);
}

void qimSchDeletePicture(QimPicture* picture) {
    if (!picture)
        return;
    int32_t count = 0;
    qimGetActionInfo(picture, &count, nullptr);
    // Each tool gets QTE_DISCARD for its data before the picture goes, since the history is
    // reached through the picture.
    while (count > 0) {
        discardAction(picture, count - 1);
        qimSetAction(picture, count - 1, 0);
        qimGetActionInfo(picture, &count, nullptr);
    }
    qimDeletePicture(picture);
}

}  // extern "C"
