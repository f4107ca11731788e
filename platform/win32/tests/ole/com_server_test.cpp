// In-process servers found through the registry, their unloading, and the copy
// hooks SHFileOperationA asks before each folder.
#include "paths_p.h"
#include "recorder.h"
#include "win32.h"
#include "win32/shelllink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The test server's class (libs/comserver.cpp).
const CLSID kServerClass = {0x5D6C1E2A, 0x8B3F, 0x4C71, {0x9A, 0x0E, 0x2F, 0x4B, 0x6D, 0x8C, 0x1A, 0x35}};
// A well-formed class that these tests never register.
const CLSID kUnknownClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const char* const kServerKey = "CLSID\\{5D6C1E2A-8B3F-4C71-9A0E-2F4B6D8C1A35}";
const char* const kHookKey = "Directory\\shellex\\CopyHookHandlers\\TestHook";

// Cuts the executable's path at its last backslash: "Z:\build\tests.exe" gives "Z:\build". The
// test server is expected in that folder.
std::string appFolder() {
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    const std::string path(buf, n);
    return path.substr(0, path.rfind('\\'));
}

// Sets the default value of InprocServer32, where COM looks for the library's path. A second call
// replaces the path, which lets one test go from a missing library to the real one.
void registerServer(const std::string& library) {
    const std::string key = std::string(kServerKey) + "\\InprocServer32";
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, library.c_str(), DWORD(library.size() + 1)),
              ERROR_SUCCESS);
}

// The subkey goes first, since Windows refuses to delete a key that still has subkeys.
void unregister(const char* key) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(key) + "\\InprocServer32").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
}

// Ties CoUninitialize to the scope, so it also runs when a failed ASSERT returns from the test
// early.
struct ComScope {
    ComScope() { EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    ~ComScope() { CoUninitialize(); }
};

}  // namespace

TEST(ComServer, CreatesRegisteredClassesOnly) {
    // Starts as a non-null value, so the null check below proves that the failing call cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), CO_E_NOTINITIALIZED);
    EXPECT_EQ(out, nullptr);

    // Must come after the first call, which expects that COM is not initialised yet.
    ComScope com;
    EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);

    // Registered, but the library is not there.
    registerServer(appFolder() + "\\NoSuchServer.dll");
    EXPECT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), CO_E_DLLNOTFOUND);

    registerServer(appFolder() + "\\ComServer.dll");
    lhClearRecord();
    ICopyHookA* hook = nullptr;
    ASSERT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IShellCopyHookA,
                               reinterpret_cast<void**>(&hook)),
              S_OK);
    ASSERT_TRUE(hook);
    // One attach shows that the library was loaded once for this object and that the earlier
    // failures never reached it.
    EXPECT_EQ(lhRecorded(), "server attach");
    // Only in-process servers exist.
    EXPECT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
    // The server's own answers come through: no aggregation, no such interface.
    IUnknown* outer = hook;
    // Here the request does reach the server: its factory turns down any outer object before it
    // creates a hook.
    EXPECT_EQ(CoCreateInstance(kServerClass, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IMalloc, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(kServerClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // Released before the sweep, so that the hook is the object that keeps the library loaded.
    factory->Release();

    // A live object keeps its library; after its last Release the sweep unloads it.
    CoFreeUnusedLibraries();
    EXPECT_EQ(lhRecorded(), "server attach");
    // Brings the server's object count to zero, so DllCanUnloadNow now answers S_OK and the next
    // sweep can unload it.
    hook->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(lhRecorded(), "server attach, server detach");
    unregister(kServerKey);
}

TEST(ComServer, LastUninitializeUnloadsIdleServers) {
    registerServer(appFolder() + "\\ComServer.dll");
    lhClearRecord();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE means already initialised, but it still counts and needs its own CoUninitialize.
    ASSERT_EQ(CoInitialize(nullptr), S_FALSE);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    // The object goes while COM is still open, which leaves the server idle but loaded, as no
    // sweep is asked for.
    object->Release();
    CoUninitialize();
    EXPECT_EQ(lhRecorded(), "server attach");  // still one initialisation open
    CoUninitialize();
    EXPECT_EQ(lhRecorded(), "server attach, server detach");
    unregister(kServerKey);
}

TEST(ComServer, GuidTextRoundTrips) {
    char text[39];
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39. The
    // count returned includes it, and a buffer of 38 is refused below.
    ASSERT_EQ(LhStringFromGUIDA(kServerClass, text, sizeof text), 39);
    EXPECT_STREQ(text, "{5D6C1E2A-8B3F-4C71-9A0E-2F4B6D8C1A35}");
    EXPECT_EQ(LhStringFromGUIDA(kServerClass, text, 38), 0);
    GUID back{};
    // Lower-case digits must parse to the same value, although the writer produces upper case.
    ASSERT_TRUE(LhGUIDFromStringA("{5d6c1e2a-8b3f-4c71-9a0e-2f4b6d8c1a35}", &back));
    EXPECT_TRUE(back == kServerClass);
    // In order: empty, no braces, one digit short, a plus sign in place of a hyphen, and a last
    // digit that isn't hexadecimal.
    for (const char* bad : {"", "5D6C1E2A-8B3F-4C71-9A0E-2F4B6D8C1A35", "{5D6C1E2A-8B3F-4C71-9A0E-2F4B6D8C1A3}",
                            "{5D6C1E2A+8B3F-4C71-9A0E-2F4B6D8C1A35}", "{5D6C1E2A-8B3F-4C71-9A0E-2F4B6D8C1A3G}"})
        EXPECT_FALSE(LhGUIDFromStringA(bad, &back)) << bad;
}

// Copy hooks see each folder before it is touched; files pass unasked.
TEST(ComServer, CopyHooksDecidePerFolder) {
    registerServer(appFolder() + "\\ComServer.dll");
    const char* clsid = "{5D6C1E2A-8B3F-4C71-9A0E-2F4B6D8C1A35}";
    // The handler key's default value names the hook's class; 39 bytes are the 38 characters and
    // the terminator.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, kHookKey, REG_SZ, clsid, 39), ERROR_SUCCESS);
    // LH_SANDBOX must be set, as the folders of this test are all made below it.
    const fs::path root = fs::path(std::getenv("LH_SANDBOX")) / "hooks";
    for (const char* d : {"src/a", "src/skip", "src/stop", "gone/skip", "gone/b"})
        fs::create_directories(root / d);
    std::ofstream(root / "src/file.txt") << "x";
    // The shell functions take Windows paths, while the file system checks use the host's own.
    const std::string src = lh::win32::toWindowsPath((root / "src").string());
    const std::string dst = lh::win32::toWindowsPath((root / "dst").string());
    const std::string gone = lh::win32::toWindowsPath((root / "gone").string());

    // Runs one shell operation. Both path arguments are lists whose entries end in a null, with
    // one more null after the last; std::string keeps these embedded nulls. An empty target
    // becomes a null pointer, as for a delete.
    auto run = [](UINT func, const std::string& from, const std::string& to, BOOL* aborted) {
        SHFILEOPSTRUCTA op{};
        op.wFunc = func;
        op.pFrom = from.c_str();
        op.pTo = to.empty() ? nullptr : to.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI | FOF_SILENT;
        const int rc = SHFileOperationA(&op);
        *aborted = op.fAnyOperationsAborted;
        return rc;
    };

    BOOL aborted = FALSE;
    lhClearRecord();
    // The nulls are added as characters, because appending the literal "\0" would add nothing.
    std::string list = src + "\\a" + '\0' + src + "\\skip" + '\0' + src + "\\file.txt" + '\0' + '\0';
    // Refusing one folder is no error: the result is 0, the aborted flag is set and the other
    // entries are copied. The log below has "hook 2", the value of FO_COPY, for the two folders
    // and no entry for file.txt.
    EXPECT_EQ(run(FO_COPY, list, dst + '\0' + '\0', &aborted), 0);
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(fs::is_directory(root / "dst/a"));
    EXPECT_FALSE(fs::exists(root / "dst/skip"));
    EXPECT_TRUE(fs::exists(root / "dst/file.txt"));
    // The operation started COM on this thread itself, so its end unloads the idle server.
    EXPECT_EQ(lhRecorded(), "server attach, hook 2 " + src + "\\a, hook 2 " + src + "\\skip, server detach");

    // IDCANCEL ends the whole operation before anything after it.
    lhClearRecord();
    // The folder that cancels comes first, so the survival of "a" shows that nothing after it was
    // touched.
    list = src + "\\stop" + '\0' + src + "\\a" + '\0' + '\0';
    // Unlike a refusal, a cancel also shows in the return value.
    EXPECT_EQ(run(FO_DELETE, list, "", &aborted), ERROR_CANCELLED);
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(fs::is_directory(root / "src/stop"));
    EXPECT_TRUE(fs::is_directory(root / "src/a"));

    // A delete skips the refused folder and removes the rest.
    list = gone + "\\skip" + '\0' + gone + "\\b" + '\0' + '\0';
    EXPECT_EQ(run(FO_DELETE, list, "", &aborted), 0);
    EXPECT_TRUE(fs::is_directory(root / "gone/skip"));
    EXPECT_FALSE(fs::exists(root / "gone/b"));

    // A rename of the refused folder leaves it as it was.
    EXPECT_EQ(run(FO_RENAME, src + "\\skip" + '\0' + '\0', src + "\\other" + '\0' + '\0', &aborted), 0);
    EXPECT_TRUE(fs::is_directory(root / "src/skip"));
    EXPECT_FALSE(fs::exists(root / "src/other"));

    // Removes the hook so that later shell operations in this process don't ask it.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kHookKey);
    unregister(kServerKey);
}

// OLE's start opens the thread's apartment as COM's does: objects can be
// made until the last matching end, and the ends count with COM's.
TEST(ComServer, OleInitializeOpensTheApartmentUntilItsEnd) {
    IUnknown* object = nullptr;
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // The second start returns S_FALSE but counts, which is why two ends follow.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    EXPECT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                           reinterpret_cast<void**>(&object))));
    // EXPECT doesn't stop the test on failure, so the pointer may still be null here.
    if (object)
        object->Release();
    OleUninitialize();
    OleUninitialize();
    object = nullptr;
    // The same call that worked above must now fail, since both starts have been matched by an
    // end.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_NOTINITIALIZED);
}
