// The print window's project commands: new, open, save and save as, the
// open of a file handed over or dropped, and the question to save changes
// before a layout is replaced. The print frame owns one and routes its menu
// commands and window messages to it.
#pragma once

#include "PrintProjectFile.h"

#include <functional>

namespace print {

class PrintProjectCommands {
public:
    // `owner` owns the dialogs and message boxes; `model` and `canvas` (not
    // owned) are the printer model and the page view, the canvas null while
    // there is no page view.
    PrintProjectCommands(HWND owner, PrinterModel* model, LayoutCanvas* canvas, ProjectEnvironment env);

    void SetCanvas(LayoutCanvas* canvas) { canvas_ = canvas; }
    void SetProjectPageMode(int on) { projectPages_ = on ? 1 : 0; }
    // Makes print the current module before the question shows; 0 when the
    // switch is refused. Unset: print is current.
    void SetMakeCurrent(std::function<int()> makeCurrent) { makeCurrent_ = std::move(makeCurrent); }
    // Runs after the canvas was cleared or a layout applied: the frame
    // rebuilds its photo strip and refreshes its panels and toolbar.
    void SetLayoutReplaced(std::function<void()> replaced) { replaced_ = std::move(replaced); }

    PrintDocument& Document() { return document_; }
    // The canvas changed, a photo was handed over or project pages came in.
    void MarkModified() { document_.modified = 1; }

    // 1 when the layout may be replaced (saved, or nothing to lose), 0 when
    // the user chose not to save, -1 to keep the layout as it is.
    int AskSaveChanges();
    int NewLayout();
    int OpenLayout();
    // A ".ppd" handed over by the host or dropped on the page view.
    int OpenHandedOver(const char* path);
    // Reads and applies the file; 0, with nothing changed, when it is not a
    // print project this module reads.
    int LoadLayoutFile(const char* path);
    // 1 when the layout was written.
    int SaveLayout();
    int SaveLayoutAs();

private:
    int Write(const char* newPath);

    HWND owner_;
    PrinterModel* model_;
    LayoutCanvas* canvas_;
    ProjectEnvironment env_;
    PrintDocument document_;
    int projectPages_ = 0;
    std::function<int()> makeCurrent_;
    std::function<void()> replaced_;
};

}  // namespace print
