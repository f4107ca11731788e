/*
 * Reads saved projects back as layered pages, thumbnails, settings and photo lists, and deletes a
 * project with its own files. ReadProject is the common way in: it loads and parses the file,
 * after which callers check the page number and the file table for what they need. The page loader
 * turns layer records into layers, opening a source file once and sharing it between the layers
 * that use it. ResolveProjectFileEntry decides which path a table entry may stand for. `g_access`
 * is shared state that tells the page loader how to test for and open source files.
 */
#include "FileOps_p.h"
#include "ProjectFile_p.h"
#include "editing/DocumentOps.h"
#include "editing/MetafileShape.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/ModuleFolders.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectModuleState.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>

using namespace project_files;

namespace {

bool defaultExists(const char* path) { return FileExists(path); }
HGLOBAL defaultOpen(const char* path) { return OrloOpenFileAsImage(path, 0, nullptr); }

// Used by the page loader alone; thumbnails and photo lists do not go through it.
ProjectFileAccess g_access{defaultExists, defaultOpen};

// The length is compared first, because a shorter string would put the pointer before its start.
bool endsWithNoCase(const std::string& s, const char* tail) {
    std::size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Stays silent while no workspace is open, so a project can be read in the background without
// message boxes.
void showMissingFile(const std::string& path) {
    if (!ProjectWorkspaceOpen())
        return;
    ResLibrary::MessageBoxF(GetProjectModuleNames().missingFileString, GetModuleMainWindow(), 51, MB_ICONWARNING,
                            path.c_str());
}

// One entry of the file table as the loader uses it.
struct OpenedEntry {
    // Set once opening was attempted, so a file that cannot be opened is not opened again for the
    // next layer. With `tried` set and a null image, the layer becomes a placeholder.
    bool tried = false;
    std::string path;
    HGLOBAL image = nullptr;
};

// Consumes its argument: a grey picture is freed after conversion, so callers go on with the
// returned handle, which may be null.
HGLOBAL newDib24(HGLOBAL dib) {
    if (dib && OrloDibGetType(dib) == ORLO_DIB_GREY8) {
        HGLOBAL colour = OrloDibConvert8BitToTrueColor(dib);
        GlobalFree(dib);
        return colour;
    }
    return dib;
}

// The picture and mask of a source layer for a slot: taken over from the
// opened file on its last use, else copied.
void takeOrCopy(tagLAYER& src, tagLAYER& slot, bool takeOver) {
    // Zeroing the source's fields keeps OrloImageDelete from later freeing pictures that the slot
    // now owns.
    if (takeOver) {
        slot.image = std::exchange(src.image, 0);
        slot.mask = std::exchange(src.mask, 0);
        return;
    }
    slot.image = src.image ? OrloFieldFromHandle(OrloDibDuplicate(OrloHandleFromField(src.image))) : 0;
    slot.mask = src.mask ? OrloFieldFromHandle(OrloDibDuplicate(OrloHandleFromField(src.mask))) : 0;
}

// A file of one plain layer over the whole document merges into that layer:
// no need to composite it.
bool isPlainSingleLayer(const LayeredImage& image) {
    if (image.layerCount != 1)
        return false;
    // Whatever a merge would act on rules the shortcut out, such as an offset, partial opacity, a
    // text object or a size other than the document's.
    const tagLAYER& l = image.layers[0];
    int w = 0, h = 0;
    return l.visible && l.opacity == 100 && !l.text && l.x == 0 && l.y == 0 && l.image && l.mask &&
           OrloDibGetSize(OrloHandleFromField(l.image), &w, &h) && w == image.width && h == image.height &&
           OrloDibGetType(OrloHandleFromField(l.mask)) == ORLO_DIB_GREY8;
}

// The source file's layer (or all of it merged) as a new slot; false when
// the pictures cannot be had. `lastUse` lets the slot take the file's
// pictures over instead of copying them.
bool layerFromFile(HGLOBAL file, int sourceLayer, tagLAYER& slot, bool lastUse) {
    auto* image = static_cast<LayeredImage*>(GlobalLock(file));
    if (!image)
        return false;
    const int count = std::clamp(image->layerCount, 0, kOrloMaxLayers);
    bool ok;
    // A number outside the file's layers, such as -1, stands for the whole file: a plain single
    // layer is used directly, anything else is merged.
    if (sourceLayer >= 0 && sourceLayer < count) {
        tagLAYER& src = image->layers[sourceLayer];
        slot = src;
        takeOrCopy(src, slot, lastUse && !src.text);
        // The struct copy brought the source's text handle along; clearing it keeps the slot from
        // sharing an object that goes away with the file. A text layer gets its own duplicate
        // below.
        slot.text = 0;
        if (src.text) {
            slot.text = OrloFieldFromHandle(DuplicateTextObject(OrloHandleFromField(src.text)));
            slot.type = ORLO_LAYER_TEXT;
        }
        GlobalUnlock(file);
        ok = slot.image != 0;
    } else if (isPlainSingleLayer(*image)) {
        slot = tagLAYER{};
        takeOrCopy(image->layers[0], slot, lastUse);
        GlobalUnlock(file);
        ok = slot.image != 0;
    } else {
        GlobalUnlock(file);
        slot = tagLAYER{};
        ok = OrloLayerMerge(file, &slot, 1) == 0 && slot.image;
        // A failed merge may still have left a mask, which nobody else would free.
        if (!ok && slot.mask)
            GlobalFree(OrloHandleFromField(slot.mask));
        slot.text = 0;
    }
    if (ok)
        slot.image = OrloFieldFromHandle(newDib24(OrloHandleFromField(slot.image)));
    // The colour conversion can return null, so the picture is tested once more.
    return ok && slot.image;
}

// The slot owns the pictures it holds, so the old ones are freed before the new are stored. Two
// nulls simply empty it, which is how the failure paths use it.
void replacePictures(tagLAYER& slot, HGLOBAL picture, HGLOBAL mask) {
    if (slot.image)
        GlobalFree(OrloHandleFromField(slot.image));
    if (slot.mask)
        GlobalFree(OrloHandleFromField(slot.mask));
    slot.image = OrloFieldFromHandle(picture);
    slot.mask = OrloFieldFromHandle(mask);
}

// Redraws a metafile layer at its own size times the zoom: the node keeps the
// drawing, the slot gets it transformed.
void redrawMetafile(const std::string& path, LayerInfoNode& node, tagLAYER& slot) {
    // Leaving early from here on keeps the picture that the slot already has from the file.
    MetafileShape shape;
    shape.Load(path.c_str());
    SIZE size{};
    if (!shape.GetNativeSize(&size))
        return;
    const double zoom = node.zoom > 0.0 ? node.zoom : 1.0;
    // A native width of 200 at zoom 1.5 gives 300; the clamp keeps at least one pixel when a small
    // zoom rounds down to zero.
    const int w = std::clamp(int(size.cx * zoom), 1, kOrloMaxDimension);
    const int h = std::clamp(int(size.cy * zoom), 1, kOrloMaxDimension);
    // Widened before multiplying, so the product of two large sides cannot overflow an int.
    if (int64_t(w) * h > kOrloMaxPixels)
        return;
    HGLOBAL picture = shape.GetImage(w, h);
    HGLOBAL mask = picture ? shape.GetMask() : nullptr;
    if (!picture || !mask) {
        GlobalFree(picture);
        return;
    }
    // The node takes the untransformed drawing and the slot gets the transform's results, so later
    // changes can start again from the original. If the transform fails, the slot keeps the
    // picture from the file.
    node.SetSource(picture, mask);
    HGLOBAL p = nullptr, m = nullptr;
    if (TransformLayerDib(node, picture, mask, &p, &m))
        replacePictures(slot, p, m);
}

// Made fills the slot, Dropped leaves out this one layer, and Failed gives up the whole page.
enum class Placeholder { Made, Dropped, Failed };

// Stands in for a layer whose file exists but could not be opened. The kind and the rectangle are
// taken from fields 3 and 4 of the layer's name, as there is no picture to measure.
Placeholder makePlaceholder(const ProjectLayerRecord& r, tagLAYER& slot) {
    const LayerNameFields f = SplitLayerName(r.name);
    if (f[3] == kSlotKindContent)
        return Placeholder::Dropped;
    if (f[3] != kSlotKindNoDelete)
        return Placeholder::Failed;
    int x, y, w, h;
    if (!ParseSlotRect(f[4], &x, &y, &w, &h) || w <= 0 || h <= 0 || w > kOrloMaxDimension || h > kOrloMaxDimension ||
        int64_t(w) * h > kOrloMaxPixels)
        return Placeholder::Failed;
    slot = tagLAYER{};
    slot.image = OrloFieldFromHandle(OrloDibNew(w, h, 24, 0, 0xFFFFFF));
    slot.mask = OrloFieldFromHandle(OrloDibNew(w, h, 8, 0, 0xFFFFFF));
    if (!slot.image || !slot.mask) {
        // One of the two may have been made, so both are released through the slot.
        replacePictures(slot, nullptr, nullptr);
        return Placeholder::Failed;
    }
    slot.x = x;
    slot.y = y;
    // The slot was zeroed just above, so copying at most size - 1 bytes leaves a closing zero even
    // when the name is cut.
    std::strncpy(slot.name, r.name, sizeof slot.name - 1);
    slot.visible = r.visible;
    slot.flag288 = 3;
    slot.opacity = 100;
    slot.type = ORLO_LAYER_BITMAP;
    return Placeholder::Made;
}

// `n` counts from 1. A layer that fails discards the whole page and clears the list, while a
// missing file or a record past the table costs just its own layer. On success the caller owns the
// returned block.
HGLOBAL loadPage(const char* path, const ParsedProject& parsed, LayerInfoList* list, int n) {
    if (n < 1 || uint32_t(n) > parsed.header.pageCount || std::size_t(n) > parsed.pages.size() || !parsed.tableOk)
        return nullptr;
    const ParsedPage& page = parsed.pages[n - 1];
    const ProjectPageRecord& rec = page.record;
    // The sizes come unsigned from the file; checking them here makes the casts to int32_t below
    // lossless.
    if (rec.width == 0 || rec.height == 0 || rec.width > uint32_t(kOrloMaxDimension) ||
        rec.height > uint32_t(kOrloMaxDimension))
        return nullptr;
    // Zero-filled, so the page starts without layers and with empty layer fields.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    if (!block)
        return nullptr;
    {
        auto* image = static_cast<LayeredImage*>(GlobalLock(block));
        image->headerSize = 40;
        image->width = int32_t(rec.width);
        image->height = int32_t(rec.height);
        image->depth = 24;
        image->resX = int32_t(rec.resX);
        image->resY = int32_t(rec.resY);
        GlobalUnlock(block);
    }
    std::vector<OpenedEntry> opened(parsed.entries.size());
    // How many more layers of this page use each file.
    std::vector<int> usesLeft(parsed.entries.size(), 0);
    for (const ProjectLayerRecord& r : page.layers)
        if (r.fileIndex < usesLeft.size())
            ++usesLeft[r.fileIndex];
    bool failed = false;
    // The next free layer position. It advances just after an insertion, so skipped records leave
    // no gap.
    int k = 0;
    for (const ProjectLayerRecord& r : page.layers) {
        // A record pointing past the table is left out.
        if (r.fileIndex >= opened.size() || k >= kOrloMaxLayers)
            continue;
        const ProjectFileEntry& entry = parsed.entries[r.fileIndex];
        OpenedEntry& e = opened[r.fileIndex];
        if (!e.tried) {
            e.path = ResolveProjectFileEntry(entry, path);
            // `tried` stays false for a missing file, so the next layer that uses it checks again.
            if (!g_access.exists(e.path.c_str())) {
                showMissingFile(e.path.empty() ? std::string(entry.name) : e.path);
                continue;
            }
            e.image = g_access.openImage(e.path.c_str());
            e.tried = true;
        }
        tagLAYER slot{};
        LayerInfoNode node;
        if (e.image) {
            // With three layers on one file the count goes 2, 1, 0: the first two get copies and
            // the third takes the pictures over. A skipped record leaves the count higher, which
            // costs an extra copy and nothing else.
            if (!layerFromFile(e.image, r.sourceLayer, slot, --usesLeft[r.fileIndex] == 0)) {
                failed = true;
                break;
            }
            // The slot still carries the file layer's own name; clearing it also guarantees the
            // closing zero after strncpy.
            std::memset(slot.name, 0, sizeof slot.name);
            std::strncpy(slot.name, r.name, sizeof slot.name - 1);
            slot.opacity = 100;
            slot.x = r.x;
            slot.y = r.y;
            slot.visible = r.visible;
            // A file owned by the project leaves the source path empty, so the metafile redraw
            // below applies just to files outside it.
            if (!entry.owned) {
                std::strncpy(node.sourcePath, e.path.c_str(), MAX_PATH - 1);
                node.sourceLayer = r.sourceLayer;
            }
            node.rotation = r.rotation;
            node.mirrored = r.mirrored;
            node.zoom = r.zoom;
            if (IsEdgePath(node.sourcePath))
                slot.type = ORLO_LAYER_MASKSHAPE;
            if (endsWithNoCase(node.sourcePath, ".EMF")) {
                redrawMetafile(node.sourcePath, node, slot);
            } else if (node.HasTransform()) {
                HGLOBAL p = nullptr, m = nullptr;
                if (TransformLayerDib(node, OrloHandleFromField(slot.image), OrloHandleFromField(slot.mask), &p, &m)) {
                    // The node takes the untransformed pictures out of the slot before the slot
                    // gets the new ones; in the other order their handles would be lost.
                    node.SetSource(OrloHandleFromField(slot.image), OrloHandleFromField(slot.mask));
                    slot.image = OrloFieldFromHandle(p);
                    slot.mask = OrloFieldFromHandle(m);
                }
            }
        } else {
            const Placeholder made = makePlaceholder(r, slot);
            if (made == Placeholder::Dropped)
                continue;
            if (made == Placeholder::Failed) {
                failed = true;
                break;
            }
        }
        if (InsertImageLayer(slot, block, k) < 0) {
            // The pictures did not get into the page, so they are still ours to free.
            replacePictures(slot, nullptr, nullptr);
            failed = true;
            break;
        }
        if (list) {
            list->Append(node.sourcePath, node.sourceLayer, false);
            LayerInfoNode* added = list->Tail();
            added->rotation = node.rotation;
            added->mirrored = node.mirrored;
            added->zoom = node.zoom;
            // The source pictures move to the list's node, and clearing the local pointers keeps
            // them from having two owners.
            added->SetSource(node.sourcePicture, node.sourceMask);
            node.sourcePicture = node.sourceMask = nullptr;
        } else {
            // Without a list there is no one to hand the source pictures to, so the node drops
            // them here.
            node.SetSource(nullptr, nullptr);
        }
        ++k;
    }
    // Runs after success and failure alike. Pictures taken over by a slot were zeroed in their
    // file, so they stay with the page.
    for (OpenedEntry& e : opened)
        if (e.image)
            OrloImageDelete(e.image);
    if (failed) {
        OrloImageDelete(block);
        if (list)
            list->Clear();
        return nullptr;
    }
    auto* image = static_cast<LayeredImage*>(GlobalLock(block));
    image->layerCount = k;
    image->activeLayer = 0;
    GlobalUnlock(block);
    if (list)
        list->SetCurrent(1);
    return block;
}

HGLOBAL loadEntryPicture(const char* path, const ParsedProject& parsed, std::size_t index) {
    // A damaged file table makes its entries unusable, even where the index itself is in range.
    if (!parsed.tableOk || index >= parsed.entries.size())
        return nullptr;
    const std::string file = ResolveProjectFileEntry(parsed.entries[index], path);
    return file.empty() ? nullptr : OrloLoadBmpFileThumbnail(file.c_str(), 0, 0);
}

}  // namespace

// RecoverProjectSave goes first, so the read sees the file as that call leaves it. `bytes` goes
// back to the caller as well, because a page's offset in `parsed` points into it.
bool ReadProject(const char* path, std::vector<uint8_t>& bytes, ParsedProject& parsed) {
    if (!path || !*path)
        return false;
    RecoverProjectSave(path);
    if (!ReadWholeFile(path, bytes, kMaxProjectFileBytes))
        return false;
    return ParseProjectBytes(bytes.data(), bytes.size(), parsed);
}

// The struct is copied, so the caller need not keep it; null brings the defaults back.
void SetProjectFileAccess(const ProjectFileAccess* access) {
    g_access = access ? *access : ProjectFileAccess{defaultExists, defaultOpen};
}

// A separator or drive colon, or the names "." and "..", would let an entry point outside the
// companion folder.
bool IsPlainFileName(const char* name) {
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "\\/:") == nullptr;
}

// "C:\work\album.prj" gives "C:\work\album": the project's path without its extension.
std::string ProjectCompanionFolder(const char* projectPath) {
    if (!projectPath || !*projectPath)
        return {};
    char drive[MAX_PATH] = {}, dir[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPath(projectPath, drive, dir, name, nullptr);
    return std::string(drive) + dir + name;
}

std::string ResolveProjectFileEntry(const ProjectFileEntry& entry, const char* projectPath) {
    // Only a plain name inside the companion folder can belong to the project.
    if (entry.owned && entry.tag != kTagCurrent)
        return {};
    switch (entry.tag) {
    case kTagAbsolute:
        return entry.name;
    case kTagProgram: {
        char program[MAX_PATH] = {};
        if (!GetProgramDir(program))
            return {};
        // Joined without a separator, so one of the two parts has to bring it.
        return std::string(program) + entry.name;
    }
    case kTagCurrent: {
        const std::string folder = ProjectCompanionFolder(projectPath);
        // For the project "C:\work\album.prj" the entry "p1.bmp" becomes "C:\work\album\p1.bmp"; a
        // name with a folder in it gives an empty path.
        if (folder.empty() || !IsPlainFileName(entry.name))
            return {};
        return folder + "\\" + entry.name;
    }
    default:
        return {};
    }
}

// `header` may be null, which leaves a plain test of whether the project can be read.
bool ReadProjectHeader(const char* path, ProjectFileHeader* header) {
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (!ReadProject(path, bytes, parsed))
        return false;
    if (header)
        *header = parsed.header;
    return true;
}

// A header that says 10 pages with 7 of them parsed gives 7; an unreadable project gives 0.
int GetProjectPageCount(const char* path) {
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (!ReadProject(path, bytes, parsed))
        return 0;
    // Pages past a damaged one cannot be reached: they are not counted.
    return int(std::min<std::size_t>(parsed.header.pageCount, parsed.pages.size()));
}

bool ReadProjectSettings(const char* path, ProjectSettings* settings) {
    ProjectFileHeader header;
    if (!ReadProjectHeader(path, &header))
        return false;
    if (settings)
        *settings = header.settings;
    return true;
}

// An unreadable project and a damaged table both count as 0, the same as an empty table.
int ReadProjectFileCount(const char* path) {
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (!ReadProject(path, bytes, parsed) || !parsed.tableOk)
        return 0;
    return int(parsed.entries.size());
}

HGLOBAL LoadProjectPage(const char* path, LayerInfoList* list, int page) {
    // Cleared before reading, so a failed load does not leave the previous page's layers in the
    // list.
    if (list)
        list->Clear();
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (!ReadProject(path, bytes, parsed))
        return nullptr;
    return loadPage(path, parsed, list, page);
}

HGLOBAL LoadPageThumbnail(const char* path, int page) {
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (!ReadProject(path, bytes, parsed) || page < 1 || uint32_t(page) > parsed.header.pageCount ||
        std::size_t(page) > parsed.pages.size())
        return nullptr;
    const uint16_t index = parsed.pages[page - 1].record.thumbnail;
    // Entry 0 is the picture LoadProjectPreview shows for the whole project, so a page with 0 here
    // has no thumbnail of its own.
    return index ? loadEntryPicture(path, parsed, index) : nullptr;
}

HGLOBAL LoadProjectPreview(const char* path) {
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (!ReadProject(path, bytes, parsed))
        return nullptr;
    return loadEntryPicture(path, parsed, 0);
}

namespace {

// Lists photo layers page by page. A photo outside the project gives its path; for one owned by
// the project the first available source decides: the caller's rule, then `numbers`, then the list
// of handed photos.
int listPhotos(const char* path, char (*paths)[MAX_PATH], int* numbers, int capacity, int (*isSlot)(const char*),
               const OwnedPhotoRule* rule) {
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (!paths || capacity <= 0 || !ReadProject(path, bytes, parsed) || !parsed.tableOk)
        return 0;
    int listed = 0;
    const std::size_t pages = std::min<std::size_t>(parsed.header.pageCount, parsed.pages.size());
    for (std::size_t p = 0; p < pages; ++p)
        for (const ProjectLayerRecord& r : parsed.pages[p].layers) {
            // A full list ends the search at once with what it has, so a result equal to
            // `capacity` may mean there were more.
            if (listed >= capacity)
                return listed;
            // Layers above the first of their source file are passed over; 0 and negative numbers,
            // which stand for the first layer or the whole file, count.
            if (!isSlot(r.name) || r.sourceLayer > 0 || r.fileIndex >= parsed.entries.size())
                continue;
            const ProjectFileEntry& e = parsed.entries[r.fileIndex];
            const int number = GetLayerNameNumber(r.name);
            if (!e.owned) {
                const std::string file = ResolveProjectFileEntry(e, path);
                std::strncpy(paths[listed], file.c_str(), MAX_PATH - 1);
                paths[listed][MAX_PATH - 1] = '\0';
            } else if (rule) {
                paths[listed][0] = '\0';
                (*rule)(r.name, paths[listed]);
                paths[listed][MAX_PATH - 1] = '\0';
            } else if (numbers) {
                paths[listed][0] = '\0';
                // Written just for owned photos, together with an empty path; for the others the
                // caller's value stays as it was.
                numbers[listed] = number;
            } else {
                GetHandedPhotoPath(number, paths[listed]);
            }
            ++listed;
        }
    return listed;
}

}  // namespace

int ListProjectPhotos(const char* path, char (*paths)[MAX_PATH], int* numbers, int capacity) {
    return listPhotos(path, paths, numbers, capacity, &IsPhotoSlotName, nullptr);
}

// A null `isSlot` falls back to the usual photo slot test, and an empty `owned` rule leaves owned
// photos to the handed list.
int ListProjectPhotos(const char* path, char (*paths)[MAX_PATH], int capacity, int (*isSlot)(const char* name),
                      const OwnedPhotoRule& owned) {
    return listPhotos(path, paths, nullptr, capacity, isSlot ? isSlot : &IsPhotoSlotName, owned ? &owned : nullptr);
}

bool ReadCalendarPageFile(const char* path, char* buffer, int page) {
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (!buffer || !ReadProject(path, bytes, parsed) || page < 1 || uint32_t(page) > parsed.header.pageCount ||
        std::size_t(page) > parsed.pages.size())
        return false;
    const ParsedPage& p = parsed.pages[page - 1];
    // The record's size tells a calendar page from the others, so this has to be checked before
    // the longer record is decoded.
    if (p.recordBytes != kCalendarPageRecordBytes)
        return false;
    const CalendarPageRecord rec = DecodeCalendarPageRecord(bytes.data() + p.offset);
    ProjectFileEntry e;
    // The record's reserved36 serves as the path tag, so the name can be resolved like an entry of
    // the file table.
    e.tag = rec.base.reserved36;
    std::memcpy(e.name, rec.name, sizeof e.name);
    const std::string file = ResolveProjectFileEntry(e, path);
    std::strncpy(buffer, file.c_str(), MAX_PATH - 1);
    buffer[MAX_PATH - 1] = '\0';
    return true;
}

// The table has to be read before the project file goes, since it names the files to delete.
// Pictures outside the companion folder are left alone. If the project cannot be read, the project
// file alone is deleted.
int DeleteProjectFiles(const char* path) {
    if (!path || !*path)
        return 0;
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (ReadProject(path, bytes, parsed) && parsed.tableOk && !parsed.entries.empty()) {
        const std::string folder = ProjectCompanionFolder(path);
        for (const ProjectFileEntry& e : parsed.entries)
            if (e.owned && e.tag == kTagCurrent && IsPlainFileName(e.name))
                DeleteFileA((folder + "\\" + e.name).c_str());
    }
    return DeleteFileA(path) ? 1 : 0;
}

int DeleteProjectAndFolder(const char* path) {
    int done = DeleteProjectFiles(path);
    // RemoveDirectory takes just an empty folder, so it must follow the file deletion, and a
    // folder with other files in it stays. The result does not depend on it.
    RemoveDirectoryA(ProjectCompanionFolder(path).c_str());
    return done;
}

// -1 means that there is no list at all, and 0 that the list is empty.
int HandedPhotoCount() {
    char** items = nullptr;
    int count = 0;
    SendToSharedObject(24, 0x8000000d, 18, reinterpret_cast<long>(&items), reinterpret_cast<long>(&count));
    return items ? std::max(count, 0) : -1;
}

// `index` counts from 0 and `buffer` needs MAX_PATH bytes; on failure the buffer is left as it
// was.
int GetHandedPhotoPath(int index, char* buffer) {
    if (!buffer || index < 0)
        return 0;
    char** items = nullptr;
    int count = 0;
    SendToSharedObject(24, 0x8000000d, 18, reinterpret_cast<long>(&items), reinterpret_cast<long>(&count));
    if (!items || index >= count || !items[index])
        return 0;
    std::strncpy(buffer, items[index], MAX_PATH - 1);
    buffer[MAX_PATH - 1] = '\0';
    return 1;
}
