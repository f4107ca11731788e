/*
 * Tests loading, finding and freeing libraries through the Windows module calls, using small test
 * libraries that write their entry point calls to a shared record. A test clears the record, loads
 * or frees, and compares the text, which shows both whether an entry point ran and in what order.
 * Other tests cover the search order for bare names, the single module that stands for the system
 * libraries, cut file names and refused handles. References have to be balanced within a test,
 * because a library left loaded would answer to its bare name in a later one.
 */
#include "cursor_p.h"
#include "kept_state.h"
#include "linked.h"
#include "module_p.h"
#include "paths_p.h"
#include "recorder.h"
#include "win32/file.h"
#include "win32/module.h"
#include "win32/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace lh::win32;
namespace fs = std::filesystem;

namespace {

// The count returned excludes the terminating null; a refused handle yields 0 and thus an empty
// string.
std::string moduleFileName(HMODULE h) {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(h, buf, sizeof buf);
    return n ? std::string(buf, n) : std::string();
}

std::string folderOf(const std::string& windowsPath) {
    // Without a backslash rfind gives npos, and the whole string comes back.
    return windowsPath.substr(0, windowsPath.rfind('\\'));
}

// The test binary's folder: the host program's folder, where the test libraries lie.
std::string appFolder() {
    return folderOf(moduleFileName(nullptr));
}

// Changes ASCII letters only, so the bytes of UTF-8 characters in a path stay intact. Used where
// two paths may differ in case.
std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

// The cast is unchecked: Fn must match the real signature, and a missing export gives a null
// pointer that must not be called.
template <class Fn>
Fn proc(HMODULE h, const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(h, name));
}

}  // namespace

TEST(Module, NamesMatchWithoutRegardToCase) {
    HMODULE h = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(h);
    const std::string full = appFolder() + "\\TestMod.mll";
    struct Case {
        std::string name;
        bool found;
    };
    // The fourth row changes the case of the first three characters alone, the fifth that of the
    // file name, so drive and name are tried apart.
    const Case cases[] = {
        {"TestMod.mll", true},
        {"testmod.MLL", true},
        {full, true},
        {upper(full.substr(0, 3)) + full.substr(3), true},
        {appFolder() + "\\TESTMOD.MLL", true},
        {"TestMod", false},  // no extension means ".dll"
        {"TestMod.dll", false},
        {"Other.mll", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetModuleHandleA(c.name.c_str()), c.found ? h : nullptr);
        HMODULE again = LoadLibraryA(c.name.c_str());
        EXPECT_EQ(again, c.found ? h : nullptr);
        // Each successful load added a reference. Without giving it back, the final FreeLibrary
        // would not unload the module and the last check would fail.
        if (again)
            FreeLibrary(again);
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(GetModuleHandleA("TestMod.mll"));
}

TEST(Module, HandlesAreNeverBelow32) {
    // Loaded and freed again and again: every generation of the slot counts.
    for (int i = 0; i < 40; ++i) {
        HMODULE h = LoadLibraryA("TestMod.mll");
        ASSERT_TRUE(h);
        // Old Windows programs take a LoadLibrary answer below 32 for an error code, so a real
        // handle must not fall in that range.
        EXPECT_GE(reinterpret_cast<uintptr_t>(h), 32u);
        EXPECT_TRUE(FreeLibrary(h));
    }
    for (const char* name : {"kernel32.dll", "user32.dll"})
        EXPECT_GE(reinterpret_cast<uintptr_t>(LoadLibraryA(name)), 32u) << name;
    EXPECT_GE(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)), 32u);
    EXPECT_EQ(LoadLibraryA("NoSuchLibrary.dll"), nullptr);
}

TEST(Module, EntryPointRunsOnceAndDetachesAtTheLastFree) {
    lhClearRecord();
    HMODULE first = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(first);
    // The record shows a separate init entry ahead of the attach.
    EXPECT_EQ(lhRecorded(), "TestMod init, TestMod attach");
    EXPECT_EQ(proc<HINSTANCE (*)()>(first, "TestModInstance")(), first) << "DllMain got the module's handle";
    EXPECT_EQ(proc<HMODULE (*)()>(first, "TestModSelf")(), first);

    HMODULE second = LoadLibraryA("testmod.mll");
    EXPECT_EQ(second, first);
    // Takes the count from 2 back to 1, which must not reach the entry point.
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(lhRecorded(), "TestMod init, TestMod attach") << "still referenced: no detach";
    ASSERT_TRUE(GetProcAddress(first, "TestModAnswer"));
    EXPECT_EQ(proc<int (*)()>(first, "TestModAnswer")(), 42);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(lhRecorded(), "TestMod init, TestMod attach, TestMod detach");

    // The old handle is dead; loading again attaches again under a new handle.
    EXPECT_FALSE(GetProcAddress(first, "TestModAnswer"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    lhClearRecord();
    HMODULE third = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(third);
    // A new handle value is what lets the old one be recognised as stale instead of quietly
    // reaching the reloaded library.
    EXPECT_NE(third, first);
    EXPECT_EQ(lhRecorded(), "TestMod init, TestMod attach");
    FreeLibrary(third);
}

TEST(Module, HandleExCountsReferencesUnlessAskedNotTo) {
    HMODULE h = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(h);
    HMODULE same = nullptr;
    // Leaves the count at 1, while the call with no flags below raises it to 2; hence two frees
    // are needed before the detach appears.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, "TestMod.mll", &same));
    EXPECT_EQ(same, h);
    ASSERT_TRUE(GetModuleHandleExA(0, "TestMod.mll", &same));
    lhClearRecord();
    FreeLibrary(h);
    EXPECT_EQ(lhRecorded(), "") << "GetModuleHandleExA without flags holds a reference";
    FreeLibrary(h);
    EXPECT_EQ(lhRecorded(), "TestMod detach");

    // Starts out non-null, so the check below proves that a failed call clears it. The two flags
    // contradict each other: one pins the module, the other asks to leave its count alone.
    HMODULE out = reinterpret_cast<HMODULE>(1);
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    "kernel32.dll", &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(out, nullptr);
}

TEST(Module, FalseFromTheEntryPointUnloadsAndFails) {
    lhClearRecord();
    SetLastError(0);
    EXPECT_FALSE(LoadLibraryA("Refuse.dll"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // The detach still runs after the refused attach, and the module must be gone afterwards.
    EXPECT_EQ(lhRecorded(), "Refuse attach, Refuse detach");
    EXPECT_FALSE(GetModuleHandleA("Refuse.dll"));
}

TEST(Module, PluginLoadsItsHelperFromItsOwnFolder) {
    lhClearRecord();
    HMODULE outer = LoadLibraryA((appFolder() + "\\plugins\\Outer.dll").c_str());
    ASSERT_TRUE(outer);
    // Inner attaches before Outer reports it as loaded, so a load made while another is under way
    // has to complete inside it.
    EXPECT_EQ(lhRecorded(), "Outer attach, Inner attach, Outer loaded Inner");

    // A loaded library answers to its bare name from anywhere.
    HMODULE inner = LoadLibraryA("Inner.dll");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner, GetModuleHandleA("inner"));
    // Gives back only the test's own reference; Inner stays loaded for Outer until Outer goes.
    EXPECT_TRUE(FreeLibrary(inner));

    lhClearRecord();
    FreeLibrary(outer);
    // Unloading Outer releases Inner as well, which makes the failed load below a test of the
    // search and not of a leftover module.
    EXPECT_EQ(lhRecorded(), "Outer detach, Inner detach");
    // Not beside the test program, nor in the current directory or PATH.
    EXPECT_FALSE(LoadLibraryA("Inner.dll"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Module, BareNamesFollowTheSearchOrder) {
    fs::path sandbox = std::getenv("LH_SANDBOX");
    fs::path cwd = sandbox / "cwd", pathA = sandbox / "path a", pathB = sandbox / "pathB";
    for (auto& d : {cwd, pathA, pathB})
        fs::create_directories(d);
    auto hostApp = toHostPath(appFolder().c_str());
    ASSERT_TRUE(hostApp);
    fs::path plain = fs::path(*hostApp) / "Plain.dll";
    // The same library under several names, so each place can be told apart.
    fs::copy_file(plain, cwd / "Plain.dll");
    fs::copy_file(plain, cwd / "CwdFirst.dll");
    fs::copy_file(plain, pathA / "CwdFirst.dll");
    fs::copy_file(plain, pathA / "PathOnly.dll");
    fs::copy_file(plain, pathB / "PathOnly.dll");
    fs::copy_file(plain, pathB / "Second.dll");
    keptstate::KeptCurrentDirectory keptCwd;
    ASSERT_TRUE(SetCurrentDirectoryA(toWindowsPath(cwd.string()).c_str()));

    // The same two folders in both notations, Windows paths joined by semicolons and host paths
    // joined by colons; either may stand in PATH. One folder name has a space in it.
    const std::string windowsPath = toWindowsPath(pathA.string()) + ";" + toWindowsPath(pathB.string());
    const std::string hostPath = pathA.string() + ":" + pathB.string();
    struct Case {
        const char* name;
        const std::string* path;
        std::string folder;  // expected, empty: not found
    };
    // Names that exist in two places show which one wins: CwdFirst.dll also lies in the first PATH
    // folder but comes from the current one, and PathOnly.dll lies in both PATH folders and comes
    // from the first.
    const Case cases[] = {
        {"Plain.dll", &windowsPath, appFolder()},  // the program's folder before the current one
        {"CwdFirst.dll", &windowsPath, toWindowsPath(cwd.string())},
        {"PathOnly", &windowsPath, toWindowsPath(pathA.string())},
        {"pathonly.DLL", &hostPath, toWindowsPath(pathA.string())},
        {"second.dll", &windowsPath, toWindowsPath(pathB.string())},
        {"second.dll", &hostPath, toWindowsPath(pathB.string())},
        {"Missing.dll", &windowsPath, ""},
    };
    const char* oldPath = std::getenv("PATH");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    std::string saved = oldPath ? oldPath : "";
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with PATH " + *c.path);
        setenv("PATH", c.path->c_str(), 1);
        HMODULE h = LoadLibraryA(c.name);
        if (c.folder.empty()) {
            EXPECT_FALSE(h);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
            continue;
        }
        ASSERT_TRUE(h);
        // All copies answer 7 to PlainValue, so only the folder tells which of them was loaded.
        EXPECT_EQ(upper(folderOf(moduleFileName(h))), upper(c.folder));
        EXPECT_EQ(proc<int (*)()>(h, "PlainValue")(), 7);
        // Needed between rounds: a library still loaded would answer to its bare name, and the
        // next case would not search at all.
        EXPECT_TRUE(FreeLibrary(h));
    }
    setenv("PATH", saved.c_str(), 1);
}

TEST(Module, SystemNamesResolveToTheLayer) {
    HMODULE layer = GetModuleHandleA("kernel32.dll");
    ASSERT_TRUE(layer);
    EXPECT_NE(layer, GetModuleHandleA(nullptr));
    for (const char* name : {"kernel32.dll", "KERNEL32", "user32.dll", "Shell32.dll", "gdi32", "version.dll",
                             "advapi32.dll", "ole32.dll", "comctl32.dll", "comdlg32.dll", "winmm.dll", "shfolder.dll"}) {
        SCOPED_TRACE(name);
        // Each system name, with or without its extension and in either case, leads to one shared
        // handle.
        EXPECT_EQ(LoadLibraryA(name), layer);
        EXPECT_EQ(GetModuleHandleA(name), layer);
        // Gives back the reference from LoadLibraryA; GetModuleHandleA took none.
        EXPECT_TRUE(FreeLibrary(layer));
    }
    // The address must be the very function this program is linked to, not a second copy.
    EXPECT_EQ(GetProcAddress(layer, "GetModuleFileNameA"), reinterpret_cast<FARPROC>(&GetModuleFileNameA));
    EXPECT_EQ(GetProcAddress(layer, "LoadStringA"), reinterpret_cast<FARPROC>(&LoadStringA));
    EXPECT_TRUE(proc<DWORD (*)(HMODULE, LPSTR, DWORD)>(layer, "GetModuleFileNameA"));

    // Covers an unknown name, an ordinal in place of a name, and an empty name.
    for (LPCSTR missing : std::vector<LPCSTR>{"NoSuchCall", MAKEINTRESOURCEA(1), ""}) {
        SetLastError(0);
        EXPECT_FALSE(GetProcAddress(layer, missing));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    SetLastError(0);
    // Looks like a system library but is not among the names the layer answers for, so it fails
    // like a missing file.
    EXPECT_FALSE(LoadLibraryA("opengl32.dll"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Module, GetProcAddressFindsOnlyTheLibrarysOwnExports) {
    HMODULE h = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(h);
    EXPECT_TRUE(GetProcAddress(h, "TestModAnswer"));
    EXPECT_TRUE(GetProcAddress(h, "DllMain"));
    // Exports of the libraries it links are theirs, not its.
    EXPECT_FALSE(GetProcAddress(h, "GetModuleFileNameA"));
    EXPECT_FALSE(GetProcAddress(h, "malloc"));
    FreeLibrary(h);
}

TEST(Module, FileNameIsCutToTheBuffer) {
    HMODULE h = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(h);
    const std::string full = moduleFileName(h);
    ASSERT_EQ(upper(full), upper(appFolder() + "\\TestMod.mll"));
    const DWORD len = static_cast<DWORD>(full.size());
    struct Case {
        DWORD size;
        DWORD answer;
        std::string text;
        DWORD error;
    };
    // A buffer of len + 1 just holds the name and its null. At len the last character is lost, and
    // the answer is the buffer size, not the text length: size 5 answers 5 with 4 characters of
    // text.
    const Case cases[] = {
        {len + 10, len, full, 0},
        {len + 1, len, full, 0},
        {len, len, full.substr(0, len - 1), ERROR_INSUFFICIENT_BUFFER},
        {5, 5, full.substr(0, 4), ERROR_INSUFFICIENT_BUFFER},
        {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Four extra bytes behind the stated size act as a guard; the first of them is checked
        // after the call.
        std::string buf(c.size + 4, '@');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(h, buf.data(), c.size), c.answer);
        EXPECT_STREQ(buf.c_str(), c.text.c_str());
        EXPECT_EQ(buf[c.size], '@') << "nothing written past the buffer";
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A cut never ends inside a UTF-8 sequence.
    fs::path sandbox = std::getenv("LH_SANDBOX");
    auto hostApp = toHostPath(appFolder().c_str());
    ASSERT_TRUE(hostApp);
    fs::copy_file(fs::path(*hostApp) / "Plain.dll", sandbox / "Grüße.dll");
    HMODULE named = LoadLibraryA(toWindowsPath((sandbox / "Grüße.dll").string()).c_str());
    ASSERT_TRUE(named);
    const std::string namedPath = moduleFileName(named);
    const size_t u = namedPath.find("ü");
    ASSERT_NE(u, std::string::npos);
    // The letter takes two bytes in UTF-8. A buffer of u + 2 has room for u + 1 bytes and the
    // null, which would keep half of it, so the text ends at u while the answer is still the full
    // buffer size.
    std::string cut(u + 2, '@');
    EXPECT_EQ(GetModuleFileNameA(named, cut.data(), static_cast<DWORD>(u + 2)), u + 2);
    EXPECT_EQ(std::string(cut.c_str()), namedPath.substr(0, u)) << "the half of 'ü' is dropped";
    FreeLibrary(named);

    char untouched = '@';
    // With size 0 there is no room even for the null, so nothing may be written.
    EXPECT_EQ(GetModuleFileNameA(h, &untouched, 0), 0u);
    EXPECT_EQ(untouched, '@');
    FreeLibrary(h);

    // The host program's own name, for a null handle.
    EXPECT_EQ(moduleFileName(nullptr), toWindowsPath(fs::canonical("/proc/self/exe").string()));
}

TEST(Module, LinkedLibraryFindsItsOwnInstance) {
    HMODULE linked = lhLinkedInstance();
    // This library came in with the program and not through LoadLibraryA, yet it must have a
    // handle like the others.
    ASSERT_TRUE(linked);
    EXPECT_EQ(moduleFileName(linked).substr(moduleFileName(linked).rfind('\\') + 1), "liblh_test_linked.so");
    EXPECT_EQ(GetModuleHandleA("liblh_test_linked.so"), linked);
    // The Windows name drops the "lib" prefix and puts ".DLL" in place of ".so"; case does not
    // matter.
    EXPECT_EQ(GetModuleHandleA("LH_TEST_LINKED.DLL"), linked) << "linked libraries keep a Windows name";
    EXPECT_EQ(lhLinkedInstance(), linked) << "one handle per module";

    struct Case {
        const void* address;
        HMODULE expected;
    };
    // Static, so that its address lies in the program's own image; a local variable would be on
    // the stack, which belongs to no module.
    static int insideTheProgram;
    const Case cases[] = {
        {reinterpret_cast<const void*>(&lhLinkedInstance), linked},
        {&insideTheProgram, GetModuleHandleA(nullptr)},
        {reinterpret_cast<const void*>(&GetModuleFileNameA), GetModuleHandleA("kernel32.dll")},
    };
    for (auto& c : cases) {
        HMODULE h = nullptr;
        // With this flag the name parameter carries an address, hence the cast to LPCSTR.
        EXPECT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(c.address), &h));
        EXPECT_EQ(h, c.expected);
    }
    HMODULE h = reinterpret_cast<HMODULE>(1);
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(16), &h));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // A linked library is never unloaded by FreeLibrary.
    EXPECT_TRUE(FreeLibrary(linked));
    EXPECT_EQ(lhLinkedInstance(), linked);
    EXPECT_EQ(moduleFileName(linked).empty(), false);
}

TEST(Module, StaleAndForeignHandlesAreRefused) {
    HMODULE stale = LoadLibraryA("Plain.dll");
    ASSERT_TRUE(stale);
    FreeLibrary(stale);
    HMODULE cursor = reinterpret_cast<HMODULE>(LoadCursorA(nullptr, IDC_ARROW));
    ASSERT_TRUE(cursor);
    // A freed library, a live handle of another type and a made-up number have to be refused alike
    // by each call that takes a module.
    for (HMODULE bad : {stale, cursor, reinterpret_cast<HMODULE>(0x12345670)}) {
        char buf[MAX_PATH] = "x";
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(bad, buf, sizeof buf), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        EXPECT_FALSE(GetProcAddress(bad, "PlainValue"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        EXPECT_FALSE(FreeLibrary(bad));
        EXPECT_EQ(LoadStringA(bad, 1, buf, sizeof buf), 0);
        EXPECT_FALSE(LoadCursorA(bad, MAKEINTRESOURCEA(5902)));
        EXPECT_FALSE(DisableThreadLibraryCalls(bad));
    }
    // FreeLibrary was handed the cursor above, so this proves that it checked the type before
    // releasing anything.
    EXPECT_TRUE(cursorObject(reinterpret_cast<HCURSOR>(cursor))) << "the cursor survived";
}

TEST(Module, BadArgumentsFailCleanly) {
    SetLastError(0);
    EXPECT_FALSE(LoadLibraryA(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(LoadLibraryA(""));
    EXPECT_FALSE(LoadLibraryExA("TestMod.mll", nullptr, LOAD_LIBRARY_AS_DATAFILE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A file that is not a library.
    fs::path sandbox = std::getenv("LH_SANDBOX");
    { std::ofstream(sandbox / "Fake.dll") << "not a library"; }
    EXPECT_FALSE(LoadLibraryA(toWindowsPath((sandbox / "Fake.dll").string()).c_str()));
    // The file exists and was found, so the error must differ from the one for a missing library.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_FALSE(GetModuleHandleExA(0, "TestMod.mll", nullptr));
}

TEST(Module, ThreadsLoadingAndFreeingKeepTheCountsRight) {
    lhClearRecord();
    // Holding one reference keeps the count above zero, so the 200 loads and frees in the threads
    // must not add a single entry.
    HMODULE held = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(held);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                HMODULE h = LoadLibraryA("TestMod.mll");
                if (!h || proc<int (*)()>(h, "TestModAnswer")() != 42)
                    lhRecord("bad load");
                FreeLibrary(h);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(lhRecorded(), "TestMod init, TestMod attach") << "held throughout: attached once";
    FreeLibrary(held);

    // Without a holder the library comes and goes; attach and detach alternate.
    lhClearRecord();
    threads.clear();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Overlapping loads may share one attach, so the number of cycles varies from run to
            // run. The checks below therefore look at the start of the record and at the order of
            // its entries, not at its length.
            for (int i = 0; i < 20; ++i)
                FreeLibrary(LoadLibraryA("TestMod.mll"));
        });
    for (auto& t : threads)
        t.join();
    std::string log = lhRecorded();
    std::string expectedStart = "TestMod init, TestMod attach, TestMod detach";
    EXPECT_EQ(log.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(log.find("attach, TestMod attach"), std::string::npos);
    EXPECT_EQ(log.find("detach, TestMod detach"), std::string::npos);
    EXPECT_EQ(log.find("bad load"), std::string::npos);
    // After all 80 pairs the count must be back at zero, with no reference lost or left over.
    EXPECT_FALSE(GetModuleHandleA("TestMod.mll"));
}
