/*
 * Keeps one record per layer in a doubly linked list whose positions count from 1. Each node owns
 * its source picture and mask, and every removal goes through freeNode so that these go with it.
 * The current_ pointer and the node's own current flag have to change together, as do head_, tail_
 * and count_.
 */
#include "project_engine/LayerInfoList.h"

#include "win32/memory.h"

#include <cstring>

void LayerInfoNode::SetSource(HGLOBAL picture, HGLOBAL mask) {
    // Takes over both handles. Passing a handle that is already stored keeps it alive instead of
    // freeing it.
    if (sourcePicture && sourcePicture != picture)
        GlobalFree(sourcePicture);
    if (sourceMask && sourceMask != mask)
        GlobalFree(sourceMask);
    sourcePicture = picture;
    sourceMask = mask;
}

namespace {

void freeNode(LayerInfoNode* node) {
    node->SetSource(nullptr, nullptr);
    delete node;
}

}  // namespace

LayerInfoList::~LayerInfoList() { Clear(); }

LayerInfoNode* LayerInfoList::makeNode(const char* sourcePath, int sourceLayer) {
    auto* node = new LayerInfoNode;
    if (sourcePath) {
        std::strncpy(node->sourcePath, sourcePath, MAX_PATH - 1);
        // strncpy writes no terminator when the path fills the buffer.
        node->sourcePath[MAX_PATH - 1] = '\0';
    }
    node->sourceLayer = sourceLayer;
    ResetLayerTransform(node);
    return node;
}

int LayerInfoList::Append(const char* sourcePath, int sourceLayer, bool atFront) {
    LayerInfoNode* node = makeNode(sourcePath, sourceLayer);
    if (!head_) {
        head_ = tail_ = node;
    } else if (atFront) {
        node->next = head_;
        head_->previous = node;
        head_ = node;
    } else {
        node->previous = tail_;
        tail_->next = node;
        tail_ = node;
    }
    // The new node becomes the current one here, whereas InsertAt leaves the current node alone
    // unless it hands over to Append.
    if (current_)
        current_->current = 0;
    current_ = node;
    node->current = 1;
    ++count_;
    return 1;
}

int LayerInfoList::InsertAt(const char* sourcePath, int sourceLayer, int position) {
    if (position <= 1 || !head_)
        return Append(sourcePath, sourceLayer, true);
    // The node goes behind this position, and a position past the end is cut to the last node:
    // with 5 nodes, position 9 gives 5 and the new node becomes the tail. The result is the
    // predecessor's position, not the new node's.
    int after = position - 1 > count_ ? count_ : position - 1;
    LayerInfoNode* prev = GetAt(after);
    LayerInfoNode* node = makeNode(sourcePath, sourceLayer);
    node->previous = prev;
    node->next = prev->next;
    if (prev->next)
        prev->next->previous = node;
    else
        tail_ = node;
    prev->next = node;
    ++count_;
    return after;
}

int LayerInfoList::RemoveCurrentNode() {
    if (!count_ || !current_)
        return 0;
    LayerInfoNode* node = current_;
    LayerInfoNode* next = node->next;
    if (node == head_)
        head_ = next;
    if (node == tail_)
        tail_ = node->previous;
    if (node->previous)
        node->previous->next = next;
    if (next)
        next->previous = node->previous;
    // The following node becomes current; after removing the tail there is no current node.
    current_ = next;
    if (current_)
        current_->current = 1;
    freeNode(node);
    --count_;
    return 1;
}

void LayerInfoList::Clear() {
    for (LayerInfoNode* n = head_; n;) {
        LayerInfoNode* next = n->next;
        freeNode(n);
        n = next;
    }
    head_ = tail_ = current_ = nullptr;
    count_ = 0;
}

int LayerInfoList::SetCurrent(int position) {
    LayerInfoNode* node = GetAt(position);
    if (!node)
        return 0;
    if (current_)
        current_->current = 0;
    current_ = node;
    node->current = 1;
    return 1;
}

LayerInfoNode* LayerInfoList::GetAt(int position) const {
    // A position of 0 or less is not refused: the loop does not run and the head is returned.
    if (!head_ || position > count_)
        return nullptr;
    LayerInfoNode* n = head_;
    for (int i = 1; i < position && n->next; ++i)
        n = n->next;
    return n;
}

int LayerInfoList::CurrentPosition() const {
    int i = 1;
    for (LayerInfoNode* n = head_; n; n = n->next, ++i)
        if (n == current_)
            return i;
    return 0;
}

void LayerInfoList::swapWithNext(LayerInfoNode* a) {
    // Needs a node after a. Both outer neighbours are read before any link changes, and a missing
    // one means head_ or tail_ has to move instead.
    LayerInfoNode* b = a->next;
    LayerInfoNode* before = a->previous;
    LayerInfoNode* after = b->next;
    if (before)
        before->next = b;
    else
        head_ = b;
    if (after)
        after->previous = a;
    else
        tail_ = a;
    b->previous = before;
    b->next = a;
    a->previous = b;
    a->next = after;
}

int LayerInfoList::MoveCurrentUp() {
    // The tail is the page's background, which never moves.
    if (!current_ || !current_->previous || current_ == tail_)
        return 0;
    swapWithNext(current_->previous);
    return 1;
}

int LayerInfoList::MoveCurrentDown() {
    // The node just before the tail may not move either, since the swap would lift the tail off
    // the end.
    if (!current_ || !current_->next || current_->next == tail_)
        return 0;
    swapWithNext(current_);
    return 1;
}

void LayerInfoList::ResetLayerTransform(LayerInfoNode* node) {
    if (!node)
        return;
    node->rotation = 0;
    node->mirrored = 0;
    node->zoom = 1.0;
}
