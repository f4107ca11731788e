// Layer transforms: for every layer of an open document its untransformed
// source bitmaps (held from the first transform on), its total turn, its
// total scale and two mirror flags, so that a layer turned or scaled again
// and again is rendered from its sources, never from the last result.
// Angles are radians, positive clockwise on the page.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <vector>

struct LayerTransform {
    HGLOBAL sourceImage = nullptr;  // the layer's image before any transform
    HGLOBAL sourceMask = nullptr;
    double angle = 0.0;
    double scale = 1.0;
    int sourcesHeld = 0;       // 1 when the two handles belong to this record
    int mirrored = 0;          // the layer is shown mirrored
    int documentMirrored = 0;  // toggled by every mirror of the whole document

    // Frees the held sources and returns the record to its defaults.
    void FreeSources();
};

// One record per layer that is not a floating selection, in layer order.
class LayerTransformList {
public:
    LayerTransformList() = default;
    ~LayerTransformList() { Clear(1); }
    LayerTransformList(const LayerTransformList&) = delete;
    LayerTransformList& operator=(const LayerTransformList&) = delete;

    // Walks the document's layers that are not floating: inserts a default
    // record at each position, or (insert 0) resets the record there without
    // freeing held sources.
    void Rebuild(HGLOBAL document, int insert);
    // A copy of `record` (or a default one) at `position`; later ones move up.
    void InsertAt(int position, const LayerTransform* record);
    // Overwrites the record at `position` with a copy (or the defaults); held
    // sources are not freed.
    void SetAt(int position, const LayerTransform* record);
    // Deletes the record (not its sources); ignored outside the list.
    void RemoveAt(int position);
    LayerTransform* GetAt(int position) const;
    void Clear(int freeSources);
    void Swap(int i, int j);
    void Reset(HGLOBAL document, int freeSources);
    // Whole-document turns (delta, mirror 0) and mirrors (0, mirror 1).
    void ApplyToAll(double angleDelta, int mirror);
    int Count() const { return static_cast<int>(records_.size()); }

    // The position of layer `index`'s record: its index less the floating
    // layers above it; -1 for a floating layer or no layer.
    static int PositionOf(HGLOBAL document, int index);

private:
    std::vector<LayerTransform*> records_;
};

// Renders the active layer from the record; 1, or 0 without a document or
// active layer. The record is not changed.
int RenderLayerFromTransform(HGLOBAL document, const LayerTransform* record);
// The text layer (kinds 2 and 9) turned from one angle to another, or its
// point size scaled from one scale to another, then rendered again.
void RotateTextLayer(HGLOBAL document, double from, double to);
void ScaleTextLayer(HGLOBAL document, double from, double to);
