// Placing photos into the book's photo slots from every source: dropped
// files, the mini browser's file list, the project manager's hand-over and
// the photos of another project; and listing the book's photos.
#include "project_engine/ProjectScreen.h"

#include "TaskProgress_p.h"
#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "editing/EditDocument.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectModule.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectUtils.h"
#include "support/Paths.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPhotoBookModule = 13;
// Photo slots a page can hold at most; a book's photo list is counted against it.
constexpr int kSlotsPerPage = 100;

bool isFile(const char* path) {
    const DWORD attributes = path && *path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The hand-over record the editing modules leave as shared value 0.
const HandOverRecord* handOverRecord() {
    long value = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, 0, reinterpret_cast<long>(&value));
    return reinterpret_cast<const HandOverRecord*>(value);
}

// The index of the hand-over record's photo at `path`, -1 for none.
int handOverIndexOf(const HandOverRecord* record, const std::string& path) {
    if (!record)
        return -1;
    for (std::size_t i = 0; i < record->items.size(); ++i)
        if (record->items[i] && lstrcmpiA(record->items[i]->path, path.c_str()) == 0)
            return int(i);
    return -1;
}

}  // namespace

int ProjectScreen::placePhotos(const std::vector<PhotoToPlace>& photos, bool single, TaskProgress* progress) {
    if (busy_ || !view_->Page() || current_ < 0)
        return 0;
    busy_ = 1;
    const int mode = ReadAddPhotoMode();
    const int count = int(photos.size());
    int placed = 0;

    view_->BeginUndoGroup();
    for (int i = 0; i < count; ++i) {
        const PhotoToPlace& photo = photos[std::size_t(i)];
        // A single photo from the mini browser goes where it was dropped.
        int slot = single ? view_->HoveredSlot() : firstEmptySlot();
        while (slot < 0 && !single) {
            // The shown page is full: on to the next page (mode 1) or the
            // last one (mode 0), or a new page of the book's template.
            const bool more = current_ + 1 < pageCount_;
            if (more && !ShowPage(mode != 0 ? current_ + 1 : pageCount_ - 1))
                break;
            if (!more) {
                if (!insertPageAfterCurrent(templatePath_))
                    break;
                // A template without photo slots takes no photo.
                if (firstEmptySlot() < 0)
                    break;
            }
            slot = firstEmptySlot();
        }
        if (slot < 0)
            break;
        if (view_->PlacePhoto(photo.path.c_str(), slot, 1, 1, -1)) {
            if (photo.handOver >= 0)
                view_->SetSlotHandOverIndex(slot, photo.handOver);
            view_->SetCurrentLayer(slot);
            SetProjectModified(1);
            lstrcpynA(lastPhoto_, photo.path.c_str(), MAX_PATH);
            ++placed;
        }
        if (progress) {
            // Halfway through the photo's step, then at its end; a cancel is
            // seen right after the first.
            if (!progress->Step((200 * i + 100) / (2 * count)))
                break;
            if (!progress->Step(100 * (i + 1) / count))
                break;
        }
    }
    view_->UpdateSelection(0);
    busy_ = 0;
    return placed;
}

int ProjectScreen::AddDroppedPhotos(const std::vector<std::string>& paths) {
    std::vector<PhotoToPlace> photos;
    for (const std::string& path : paths)
        photos.push_back({path, -1});
    return placePhotos(photos, false, nullptr);
}

int ProjectScreen::AddFromFileList(int start, int single) {
    if (busy_ || !view_->Page() || current_ < 0)
        return 0;
    const long count = InterfaceOBJ(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0);
    if (count == IFR_NOTHANDLED || start < 0 || start >= count)
        return 0;
    if (single && view_->HoveredSlot() < 0)
        return 0;
    std::vector<PhotoToPlace> photos;
    for (long i = start; i < count && !(single && !photos.empty()); ++i) {
        char path[MAX_PATH] = "";
        InterfaceOBJ(SOBJID_FILELIST, FLM_GETPATH, 0, i, reinterpret_cast<long>(path));
        // The list also carries its folder; only files are photos.
        if (isFile(path))
            photos.push_back({path, -1});
    }
    return placePhotos(photos, single != 0, nullptr);
}

int ProjectScreen::PlaceHandedPhotos() {
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    if (GetPrivateProfileIntA("DEFAULT", "FromModule", 1, ini) == 0)
        return 0;
    WritePrivateProfileStringA("DEFAULT", "FromModule", "0", ini);
    char** items = nullptr;
    int count = 0;
    SendProjectManager(PRJ_HANDEDPHOTOS, &items, &count);
    int fromBrowser = 1;
    SendProjectManager(PRJ_HANDEDFLAG, &fromBrowser);
    if (!items || count <= 0)
        return 0;
    // Photos handed over by an editing module keep their place in its list.
    const HandOverRecord* record = fromBrowser ? nullptr : handOverRecord();
    std::vector<PhotoToPlace> photos;
    for (int i = 0; i < count; ++i)
        if (items[i] && isFile(items[i]))
            photos.push_back({items[i], handOverIndexOf(record, items[i])});
    placePhotos(photos, false, nullptr);
    return 1;
}

int ProjectScreen::PlacePhotosWithProgress(const std::vector<std::string>& paths, const std::vector<int>& indexes) {
    if (busy_ || !view_->Page() || current_ < 0 || paths.empty())
        return 0;
    const HandOverRecord* record = handOverRecord();
    std::vector<PhotoToPlace> photos;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        PhotoToPlace photo{paths[i], -1};
        if (photo.path.empty()) {
            // A photo the project held in memory: taken from the handed list.
            char handed[MAX_PATH] = "";
            const int index = i < indexes.size() ? indexes[i] : -1;
            if (!GetHandedPhotoPath(index, handed))
                continue;
            photo.path = handed;
            photo.handOver = handOverIndexOf(record, photo.path);
        }
        photos.push_back(photo);
    }
    int placed = 0;
    {
        TaskProgress progress(*this);
        placed = placePhotos(photos, false, &progress);
    }
    updatePageLabel();
    return placed;
}

int ProjectScreen::PlaceProjectPhotos(const char* path) {
    const int pages = path && isFile(path) ? GetProjectPageCount(path) : 0;
    if (pages <= 0)
        return 0;
    const int capacity = std::min(pages, kPageTableSize) * kSlotsPerPage;
    std::vector<char> block(std::size_t(capacity) * MAX_PATH, '\0');
    std::vector<int> numbers(std::size_t(capacity), -1);
    auto* paths = reinterpret_cast<char (*)[MAX_PATH]>(block.data());
    const int listed = ::ListProjectPhotos(path, paths, numbers.data(), capacity);
    std::vector<std::string> files;
    std::vector<int> indexes;
    for (int i = 0; i < listed; ++i) {
        files.emplace_back(paths[i]);
        indexes.push_back(numbers[std::size_t(i)]);
    }
    return files.empty() ? 0 : PlacePhotosWithProgress(files, indexes);
}

int ProjectScreen::ListProjectPhotos(char** buffers) {
    if (!view_->Page())
        return 0;
    char temp[MAX_PATH] = "";
    GetTempProjectPath(temp);
    if (const char* folder = FolderPart(temp))
        CreateFolderChain(folder);
    // The book written whole, its photos referred to where they lie.
    SetTempProjectMode(1);
    const int saved = view_->SaveProject(temp, kPhotoBookModule, 0);
    SetTempProjectMode(0);
    int listed = 0;
    std::vector<std::string> photos;
    if (saved) {
        const int capacity = std::max(pageCount_, 1) * kSlotsPerPage;
        std::vector<char> block(std::size_t(capacity) * MAX_PATH, '\0');
        auto* paths = reinterpret_cast<char (*)[MAX_PATH]>(block.data());
        listed = ::ListProjectPhotos(temp, paths, nullptr, capacity);
        for (int i = 0; i < listed; ++i)
            photos.emplace_back(paths[i]);
    }
    DeleteProjectAndFolder(temp);
    // The shown page's first photo leads the list.
    char first[MAX_PATH] = "";
    if (view_->GetFirstPlacedPhoto(first) && first[0]) {
        auto it = std::find_if(photos.begin(), photos.end(),
                               [&](const std::string& p) { return lstrcmpiA(p.c_str(), first) == 0; });
        if (it != photos.end())
            std::rotate(photos.begin(), it, it + 1);
    }
    if (buffers)
        for (std::size_t i = 0; i < photos.size(); ++i)
            if (buffers[i])
                lstrcpynA(buffers[i], photos[i].c_str(), MAX_PATH);
    return int(photos.size());
}
