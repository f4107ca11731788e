// Project pages: a layered image whose layers are named slots. A layer's name
// has five fields joined by "//": base name (slot family and number), the
// hand-over index of the photo that filled it, a reserved field, the slot kind
// ("Type_NoDel", "Type_Cont" or empty) and the slot rectangle "x,y,w,h".
//
// Page functions take the page's movable block; a null or unlockable page
// gives the failure value (0, -1 or null) and changes nothing.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <array>
#include <string>

class LayerInfoList;
struct LayerInfoNode;

inline constexpr int kLayerNameFieldCount = 5;
inline constexpr int kLayerNameSize = 256;

inline constexpr char kPhotoSlotPrefix[] = "My Photo-";
inline constexpr char kMaskPrefix[] = "Mask-";
inline constexpr char kCaptionPrefix[] = "Caption";
inline constexpr char kBackgroundName[] = "background";
inline constexpr char kSlotKindNoDelete[] = "Type_NoDel";
inline constexpr char kSlotKindContent[] = "Type_Cont";

// The five fields of a layer name; missing ones are empty.
struct LayerNameFields {
    std::array<std::string, kLayerNameFieldCount> field;
    std::string& operator[](int i) { return field[i]; }
    const std::string& operator[](int i) const { return field[i]; }
};

// Splits at each "//"; at most five fields are read (the fifth keeps the rest).
LayerNameFields SplitLayerName(const char* name);
// Joins the fields with "//" into `out` (kLayerNameSize bytes), cut to fit.
void JoinLayerName(const LayerNameFields& fields, char* out);
// Field 2 as a number: -1 when empty or not a number.
int GetLayerNameNumber(const char* name);
// Writes field 2 as "%d" (a negative number empties it).
void SetLayerNameNumber(char* name, int number);
// Field 5 as x, y, w, h: true when it holds four numbers.
bool ParseSlotRect(const std::string& field, int* x, int* y, int* w, int* h);

// Family tests, case-insensitive.
int IsPhotoSlotName(const char* name);
int IsMaskName(const char* name);
int IsCaptionName(const char* name);
int IsBackgroundName(const char* name);
// The slot number: the one or two digits after the family prefix, or -1.
int SlotNumberOf(const char* name);
// True when `name` begins with the prefix, then the number, then anything but
// a digit: slot 1 is not found in "My Photo-12".
bool NameHasSlot(const char* name, const char* prefix, int number);

// Frame and edge layers are those whose source file lies in the program's
// content folders "Contents\Project\Frames" and "Contents\Project\Edges".
int IsFramePath(const char* sourcePath);
int IsEdgePath(const char* sourcePath);
// The content folder (with its trailing backslash) those lie in: the running
// program's folder + "Contents\\" unless another is set; null or empty goes
// back to the program's.
void SetContentFolder(const char* folder);
// The folder in use into `out` (MAX_PATH); 0 when the program's cannot be had.
int GetContentFolder(char* out);

// Copies the whole page block into `destination` (sizeof(LayeredImage)
// bytes); 1, or 0 when either is null.
int CopyLayeredImageBlock(HGLOBAL page, LayeredImage* destination);
// Top-down bounds of a layer; an index outside the page (or -1) means the
// active layer. 1, or 0 when the page cannot be read.
int GetLayerBounds(HGLOBAL page, RECT* bounds, int index);
// Inserts the slot at `position` (at or past the count: the bottom; negative:
// the top); the index, or -1 when the page is full or cannot be locked. The
// page takes over the slot's handles.
int InsertImageLayer(const tagLAYER& layer, HGLOBAL page, int position);
// Removes layer `index` (clamped into the page) with its picture, mask and
// text; 1, or 0 when the page cannot be locked or has no layer.
int RemoveImageLayer(HGLOBAL page, int index);

// Index of the first layer of slot N of each family, or -1.
int FindPhotoSlot(HGLOBAL page, int number);
int FindMask(HGLOBAL page, int number);
int FindCaption(HGLOBAL page, int number);

// 1 when the layer (-1: the active one) cannot be selected: clipping layers,
// the background, slot masks, and frames or edges that are not directly
// under a slot mask. `list` gives the layers' source files (may be null).
int IsUnselectableLayer(HGLOBAL page, const LayerInfoList* list, int index);
// 1 when the photo slot at `index` still shows the layout's sample picture:
// its source file equals the layout file, the source of the slot masks.
int IsSlotEmpty(HGLOBAL page, const LayerInfoList* list, int index);

// Makes the "My Photo-1" slot (field 1, case-insensitive) the active layer,
// else layer 0; answers the index.
int SetDefaultActiveLayer(HGLOBAL page);
// The names of a freshly loaded layout page made into slots (only when it
// has a "My Photo-1" slot): load mark -1, photo slots and captions get
// "Type_NoDel" and their rectangle, masks and the background "Type_Cont".
// 1 when the page was normalised, 0 when it was left as read.
int NormalizeLayerNames(HGLOBAL page);
// Keeps at least 10 pixels of the layer's picture on the page.
void ClampLayerPosition(const LayeredImage& page, tagLAYER& layer);

// The node's transform applied to a source picture and mask: mirror, zoom
// (skipped at 1.0 and for metafile sources), then rotation. New DIBs owned
// by the caller (the mask may come back null when there is none). 1 or 0.
int TransformLayerDib(const LayerInfoNode& node, HGLOBAL picture, HGLOBAL mask, HGLOBAL* outPicture,
                      HGLOBAL* outMask);
