/*
 * Builds the stage the photo view tests run on and drives it with generated photos. SetUp loads
 * the resources and skin, creates the screen, hooks it and puts a view manager on it. A test then
 * calls MakeView before Open, because Open ends by laying out the view. Hook shares the fixture's
 * state with the window: it records browser messages, answers background requests and triggers
 * relayouts. Input helpers act on the album window, and the selection helpers work on the photo
 * list.
 */
#include "ViewsFixture.h"

#include "BrowserSkinTables.h"
#include "shell/BrowserIds.h"
#include "state_patience.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"
#include "trellui/Trellui.h"
#include "trellui/TrelluiDriver.h"
#include "views/PictureWnd.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace views_test {

using namespace browser;

// "/tmp/a" becomes "Z:\tmp\a"; the host path must be absolute, or the result is relative to the
// drive's current folder.
std::string WindowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Red steps by 37, so neighbouring photos differ by far more than the JPEG tolerance. From i = 10
// the blue term is negative (220 - 230 = -10), and RGB's cast to a byte wraps it to 246.
COLORREF PhotoColour(int i) { return RGB((40 + 37 * i) % 256, 96, (220 - 23 * i) % 256); }

fs::path PhotoFolder(const std::string& name, int count, int width, int height) {
    // The name alone is the key: a second call with the same name but another count or size gets
    // the first folder back.
    static std::map<std::string, fs::path> made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    fs::path folder = fs::path(std::getenv("LH_SANDBOX")) / "photos" / name;
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "p%03d", i);
        fs::path ppm = folder / (std::string(file) + ".ppm"), jpeg = folder / (std::string(file) + ".jpg");
        {
            // The inner block closes the stream, so the whole picture is on disk before cjpeg
            // reads it.
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << width << " " << height << "\n255\n";
            const COLORREF c = PhotoColour(i);
            const char pixel[3] = {char(GetRValue(c)), char(GetGValue(c)), char(GetBValue(c))};
            for (int p = 0; p < width * height; ++p)
                out.write(pixel, 3);
        }
        const std::string command = "cjpeg -quality 100 -sample 1x1 -outfile '" + jpeg.string() + "' '" + ppm.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        // Only the JPEGs may remain, or the folder would hold two files per photo.
        fs::remove(ppm);
    }
    made[name] = folder;
    return folder;
}

void Pump(int milliseconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    // The body runs before the time is tested, so even 0 milliseconds gives one round: a wait of
    // up to 5 ms for input, then the queue drained.
    do {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    } while (GetTickCount64() < end);
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
           std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
           std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

// Static because the screen takes a plain function; the fixture comes back through the context
// given to TrlSetScreenHook. Messages are recorded before they are handled, so answered ones count
// too.
int PhotoAreaFixture::Hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context) {
    auto* self = static_cast<PhotoAreaFixture*>(context);
    if (msg >= kBrowserMessageFirst && msg <= kBrowserMessageLast)
        self->received.push_back(msg);
    if (msg == kMsgBackgroundRequest) {
        auto* request = reinterpret_cast<BackgroundRequest*>(lParam);
        if (!request || request->size != sizeof(BackgroundRequest))
            return 0;
        // The rectangle arrives in the asking window's coordinates; the background is laid out in
        // the screen's. A RECT is mapped as its two corner points.
        MapWindowPoints(reinterpret_cast<HWND>(wParam), hwnd, reinterpret_cast<POINT*>(&request->rect), 2);
        // Without the part flag the answer is the fixture's own bitmap, which TearDown frees.
        request->result = (request->flags & kBackgroundPart) ? CropDibClipped(self->background, &request->rect)
                                                              : self->background;
        return request->result ? 1 : 0;
    }
    // The test of `views` matters during teardown: unique_ptr's reset clears the pointer before it
    // destroys the manager, so a late message cannot start a relayout.
    if (msg == kMsgViewsChanged && self->relayoutOn2040 && self->views) {
        self->Relayout();
        return 1;
    }
    return 0;
}

void PhotoAreaFixture::SetUp() {
    lh::win32::headless::resetInputState();
    lh::win32::headless::clearPromptCalls();
    // Menus and boxes never wait for a person: a menu closes with nothing chosen.
    lh::win32::headless::setAnswerHook([](const lh::win32::headless::PromptCall& call) {
        return call.kind == lh::win32::headless::PromptKind::Menu ? 1 : 0;
    });
    const std::string ui = std::string(LH_DIST) + "/UI/";
    ASSERT_EQ(ResLibrary::Load(WindowsPath(fs::path(LH_DIST) / "LhRes.dll").c_str()), 1);
    ASSERT_EQ(LoadBrowserSkinTables(), 1);
    const std::string layout = ui + "udf_Lumenharbor5.ui", images = ui + "img_Lumenharbor5.ui";
    ASSERT_EQ(TrlLoadSkin(nullptr, 0, layout.c_str(), images.c_str(), ""), 1);
    screen = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP, kScreenMain, 0, 0, 0);
    ASSERT_NE(screen, nullptr);
    TrlSetScreenHook(kScreenMain, &PhotoAreaFixture::Hook, this);
    ShowWindow(screen, SW_SHOW);
    RECT client = {};
    GetClientRect(screen, &client);
    background = CreateFilledDib(client.right, client.bottom, RGB(255, 255, 255), 0);
    host.window = screen;
    views = std::make_unique<ViewManager>();
    views->List()->SetHost(&host);
}

// Runs even when an assertion in SetUp stopped it early, hence the null tests. The list's threads
// stop before the manager goes, and the hook is removed before the window is destroyed.
void PhotoAreaFixture::TearDown() {
    if (views)
        views->List()->KillThreads();
    views.reset();
    TrlSetScreenHook(kScreenMain, nullptr, nullptr);
    DestroyWindow(screen);
    if (background)
        GlobalFree(background);
    lh::trellui::resetForTests();
    // The browser's skin tables go too: a later case of the process that
    // loads none must find the margins and pictures of no module.
    TheSkinImageTable().FreeAll();
    TheSkinStateTable().FreeAll();
    SetSkinModuleTables(nullptr);
    ResLibrary::Unload();
    lh::win32::headless::setAnswerHook({});
    lh::win32::headless::resetInputState();
}

void PhotoAreaFixture::MakeView(int mode, int cellWidth, int cellHeight, const RECT& at) {
    // Kept in the fixture because Relayout places the view by it again.
    area = at;
    views->SetViewMode(mode);
    views->SetThumbSize(cellWidth, cellHeight);
    ASSERT_NE(views->Create(screen, &area, kViewStyle, kViewControlId, kVerticalBarName), nullptr);
    views->Show(1);
}

void PhotoAreaFixture::Open(const fs::path& folder) {
    views->SetFolder(WindowsPath(folder).c_str());
    // The scan runs at idle priority: on a busy machine it gets little of the
    // processor and a large photo takes minutes. The wait lasts as long as the
    // scan moves on and gives up once it has stood still for the patience.
    long long used = lh::testing::idleThreadsTime();
    for (auto still = std::chrono::steady_clock::now(); List()->IsScanning();) {
        Pump(5);
        // Any change in the idle threads' time restarts the patience clock, so only a standstill
        // ends the wait, not its total length.
        if (const long long now = lh::testing::idleThreadsTime(); now != used) {
            used = now;
            still = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - still > lh::testing::kStatePatience) {
            break;
        }
    }
    ASSERT_FALSE(List()->IsScanning()) << "the scan stood still";
    Relayout();
    Pump();
}

void PhotoAreaFixture::Relayout() {
    views->MoveTo(&area);
    views->RebindView();
}

POINT PhotoAreaFixture::CellCentre(int item) {
    // CellRect counts from the first item on the page: with first = 8, item 12 is cell 4.
    const RECT* r = Album()->CellRect(item - Album()->Layout().first);
    EXPECT_NE(r, nullptr);
    // EXPECT_NE does not stop the test, so a missing cell must still yield a point.
    return r ? POINT{(r->left + r->right) / 2, (r->top + r->bottom) / 2} : POINT{0, 0};
}

void PhotoAreaFixture::Press(UINT message, WPARAM keys, POINT at) {
    // Sent, not posted: the view has handled the message when this returns.
    SendMessageA(Album()->GetHwnd(), message, keys, MAKELPARAM(at.x, at.y));
}

void PhotoAreaFixture::Key(UINT key, WPARAM held) {
    using namespace lh::win32::headless;
    // Keys reach the focus window through the queue, the modifiers held as a person holds them.
    SetFocus(Album()->GetHwnd());
    if (held & MK_CONTROL)
        keyDown(VK_CONTROL);
    if (held & MK_SHIFT)
        keyDown(VK_SHIFT);
    keyPress(key);
    if (held & MK_SHIFT)
        keyUp(VK_SHIFT);
    if (held & MK_CONTROL)
        keyUp(VK_CONTROL);
    // The queued keys take effect only here, so callers can check the result at once.
    Pump();
}

std::vector<int> PhotoAreaFixture::Selected() {
    std::vector<int> out;
    for (int i = 0; i < List()->GetCount(); ++i)
        if (List()->IsSelected(i) > 0)
            out.push_back(i);
    return out;
}

void PhotoAreaFixture::SelectOnly(std::initializer_list<int> items) {
    List()->DeselectAll();
    for (int i : items)
        List()->SetSelected(i, 1);
    // The selection was changed in the list directly, so the view's cells have to be brought in
    // line.
    Album()->UpdateCellStates();
}

// Counts from the moment the hook was set, unless the test clears `received`; messages outside the
// browser range give 0.
int PhotoAreaFixture::Count(UINT message) const {
    return static_cast<int>(std::count(received.begin(), received.end(), message));
}

}  // namespace views_test
