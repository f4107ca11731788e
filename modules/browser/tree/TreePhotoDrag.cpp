/*
 * Forwards the steps of a photo drag to the folder tree that is current at that moment. The tree
 * is looked up anew on every call, so the single static adapter holds no pointer that could
 * outlast a tree window.
 */
#include "TreePhotoDrag.h"

#include "FolderTree.h"

namespace browser {

namespace {

class TreeDropTarget : public PhotoDragTarget {
public:
    HWND Window() override {
        FolderTree* tree = CurrentFolderTree();
        return tree ? tree->TreeWindow() : nullptr;
    }
    void BeginDrag() override {
        if (FolderTree* tree = CurrentFolderTree())
            tree->BeginDrag(nullptr);
    }
    void DragOver(POINT point) override {
        if (FolderTree* tree = CurrentFolderTree())
            tree->DragOver(point.x, point.y);
    }
    int IsDragging() override {
        FolderTree* tree = CurrentFolderTree();
        return tree ? tree->IsDragging() : 0;
    }
    void DropTargetFolder(char* buffer, int size) override {
        FolderTree* tree = CurrentFolderTree();
        // lstrcpynA writes at most size - 1 characters and a terminator; without a tree or a drop
        // target item the caller gets an empty string.
        if (buffer && size > 0)
            lstrcpynA(buffer, tree && tree->DropTargetItem() ? tree->DropTargetPath().c_str() : "", size);
    }
    void Drop(const char* paths) override {
        if (FolderTree* tree = CurrentFolderTree())
            tree->Drop(paths);
    }
};

}  // namespace

PhotoDragTarget* FolderTreePhotoDragTarget() {
    static TreeDropTarget target;
    return &target;
}

}  // namespace browser
