// "folivra_selecttemplate": the content family of the module's content kind.
#include "BookDialogs.h"

#include "ApplyTemplateChoice.h"
#include "ContentState.h"
#include "DialogParts.h"
#include "FolivraModule.h"
#include "TemplateGrid.h"

#include "trellui/Trellui.h"

#include <iterator>

namespace folivra {

namespace {

constexpr const char* kDialog = "folivra_selecttemplate";

// What the grid lists for each content kind: title string, album name by
// orientation (landscape, portrait) and content name by orientation.
struct KindContent {
    int title;
    const char* albumLand;
    const char* albumPort;
    const char* contentLand;
    const char* contentPort;
};

constexpr KindContent kKinds[] = {
    {1531, "Land.fls", "Port.fls", "Land", "Port"},
    {1563, "Layout_Land.fls", "Layout_Port.fls", "Land", "Port"},
    {1567, "bk_Land.fls", "bk_Port.fls", "Bk", "Bk"},
    {1565, "Edges.fls", "Edges.fls", "Edges", "Edges"},
    {1568, "Frames.fls", "Frames.fls", "Frames", "Frames"},
};

}  // namespace

int RunTemplateDialog() {
    HWND screen = TrlFindScreen(kWorkspaceScreen);
    if (!screen)
        return 0;
    RunSkinScreen(screen, kDialog);
    return 1;
}

int TemplateDialogSetup(WPARAM w, LPARAM l) {
    HWND dialog = DialogScreen(w, l, kDialog);
    if (!dialog)
        return 1;
    CornerCutRegion(dialog, 436, 406, true);
    const unsigned kind = GetContentKind();
    // A custom book (kind 5) has no family of its own: an empty grid, no title.
    const KindContent* content = kind < std::size(kKinds) ? &kKinds[kind] : nullptr;
    DialogTitleSlot().reset();
    if (content)
        DialogTitleSlot() = DialogLabel<TransparentWnd>(dialog, "TextTemplate", content->title, 0xFFFFFF, 1,
                                                        DT_CENTER | DT_VCENTER | DT_SINGLELINE, kDialog);
    TemplateGrid& grid = NewDialogGrid();
    if (content) {
        const bool portrait = GetPageOrientation() == 1;
        grid.SetScrollBarName("AlbumScroll");
        grid.Load(2, 3, 1, portrait ? content->albumPort : content->albumLand,
                  portrait ? content->contentPort : content->contentLand);
    }
    // A double click on an item applies it.
    grid.SetActionHandler([](TemplateGrid&, TemplateGrid::Action action) {
        if (action == TemplateGrid::Action::DoubleClick)
            ApplyTemplateChoice();
    });
    MakeDialogCells(grid, dialog, "w_1", "w_2", "w_4");
    CaptionCloseButton(dialog);
    return 1;
}

int TemplateDialogDestroyed(WPARAM, LPARAM) {
    DeleteDialogGrid();
    DialogTitleSlot().reset();
    return 1;
}

int TemplateDialogApply(WPARAM, LPARAM) { return ApplyTemplateChoice(); }

int TemplateDialogCancel(WPARAM, LPARAM) {
    CloseKeepingAlbum(kDialog);
    return 1;
}

int DialogGridScroll(WPARAM, LPARAM l) {
    TemplateGrid* grid = DialogGrid();
    if (grid && int(l) != grid->FirstLine()) {
        grid->SetFirstLine(int(l));
        grid->LoadVisible();
    }
    return 1;
}

}  // namespace folivra
