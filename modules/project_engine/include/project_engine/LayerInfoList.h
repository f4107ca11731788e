// One node per page layer, in layer order (node 1 is layer 0, the top): the
// file the layer's picture came from, its untransformed picture and mask
// (owned by the node) and the photo transform. Positions are 1-based.
#pragma once

#include "win32.h"

#include <cstdint>

struct LayerInfoNode {
    char sourcePath[MAX_PATH] = {};
    char secondText[MAX_PATH] = {};
    HGLOBAL sourcePicture = nullptr;
    HGLOBAL sourceMask = nullptr;
    // Layer of a multi-layer source file; -1 when its layers were merged.
    int32_t sourceLayer = 0;
    // Degrees 0..359, counter-clockwise on screen.
    int32_t rotation = 0;
    int32_t mirrored = 0;
    double zoom = 1.0;
    int32_t current = 0;
    LayerInfoNode* next = nullptr;
    LayerInfoNode* previous = nullptr;

    bool HasTransform() const { return rotation != 0 || mirrored != 0 || zoom != 1.0; }
    // Replaces the untransformed picture and mask (the old ones are freed).
    void SetSource(HGLOBAL picture, HGLOBAL mask);
};

class LayerInfoList {
public:
    LayerInfoList() = default;
    ~LayerInfoList();
    LayerInfoList(const LayerInfoList&) = delete;
    LayerInfoList& operator=(const LayerInfoList&) = delete;

    // A new node (path copied, empty for null; transform reset) as the first
    // or the last node; it becomes current. 1.
    int Append(const char* sourcePath, int sourceLayer, bool atFront);
    // A new node linked after node n-1 (after the last when the list is
    // shorter); n <= 1 or an empty list appends at the front. Current does
    // not change. The position of the node it was linked after (1 for a
    // front append, which makes the new node current as Append does).
    int InsertAt(const char* sourcePath, int sourceLayer, int position);
    // Unlinks and frees the current node; the next node becomes current. 0
    // on an empty list or without a current node, else 1.
    int RemoveCurrentNode();
    void Clear();
    // Node n becomes current (the first for n <= 1); 0 when empty or n > count.
    int SetCurrent(int position);
    // Node n (the first for n <= 1), or null when empty or n > count.
    LayerInfoNode* GetAt(int position) const;
    HGLOBAL GetCurrentPicture() const { return current_ ? current_->sourcePicture : nullptr; }
    // Swap the current node with its neighbour toward the front or the back;
    // 0 when that neighbour is missing, or when the move would take the tail.
    int MoveCurrentUp();
    int MoveCurrentDown();
    static void ResetLayerTransform(LayerInfoNode* node);

    int Count() const { return count_; }
    LayerInfoNode* Head() const { return head_; }
    LayerInfoNode* Tail() const { return tail_; }
    LayerInfoNode* Current() const { return current_; }
    // The 1-based position of the current node, 0 without one.
    int CurrentPosition() const;

private:
    LayerInfoNode* makeNode(const char* sourcePath, int sourceLayer);
    // Swaps `a` with the node right after it.
    void swapWithNext(LayerInfoNode* a);

    int count_ = 0;
    LayerInfoNode* head_ = nullptr;
    LayerInfoNode* tail_ = nullptr;
    LayerInfoNode* current_ = nullptr;
};
