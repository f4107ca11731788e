// The page edit window's undo: recording a step before a change, committing
// it after, and undoing, redoing and applying steps of the page's history.
#include "project_engine/ProjectEditWnd.h"

#include "PageLock_p.h"
#include "EditWnd_p.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/TextLayer.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace edit_wnd;

namespace {

constexpr int kStringBlankBackground = 1549;

// Formats with a size limit, so a name longer than the destination is cut and still ends in a
// zero; a null source gives an empty string.
void copyText(char* to, std::size_t size, const char* from) { std::snprintf(to, size, "%s", from ? from : ""); }

// Moves ownership out of a stored field. Zeroing the field keeps a later release of the same
// snapshot or layer from freeing the handle a second time.
HGLOBAL take(uint32_t& field) {
    HGLOBAL h = OrloHandleFromField(field);
    field = 0;
    return h;
}

// A real copy, so the snapshot and the page can each free their own; an empty field gives null.
HGLOBAL duplicate(uint32_t field) { return field ? OrloDibDuplicate(OrloHandleFromField(field)) : nullptr; }

// The type that undoes a step, and the layer it is about afterwards.
void reverseOf(const UndoSnapshot& s, int* type, int* index) {
    *type = s.type;
    *index = s.layerIndex;
    // A move's place changes with its direction: a move up recorded at 3 is reversed as a move
    // down at 2, and reversing that gives a move up at 3 again. The types that fall to the
    // default, such as a modified layer, are their own reverse.
    switch (s.type) {
    case kStepMovedUp: *type = kStepMovedDown, *index = s.layerIndex - 1; break;
    case kStepMovedDown: *type = kStepMovedUp, *index = s.layerIndex + 1; break;
    case kStepInserted: *type = kStepRemoved; break;
    case kStepRemoved: *type = kStepInserted; break;
    default: break;
    }
}

}  // namespace

// ---- recording ----

void ProjectEditWnd::RecordStep(int index, int type) {
    // Fills pending_ from the page as it stands, so it has to run before the change. Nothing
    // reaches the history until CommitStep or undoRedo hands pending_ over; on an early return
    // pendingRecorded_ stays false and a following commit does nothing.
    if (!page_ || !layers_)
        return;
    // An uncommitted step may still hold handles. They must go before the memset, which would lose
    // them.
    UndoHistory::ReleaseSnapshot(&pending_);
    std::memset(&pending_, 0, sizeof pending_);
    pendingRecorded_ = false;
    pending_.type = type;
    if (type == kStepMovedUp || type == kStepMovedDown) {
        // Only the place; the group number keeps the step inside its action.
        pending_.layerIndex = index;
        // Steps of one action are numbered upward, and undoRedo takes the top step's number plus
        // one as the count to run: steps 0, 1 and 2 are undone as three.
        pending_.groupStep = groupCounter_++;
        pendingRecorded_ = true;
        return;
    }
    PageLock p(page_);
    if (!p)
        return;
    // An index without a layer falls back to the active one. undoRedo meets this when a removed
    // layer lay at the very end, and puts the intended index back afterwards.
    if (index < 0 || index >= p.count())
        index = p->activeLayer;
    if (index < 0 || index >= p.count())
        return;
    const tagLAYER& l = p->layers[index];
    pending_.layerIndex = index;
    pending_.x = l.x;
    pending_.y = l.y;
    copyText(pending_.layerName, sizeof pending_.layerName, l.name);
    pending_.visible = l.visible;
    pending_.kind = l.type;
    // The memset left 0 here; a layer without a node counts as unscaled.
    pending_.zoom = 1.0;
    const LayerInfoNode* n = node(index);
    const bool replacing = type == kStepReplacedFile || type == kStepReplacedMemory;
    if (l.type == ORLO_LAYER_TEXT && l.text) {
        // The live text object is changed in place by later edits, so the snapshot needs its own
        // clone.
        pending_.textObject = OrloFieldFromHandle(CloneTextObject(OrloHandleFromField(l.text)));
    } else if (n && (n->sourcePath[0] || !replacing)) {
        pending_.sourceLayer = n->sourceLayer;
        copyText(pending_.sourcePath, sizeof pending_.sourcePath, n->sourcePath);
    }
    // A photo without a file keeps its pictures; so does a removed picture
    // layer without one, which could not come back otherwise.
    const bool keepPictures = l.type != ORLO_LAYER_TEXT && (!n || !n->sourcePath[0]) &&
                              (replacing || type == kStepRemoved);
    if (keepPictures) {
        // The node's source picture is the one before zoom, rotation and mirroring, so it is
        // preferred to the layer's image. The mask comes from the same place as the picture: a
        // node picture without a mask is not paired with the layer's.
        const bool fromNode = n && n->sourcePicture;
        pending_.sourcePicture = OrloFieldFromHandle(fromNode ? OrloDibDuplicate(n->sourcePicture) : duplicate(l.image));
        pending_.sourceMask = OrloFieldFromHandle(fromNode ? (n->sourceMask ? OrloDibDuplicate(n->sourceMask) : nullptr)
                                                           : duplicate(l.mask));
    }
    if (n) {
        pending_.zoom = n->zoom;
        pending_.rotation = n->rotation;
        pending_.mirrored = n->mirrored;
        copyText(pending_.secondText, sizeof pending_.secondText, n->secondText);
    }
    pending_.groupStep = groupCounter_++;
    pendingRecorded_ = true;
}

// Pushes what RecordStep left in pending_. Clearing the flag makes a second call without a new
// recording harmless.
void ProjectEditWnd::CommitStep() {
    if (!pendingRecorded_)
        return;
    History()->Push(&pending_);
    pendingRecorded_ = false;
    ++recordedSteps_;
    UpdateUndoButtons();
    if (hwnd_)
        UserWnd::SetFocus();
    SetProjectModified(1);
    pageChanged_ = true;
}

// ---- histories ----

UndoHistory* ProjectEditWnd::History() {
    if (currentPage_ < 0)
        currentPage_ = 0;
    while (int(histories_.size()) <= currentPage_)
        histories_.push_back(std::make_unique<UndoHistory>());
    return histories_[std::size_t(currentPage_)].get();
}

void ProjectEditWnd::SetCurrentPageIndex(int page) {
    currentPage_ = std::max(0, page);
    History();
    UpdateUndoButtons();
}

void ProjectEditWnd::AddPageHistory() {
    // Makes sure the current page has an entry, so the insert position one past it is at most the
    // end of the list.
    History();
    histories_.insert(histories_.begin() + currentPage_ + 1, std::make_unique<UndoHistory>());
}

void ProjectEditWnd::MovePageHistory(int from, int to) {
    const int count = int(histories_.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    auto moved = std::move(histories_[std::size_t(from)]);
    // The target is the place after the removal: moving 0 to 2 in A, B, C leaves B, C and then
    // appends A. The current page index is left alone.
    histories_.erase(histories_.begin() + from);
    histories_.insert(histories_.begin() + to, std::move(moved));
}

void ProjectEditWnd::DropPageHistories(int page) {
    // A negative page forgets the steps of the whole album; a page beyond the list has no history
    // yet and needs no erasing.
    if (page < 0) {
        histories_.clear();
        currentPage_ = 0;
    } else if (page < int(histories_.size())) {
        histories_.erase(histories_.begin() + page);
        if (page == 0)
            currentPage_ = 0;
    }
    UpdateUndoButtons();
}

void ProjectEditWnd::UpdateUndoButtons() {
    HWND toolbar = TrlFindScreen(GetProjectModuleNames().toolbarScreen);
    if (!toolbar)
        return;
    // Peeking with null asks whether a step exists without copying it out.
    UndoHistory* h = History();
    if (HWND undo = TrlFindControl(toolbar, "Undo"))
        EnableWindow(undo, h->PeekUndo(nullptr) ? TRUE : FALSE);
    if (HWND redo = TrlFindControl(toolbar, "Redo"))
        EnableWindow(redo, h->PeekRedo(nullptr) ? TRUE : FALSE);
}

// ---- undo and redo ----

int ProjectEditWnd::Undo() { return undoRedo(false); }
int ProjectEditWnd::Redo() { return undoRedo(true); }

// Runs a whole action. For each step it peeks to learn the reverse type, records the present state
// as that reverse, exchanges the two in the history, then applies the old state. The steps
// recorded on the way are numbered afresh, so the opposite command finds an action to run back.
int ProjectEditWnd::undoRedo(bool redo) {
    UndoHistory* h = History();
    UndoSnapshot top{};
    if (!page_ || !(redo ? h->PeekRedo(&top) : h->PeekUndo(&top)))
        return 0;
    // The copy shares the history's handles: it is read, never released.
    const int steps = top.groupStep + 1;
    // Separates the reverse steps from whatever was recorded before.
    BeginUndoGroup();
    int lastIndex = -1;
    for (int k = 0; k < steps; ++k) {
        UndoSnapshot next{};
        if (!(redo ? h->PeekRedo(&next) : h->PeekUndo(&next)))
            break;
        int type = 0, index = 0;
        reverseOf(next, &type, &index);
        // Must come before ApplyStep, which overwrites the state needed to go the other way.
        RecordStep(index, type);
        if (!pendingRecorded_)
            break;
        // A removed layer's place is recorded as it was, whatever lies there now.
        pending_.layerIndex = index;
        UndoSnapshot old{};
        if (!(redo ? h->Redo(&old, &pending_) : h->Undo(&old, &pending_)))
            break;
        // The history has taken pending_ over, so it no longer counts as waiting for a commit.
        pendingRecorded_ = false;
        lastIndex = old.layerIndex;
        ApplyStep(&old);
        // ApplyStep zeroes the fields whose handles it moved to the page; this frees what is left.
        UndoHistory::ReleaseSnapshot(&old);
    }
    // Needed when the loop broke off after recording a step the history did not take.
    UndoHistory::ReleaseSnapshot(&pending_);
    pendingRecorded_ = false;
    // The next change by the user must not join the action just run.
    BeginUndoGroup();
    UpdateSelection(0);
    UpdateUndoButtons();
    SetProjectModified(1);
    syncCaptionOption(lastIndex);
    repaint();
    return 1;
}

// The caption option follows a caption the step showed or hid; with captions
// hidden a caption cannot stay current.
void ProjectEditWnd::syncCaptionOption(int index) {
    bool caption = false, visible = false;
    {
        // Leaves the option alone for -1 (no step was applied), for an index past the end, and for
        // layers that are not captions.
        PageLock p(page_);
        if (!p || index < 0 || index >= p.count() || !IsCaptionName(p->layers[index].name))
            return;
        caption = true;
        visible = p->layers[index].visible != 0;
    }
    if (HWND option = TrlFindScreen("folivra_custoption"))
        TrlSetCheck(option, "ShowCaptions", visible ? 1 : 0);
    const int current = CurrentLayer();
    bool currentIsCaption = false;
    {
        PageLock p(page_);
        currentIsCaption = p && current >= 0 && current < p.count() && IsCaptionName(p->layers[current].name);
    }
    if (caption && !visible && currentIsCaption)
        SelectFirstSlot();
}

// ---- applying a step ----

void ProjectEditWnd::ApplyStep(UndoSnapshot* s) {
    if (!s || !page_ || !layers_)
        return;
    pageChanged_ = true;
    const int i = s->layerIndex;
    // The order steps exchange the layers directly: undoing a move may take a
    // layer past one the order commands would refuse, as the move itself did.
    if (s->type == kStepMovedUp) {
        // The layer now lies one above its recorded place: for a move up recorded at 3, layers 2
        // and 3 change places and 3 becomes current.
        exchangeWithLower(i - 1);
        return;
    }
    if (s->type == kStepMovedDown) {
        exchangeWithLower(i);
        // The exchange leaves the lower layer current, but here the layer that moved back is the
        // upper one.
        SetCurrentLayer(i);
        return;
    }
    // Whole-page steps (a page turn) are not recorded by this editor.
    if (i < 0)
        return;
    // Undoing an insertion needs just the index; the node test skips an index that holds no layer.
    if (s->type == kStepInserted) {
        if (node(i))
            RemoveLayer(i, 0);
        return;
    }
    // A reinserted layer has default values, so control goes on below to restore its position,
    // texts and transform.
    if (s->type == kStepRemoved && !reinsertLayer(s))
        return;
    LayerInfoNode* n = node(i);
    if (!n)
        return;
    const bool replacing = s->type == kStepReplacedFile || s->type == kStepReplacedMemory;
    if (replacing && !restoreSource(s, n))
        return;

    // Remembered here because the field is zeroed once the layer takes the text. A reinserted text
    // has already handed its object over, so it does not count as carried.
    const bool carriedText = s->textObject != 0;
    bool visibilityChanged = false;
    {
        PageLock p(page_);
        if (!p || i >= p.count())
            return;
        tagLAYER& l = p->layers[i];
        if (l.visible != s->visible) {
            visibilityChanged = true;
            l.visible = s->visible;
            p->activeLayer = i;
            // A mask directly above its photo is shown and hidden with it.
            if (i > 0 && IsMaskName(p->layers[i - 1].name))
                p->layers[i - 1].visible = s->visible;
            if (IsBackgroundName(l.name))
                if (HWND screen = TrlFindScreen("folivra_screenproject")) {
                    char box[256] = {};
                    // The check box means a blank background, so it is the opposite of the layer's
                    // visibility.
                    if (ResLibrary::LoadString(kStringBlankBackground, box, sizeof box) > 0)
                        TrlSetCheck(screen, box, s->visible ? 0 : 1);
                }
        }
    }
    if (visibilityChanged) {
        layers_->SetCurrent(nodePosition(i));
        // A modified step that differs in visibility is taken as a show or hide alone; position,
        // text and transform stay as they are.
        if (s->type == kStepModified)
            return;
    }
    PageLock p(page_);
    tagLAYER& l = p->layers[i];
    if (s->type == kStepModified && carriedText) {
        // The layer's current text is freed and the snapshot's moves in, with its field zeroed so
        // that undoRedo does not free it. The node's source picture showed the old text and is
        // dropped; a transform below starts from the new rendering.
        FreeTextObject(take(l.text));
        l.text = s->textObject;
        s->textObject = 0;
        RenderTextLayer(&l, 0);
        n->SetSource(nullptr, nullptr);
    }
    l.type = s->kind;
    l.x = s->x;
    l.y = s->y;
    copyText(l.name, sizeof l.name, s->layerName);
    copyText(n->secondText, sizeof n->secondText, s->secondText);
    // With text, source and transform unchanged the pictures are still right, so undoing a plain
    // drag ends here.
    if (!carriedText && !replacing && n->zoom == s->zoom && n->rotation == s->rotation && n->mirrored == s->mirrored)
        return;
    n->zoom = s->zoom;
    n->rotation = s->rotation;
    n->mirrored = s->mirrored;
    if (!n->sourcePicture) {
        if (!n->HasTransform())
            return;
        // The present image becomes the source for the transform. It is duplicated because the
        // layer's own image is freed further down.
        n->SetSource(duplicate(l.image), duplicate(l.mask));
    }
    HGLOBAL shown = nullptr, shownMask = nullptr;
    // The old pictures are freed only after the transform has succeeded; on failure the layer
    // keeps showing them.
    if (!TransformLayerDib(*n, n->sourcePicture, n->sourceMask, &shown, &shownMask))
        return;
    freeDib(take(l.image));
    freeDib(take(l.mask));
    l.image = OrloFieldFromHandle(shown);
    l.mask = OrloFieldFromHandle(shownMask);
}

// Exchanges layers a and a + 1 in the page and then their nodes in the list, since both must keep
// the same order. It leaves a + 1 current, and does nothing when either place is outside the page.
void ProjectEditWnd::exchangeWithLower(int a) {
    {
        PageLock p(page_);
        if (!p || a < 0 || a + 1 >= p.count())
            return;
        std::swap(p->layers[a], p->layers[a + 1]);
    }
    layers_->SetCurrent(nodePosition(a));
    layers_->MoveCurrentDown();
    SetCurrentLayer(a + 1);
}

// Brings a removed layer back from the first source the snapshot has: its text object, its kept
// pictures, or its file. On failure the snapshot keeps its handles, and undoRedo releases them.
bool ProjectEditWnd::reinsertLayer(UndoSnapshot* s) {
    const int i = s->layerIndex;
    if (s->textObject && s->kind == ORLO_LAYER_TEXT) {
        tagLAYER l{};
        l.text = s->textObject;
        if (!RenderTextLayer(&l, 0)) {
            freeDib(take(l.image));
            freeDib(take(l.mask));
            return false;
        }
        // The text object stays the snapshot's until the page holds it.
        l.visible = 1;
        l.flag288 = 3;
        l.opacity = 100;
        l.type = ORLO_LAYER_TEXT;
        copyText(l.name, sizeof l.name, s->layerName);
        if (InsertLayer(l, i, 0) < 0) {
            l.text = 0;
            freeDib(take(l.image));
            freeDib(take(l.mask));
            return false;
        }
        s->textObject = 0;
        return true;
    }
    if (s->sourcePicture) {
        tagLAYER l{};
        // These handles are borrowed until the insertion succeeds, so the failure path frees
        // nothing; on success the snapshot's fields are zeroed.
        l.image = s->sourcePicture;
        l.mask = s->sourceMask;
        l.visible = 1;
        l.opacity = 100;
        l.type = s->kind;
        copyText(l.name, sizeof l.name, s->layerName);
        if (InsertLayer(l, i, 0) < 0)
            return false;
        s->sourcePicture = s->sourceMask = 0;
        return true;
    }
    return s->sourcePath[0] && InsertFileLayer(s->sourceLayer, s->sourcePath, i, 0, 0) >= 0;
}

// Gives the node its earlier source picture, from the kept copy or by opening the file again. The
// node is not touched until a usable picture is at hand.
bool ProjectEditWnd::restoreSource(UndoSnapshot* s, LayerInfoNode* n) {
    if (s->sourcePicture) {
        n->SetSource(take(s->sourcePicture), take(s->sourceMask));
        // Kept pictures stand for a photo without a file, so the link to the replacing file is
        // cleared too.
        n->sourceLayer = 0;
        n->sourcePath[0] = '\0';
        return true;
    }
    if (!s->sourcePath[0])
        return false;
    HGLOBAL image = OrloOpenFileAsImage(s->sourcePath, 0, nullptr);
    if (!image)
        return false;
    HGLOBAL picture = nullptr, mask = nullptr;
    int used = s->sourceLayer;
    const bool took = takePicture(image, s->sourceLayer, &picture, &mask, &used);
    OrloImageDelete(image);
    if (!took || !makeTrueColour(&picture)) {
        // Either may have been taken before the failure; the node does not own them yet.
        freeDib(picture);
        freeDib(mask);
        return false;
    }
    n->SetSource(picture, mask);
    copyText(n->sourcePath, sizeof n->sourcePath, s->sourcePath);
    n->sourceLayer = s->sourceLayer;
    return true;
}

// ---- in-place text editing ----

void ProjectEditWnd::BeginTextEdit(int newText) {
    if (!page_ || !layers_)
        return;
    // Starts a new action, so undoing the edit does not take earlier steps with it.
    BeginUndoGroup();
    newText_ = newText != 0;
    textEditing_ = true;
    FreeTextObject(editCopy_);
    editCopy_ = nullptr;
    const int index = CurrentLayer();
    HGLOBAL existing = nullptr;
    int pageWidth = 0, pageHeight = 0;
    {
        PageLock p(page_);
        if (!p)
            return;
        pageWidth = p->width;
        pageHeight = p->height;
        if (!newText_ && index >= 0 && index < p.count() && p->layers[index].type == ORLO_LAYER_TEXT)
            existing = OrloHandleFromField(p->layers[index].text);
    }
    if (existing) {
        // Kept for a cancel; the step is committed when the edit ends.
        editCopy_ = CloneTextObject(existing);
        // Recorded before typing begins, because the text object is changed in place from here on.
        RecordStep(index, kStepModified);
        return;
    }
    // Also reached when an edit was asked for but the current layer is not text; it then counts as
    // new text, which a cancel removes.
    newText_ = true;
    tagLAYER l{};
    l.text = OrloFieldFromHandle(NewTextObject());
    if (!l.text)
        return;
    l.visible = 1;
    l.flag288 = 3;
    l.opacity = 100;
    l.type = ORLO_LAYER_TEXT;
    copyText(l.name, sizeof l.name, "Text");
    RenderTextLayer(&l, pageWidth);
    int w = 0, h = 0;
    OrloDibGetSize(OrloHandleFromField(l.image), &w, &h);
    const double zoom = view_.zoom > 0 ? view_.zoom : 1.0;
    // Puts the text 5 view pixels from the page's top left corner, converted to page pixels. Layer
    // y counts from the bottom: with page height 300, text height 20, origin 0 and zoom 1, y is
    // 300 - 20 - 5 = 275.
    l.x = int((5 - view_.origin.x) / zoom);
    l.y = int(pageHeight - h - (5 - view_.origin.y) / zoom);
    if (InsertLayer(l, 0, 0) < 0) {
        // The page did not take the layer, so its handles are still owned here.
        FreeTextObject(take(l.text));
        freeDib(take(l.image));
        freeDib(take(l.mask));
    }
}

void ProjectEditWnd::EndTextEdit(int cancel) {
    if (!textEditing_)
        return;
    textEditing_ = false;
    const int index = CurrentLayer();
    if (cancel) {
        // A cancelled edit leaves no step in the history.
        UndoHistory::ReleaseSnapshot(&pending_);
        pendingRecorded_ = false;
        if (newText_) {
            RemoveLayer(index, 0);
            SelectNextVisibleLayer();
        } else if (editCopy_) {
            PageLock p(page_);
            if (p && index >= 0 && index < p.count()) {
                tagLAYER& l = p->layers[index];
                int before = 0, after = 0, h = 0;
                OrloDibGetSize(OrloHandleFromField(l.image), &before, &h);
                FreeTextObject(take(l.text));
                // The copy moves into the layer; the member is cleared so that the cleanup below
                // does not free it.
                l.text = OrloFieldFromHandle(editCopy_);
                editCopy_ = nullptr;
                RenderTextLayer(&l, 0);
                OrloDibGetSize(OrloHandleFromField(l.image), &after, &h);
                if (IsCaptionName(l.name))
                    l.x += (before - after) / 2;
                else
                    ClampLayerPosition(*p.get(), l);
            }
        }
        pageChanged_ = true;
    } else {
        char text[2601] = {};
        {
            PageLock p(page_);
            if (p && index >= 0 && index < p.count() && p->layers[index].text)
                OrloTextGetString(OrloHandleFromField(p->layers[index].text), text, sizeof text);
        }
        // Text left blank means the layer is removed. A new text that stays blank leaves no step
        // at all.
        if (!text[0] || IsOnlyLineBreaks(text)) {
            if (!newText_ && pendingRecorded_) {
                // The state recorded when the edit began, so undo brings back the text it had.
                pending_.type = kStepRemoved;
                CommitStep();
            }
            RemoveLayer(index, 0);
            SelectNextVisibleLayer();
        } else if (newText_) {
            // The step needs the layer's final index; the text itself is captured for redo when
            // the insertion is undone.
            RecordStep(index, kStepInserted);
            CommitStep();
        } else {
            // Commits the state from before the edit, even if the text ended up the same.
            CommitStep();
        }
    }
    UndoHistory::ReleaseSnapshot(&pending_);
    pendingRecorded_ = false;
    FreeTextObject(editCopy_);
    editCopy_ = nullptr;
    if (hwnd_)
        UserWnd::SetFocus();
    newText_ = true;
    pageChanged_ = true;
}
