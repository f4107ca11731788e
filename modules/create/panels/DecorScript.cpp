// A scripted decoration for the program's screenshot tests. The variable
// LH_TEST_CREATE_DECOR makes the module, once a photo is on its canvas,
// choose a panel and decorate the photo with it: "clipart" inserts the first
// two clip arts of the first theme (the first one moved to the left, as a
// drag would), "frame" tries the first frame of the frames album and keeps
// it. Without the variable nothing happens.
#include "CreateFrame.h"
#include "DecorPanels.h"
#include "editing/LayerOps.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace create {

namespace {

constexpr int kFramesChoice = 1;
constexpr int kClipArtChoice = 3;
constexpr int kMaxTicks = 300;

std::string g_mode;
int g_ticks = 0;

bool choose(DoWhatPanel* host, int index) {
    const ControlPanelItem* choice = nullptr;
    if (ControlPanelXml* list = host->List())
        for (const ControlPanelItem* item = list->Root() ? list->Root()->firstChild : nullptr; item;
             item = item->nextSibling)
            if (item->lParam2 == index)
                choice = item;
    return choice && host->Choose(5, choice->name, 0) && host->CurrentIndex() == index;
}

void CALLBACK run(HWND, UINT, UINT_PTR id, DWORD) {
    CreateScreen* screen = ActiveCreateScreen();
    const bool ready = screen && screen->Canvas() && screen->Canvas()->CurrentImage() && screen->ControlPanel();
    if (!ready && ++g_ticks < kMaxTicks)
        return;
    KillTimer(nullptr, id);
    if (!ready)
        return;
    PhotoEditWnd* canvas = screen->Canvas();
    DoWhatPanel* host = screen->ControlPanel();
    if (g_mode == "clipart" && choose(host, kClipArtChoice)) {
        auto* panel = dynamic_cast<ClipArtPanel*>(host->CurrentPanel());
        if (!panel || !panel->Grid() || panel->Grid()->GetCount() < 2)
            return;
        panel->OnClipArtItem(0);
        canvas->CommitPendingEdit();
        int width = 0;
        QueryImageSize(canvas->CurrentImage(), nullptr, &width);
        if (tagLAYER* first = GetLayerSlot(canvas->CurrentImage(), 0)) {
            first->x -= width / 4;
            ReleaseLayerSlot(canvas->CurrentImage());
        }
        panel->OnClipArtItem(1);
        canvas->CommitPendingEdit();
        canvas->LoadCurrentDocument(0);
    } else if (g_mode == "frame" && choose(host, kFramesChoice)) {
        auto* panel = dynamic_cast<FramesPanel*>(host->CurrentPanel());
        if (!panel || !panel->Grid() || panel->Grid()->GetCount() < 1)
            return;
        panel->Grid()->SelectItem(0, 1);
        panel->OnFrameItem(0);
        panel->Apply();
    }
}

}  // namespace

void StartDecorScript() {
    const char* mode = std::getenv("LH_TEST_CREATE_DECOR");
    if (!mode || !*mode)
        return;
    g_mode = mode;
    SetTimer(nullptr, 0, 50, run);
}

}  // namespace create
