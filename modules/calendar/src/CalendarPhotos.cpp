/*
 * Finds the user's photo files behind calendar pages. For the open page, the photo slot's node
 * path comes first, and a path into the calendar's own content means no photo was chosen.
 * GetCalendarPhotoFile can fall back to the photo noted in the layer's name, which
 * CalendarOwnedPhoto decodes. ListCalendarPhotos hands the same decoder to the project reader to
 * collect photos from a saved file. Output buffers must hold MAX_PATH characters.
 */
#include "calendar/CalendarPhotos.h"

#include "calendar/CalendarDocument.h"
#include "calendar/CalendarPage.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectRecords.h"
#include "orlo/OrloDLL.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace calendar {

namespace {

// A folder of that name does not count as a file.
bool fileExists(const char* path) {
    const DWORD a = path && *path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void copyPath(char* out, const char* path) {
    std::strncpy(out, path, MAX_PATH - 1);
    // strncpy leaves a path that fills the buffer unterminated.
    out[MAX_PATH - 1] = '\0';
}

// The photo slot's layer name and node path; 0 without a slot.
int slotNameAndPath(ProjectEditWnd& view, int slot, std::string* name, std::string* path) {
    HGLOBAL page = view.Page();
    if (!page || slot < 0)
        return 0;
    const auto* image = static_cast<const LayeredImage*>(GlobalLock(page));
    if (!image || slot >= int(image->layerCount)) {
        GlobalUnlock(page);
        return 0;
    }
    *name = image->layers[slot].name;
    // The name has already been copied into a string, so it stays valid after the unlock.
    GlobalUnlock(page);
    const LayerInfoNode* node = view.Layers() ? view.Layers()->GetAt(slot + 1) : nullptr;
    *path = node ? node->sourcePath : "";
    return 1;
}

}  // namespace

// The second name field is either an index into the handed photos or a file path. A path is
// returned only if the file exists; otherwise out stays empty.
void CalendarOwnedPhoto(const char* layerName, char* out) {
    out[0] = '\0';
    const std::string field = SplitLayerName(layerName)[1];
    const int handed = HandedPhotoCount();
    // With a negative count there is no list to index, so a field of digits is tried as a file
    // name instead.
    if (IsAllDigits(field.c_str()) && handed >= 0) {
        // An index past what a number can hold lies outside any list.
        if (!field.empty() && field.size() < 10)
            GetHandedPhotoPath(std::atoi(field.c_str()), out);
        return;
    }
    if (!field.empty() && fileExists(field.c_str()))
        copyPath(out, field.c_str());
}

int GetCalendarPhotoFile(ProjectEditWnd& view, char* out) {
    if (!out)
        return 0;
    out[0] = '\0';
    const int slot = FindCalendarPhotoSlot(view.Page());
    std::string name, path;
    // Answers only while the photo slot is the current layer; GetSlotPhotoFile has no such
    // condition.
    if (slot < 0 || view.CurrentLayer() != slot || !slotNameAndPath(view, slot, &name, &path))
        return 0;
    if (!path.empty()) {
        if (IsCalendarContentPath(path.c_str()))
            return 0;
        copyPath(out, path.c_str());
        return 1;
    }
    // Reached only when the node has no path at all, not when it names calendar content.
    CalendarOwnedPhoto(name.c_str(), out);
    return out[0] ? 1 : 0;
}

// Uses the node's path alone: an empty path gives 0 here, without trying the layer's name.
int GetSlotPhotoFile(ProjectEditWnd& view, char* out) {
    if (!out)
        return 0;
    out[0] = '\0';
    std::string name, path;
    if (!slotNameAndPath(view, FindCalendarPhotoSlot(view.Page()), &name, &path) || path.empty() ||
        IsCalendarContentPath(path.c_str()))
        return 0;
    copyPath(out, path.c_str());
    return 1;
}

std::vector<std::string> ListCalendarPhotos(const char* path) {
    std::vector<std::string> photos;
    // A calendar has one page or twelve; every layer of a page could be a slot.
    const int pages = std::min(GetProjectPageCount(path), kMonthPages);
    // Also stops a negative page count from reaching the size calculation.
    if (pages <= 0)
        return photos;
    // Sized for the worst case, with every layer of every page a photo, so the listing cannot run
    // out of room.
    const int capacity = pages * kMaxPageLayers;
    auto buffers = std::make_unique<char[][MAX_PATH]>(size_t(capacity));
    const int listed = ListProjectPhotos(path, buffers.get(), capacity, &IsCalendarPhotoName, CalendarOwnedPhoto);
    for (int i = 0; i < listed; ++i)
        if (!IsCalendarContentPath(buffers[i]))
            photos.emplace_back(buffers[i]);
    return photos;
}

}  // namespace calendar
