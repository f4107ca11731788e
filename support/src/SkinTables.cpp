/*
 * Holds a module's skin pictures and builds its composite buttons and items on demand. The module
 * tables and the open archive must be set before LoadAll fills the slots. Find returns a loaded
 * picture or, for numbers past the loaded range, measures, draws and caches a composite. Buttons
 * take their frames through the button layout and items through the region table, and both of
 * those fetch pictures from the slot tables again. What Find returns stays owned by the table,
 * while resized parts and regions belong to whoever asked for them.
 */
#include "support/SkinTables.h"
#include "support/SupportVariant.h"

#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/SkinPackage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Both pointers are borrowed: the setters store them without freeing the previous value, so tables
// and archive must outlive their use here.
const SkinModuleTables* g_tables = nullptr;
SkinPackage* g_archive = nullptr;

SkinImageTable g_imageTable;
SkinButtonLayout g_buttonLayout;
SkinStateTable g_stateTable;
SkinRegionTable g_regionTable;

constexpr int kCaptionChars = 260;
// The composite buttons that carry image 30 before their icon.
bool carriesImage30(int id) { return id == 99 || id == 100; }
constexpr int kImage30 = 30;

// The counts are clamped to the slot arrays, so numbers that pass the later checks are valid
// indices. Buttons follow the images directly: with 120 images and 40 buttons, and slots enough,
// the buttons are 120 to 159.
int imageCount() { return g_tables ? std::clamp(g_tables->imageCount, 0, SkinImageTable::kMaxSlots) : 0; }
int buttonCount() {
    return g_tables ? std::clamp(g_tables->buttonCount, 0, SkinImageTable::kMaxSlots - imageCount()) : 0;
}
// The state table is split in the same way, with loaded entries first and composite items after
// them.
int stateCount() { return g_tables ? std::clamp(g_tables->stateCount, 0, SkinStateTable::kMaxSlots) : 0; }
int stateItemCount() {
    return g_tables ? std::clamp(g_tables->stateItemCount, 0, SkinStateTable::kMaxSlots - stateCount()) : 0;
}

// Null for any number outside the table, including the -1 of an unused part, so callers can pass a
// record's part on without checking it.
const SkinPartRow* buttonPart(int part) {
    if (!g_tables || !g_tables->buttonParts || part < 0 || part >= g_tables->buttonPartCount)
        return nullptr;
    return &g_tables->buttonParts[part];
}

const SkinPartRow* regionPart(int row) {
    if (!g_tables || !g_tables->regionParts || row < 0 || row >= g_tables->regionPartCount)
        return nullptr;
    return &g_tables->regionParts[row];
}

// Turns a slot number into a record: with 120 images, number 125 is button record 5. Image numbers
// give null, which is how callers tell the two kinds apart.
const SkinCompositeRecord* button(int id) {
    int i = id - imageCount();
    return g_tables && g_tables->buttons && i >= 0 && i < buttonCount() ? &g_tables->buttons[i] : nullptr;
}

const SkinCompositeRecord* stateItem(int entry) {
    int i = entry - stateCount();
    return g_tables && g_tables->stateItems && i >= 0 && i < stateItemCount() ? &g_tables->stateItems[i] : nullptr;
}

// A missing table or row gives 0, which is black. The state is clamped because a row is read at 0
// to 3 only.
COLORREF captionColour(int row, int state) {
    if (!g_tables || !g_tables->captionColours || row < 0 || row >= g_tables->captionColourRows)
        return 0;
    return g_tables->captionColours[row][std::clamp(state, 0, 3)];
}

// The insets run left, top, right, bottom: 4, 3, 6, 5 turn 0,0,100,30 into 4,3,94,25.
void deflate(RECT* out, const RECT* in, const SkinPartRow* p) {
    out->left = in->left + p->content[0];
    out->top = in->top + p->content[1];
    out->right = in->right - p->content[2];
    out->bottom = in->bottom - p->content[3];
}

// An archive entry that holds a sound picture; anything else counts as missing.
HGLOBAL extractPicture(SkinPackage* archive, const char* name) {
    HGLOBAL h = archive->Extract(name);
    // A block that fails the check is freed here, so callers have only a picture or null to
    // handle.
    if (h && !CheckPackedDibBlock(h)) {
        GlobalFree(h);
        h = nullptr;
    }
    return h;
}

bool hasExtension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    // A dot in a directory name does not count: a backslash after the last dot means that the file
    // itself has no extension.
    return dot && !std::strchr(dot, '\\');
}

// Image (and mask) names of state i of a record without extension:
// stem, the state number when there are several, ".bmp" / "m.bmp".
void pictureNames(const SkinNameRecord& r, int i, char* image, char* mask) {
    // State 1 of a three-state record named ok gives ok2.bmp and ok2m.bmp; a single state gives
    // ok.bmp and okm.bmp. The name is cut at 259 characters so that number and suffix fit in the
    // 300 the callers provide.
    char number[16] = "";
    if (r.stateCount > 1)
        std::snprintf(number, sizeof number, "%d", i + 1);
    std::snprintf(image, 300, "%.259s%s.bmp", r.name, number);
    std::snprintf(mask, 300, "%.259s%sm.bmp", r.name, number);
}

void dibSize(HGLOBAL dib, int* w, int* h) {
    // A picture that cannot be viewed measures 0 by 0, so it takes no room in a layout.
    DibView v(dib);
    *w = v ? v.width : 0;
    *h = v ? v.height : 0;
}

LOGFONTA captionFont(int index) {
    LOGFONTA f = {};
    ResLibrary::GetLogFont(&f, index);
    return f;
}

}  // namespace

void SetSkinModuleTables(const SkinModuleTables* tables) { g_tables = tables; }
const SkinModuleTables* GetSkinModuleTables() { return g_tables; }
void SetOpenSkinArchive(SkinPackage* archive) { g_archive = archive; }
SkinPackage* GetOpenSkinArchive() { return g_archive; }

SkinImageTable& TheSkinImageTable() { return g_imageTable; }
SkinButtonLayout& TheSkinButtonLayout() { return g_buttonLayout; }
SkinStateTable& TheSkinStateTable() { return g_stateTable; }
SkinRegionTable& TheSkinRegionTable() { return g_regionTable; }

// ---- SkinImageTable

SkinImageTable::~SkinImageTable() { FreeAll(); }

// Reads each image and mask from the archive. The old pair is freed first, so the call can be
// repeated for another archive. Missing pictures leave gaps that Find works around and do not
// change the result; buttons built earlier are not touched.
int SkinImageTable::LoadAll() {
    if (!g_archive || !g_tables)
        return 0;
    for (int id = 0; id < imageCount(); ++id) {
        const SkinNameRecord& r = g_tables->images[id];
        if (!r.name[0])
            continue;
        for (int i = 0; i < std::min(r.stateCount, kMaxStates); ++i) {
            char image[300], mask[300];
            pictureNames(r, i, image, mask);
            FreeImagePair(&slots_[id].pairs[i]);
            slots_[id].pairs[i].image = extractPicture(g_archive, image);
            slots_[id].pairs[i].mask = extractPicture(g_archive, mask);
        }
    }
    return 1;
}

// For a loaded image the state is clamped, then lowered until a pair with a mask turns up: asking
// for 3 when only 0 and 1 are there gives 1. A button is built the first time a state is wanted,
// and a failed build is tried again on the next call.
ImagePair* SkinImageTable::Find(int id, int state) {
    if (id < 0)
        return nullptr;
    if (id < imageCount()) {
        int count = std::min(g_tables->images[id].stateCount, kMaxStates);
        if (count <= 0)
            return nullptr;
        for (int s = std::clamp(state, 0, count - 1); s >= 0; --s)
            if (slots_[id].pairs[s].mask)
                return &slots_[id].pairs[s];
        return nullptr;
    }
    if (!button(id))
        return nullptr;
    int s = std::clamp(state, 0, kMaxStates - 1);
    if (!slots_[id].pairs[s].mask)
        Build(id, s);
    return slots_[id].pairs[s].mask ? &slots_[id].pairs[s] : nullptr;
}

// Takes ownership of the pair in every case: one that fits no image slot is freed at once. Buttons
// cannot be replaced this way.
void SkinImageTable::Adopt(int id, int state, ImagePair pair) {
    if (id < 0 || id >= imageCount() || state < 0 || state >= kMaxStates) {
        FreeImagePair(&pair);
        return;
    }
    FreeImagePair(&slots_[id].pairs[state]);
    slots_[id].pairs[state] = pair;
}

SIZE SkinImageTable::MeasureButton(int id, int minWidth, int minHeight) {
    const SkinCompositeRecord* rec = button(id);
    if (!rec)
        return SIZE{0, 0};
    Slot& slot = slots_[id];
    // The size is settled by the first call, and minimums passed later have no effect. Build
    // relies on this to draw at the size stored earlier.
    if (slot.measured)
        return SIZE{slot.width, slot.height};

    SkinButtonLayout& layout = TheSkinButtonLayout();
    const SkinPartRow* frame = buttonPart(rec->parts[0]);
    // The frame counts only if its picture can be had as well; the insets are then applied, and
    // its size is the least the button may have.
    const bool hasFrame = frame && layout.GetPartPair(rec->parts[0]);
    if (hasFrame) {
        int fw = 0, fh = 0;
        layout.GetImageSize(&fw, &fh, rec->parts[0]);
        slot.width = std::max(fw, minWidth);
        slot.height = std::max(fh, minHeight);
    } else {
        slot.width = minWidth;
        slot.height = minHeight;
    }

    int w = 0, h = 0;
    if (carriesImage30(id)) {
        int iw = 0, ih = 0;
        GetSkinImageSize(Find(kImage30, 0), &iw, &ih);
        // Each piece takes its width and a gap of 4, the same step that Build makes when it places
        // them.
        w += iw + 4;
        h = ih;
    }
    if (rec->icon >= 0) {
        int iw = 0, ih = 0;
        GetSkinImageSize(Find(rec->icon, 0), &iw, &ih);
        w += iw + 4;
        h = std::max(h, ih);
    }
    char caption[kCaptionChars + 1];
    ResLibrary::LoadString(rec->stringId, caption, sizeof caption);
    const int v = hasFrame ? frame->content[1] + frame->content[3] : 0;
    const int lr = hasFrame ? frame->content[0] + frame->content[2] : 0;
    int wrap = -1;
    // A fixed-width caption wraps in what insets and pieces leave over: 120 wide, less 12 and 20,
    // gives 88. The lower limit of 1 matters when minWidth is 0, because -1 would mean no
    // wrapping.
    if (rec->fixedWidth)
        wrap = std::max(1, minWidth - lr - w);
    else
        w += lr;
    LOGFONTA font = captionFont(rec->font);
    int cw = 0, ch = 0;
    COrloExtention::GetStringSize(caption, &font, &cw, &ch, wrap);
    w += cw;
    h = std::max(h, ch + v);

    // Without a frame the width is that of the contents alone, whereas the height below keeps
    // minHeight as its floor in either case.
    if (hasFrame)
        w = std::max(w, slot.width);
    slot.width = w;
    slot.height = std::max(h, slot.height);
    slot.measured = true;
    return SIZE{slot.width, slot.height};
}

// Lets a caller set the size itself. If it differs from the known one, the pictures already drawn
// are freed and Find redraws them at the new size. An unmeasured button has none, since Build
// measures before it draws.
void SkinImageTable::StoreButtonSize(int id, int width, int height) {
    if (!button(id))
        return;
    Slot& slot = slots_[id];
    if (slot.measured && (slot.width != width || slot.height != height))
        for (ImagePair& p : slot.pairs)
            FreeImagePair(&p);
    slot.width = width;
    slot.height = height;
    slot.measured = true;
}

// Draws one state of a button in layers: frame, then image 30 where it applies, then icon, then
// caption. The slot is filled only at the end, so an early return leaves it as it was.
void SkinImageTable::Build(int id, int s) {
    const SkinCompositeRecord* rec = button(id);
    if (!rec)
        return;
    SIZE size = MeasureButton(id, 0, 0);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    SkinButtonLayout& layout = TheSkinButtonLayout();
    // Part 0 decides whether the button has a frame at all, while the picture used is that of the
    // wanted state.
    const bool hasFrame = buttonPart(rec->parts[0]) && layout.GetPartPair(rec->parts[0]);
    ImagePair pair;
    // A button without a frame, or one whose frame cannot be resized, is drawn on a new pair of
    // the full size.
    if (!hasFrame || !layout.ResizePartPair(&pair, rec->parts[s], &size)) {
        FreeImagePair(&pair);
        NewImagePair(&pair, size.cx, size.cy);
    }
    if (!pair.mask || !pair.image) {
        FreeImagePair(&pair);
        return;
    }

    RECT content = {0, 0, size.cx, size.cy};
    if (hasFrame && buttonPart(rec->parts[s])) {
        RECT whole = content;
        layout.GetContentRect(&content, &whole, rec->parts[s]);
    }
    // Places a piece at the left of the free area, then moves that edge past it: a piece 16 wide
    // at 6 leaves the next one at 26. Centring puts a piece 16 high in an area from 3 to 27 at 7.
    auto composite = [&](const ImagePair* piece, bool centre) {
        int pw = 0, ph = 0;
        GetSkinImageSize(piece, &pw, &ph);
        int top = centre ? content.top + (content.bottom - content.top - ph) / 2 : content.top;
        RECT at = {content.left, top, content.left + pw, top + ph};
        PaintImagePairOnPair(&pair, piece, &at);
        content.left += pw + 4;
    };
    if (carriesImage30(id))
        if (ImagePair* p = Find(kImage30, s))
            composite(p, false);
    // The icon is centred only inside a frame; without one it sits at the top, like image 30.
    if (rec->icon >= 0)
        if (ImagePair* p = Find(rec->icon, s))
            composite(p, hasFrame);

    char caption[kCaptionChars + 1];
    ResLibrary::LoadString(rec->stringId, caption, sizeof caption);
    TextParam p;
    SetDefaultTextParam(&p);
    p.colour = captionColour(rec->colourRow, s);
    // A record's own format wins; 0 picks the default, which depends on whether an icon stands
    // before the caption.
    p.format = rec->format ? rec->format : (rec->icon >= 0 ? 13 : 15);
    // By now the content area has lost the pieces on its left, so the caption wraps in what
    // remains.
    p.wrapWidth = rec->fixedWidth ? content.right - content.left : -1;
    p.adjust = GetModuleTextOffset();
    LOGFONTA font = captionFont(rec->font);
    DrawTextOnImagePair(&pair, caption, &font, &content, &p);
    // The slot owns the pair from here on.
    slots_[id].pairs[s] = pair;
}

int SkinImageTable::GetStateCount(int id) {
    if (id < 0)
        return 0;
    if (id < imageCount())
        return g_tables->images[id].stateCount;
    const SkinCompositeRecord* rec = button(id);
    if (!rec)
        return 0;
    int n = 0;
    // The two ways differ when there are gaps: for four parts 5, -1, 7, -1 this one counts 2,
    // while the one below stops at the first -1 and counts 1.
    if (!GetSupportVariant().stateCountFromIcon) {
        for (int part : rec->parts)
            n += part != -1;
        return n;
    }
    while (n < 4 && rec->parts[n] != -1)
        ++n;
    if (n > 0)
        return n;
    // A button without leading parts takes its count from image 30, then from its icon, and is
    // given 4 when it has neither.
    if (carriesImage30(id))
        return GetStateCount(kImage30);
    if (rec->icon >= 0)
        return GetStateCount(rec->icon);
    return 4;
}

void SkinImageTable::FreeAll() {
    // Every picture that is present is freed, masks or not, so an image whose
    // mask was missing from the archive does not stay behind.
    for (Slot& slot : slots_)
        for (ImagePair& p : slot.pairs)
            FreeImagePair(&p);
}

int SkinImageTable::SetStyleFlag(int flag) {
    int old = styleFlag_;
    styleFlag_ = flag;
    return old;
}

// ---- SkinButtonLayout

void SkinButtonLayout::GetContentRect(RECT* out, const RECT* in, int part) {
    // An unknown part leaves the output as it was, so callers set it to a usable rectangle first.
    const SkinPartRow* p = buttonPart(part);
    if (p && out && in)
        deflate(out, in, p);
}

void SkinButtonLayout::GetImageSize(int* w, int* h, int part) {
    // An unknown part leaves the sizes alone, while a known part without a picture sets them to 0;
    // callers therefore start from 0.
    if (!buttonPart(part))
        return;
    ImagePair* pair = GetPartPair(part);
    if (pair) {
        GetSkinImageSize(pair, w, h);
    } else {
        if (w)
            *w = 0;
        if (h)
            *h = 0;
    }
}

ImagePair* SkinButtonLayout::GetPartPair(int part) {
    const SkinPartRow* p = buttonPart(part);
    if (!p || p->image < 0)
        return nullptr;
    // The row's image number goes through Find, so the fallback to lower states applies to frames
    // too.
    return TheSkinImageTable().Find(p->image, p->state);
}

HGLOBAL SkinButtonLayout::DrawPartStretched(HGLOBAL dst, const RECT* rect, int part) {
    const SkinPartRow* p = buttonPart(part);
    if (!p)
        return nullptr;
    // A part without a picture draws nothing and returns dst, while an unknown part returns null.
    ImagePair* pair = GetPartPair(part);
    if (!pair)
        return dst;
    return ConvertImagePairByResampleHMask(dst, pair, rect, p->stretch);
}

HGLOBAL SkinButtonLayout::RenderPart(HGLOBAL background, const RECT* rect, int part) {
    const SkinPartRow* p = buttonPart(part);
    ImagePair* pair = GetPartPair(part);
    if (!p || !pair)
        return nullptr;
    // The table keeps the row bands bottom first; the top-down render takes the top one first.
    const int bands[4] = {p->stretch[0], p->stretch[3], p->stretch[2], p->stretch[1]};
    return RenderResampleHMaskPair(background, pair, rect, bands);
}

HGLOBAL SkinButtonLayout::ResizePartImage(int part, const SIZE* size, int useMask) {
    const SkinPartRow* p = buttonPart(part);
    ImagePair* pair = GetPartPair(part);
    if (!p || !pair)
        return nullptr;
    // The table's picture is only read; the resized copy is a separate block for the caller.
    return ResizeDibKeepBorders(useMask ? pair->mask : pair->image, size, p->stretch);
}

int SkinButtonLayout::ResizePartPair(ImagePair* out, int part, const SIZE* size) {
    const SkinPartRow* p = buttonPart(part);
    ImagePair* pair = GetPartPair(part);
    if (!p || !pair || !out)
        return 0;
    if (!ResizeImagePair(out, pair, size, p->stretch)) {
        // Either half may have been made before the failure, so both are released and the caller
        // gets a complete pair or none.
        FreeImagePair(out);
        return 0;
    }
    return 1;
}

// ---- SkinStateTable

SkinStateTable::~SkinStateTable() { FreeAll(); }

// Works like the image table's loader but keeps no masks. The old picture of a state is freed
// before the new one is stored.
int SkinStateTable::LoadAll() {
    if (!g_archive || !g_tables)
        return 0;
    for (int e = 0; e < stateCount(); ++e) {
        const SkinNameRecord& r = g_tables->states[e];
        if (!r.name[0])
            continue;
        for (int i = 0; i < std::min(r.stateCount, kMaxStates); ++i) {
            char image[300], mask[300];
            // A name with an extension is used as it stands, so each state gets its own copy of
            // the same picture and can be freed or replaced separately.
            if (hasExtension(r.name))
                std::snprintf(image, sizeof image, "%.259s", r.name);
            else
                pictureNames(r, i, image, mask);
            if (slots_[e].images[i])
                GlobalFree(slots_[e].images[i]);
            slots_[e].images[i] = extractPicture(g_archive, image);
        }
    }
    return 1;
}

HGLOBAL SkinStateTable::Find(int entry, int state) {
    if (entry < 0)
        return nullptr;
    if (entry < stateCount()) {
        int count = std::min(g_tables->states[entry].stateCount, kMaxStates);
        if (count <= 0)
            return nullptr;
        // The wanted state falls back to lower ones until a picture is found, so an entry with
        // only state 0 answers for each state.
        for (int s = std::clamp(state, 0, count - 1); s >= 0; --s)
            if (slots_[entry].images[s])
                return slots_[entry].images[s];
        return nullptr;
    }
    if (!stateItem(entry))
        return nullptr;
    int s = std::clamp(state, 0, 3);
    if (!slots_[entry].images[s])
        Build(entry, s);
    return slots_[entry].images[s];
}

// Takes ownership of image, even when the entry or state is refused and 0 is returned. A null
// image empties the state, and Find then falls back to a lower one.
int SkinStateTable::Replace(int entry, int state, HGLOBAL image) {
    if (entry < 0 || entry >= stateCount() || state < 0 ||
        state >= std::min(g_tables->states[entry].stateCount, kMaxStates)) {
        if (image)
            GlobalFree(image);
        return 0;
    }
    HGLOBAL& slot = slots_[entry].images[state];
    // Putting the same handle back must not free it, or the slot would keep a dead block.
    if (slot && slot != image)
        GlobalFree(slot);
    slot = image;
    return 1;
}

SIZE SkinStateTable::MeasureItem(int entry, int minWidth, int minHeight) {
    const SkinCompositeRecord* rec = stateItem(entry);
    if (!rec)
        return SIZE{0, 0};
    Slot& slot = slots_[entry];
    if (slot.measured)
        return SIZE{slot.width, slot.height};
    SkinRegionTable& regions = TheSkinRegionTable();
    const SkinPartRow* frame = regionPart(rec->parts[0]);
    // These stay 0 when there is no frame row or its picture is missing, and the item then counts
    // as frameless, without insets.
    int fw = 0, fh = 0;
    if (frame)
        regions.GetPartImageSize(&fw, &fh, rec->parts[0]);
    const bool hasFrame = fw > 0 && fh > 0;
    slot.width = hasFrame ? std::max(fw, minWidth) : minWidth;
    slot.height = hasFrame ? std::max(fh, minHeight) : minHeight;

    int w = 0, h = 0;
    if (rec->icon >= 0) {
        int iw = 0, ih = 0;
        dibSize(Find(rec->icon, 0), &iw, &ih);
        // Measured as the buttons are; only drawing packs the icon tighter.
        w += iw + 4;
        h = std::max(h, ih);
    }
    char caption[kCaptionChars + 1];
    ResLibrary::LoadString(rec->stringId, caption, sizeof caption);
    const int v = hasFrame ? frame->content[1] + frame->content[3] : 0;
    const int lr = hasFrame ? frame->content[0] + frame->content[2] : 0;
    // Items are measured unwrapped, fixed width or not: their captions wrap
    // only when drawn.
    w += lr;
    LOGFONTA font = captionFont(rec->font);
    int cw = 0, ch = 0;
    COrloExtention::GetStringSize(caption, &font, &cw, &ch, -1);
    w += cw;
    h = std::max(h, ch + v);
    if (hasFrame)
        w = std::max(w, slot.width);
    slot.width = w;
    // The height never drops below the frame or minHeight. The width has the frame as its floor,
    // and only when there is one.
    slot.height = std::max(h, slot.height);
    slot.measured = true;
    return SIZE{slot.width, slot.height};
}

// Draws one state of an item onto a single picture, without a mask. Unlike a button, it decides on
// the frame for each state, so one missing state falls back to plain white while the others keep
// theirs.
void SkinStateTable::Build(int entry, int s) {
    const SkinCompositeRecord* rec = stateItem(entry);
    if (!rec)
        return;
    SIZE size = MeasureItem(entry, 0, 0);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    SkinRegionTable& regions = TheSkinRegionTable();
    HGLOBAL dib = regionPart(rec->parts[s]) ? regions.ResizePart(rec->parts[s], &size) : nullptr;
    const bool hasFrame = dib != nullptr;
    if (!dib)
        dib = CreateFilledDib(size.cx, size.cy, RGB(255, 255, 255), 0);
    if (!dib)
        return;
    RECT content = {0, 0, size.cx, size.cy};
    if (hasFrame) {
        RECT whole = content;
        regions.GetContentRect(&content, &whole, rec->parts[s]);
    }
    if (rec->icon >= 0) {
        if (HGLOBAL icon = Find(rec->icon, s)) {
            int iw = 0, ih = 0;
            dibSize(icon, &iw, &ih);
            // An icon taller than the area gets a top above it and overlaps the insets evenly at
            // both ends.
            int top = content.top + (content.bottom - content.top - ih) / 2;
            RECT at = {content.left, top, content.left + iw, top + ih};
            COrloExtention::PaintDibOnDib(dib, icon, &at);
            content.left += iw;
        }
    }
    char caption[kCaptionChars + 1];
    ResLibrary::LoadString(rec->stringId, caption, sizeof caption);
    TextParam p;
    SetDefaultTextParam(&p);
    p.colour = captionColour(rec->colourRow, s);
    p.format = rec->format ? rec->format : (rec->icon >= 0 ? 13 : 15);
    // The caption wraps in the room right of the icon, whether or not the record has a fixed
    // width.
    p.wrapWidth = content.right - content.left;
    p.adjust = GetModuleTextOffset();
    LOGFONTA font = captionFont(rec->font);
    // Insets and icon can use up the whole area. The caption is then left out, but the picture is
    // still stored.
    if (content.right > content.left && content.bottom > content.top)
        DrawTextInDibRect(dib, caption, &content, &font, &p);
    slots_[entry].images[s] = dib;
}

void SkinStateTable::FreeAll() {
    for (Slot& slot : slots_)
        for (HGLOBAL& h : slot.images)
            if (h) {
                GlobalFree(h);
                // Cleared because the destructor runs this again on the same slots. The measured
                // sizes are kept, so items drawn later use them again.
                h = nullptr;
            }
}

// ---- SkinRegionTable

void SkinRegionTable::GetContentRect(RECT* out, const RECT* in, int row) {
    const SkinPartRow* p = regionPart(row);
    if (p && out && in)
        deflate(out, in, p);
}

void SkinRegionTable::GetPartImageSize(int* w, int* h, int row) {
    const SkinPartRow* p = regionPart(row);
    if (!p)
        return;
    int iw = 0, ih = 0;
    // A row without a picture reports 0 by 0, which MeasureItem reads as having no frame.
    dibSize(p->image >= 0 ? TheSkinStateTable().Find(p->image, p->state) : nullptr, &iw, &ih);
    if (w)
        *w = iw;
    if (h)
        *h = ih;
}

HGLOBAL SkinRegionTable::ResizePart(int row, const SIZE* size) {
    const SkinPartRow* p = regionPart(row);
    if (!p || p->image < 0)
        return nullptr;
    HGLOBAL image = TheSkinStateTable().Find(p->image, p->state);
    if (!image)
        return nullptr;
    // The result is a new block that the caller owns: Build keeps it as the item's picture, and
    // CreateRegion frees it.
    return ResizeDibKeepBorders(image, size, p->stretch);
}

// Shapes a region from the part resized to the wanted size. The picture is needed only while the
// region is made, and the caller owns the region; null means that the part has no picture.
HRGN SkinRegionTable::CreateRegion(int row, const SIZE* size) {
    HGLOBAL dib = ResizePart(row, size);
    if (!dib)
        return nullptr;
    HRGN region = COrloExtention::CreateDibRegion(dib);
    GlobalFree(dib);
    return region;
}
