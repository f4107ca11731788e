#include "editing/PhotoEditWnd.h"

namespace {
PhotoEditWnd* g_canvas = nullptr;
}

void PhotoEditWnd::SetPendingEdit(const char* name) {
    pending_ = true;
    pendingName_ = name ? name : "";
}

void PhotoEditWnd::CommitPendingEdit() {
    if (pending_) {
        history_.push_back(pendingName_);
        pending_ = false;
        pendingName_.clear();
    }
    if (window_ && IsWindow(window_))
        InvalidateRect(window_, nullptr, FALSE);
}

const char* PhotoEditWnd::GetUndoName(int index) const {
    return index >= 0 && index < GetUndoCount() ? history_[size_t(index)].c_str() : nullptr;
}

PhotoEditWnd* GetCurrentCanvas() { return g_canvas; }
void SetCurrentCanvas(PhotoEditWnd* canvas) { g_canvas = canvas; }
