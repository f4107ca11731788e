// The module's skin image tables: ready images made from the module's own
// static skin data and the pictures of its skin archive.
//
// - SkinImageTable: image-and-mask pairs per image id and state; archive
//   images first, then composite option buttons built on demand.
// - SkinButtonLayout: button parts, each an image of SkinImageTable with
//   stretch and content margins.
// - SkinStateTable: plain images per entry and state; archive images first,
//   then composite items built on demand.
// - SkinRegionTable: region parts, each an image of SkinStateTable with
//   stretch and content margins, used for dialog pieces and window regions.
//
// The static data belongs to the module: it hands its tables over with
// SetSkinModuleTables before loading. Each table is one object per module
// (TheSkinImageTable() and its companions). Images returned by Find belong to
// the table.
#pragma once

#include "support/ImagePair.h"
#include "win32.h"

class SkinPackage;

// An archive picture: name without extension (the state table also takes
// names with one, used unchanged) and number of states.
struct SkinNameRecord {
    char name[260];
    int stateCount;
};

// A part: image (or state-table entry) and state; stretch margins left,
// bottom, right, top (bands kept unscaled); content margins left, top, right,
// bottom (the area inside the part's frame).
struct SkinPartRow {
    int image;
    int state;
    int stretch[4];
    int content[4];
};

// A composite item: part per state 0..3 (-1 none), icon (-1 none), caption
// string id, font index, caption colour row, text format (0 default),
// fixed-width flag and one word kept for the module.
struct SkinCompositeRecord {
    int parts[4];
    int icon;
    int stringId;
    int font;
    int colourRow;
    int format;
    int fixedWidth;
    int last;
};

struct SkinModuleTables {
    const SkinNameRecord* images;  // SkinImageTable archive ids
    int imageCount;
    const SkinPartRow* buttonParts;
    int buttonPartCount;
    const SkinCompositeRecord* buttons;  // SkinImageTable ids imageCount...
    int buttonCount;
    const COLORREF (*captionColours)[4];  // one row per colour row, per state
    int captionColourRows;
    const SkinNameRecord* states;  // SkinStateTable archive entries
    int stateCount;
    const SkinPartRow* regionParts;
    int regionPartCount;
    const SkinCompositeRecord* stateItems;  // SkinStateTable entries stateCount...
    int stateItemCount;
};

// The module's tables (kept by pointer; null forgets them).
void SetSkinModuleTables(const SkinModuleTables* tables);
const SkinModuleTables* GetSkinModuleTables();

// The archive LoadAll reads; the module shell sets it while it starts.
void SetOpenSkinArchive(SkinPackage* archive);
SkinPackage* GetOpenSkinArchive();

class SkinImageTable {
public:
    static constexpr int kMaxStates = 4;
    static constexpr int kMaxSlots = 256;

    SkinImageTable() = default;
    ~SkinImageTable();
    SkinImageTable(const SkinImageTable&) = delete;
    SkinImageTable& operator=(const SkinImageTable&) = delete;

    // 0 without an open archive; else reads every archive id; 1.
    int LoadAll();
    ImagePair* Find(int id, int state);
    SIZE MeasureButton(int id, int minWidth, int minHeight);
    // A composed button measured by the module itself: the size its images
    // are built at from now on (images of another size are dropped).
    void StoreButtonSize(int id, int width, int height);
    int GetStateCount(int id);
    // Takes over a pair the module drew itself for image `id` (a listed image
    // without files); the state's previous pair is freed. A bad id or state
    // frees the pair instead.
    void Adopt(int id, int state, ImagePair pair);
    void FreeAll();
    int SetStyleFlag(int flag);

private:
    struct Slot {
        ImagePair pairs[kMaxStates];
        int width = 0;
        int height = 0;
        bool measured = false;
    };
    void Build(int id, int state);

    Slot slots_[kMaxSlots];
    int styleFlag_ = 1;
};

class SkinButtonLayout {
public:
    void GetContentRect(RECT* out, const RECT* in, int part);
    void GetImageSize(int* w, int* h, int part);
    ImagePair* GetPartPair(int part);
    HGLOBAL DrawPartStretched(HGLOBAL dst, const RECT* rect, int part);
    HGLOBAL RenderPart(HGLOBAL background, const RECT* rect, int part);
    HGLOBAL ResizePartImage(int part, const SIZE* size, int useMask);
    int ResizePartPair(ImagePair* out, int part, const SIZE* size);
};

class SkinStateTable {
public:
    static constexpr int kMaxStates = 10;
    static constexpr int kMaxSlots = 64;

    SkinStateTable() = default;
    ~SkinStateTable();
    SkinStateTable(const SkinStateTable&) = delete;
    SkinStateTable& operator=(const SkinStateTable&) = delete;

    int LoadAll();
    HGLOBAL Find(int entry, int state);
    SIZE MeasureItem(int entry, int minWidth, int minHeight);
    // Puts the module's own picture in place of state `state` of archive
    // entry `entry` (the old one is freed); 1, or 0 with `image` freed for
    // an entry or state the tables do not list.
    int Replace(int entry, int state, HGLOBAL image);
    void FreeAll();

private:
    struct Slot {
        HGLOBAL images[kMaxStates] = {};
        int width = 0;
        int height = 0;
        bool measured = false;
    };
    void Build(int entry, int state);

    Slot slots_[kMaxSlots];
};

class SkinRegionTable {
public:
    void GetContentRect(RECT* out, const RECT* in, int row);
    void GetPartImageSize(int* w, int* h, int row);
    HGLOBAL ResizePart(int row, const SIZE* size);
    HRGN CreateRegion(int row, const SIZE* size);
};

SkinImageTable& TheSkinImageTable();
SkinButtonLayout& TheSkinButtonLayout();
SkinStateTable& TheSkinStateTable();
SkinRegionTable& TheSkinRegionTable();
