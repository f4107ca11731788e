/*
 * Leads the user through copying photos from a drive: offer, choice, transfer, result and finally
 * the target folder. RunGetPhotosFlow owns the import job and hands it to each step through
 * GetPhotosSteps, while PhotoChoice maps the places of a three-column page onto that job. The
 * gate, when used, is held from the start of the run to its end.
 */
#include "GetPhotos.h"

#include "BrowserSettings.h"
#include "CardScan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace browser {

int PhotoChoice::ScrollMax() const {
    int count = job_.Count();
    int rows = count > 0 ? (count - 1) / 3 + 1 : 0;
    // Two rows fit on a page: 7 photos make 3 rows and a maximum of 1, while 6 photos need no
    // scrolling.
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
    // Counted afresh each time, so checking the last open photo also sets the flag for all.
    allChecked_ = job_.CountChecked() == job_.Count() ? 1 : 0;
}

void PhotoChoice::SetAll(int checked) {
    job_.SetAllChecked(checked);
    allChecked_ = checked ? 1 : 0;
}

int PhotoChoice::ScrollToRow(int row) {
    // 0 tells the caller that nothing moved, either because the row is out of range or already on
    // top.
    if (row < 0 || row > ScrollMax() || row * 3 == firstShown_)
        return 0;
    firstShown_ = row * 3;
    return 1;
}

void FillImportJob(ImportJob& job, const char* sourceFolder) {
    std::string drive = DrivePart(sourceFolder);
    if (drive.empty())
        return;
    // The whole drive is searched, even if the source names a folder on it.
    for (const std::string& path : FindPhotosBelow((drive + "\\").c_str()))
        job.Add(path.c_str(), 1);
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
            // The guard below doesn't exist yet, so this exit must leave the gate itself.
            GetPhotosGate().Leave();
            return result;
        }
    }
    // Releases the gate on every later return.
    struct Leave {
        bool gated;
        ~Leave() {
            if (gated)
                GetPhotosGate().Leave();
        }
    } leave{useGate};

    result.ran = 1;
    if (!steps.Offer()) {
        result.declined = 1;
        return result;
    }
    ImportJob job;
    std::string remembered = ReadRemoveCopyFolder();
    lstrcpynA(job.targetFolder, remembered.c_str(), MAX_PATH);
    FillImportJob(job, drive.c_str());
    PhotoChoice choice(job);
    // Backing out or choosing nothing ends the run before the target folder is remembered.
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
        // An existing directory has a non-empty path, so back() is valid here.
        if (folder.back() != '\\')
            folder += '\\';
        steps.ShowFolder(folder.c_str());
    }
    return result;
}

}  // namespace browser
