// The folder copy hook as the shell drives it: registration, creation through
// the registry, the notices SHFileOperationA makes it send, and unloading.
#include "lhhook/LHHook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One operation as the receiver window saw it. A hook under test sends WM_COPYDATA, receiverProc
// turns it into a Notice in g_notices, and the test then reads that list, so the list has to be
// cleared before each operation whose notices are counted.
struct Notice {
    HWND to;
    ULONG_PTR kind;
    // The byte count as sent, kept apart from the text so that the tests can check that it
    // includes the terminating zero.
    DWORD size;
    std::string text;
};
std::vector<Notice> g_notices;

LRESULT CALLBACK receiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The text is copied here because lpData is only valid while the message is being handled.
        // It is read up to its first zero, so the sender has to terminate it.
        g_notices.push_back({hwnd, data->dwData, data->cbData, static_cast<const char*>(data->lpData)});
        return 1;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND makeWindow() {
    // A window class name can be registered only once per process, so the static runs
    // RegisterClassA on the first call and later calls reuse its result.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = receiverProc;
        wc.lpszClassName = "LHHookTestReceiver";
        return RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExA(0, "LHHookTestReceiver", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

// Puts an absolute host path on drive Z:, so "/tmp/a" becomes "Z:\tmp\a".
std::string hostToWindows(const std::string& host) {
    std::string out = "Z:";
    for (char c : host)
        out += c == '/' ? '\\' : c;
    return out;
}

// Reads a text value below HKEY_CLASSES_ROOT; a null name reads the key's default value.
// "<missing>" means the key is not there, "<bad>" that the key exists but the value is absent, not
// REG_SZ or longer than the buffer.
std::string queryText(const char* key, const char* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<missing>";
    char buf[2048] = "";
    DWORD size = sizeof buf, type = 0;
    const LSTATUS e = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return e == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : "<bad>";
}

int runOperation(HWND owner, UINT func, const std::string& from, const std::string& to) {
    // SHFileOperationA takes lists of names in which an empty name marks the end, hence the two
    // zeros. Both strings are locals that outlive the call, because op only points into them.
    const std::string fromList = from + '\0' + '\0';
    const std::string toList = to + '\0' + '\0';
    SHFILEOPSTRUCTA op{};
    op.hwnd = owner;
    op.wFunc = func;
    op.pFrom = fromList.c_str();
    // A delete has no destination: an empty `to` becomes a null pTo instead of an empty list.
    op.pTo = to.empty() ? nullptr : toList.c_str();
    // These flags suppress the confirmations, the error boxes and the progress window, which would
    // otherwise wait for a user during the test.
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI | FOF_SILENT;
    return SHFileOperationA(&op);
}

// Loads the hook library, registers it and starts COM before each test, then undoes this in
// reverse. The tests thus create the object through the registry, as any COM client would, and
// work in a folder of their own below the sandbox.
class LHHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = LoadLibraryA(hostToWindows(LH_LHHOOK_PATH).c_str());
        ASSERT_TRUE(library_);
        auto reg = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(library_, "DllRegisterServer"));
        ASSERT_TRUE(reg);
        // Registration comes before any create(), since CoCreateInstance finds the library through
        // the entries written here.
        ASSERT_EQ(reg(), S_OK);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        g_notices.clear();
        // LH_SANDBOX must be set, because a path cannot be built from a null pointer.
        root_ = fs::path(std::getenv("LH_SANDBOX")) / "hooked";
        fs::create_directories(root_);
        // canonical needs an existing folder, so it follows create_directories. It resolves links,
        // so the paths that the tests compare start from one resolved form.
        root_ = fs::canonical(root_);
    }
    void TearDown() override {
        CoUninitialize();
        if (library_) {
            auto unreg = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(library_, "DllUnregisterServer"));
            // RegistersItsEntries has already unregistered the server when it gets here, so
            // DllUnregisterServer must also answer S_OK when its keys are gone.
            EXPECT_EQ(unreg(), S_OK);
            FreeLibrary(library_);
        }
    }
    // The caller owns the returned reference and must release it. A failed creation records a test
    // failure and hands back null, which the callers assert on.
    IHookNotifyWindow* create() {
        void* out = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_LHHook, nullptr, CLSCTX_INPROC_SERVER, IID_IHookNotifyWindow, &out), S_OK);
        return static_cast<IHookNotifyWindow*>(out);
    }
    std::string win(const std::string& rel) const { return hostToWindows((root_ / rel).string()); }

    HMODULE library_ = nullptr;
    fs::path root_;
};

}  // namespace

TEST_F(LHHookTest, RegistersItsEntries) {
    EXPECT_EQ(queryText("CLSID\\{E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}", nullptr), "LH5 \xC4\xBF\xC2\xBC\xB9\xB3");
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(library_, path, sizeof path);
    // The registered path has to be the one the loader reports for this very module, not merely a
    // path that leads to the same file.
    EXPECT_EQ(queryText("CLSID\\{E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}\\InprocServer32", nullptr), std::string(path, n));
    EXPECT_EQ(queryText("CLSID\\{E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}\\InprocServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(queryText("Directory\\shellex\\CopyHookHandlers\\LHDirectoryHook", nullptr),
              "{E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}");

    // Unregistering removes both keys with what lies below them.
    auto unreg = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(library_, "DllUnregisterServer"));
    ASSERT_EQ(unreg(), S_OK);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}", 0, KEY_READ, &k),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Directory\\shellex\\CopyHookHandlers\\LHDirectoryHook", 0, KEY_READ, &k),
              ERROR_FILE_NOT_FOUND);
    void* out = nullptr;
    // The library is still loaded at this point, yet creation fails, because the class is looked
    // up in the registry.
    EXPECT_EQ(CoCreateInstance(CLSID_LHHook, nullptr, CLSCTX_INPROC_SERVER, IID_IHookNotifyWindow, &out),
              REGDB_E_CLASSNOTREG);
}

TEST_F(LHHookTest, ReportsFolderOperationsToTheReceiver) {
    // Two windows are needed: `receiver` gets the notices, while `other` owns the operations,
    // since those owned by the receiver itself are not reported.
    const HWND receiver = makeWindow(), other = makeWindow();
    fs::create_directories(root_ / "old");
    fs::create_directories(root_ / "quiet");

    // No receiver yet: the operation goes on and nothing is sent.
    EXPECT_EQ(runOperation(other, FO_COPY, win("quiet"), win("quiet2")), 0);
    EXPECT_TRUE(fs::is_directory(root_ / "quiet2"));
    EXPECT_TRUE(g_notices.empty());

    IHookNotifyWindow* hook = create();
    ASSERT_TRUE(hook);
    // The window is set through this object, while the notices come from operations that
    // SHFileOperationA runs without being handed the object.
    ASSERT_EQ(hook->SetNotifyWindow(receiver), S_OK);

    ASSERT_EQ(runOperation(other, FO_RENAME, win("old"), win("new")), 0);
    ASSERT_EQ(g_notices.size(), 1u);
    const std::string renamed = win("old") + "***" + win("new");
    EXPECT_EQ(g_notices[0].to, receiver);
    EXPECT_EQ(g_notices[0].kind, kHookNoticeRename);
    EXPECT_EQ(g_notices[0].text, renamed);
    EXPECT_EQ(g_notices[0].size, renamed.size() + 1);

    // The cases form a chain and depend on their order: "new" is copied to "copied", that is moved
    // to "moved", and that is deleted. "new" itself survives for the receiver's own delete further
    // down.
    struct Case {
        UINT func;
        const char* from;
        const char* to;
        ULONG_PTR kind;
    } cases[] = {
        {FO_COPY, "new", "copied", kHookNoticeCopy},
        {FO_MOVE, "copied", "moved", kHookNoticeMove},
        {FO_DELETE, "moved", "", kHookNoticeDelete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        g_notices.clear();
        ASSERT_EQ(runOperation(other, c.func, win(c.from), *c.to ? win(c.to) : ""), 0);
        ASSERT_EQ(g_notices.size(), 1u);
        EXPECT_EQ(g_notices[0].kind, c.kind);
        // Source and destination are joined by "***"; a delete carries the source alone, with no
        // separator.
        const std::string text = *c.to ? win(c.from) + "***" + win(c.to) : win(c.from);
        EXPECT_EQ(g_notices[0].text, text);
        EXPECT_EQ(g_notices[0].size, text.size() + 1);
    }
    EXPECT_FALSE(fs::exists(root_ / "moved"));

    // The receiver's own operations are not reported back to it.
    g_notices.clear();
    ASSERT_EQ(runOperation(receiver, FO_DELETE, win("new"), ""), 0);
    EXPECT_TRUE(g_notices.empty());
    EXPECT_FALSE(fs::exists(root_ / "new"));

    hook->SetNotifyWindow(nullptr);
    hook->Release();
    DestroyWindow(receiver);
    DestroyWindow(other);
}

TEST_F(LHHookTest, CutsLongTextsAndNeverRefuses) {
    const HWND receiver = makeWindow();
    IHookNotifyWindow* notify = create();
    ASSERT_TRUE(notify);
    ICopyHookA* hook = nullptr;
    // CopyCallback is called directly from here on, so the made-up paths need not exist and no
    // file is touched.
    ASSERT_EQ(notify->QueryInterface(IID_IShellCopyHookA, reinterpret_cast<void**>(&hook)), S_OK);
    notify->SetNotifyWindow(receiver);

    // A 700-byte source and a destination that ends in two-byte characters.
    const std::string source = "C:\\" + std::string(697, 's');
    std::string destination = "D:\\";
    for (int i = 0; i < 200; ++i)
        destination += "\xC3\xA9";
    EXPECT_EQ(hook->CopyCallback(nullptr, FO_MOVE, 0, source.c_str(), FILE_ATTRIBUTE_DIRECTORY, destination.c_str(), 0),
              UINT(IDYES));
    ASSERT_EQ(g_notices.size(), 1u);
    // 999 bytes would split a character, so the text stops one byte short.
    EXPECT_EQ(g_notices[0].text.size(), 998u);
    // 998 bytes of text and the terminating zero.
    EXPECT_EQ(g_notices[0].size, 999u);
    EXPECT_EQ(g_notices[0].text, (source + "***" + destination).substr(0, 998));

    // Other operations, and a receiver that is gone, send nothing and still agree.
    g_notices.clear();
    // IDYES lets the shell go ahead, and any other answer would block the user's operation, so the
    // hook has to agree even to a code it does not report.
    EXPECT_EQ(hook->CopyCallback(nullptr, 0x10, 0, "C:\\a", 0, "C:\\b", 0), UINT(IDYES));
    DestroyWindow(receiver);
    EXPECT_EQ(hook->CopyCallback(nullptr, FO_DELETE, 0, "C:\\a", 0, nullptr, 0), UINT(IDYES));
    EXPECT_TRUE(g_notices.empty());

    notify->SetNotifyWindow(nullptr);
    hook->Release();
    notify->Release();
}

TEST_F(LHHookTest, CountsLiveObjectsForUnloading) {
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(library_, "DllCanUnloadNow"));
    auto getClass = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(library_, "DllGetClassObject"));
    ASSERT_TRUE(canUnload && getClass);
    EXPECT_EQ(canUnload(), S_OK);

    // A non-null start value shows that the refused call really clears the pointer, which COM asks
    // of a failing DllGetClassObject.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClass(IID_IHookNotifyWindow, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClass(CLSID_LHHook, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // The class factory alone already keeps the library in memory.
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(factory->QueryInterface(IID_IShellCopyHookA, &out), E_NOINTERFACE);
    // Any non-null outer object asks for aggregation, so the factory can stand in for one.
    IUnknown* outer = factory;
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    IHookNotifyWindow* notify = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IHookNotifyWindow, reinterpret_cast<void**>(&notify)), S_OK);
    factory->Release();
    // With the factory released, the created object must hold the library by itself.
    EXPECT_EQ(canUnload(), S_FALSE);

    // Both interfaces share one count: the object lives until the last Release of either.
    ICopyHookA* hook = nullptr;
    ASSERT_EQ(notify->QueryInterface(IID_IShellCopyHookA, reinterpret_cast<void**>(&hook)), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(hook->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(hook));
    // Creation and the two QueryInterface calls made three references, so the releases answer 2, 1
    // and 0 whichever interface they go through.
    EXPECT_EQ(notify->Release(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(hook->Release(), 0u);
    EXPECT_EQ(canUnload(), S_OK);
}

// Runs the registration program as a separate process, without the fixture, so the entries read
// afterwards must have outlasted the process that wrote them. The paths enter the shell command
// unquoted and therefore must not contain spaces.
TEST(LHHookRegistration, InstallStepRegistersTheServer) {
    const std::string command = std::string(LH_REGSVR_PATH) + " " + LH_LHHOOK_PATH;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(queryText("Directory\\shellex\\CopyHookHandlers\\LHDirectoryHook", nullptr),
              "{E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}");
    ASSERT_EQ(std::system((std::string(LH_REGSVR_PATH) + " /u " + LH_LHHOOK_PATH).c_str()), 0);
    EXPECT_EQ(queryText("Directory\\shellex\\CopyHookHandlers\\LHDirectoryHook", nullptr), "<missing>");
    // A library that cannot be loaded must give a non-zero exit status, as an installation step
    // has no other result to test; the expected message is discarded.
    EXPECT_NE(std::system((std::string(LH_REGSVR_PATH) + " /nonexistent/X.dll 2>/dev/null").c_str()), 0);
}
