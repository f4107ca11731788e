// A scripted decoration for the program's screenshot tests. The variable
// LH_TEST_CREATE_DECOR makes the module, once a photo is on its canvas,
// choose a panel and decorate the photo with it: "clipart" inserts the first
// two clip arts of the first theme (the first one moved to the left, as a
// drag would), "frame" tries the first frame of the frames album and keeps
// it. Without the variable nothing happens.
#include "CreateScript.h"
#include "DecorPanels.h"
#include "editing/LayerOps.h"
#include "support/ScriptRun.h"

#include <string>

namespace create {

namespace {

constexpr int kFramesChoice = 1;
constexpr int kClipArtChoice = 3;

std::string g_mode;

void run(CreateScreen* screen) {
    PhotoEditWnd* canvas = screen->Canvas();
    DoWhatPanel* host = screen->ControlPanel();
    if (g_mode == "clipart" && ChooseListEntry(host, kClipArtChoice)) {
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
    } else if (g_mode == "frame" && ChooseListEntry(host, kFramesChoice)) {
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
    const char* mode = ScriptVariable("LH_TEST_CREATE_DECOR");
    if (!mode)
        return;
    g_mode = mode;
    WhenCreateReady(run);
}

}  // namespace create
