/*
 * Saves a project so that the old one stays in place until the new one is fully written. Pages are
 * appended to a scratch project file while owned pictures go into a scratch folder, and one shared
 * entry table hands out the file indexes that page and layer records refer to. Close writes that
 * table after the last page, fills in the header and lets commit swap the scratch pair for the
 * real pair. Errors gather in ok_, which no method here sets back to true, so a failed write or a
 * full table ends in the scratch copy being discarded.
 */
#include "FileOps_p.h"
#include "ProjectFile_p.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/ModuleFolders.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectUtils.h"
#include "editing/DocumentOps.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

using namespace project_files;

namespace {

constexpr char kScratchSuffix[] = ".saving~";
constexpr char kOldSuffix[] = ".old~";

// Clears the whole field first, so no bytes of a longer earlier name remain, and cuts the name to
// leave a closing zero. Callers that can't accept a shortened path must check its length
// beforehand, as findOrAppend does.
void setName(ProjectFileEntry& e, const std::string& name) {
    std::memset(e.name, 0, sizeof e.name);
    std::memcpy(e.name, name.data(), std::min(name.size(), sizeof e.name - 1));
}

// A writer-made owned name: "Thumb<n>.dat" or "Image<n><ext>".
bool isWriterName(const std::string& name) {
    // Ignores case and needs at least one digit, followed by the end or a dot: "thumb12.dat" and
    // "Image7" match, while "Image3copy.jpg" and "Thumbnail.dat" count as a user's files.
    auto digitsAfter = [&](const char* prefix) {
        std::size_t n = std::strlen(prefix);
        if (name.size() <= n || strncasecmp(name.c_str(), prefix, n) != 0 || !isdigit((unsigned char)name[n]))
            return false;
        while (n < name.size() && isdigit((unsigned char)name[n]))
            ++n;
        return n == name.size() || name[n] == '.';
    };
    return digitsAfter("Thumb") || digitsAfter("Image");
}

// Moves what the old companion folder still holds: the old project's own
// files go, anything else (a user's file) joins the new folder unless a file
// of that name is there already.
void cleanOldFolder(const std::string& old, const std::string& companion) {
    // Also runs during recovery, when the companion folder may be absent; there is then nowhere to
    // move things, so items are deleted instead.
    if (!FolderExists(old))
        return;
    for (const FolderItem& item : ListFolder(old)) {
        const std::string from = old + "\\" + item.name;
        const std::string to = companion + "\\" + item.name;
        const bool taken = FileExists(to) || FolderExists(to);
        if (item.folder) {
            if (!taken && FolderExists(companion))
                Rename(from, to);
            else
                RemoveTree(from);
        } else if (isWriterName(item.name) || taken || !FolderExists(companion)) {
            DeleteFileA(from.c_str());
        } else {
            Rename(from, to);
        }
    }
    // Windows removes only an empty directory, so an item that could be neither moved nor deleted
    // keeps the old folder alive for a later recovery.
    RemoveDirectoryA(old.c_str());
}

}  // namespace

// Works out from the leftover names how far commit got. Scratch file without old folder: the swap
// had not begun, so the scratch is dropped. Both present: the swap is completed. Old folder alone:
// the new project file is already in place and only the clean-up remains.
void RecoverProjectSave(const char* path) {
    if (!path || !*path)
        return;
    const std::string file = path;
    const std::string companion = ProjectCompanionFolder(path);
    const std::string scratchFile = file + kScratchSuffix;
    const std::string scratchFolder = companion + kScratchSuffix;
    const std::string old = companion + kOldSuffix;
    // Both states are read before anything is renamed, because the steps below change what exists
    // on disk.
    const bool haveScratch = FileExists(scratchFile);
    const bool haveOld = FolderExists(old);
    if (haveScratch && haveOld) {
        // The new project was whole and the swap had begun: finish it.
        if (FolderExists(scratchFolder) && !FolderExists(companion))
            Rename(scratchFolder, companion);
        // The project file moves after the folder, as in commit, so a second interruption here
        // still finds the scratch file and resumes the swap.
        Rename(scratchFile, file);
    } else if (haveScratch) {
        // Cut short while writing: the old project was never touched.
        DeleteFileA(scratchFile.c_str());
        RemoveTree(scratchFolder);
    }
    if (!haveScratch && FolderExists(scratchFolder) && !haveOld)
        RemoveTree(scratchFolder);
    if (FolderExists(old))
        cleanOldFolder(old, companion);
}

// Leaves ok_ false on any failure instead of throwing; the other methods then do nothing and Close
// returns 0.
ProjectFileWriter::ProjectFileWriter(const char* path, int moduleId, bool thumbnails, bool copyFiles)
    : thumbnails_(thumbnails), copyFiles_(copyFiles), moduleId_(uint32_t(moduleId)) {
    // Entry 0 is reserved for the preview, so real files start at index 1 and 0 can mean "no file"
    // in records and return values.
    entries_.push_back(ProjectFileEntry{});
    if (!path || !*path || std::strlen(path) >= MAX_PATH) {
        ok_ = false;
        return;
    }
    path_ = path;
    companion_ = ProjectCompanionFolder(path);
    scratchFile_ = path_ + kScratchSuffix;
    scratchFolder_ = companion_ + kScratchSuffix;
    // Recovery has to come before the scratch names are cleared: after a half-done swap the
    // scratch pair may hold the new project that still needs moving into place.
    RecoverProjectSave(path);
    DeleteFileA(scratchFile_.c_str());
    // CreateDirectoryA fails on an existing directory, so a leftover folder would block the save.
    RemoveTree(scratchFolder_);
    if (!CreateDirectoryA(scratchFolder_.c_str(), nullptr)) {
        ok_ = false;
        return;
    }
    // Share mode 0 keeps the file closed to others while it is open, which also means the handle
    // must be closed before the file can be renamed or deleted.
    file_ = CreateFileA(scratchFile_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        ok_ = false;
        RemoveTree(scratchFolder_);
        return;
    }
    // This header only takes up its place at the start; Close overwrites it once page count, table
    // offset and settings are known.
    ProjectFileHeader header;
    std::memcpy(header.description, kProjectDescription, 32);
    header.moduleId = moduleId_;
    uint8_t bytes[kHeaderBytes];
    EncodeHeader(header, bytes);
    writeBytes(bytes, sizeof bytes);
    offset_ = kFirstPageOffset;
}

// A writer that goes out of scope without Close still commits its project, but the result is lost;
// call Close to learn whether the save worked.
ProjectFileWriter::~ProjectFileWriter() {
    if (!closed_)
        Close();
}

// Writes at the current file position. A short write, for example on a full disk, counts as a
// failure just like an error from WriteFile.
bool ProjectFileWriter::writeBytes(const void* data, std::size_t size) {
    if (!ok())
        return false;
    DWORD done = 0;
    if (!WriteFile(file_, data, DWORD(size), &done, nullptr) || done != size)
        ok_ = false;
    return ok_;
}

// Leaves the file position after the written data, so no page may be appended afterwards; Close
// uses it as its last writing step.
bool ProjectFileWriter::writeAt(uint32_t offset, const void* data, std::size_t size) {
    if (!ok())
        return false;
    if (SetFilePointer(file_, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        ok_ = false;
        return false;
    }
    return writeBytes(data, size);
}

// Returns the new index, which is at least 1, or 0 when the table is full. The placeholder at
// index 0 counts towards the limit.
int ProjectFileWriter::appendEntry(const ProjectFileEntry& entry) {
    // Indexes are 16-bit in the records and readers take at most 4095 entries.
    if (int(entries_.size()) >= kMaxFileEntries) {
        ok_ = false;
        return 0;
    }
    entries_.push_back(entry);
    return int(entries_.size()) - 1;
}

// Gives each distinct path one entry, so layers using the same photo share it. A result of 0 may
// mean a blank path matching the blank entry 0 as well as an error, which is why callers test ok()
// rather than the index.
int ProjectFileWriter::findOrAppend(const std::string& path) {
    // A path that doesn't fit is refused, since setName would cut it and the entry would point at
    // a different file.
    if (path.size() >= kEntryNameBytes) {
        ok_ = false;
        return 0;
    }
    int found = FindEntry(path.c_str());
    if (found >= 0)
        return found;
    ProjectFileEntry e;
    setName(e, path);
    return appendEntry(e);
}

// Compares without regard to case, as Windows file names do, and returns the first match from
// index 0 on, or -1.
int ProjectFileWriter::FindEntry(const char* name) const {
    if (!name)
        return -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (strcasecmp(entries_[i].name, name) == 0)
            return int(i);
    return -1;
}

std::string ProjectFileWriter::scratchPathOf(const char* name) const { return scratchFolder_ + "\\" + name; }

// The settings are only kept here and reach the file in Close, so this may be called at any time
// before that. A templateMode above 1, say 2, is stored as 0.
void ProjectFileWriter::SetSettings(const ProjectSettings* settings) {
    if (!settings)
        return;
    settings_ = *settings;
    if (settings_.templateMode > 1)
        settings_.templateMode = 0;
}

// Returns 0 if the picture can't be saved but leaves ok_ alone, because a missing thumbnail
// doesn't spoil the project. The picture remains the caller's to free. Page number 3 gives
// "Thumb3.dat", so two pages with the same number would get the same file name.
int ProjectFileWriter::AddThumbnail(HGLOBAL picture, int pageNumber, int preview) {
    if (!ok() || !picture)
        return 0;
    char name[32];
    std::snprintf(name, sizeof name, "%s%d.dat", "Thumb", pageNumber);
    if (!OrloSaveFile(picture, scratchPathOf(name).c_str(), ORLO_FMT_BMP, nullptr))
        return 0;
    return appendThumbnailEntry(name, preview);
}

// Wraps one layer in a single-layer image, saves that in the scratch folder and reports its entry
// index through fileIndex. Unlike a thumbnail, a picture that can't be saved here turns ok_ off.
bool ProjectFileWriter::storeLayerAsImage(const LayeredImage& page, int index, const LayerInfoList* list,
                                          int* fileIndex) {
    const tagLAYER& slot = page.layers[index];
    const LayerInfoNode* node = list && index < list->Count() ? list->GetAt(index + 1) : nullptr;
    // Picture and mask come from the same place: if the node has a source picture, its mask is
    // used even when null, so a source is not paired with the mask of the slot.
    HGLOBAL picture = node && node->sourcePicture ? node->sourcePicture : OrloHandleFromField(slot.image);
    HGLOBAL mask = node && node->sourcePicture ? node->sourceMask : OrloHandleFromField(slot.mask);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    auto* image = block ? static_cast<LayeredImage*>(GlobalLock(block)) : nullptr;
    if (!image) {
        GlobalFree(block);
        return false;
    }
    // A layer without a picture takes the size of the page.
    int w = page.width, h = page.height;
    if (picture)
        OrloDibGetSize(picture, &w, &h);
    image->headerSize = 40;
    image->width = w;
    image->height = h;
    image->depth = 24;
    image->resX = page.resX;
    image->resY = page.resY;
    image->layerCount = 1;
    image->activeLayer = 0;
    tagLAYER& layer = image->layers[0];
    // The struct copy brings along the page's own handles, so picture, mask and text are replaced
    // by duplicates below before the block is handed to OrloImageDelete.
    layer = slot;
    // The position belongs to the page's layer record, which WritePage fills from the slot; the
    // stored image itself starts at the origin.
    layer.x = layer.y = 0;
    layer.image = picture ? OrloFieldFromHandle(OrloDibDuplicate(picture)) : 0;
    layer.mask = mask ? OrloFieldFromHandle(OrloDibDuplicate(mask)) : 0;
    layer.text = slot.text ? OrloFieldFromHandle(DuplicateTextObject(OrloHandleFromField(slot.text))) : 0;
    GlobalUnlock(block);
    char name[32];
    std::snprintf(name, sizeof name, "%s%d.vlf", "Image", imageCounter_++);
    const bool saved = OrloSaveFileAsImage(block, scratchPathOf(name).c_str(), ORLO_FMT_BY_EXTENSION, nullptr) != 0;
    OrloImageDelete(block);
    if (!saved) {
        ok_ = false;
        return false;
    }
    ProjectFileEntry e;
    // Only the tag marks the file as the project's own at this point; Close sets the owned flag
    // from it.
    e.tag = kTagCurrent;
    setName(e, name);
    *fileIndex = appendEntry(e);
    return ok_;
}

// Builds all records in memory and writes them at the end, so a page that fails earlier leaves no
// partial block in the file. Returns 1 on success and 0 otherwise; a null page or a failed copy of
// its block leaves the writer usable.
int ProjectFileWriter::WritePage(HGLOBAL page, const LayerInfoList* list, int pageNumber, int preview,
                                 int keepImages, const char* calendarLayout) {
    if (!ok() || !page)
        return 0;
    if (pageNumber < 0 || pageNumber > 0xFFFF) {
        ok_ = false;
        return 0;
    }
    LayeredImage image;
    if (!CopyLayeredImageBlock(page, &image))
        return 0;
    // The count comes from the image block, so it is limited to the slots that exist before it
    // sizes the buffer and drives the loop.
    const int count = std::clamp(image.layerCount, 0, kOrloMaxLayers);
    ProjectPageRecord record;
    record.pageNumber = uint16_t(pageNumber);
    record.layerCount = uint16_t(count);
    record.resX = uint32_t(image.resX);
    record.resY = uint32_t(image.resY);
    record.width = uint32_t(image.width);
    record.height = uint32_t(image.height);

    std::vector<uint8_t> layers(count * kLayerRecordBytes);
    for (int i = 0; i < count; ++i) {
        const tagLAYER& slot = image.layers[i];
        // The list counts from 1 and may be shorter than the page; layers beyond its end have no
        // node and keep the record's default rotation, mirroring and zoom.
        const LayerInfoNode* node = list && i < list->Count() ? list->GetAt(i + 1) : nullptr;
        ProjectLayerRecord r;
        char name[kLayerNameSize];
        std::memcpy(name, slot.name, sizeof name);
        name[sizeof name - 1] = '\0';
        int fileIndex = 0;
        int sourceLayer = node ? node->sourceLayer : 0;
        // A known source path is referred to directly. Without one the pixels are stored as an
        // image, unless the name is a numbered photo slot and neither temporary project mode nor
        // keepImages asks for stored images.
        if (node && node->sourcePath[0]) {
            fileIndex = findOrAppend(node->sourcePath);
        } else if (TempProjectMode() || keepImages || !IsPhotoSlotName(name) || GetLayerNameNumber(name) < 0) {
            if (!storeLayerAsImage(image, i, list, &fileIndex))
                return 0;
            // The stored file holds a single layer, so the index into the former source no longer
            // applies.
            sourceLayer = 0;
        } else {
            // A slot still tied to a photo handed over: it points at that photo.
            char handed[MAX_PATH] = {};
            GetHandedPhotoPath(GetLayerNameNumber(name), handed);
            // The number is cleared only after the path was looked up with it, and only in the
            // local name, so the caller's page keeps its slot number.
            SetLayerNameNumber(name, -1);
            fileIndex = findOrAppend(handed);
        }
        if (!ok())
            return 0;
        r.fileIndex = uint16_t(fileIndex);
        // The record has 16 bits for this; a value outside them, such as 40000, becomes -1 instead
        // of wrapping round.
        r.sourceLayer = sourceLayer >= -32768 && sourceLayer <= 32767 ? int16_t(sourceLayer) : int16_t(-1);
        r.x = slot.x;
        r.y = slot.y;
        if (node) {
            r.rotation = node->rotation;
            r.mirrored = node->mirrored;
            r.zoom = node->zoom;
        }
        std::memcpy(r.name, name, sizeof name);
        r.visible = slot.visible ? 1 : 0;
        EncodeLayerRecord(r, layers.data() + i * kLayerRecordBytes);
    }

    if (thumbnails_) {
        int w = image.width, h = image.height;
        ScaleToFit(&w, &h, 120, 120);
        const int display[3] = {1, 0xFFFFFF, 0xFFFFFF};
        if (HGLOBAL thumb = w > 0 && h > 0 ? OrloImageResampleToDib(page, -1, w, h, display, 0) : nullptr) {
            // A thumbnail that can't be saved leaves 0 here and the page is still written. A full
            // entry table is different: it turns ok_ off and the writes below fail.
            record.thumbnail = uint16_t(AddThumbnail(thumb, pageNumber, preview));
            GlobalFree(thumb);
        }
    }
    std::vector<uint8_t> head(calendarLayout ? kCalendarPageRecordBytes : kPageRecordBytes);
    // Covers the page record and its layer records, and is also how far offset_ moves. Thumbnail
    // and block size must be set before the record is copied into a calendar record.
    record.blockSize = uint32_t(head.size() + layers.size());
    if (calendarLayout) {
        CalendarPageRecord calendar;
        calendar.base = record;
        // A page without a layout file carries no tag, so no empty name reads as a path.
        calendar.base.reserved36 = *calendarLayout ? kTagAbsolute : 0;
        std::strncpy(calendar.name, calendarLayout, sizeof calendar.name - 1);
        EncodeCalendarPageRecord(calendar, head.data());
    } else {
        EncodePageRecord(record, head.data());
    }
    if (!writeBytes(head.data(), head.size()) || !writeBytes(layers.data(), layers.size()))
        return 0;
    // offset_ advances only after both writes, so it marks the end of the last whole page, where
    // Close puts the file table.
    offset_ += record.blockSize;
    ++pageCount_;
    return 1;
}

int ProjectFileWriter::copyThumbnail(const std::string& from, int pageNumber, int preview) {
    if (from.empty())
        return 0;
    char name[32];
    std::snprintf(name, sizeof name, "%s%d.dat", "Thumb", pageNumber);
    if (!CopyFileChecked(from, scratchPathOf(name)))
        return 0;
    return appendThumbnailEntry(name, preview);
}

// The owned entry of a thumbnail file written into the scratch folder; a
// preview is also entry 0.
int ProjectFileWriter::appendThumbnailEntry(const char* name, int preview) {
    ProjectFileEntry e;
    e.owned = 1;
    e.tag = kTagCurrent;
    setName(e, name);
    int index = appendEntry(e);
    if (index && preview)
        entries_[0] = e;
    return index;
}

// Takes over a page from a saved project without decoding its pictures: layer records are
// rewritten with indexes into this writer's table, and owned files are copied under new names.
// sourcePage counts from 1. An unreadable source or page returns 0 without turning ok_ off.
int ProjectFileWriter::CopyPage(const char* source, int sourcePage, int newPageNumber, int preview) {
    if (!ok() || !source)
        return 0;
    std::vector<uint8_t> bytes;
    ParsedProject parsed;
    if (!ReadProject(source, bytes, parsed) || sourcePage < 1 || uint32_t(sourcePage) > parsed.header.pageCount ||
        std::size_t(sourcePage) > parsed.pages.size() || !parsed.tableOk)
        return 0;
    if (newPageNumber < 0 || newPageNumber > 0xFFFF) {
        ok_ = false;
        return 0;
    }
    const ParsedPage& page = parsed.pages[sourcePage - 1];
    std::vector<uint8_t> layers;
    for (ProjectLayerRecord r : page.layers) {
        // A layer with an index outside the source table is dropped, so the layer count is worked
        // out again below: three layers with one bad index give a count of 2.
        if (r.fileIndex >= parsed.entries.size())
            continue;
        const ProjectFileEntry& e = parsed.entries[r.fileIndex];
        const std::string resolved = ResolveProjectFileEntry(e, source);
        char name[kLayerNameSize];
        std::memcpy(name, r.name, sizeof name);
        name[sizeof name - 1] = '\0';
        int index = 0;
        // An owned picture in a numbered photo slot is replaced by a reference to the handed-over
        // photo, and the slot number is removed from the copied record, as in WritePage.
        if (e.owned && !TempProjectMode() && IsPhotoSlotName(name) && GetLayerNameNumber(name) >= 0) {
            char handed[MAX_PATH] = {};
            GetHandedPhotoPath(GetLayerNameNumber(name), handed);
            SetLayerNameNumber(name, -1);
            std::memset(r.name, 0, sizeof r.name);
            std::memcpy(r.name, name, sizeof name);
            index = findOrAppend(handed);
        } else if (e.owned && !resolved.empty()) {
            // The file keeps its extension, so a copied photo stays what it is.
            char fileName[64];
            std::snprintf(fileName, sizeof fileName, "%s%d%s", "Image", imageCounter_++,
                          ExtensionOf(resolved).substr(0, 16).c_str());
            // A layer file that can't be copied fails the whole save, because the page would
            // otherwise refer to a missing picture.
            if (!CopyFileChecked(resolved, scratchPathOf(fileName))) {
                ok_ = false;
                return 0;
            }
            ProjectFileEntry copy;
            copy.owned = 1;
            copy.tag = e.tag;
            setName(copy, fileName);
            index = appendEntry(copy);
        } else {
            // A crafted owned entry resolves to nothing and stays a missing file.
            index = findOrAppend(resolved);
        }
        if (!ok())
            return 0;
        r.fileIndex = uint16_t(index);
        layers.resize(layers.size() + kLayerRecordBytes);
        EncodeLayerRecord(r, layers.data() + layers.size() - kLayerRecordBytes);
    }
    if (layers.empty())
        return 0;

    // The source record is taken over whole and only its first kPageRecordBytes are replaced
    // later, so the extra bytes of a longer record, such as a calendar page's, survive.
    std::vector<uint8_t> record(bytes.begin() + long(page.offset), bytes.begin() + long(page.offset + page.recordBytes));
    ProjectPageRecord head = DecodePageRecord(record.data());
    head.pageNumber = uint16_t(newPageNumber);
    head.layerCount = uint16_t(layers.size() / kLayerRecordBytes);
    head.thumbnail = 0;
    if (thumbnails_) {
        // The thumbnail file is copied as it is; only one that cannot be is
        // loaded and saved again.
        const uint16_t from = DecodePageRecord(record.data()).thumbnail;
        // Index 0 means the source page has no thumbnail, and an index past the table is ignored.
        if (from && from < parsed.entries.size())
            head.thumbnail =
                uint16_t(copyThumbnail(ResolveProjectFileEntry(parsed.entries[from], source), newPageNumber, preview));
        if (!head.thumbnail)
            if (HGLOBAL thumb = LoadPageThumbnail(source, sourcePage)) {
                head.thumbnail = uint16_t(AddThumbnail(thumb, newPageNumber, preview));
                GlobalFree(thumb);
            }
    }
    head.blockSize = uint32_t(record.size() + layers.size());
    uint8_t first[kPageRecordBytes];
    EncodePageRecord(head, first);
    std::memcpy(record.data(), first, kPageRecordBytes);
    if (!writeBytes(record.data(), record.size()) || !writeBytes(layers.data(), layers.size()))
        return 0;
    offset_ += head.blockSize;
    ++pageCount_;
    return 1;
}

// The handle has to go first, since the file was opened without sharing and can't be deleted while
// open. The scratch names are empty if the constructor refused the path, and then nothing is
// removed.
void ProjectFileWriter::discard() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    if (!scratchFile_.empty()) {
        DeleteFileA(scratchFile_.c_str());
        RemoveTree(scratchFolder_);
    }
}

// Swaps in the order folder aside, new folder in, project file in, which RecoverProjectSave relies
// on to tell how far it got. It needs the project file closed, and on failure it undoes its
// renames so that the old project is back under its own names.
bool ProjectFileWriter::commit() {
    // Every owned file must be there before the old project goes.
    for (const ProjectFileEntry& e : entries_)
        if (e.owned && e.name[0] && !FileExists(scratchPathOf(e.name)))
            return false;
    const std::string old = companion_ + kOldSuffix;
    RemoveTree(old);
    // The old folder is moved aside (an empty one stands for none), which also
    // marks the swap as begun for a recovery after a crash.
    const bool hadCompanion = FolderExists(companion_);
    if (hadCompanion ? !Rename(companion_, old) : !CreateDirectoryA(old.c_str(), nullptr))
        return false;
    if (!Rename(scratchFolder_, companion_)) {
        if (hadCompanion)
            Rename(old, companion_);
        else
            RemoveDirectoryA(old.c_str());
        return false;
    }
    // This rename completes the swap. If it fails, the new folder must give up the companion name
    // before the old one can take it back.
    if (!Rename(scratchFile_, path_)) {
        Rename(companion_, scratchFolder_);
        if (hadCompanion)
            Rename(old, companion_);
        else
            RemoveDirectoryA(old.c_str());
        return false;
    }
    cleanOldFolder(old, companion_);
    // A project that owns nothing needs no companion folder.
    if (!thumbnails_ && !copyFiles_ && ListFolder(companion_).empty())
        RemoveDirectoryA(companion_.c_str());
    return true;
}

// Returns 1 only when the new project is in place. closed_ is set at the start, so a second call
// returns 0 even after a successful save, and the destructor doesn't repeat the work.
int ProjectFileWriter::Close() {
    if (closed_)
        return 0;
    closed_ = true;
    if (!ok()) {
        discard();
        return 0;
    }
    char program[MAX_PATH] = {};
    GetProgramDir(program);
    const std::string content = std::string(program) + "Contents\\";
    std::vector<uint8_t> table(4 + entries_.size() * kFileEntryBytes);
    const uint32_t count = uint32_t(entries_.size());
    // The table begins with its entry count, low byte first: 300 entries give 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        table[i] = uint8_t(count >> (8 * i));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        ProjectFileEntry& e = entries_[i];
        // Entry 0 is written as it stands: blank, or the preview that appendThumbnailEntry already
        // completed.
        if (i > 0) {
            e.tried = 0;
            // With copyFiles_ set, files outside the project are copied in under their entry
            // index, so an entry 5 ending in ".jpg" becomes "Image5.jpg". The indexes in the page
            // records stay valid because only the entry changes. One failed copy abandons the
            // save.
            if (copyFiles_ && e.tag != kTagCurrent && e.name[0]) {
                char name[64];
                std::snprintf(name, sizeof name, "%s%d%s", "Image", int(i), ExtensionOf(e.name).substr(0, 16).c_str());
                if (!CopyFileChecked(e.name, scratchPathOf(name))) {
                    discard();
                    return 0;
                }
                e.owned = 1;
                e.tag = kTagCurrent;
                setName(e, name);
            } else if (e.tag == kTagCurrent) {
                e.owned = 1;
            } else {
                e.owned = 0;
                // Content is stored relative to the program folder, so it is
                // found again under an installation elsewhere.
                if (program[0] && strncasecmp(e.name, content.c_str(), content.size()) == 0) {
                    // The shortened path is built as a separate string because setName clears
                    // e.name before copying. With a program folder of "C:\App\",
                    // "C:\App\Contents\a.jpg" becomes "Contents\a.jpg".
                    setName(e, std::string(e.name + std::strlen(program)));
                    e.tag = kTagProgram;
                } else {
                    e.tag = kTagAbsolute;
                }
            }
        }
        EncodeFileEntry(e, table.data() + 4 + i * kFileEntryBytes);
    }
    ProjectFileHeader header;
    std::memcpy(header.description, kProjectDescription, 32);
    header.moduleId = moduleId_;
    header.pageCount = uint32_t(pageCount_);
    header.fileTableOffset = offset_;
    header.settings = settings_;
    uint8_t head[kHeaderBytes];
    EncodeHeader(header, head);
    // The table goes where the last page ended, then the finished header replaces the one from the
    // constructor.
    if (!writeAt(offset_, table.data(), table.size()) || !writeAt(0, head, sizeof head)) {
        discard();
        return 0;
    }
    // The unshared handle would keep commit from renaming the file.
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!commit()) {
        discard();
        return 0;
    }
    return 1;
}
