/*
 * Replaces or stores the page layout on the canvas, with a PrintDocument holding the current path
 * and modified flag. New and both open commands first pass through AskSaveChanges and stop on -1.
 * The opens then meet in LoadLayoutFile, the saves in Write, and each of these two frees the
 * global memory block it works with.
 */
#include "PrintProjectCommands.h"

#include "LayoutCanvas.h"

#include "support/ModuleShell.h"

namespace print {
namespace {

constexpr int kStrTitle = 51;
constexpr int kStrSaveChanges = 295;
constexpr int kStrSaveFailed = 322;

}  // namespace

PrintProjectCommands::PrintProjectCommands(HWND owner, PrinterModel* model, LayoutCanvas* canvas,
                                           ProjectEnvironment env)
    : owner_(owner), model_(model), canvas_(canvas), env_(std::move(env)) {}

int PrintProjectCommands::AskSaveChanges() {
    // An empty canvas, project page mode or an unmodified document gives 1 without a question.
    if (!canvas_ || canvas_->AllPagesEmpty() || projectPages_ || !document_.modified)
        return 1;
    if (makeCurrent_ && !makeCurrent_())
        return -1;
    switch (ResLibrary::MessageBox(kStrSaveChanges, owner_, kStrTitle, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // A failed or cancelled save becomes -1: cancelling the Save As dialog returns 0 through
        // SaveLayoutAs and SaveLayout, so NewLayout leaves the canvas uncleared.
        return SaveLayout() ? 1 : -1;
    case IDNO:
        return 0;
    case IDCANCEL:
        return -1;
    default:
        return 1;
    }
}

int PrintProjectCommands::NewLayout() {
    // Only -1 stops here; 0 (changes declined) goes on just like 1.
    if (AskSaveChanges() == -1 || !canvas_)
        return 0;
    canvas_->Clear();
    if (replaced_)
        replaced_();
    // Reset follows the callback, so a MarkModified made during the rebuild does not outlast it.
    document_.Reset();
    return 1;
}

int PrintProjectCommands::OpenLayout() {
    if (AskSaveChanges() == -1 || !canvas_)
        return 0;
    char path[MAX_PATH] = "";
    if (!ShowOpenPrintProjectDialog(owner_, path))
        return 0;
    return LoadLayoutFile(path);
}

int PrintProjectCommands::OpenHandedOver(const char* path) {
    if (!path || AskSaveChanges() == -1 || !canvas_ || projectPages_)
        return 0;
    return LoadLayoutFile(path);
}

int PrintProjectCommands::LoadLayoutFile(const char* path) {
    if (!canvas_ || !model_)
        return 0;
    // Reading into a copy keeps the current path and flag when the read or the apply fails.
    PrintDocument read = document_;
    HGLOBAL block = LoadPrintProject(&read, path, env_);
    if (!block)
        return 0;
    if (owner_)
        InvalidateRect(owner_, nullptr, TRUE);
    const int applied = ApplyLayoutBlock(block, *model_, *canvas_, env_.genericBrand.c_str());
    GlobalFree(block);
    if (!applied)
        return 0;
    if (replaced_)
        replaced_();
    document_ = read;
    document_.modified = 0;
    return 1;
}

int PrintProjectCommands::Write(const char* newPath) {
    if (!canvas_ || !model_)
        return 0;
    HGLOBAL block = BuildLayoutBlock(*model_, *canvas_);
    const int ok = block && SavePrintProject(&document_, block, newPath, env_);
    if (block)
        GlobalFree(block);
    if (!ok)
        ResLibrary::MessageBox(kStrSaveFailed, owner_, kStrTitle, MB_OK | MB_ICONSTOP);
    return ok;
}

int PrintProjectCommands::SaveLayout() {
    // Without a path yet, the first save has to ask for one.
    if (!document_.path[0])
        return SaveLayoutAs();
    return Write(nullptr);
}

int PrintProjectCommands::SaveLayoutAs() {
    if (!canvas_)
        return 0;
    char path[MAX_PATH] = "";
    if (!ShowSavePrintProjectDialog(owner_, path))
        return 0;
    return Write(path);
}

}  // namespace print
