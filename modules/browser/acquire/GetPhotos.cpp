#include "GetPhotos.h"

#include "BrowserSettings.h"
#include "CardScan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace browser {

void ImportJob::Add(const char* path, int checked) {
    ImportItem item;
    item.path = path ? path : "";
    item.checked = checked ? 1 : 0;
    items_.push_back(std::move(item));
}

ImportItem* ImportJob::GetAt(int n) {
    if (n < 0 || n >= Count())
        return nullptr;
    return &items_[static_cast<std::size_t>(n)];
}

int ImportJob::CountChecked() const {
    int n = 0;
    for (const ImportItem& item : items_)
        n += item.checked ? 1 : 0;
    return n;
}

void ImportJob::SetAllChecked(int flag) {
    for (ImportItem& item : items_)
        item.checked = flag ? 1 : 0;
}

void ImportJob::RemoveUnchecked() {
    for (int i = Count() - 1; i >= 0; --i)
        if (!items_[static_cast<std::size_t>(i)].checked)
            items_.erase(items_.begin() + i);
}

int PhotoChoice::ScrollMax() const {
    int count = job_.Count();
    int rows = count > 0 ? (count - 1) / 3 + 1 : 0;
    return rows < 3 ? 0 : rows - 2;
}

ImportItem* PhotoChoice::ItemAt(int place) {
    if (place < 0 || place >= kPlaces)
        return nullptr;
    return job_.GetAt(firstShown_ + place);
}

void PhotoChoice::SetPlaceChecked(int place, int checked) {
    ImportItem* item = ItemAt(place);
    if (!item)
        return;
    item->checked = checked ? 1 : 0;
    allChecked_ = job_.CountChecked() == job_.Count() ? 1 : 0;
}

void PhotoChoice::SetAll(int checked) {
    job_.SetAllChecked(checked);
    allChecked_ = checked ? 1 : 0;
}

int PhotoChoice::ScrollToRow(int row) {
    if (row < 0 || row > ScrollMax() || row * 3 == firstShown_)
        return 0;
    firstShown_ = row * 3;
    return 1;
}

void FillImportJob(ImportJob& job, const char* sourceFolder) {
    std::string drive = DrivePart(sourceFolder);
    if (drive.empty())
        return;
    for (const std::string& path : FindPhotosBelow((drive + "\\").c_str()))
        job.Add(path.c_str(), 1);
}

int NextPictureNumber(const char* folder, const char* prefix) {
    std::string pattern = folder ? folder : "";
    if (!pattern.empty() && pattern.back() != '\\')
        pattern += '\\';
    pattern += prefix;
    pattern += '*';
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 1;
    int largest = 0;
    std::size_t skip = std::strlen(prefix);
    do {
        if (std::strlen(entry.cFileName) >= skip) {
            long value = std::strtol(entry.cFileName + skip, nullptr, 10);
            if (value > largest && value < 1000000000)
                largest = static_cast<int>(value);
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return largest + 1;
}

std::string PictureName(const char* folder, const char* prefix, int number, const char* source) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    path += prefix;
    path += digits;
    const char* name = source ? std::strrchr(source, '\\') : nullptr;
    const char* dot = std::strrchr(name ? name : (source ? source : ""), '.');
    if (dot)
        path += dot;
    return path;
}

int CopyOnePicture(const char* source, const std::string& target) {
    if (target.size() >= MAX_PATH)
        return 0;
    // Never replace a file that is there already: the numbering should have
    // skipped it, and a copy must not cost the user a photo.
    return CopyFileA(source, target.c_str(), TRUE) ? 1 : 0;
}

WizardGate& GetPhotosGate() {
    static WizardGate gate;
    return gate;
}

std::string ReadRemoveCopyFolder() { return Settings().removeCopyFolder; }

void StoreRemoveCopyFolder(const char* folder) { Settings().SetRemoveCopyFolder(folder); }

int TransferCheckedPhotos(ImportJob& job, int* copied) {
    int n = CopyCheckedPhotos(job, [](int, int) { return true; });
    job.copiedCount = n;
    if (copied)
        *copied = n;
    return 1;
}

GetPhotosResult RunGetPhotosFlow(const char* path, GetPhotosSteps& steps, bool useGate) {
    GetPhotosResult result;
    std::string drive = DrivePart(path);
    if (drive.empty())
        return result;
    if (useGate) {
        if (!GetPhotosGate().Enter())
            return result;
        if (CountPhotosBelow((drive + "\\").c_str()) == 0) {
            GetPhotosGate().Leave();
            return result;
        }
    }
    struct Leave {
        bool gated;
        ~Leave() {
            if (gated)
                GetPhotosGate().Leave();
        }
    } leave{useGate};

    result.ran = 1;
    if (!steps.Offer())
        return result;
    ImportJob job;
    std::string remembered = ReadRemoveCopyFolder();
    lstrcpynA(job.targetFolder, remembered.c_str(), MAX_PATH);
    FillImportJob(job, drive.c_str());
    PhotoChoice choice(job);
    if (!steps.Choose(job, choice) || !job.AnyChecked())
        return result;
    StoreRemoveCopyFolder(job.targetFolder);
    job.RemoveUnchecked();
    int before = job.Count();
    result.completed = steps.Transfer(job) ? 1 : 0;
    if (!result.completed)
        return result;
    // The closing page tells what the copy actually achieved, not what was asked for.
    result.copied = job.copiedCount >= 0 ? job.copiedCount : 0;
    steps.Result(result.copied);
    if (before > 0 && PathIsDirectoryA(job.targetFolder)) {
        std::string folder = job.targetFolder;
        if (folder.back() != '\\')
            folder += '\\';
        steps.ShowFolder(folder.c_str());
    }
    return result;
}

}  // namespace browser
