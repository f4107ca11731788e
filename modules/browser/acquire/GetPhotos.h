// The get-photos flow: a card's photos are offered, chosen and copied into a
// folder under numbered "Pic" names. The flow's four steps are asked of a
// `GetPhotosSteps` (the wizard's dialogs, or a test's answers); the state of
// the choosing step lives in `PhotoChoice` so every dialog behaves alike.
#pragma once

#include "NumberedCopy.h"
#include "win32.h"

#include <atomic>
#include <string>
#include <vector>

namespace browser {

// The choosing step: six places in two rows of three.
class PhotoChoice {
public:
    static constexpr int kPlaces = 6;
    explicit PhotoChoice(ImportJob& job) : job_(job) {}

    // Scroll range 0 .. ScrollMax(): rows - 2 with rows = (count - 1) / 3 + 1, 0 below three rows.
    int ScrollMax() const;
    int FirstShown() const { return firstShown_; }
    // The item shown in a place, or null for an empty place (its check box hidden).
    ImportItem* ItemAt(int place);
    // A place's check box changed: the item's flag; "select all" follows.
    void SetPlaceChecked(int place, int checked);
    void SetAll(int checked);
    int AllChecked() const { return allChecked_; }
    // Shows the rows from `row` on; 0 when it is the current row or outside the range.
    int ScrollToRow(int row);
    // "ok" is taken only while some photo is checked.
    int CanFinish() const { return job_.AnyChecked(); }

private:
    ImportJob& job_;
    int firstShown_ = 0;
    int allChecked_ = 1;
};

// Fills a job with every photo below the drive of `sourceFolder`, all checked.
void FillImportJob(ImportJob& job, const char* sourceFolder);

// Copies the job's checked photos into its target folder; `onPhoto` is told
// before each (index, count) and may answer false to stop. The answer is the
// number of photos copied.
template <typename F>
int CopyCheckedPhotos(ImportJob& job, F onPhoto);

// The flow's steps. Answers as the dialogs': 0 cancelled, 1 done.
class GetPhotosSteps {
public:
    virtual ~GetPhotosSteps() = default;
    virtual int Offer() = 0;                                // the offer
    virtual int Choose(ImportJob& job, PhotoChoice& choice) = 0;  // photos and target folder
    virtual int Transfer(ImportJob& job) = 0;               // 1 completed, 0 cancelled
    virtual void Result(int copied) = 0;                    // the closing page
    virtual void ShowFolder(const char* folder) = 0;        // the copies' folder, shown afterwards
};

// One flow at a time: Enter answers false while another runs.
class WizardGate {
public:
    bool Enter() {
        int expected = 1;
        return count_.compare_exchange_strong(expected, 0);
    }
    void Leave() { count_.fetch_add(1); }
    bool Open() const { return count_.load() > 0; }

private:
    std::atomic<int> count_{1};
};
WizardGate& GetPhotosGate();

struct GetPhotosResult {
    int ran = 0;       // the offer was shown
    int declined = 0;  // the user turned the offer down
    int completed = 0; // the copy ran to its end
    int copied = 0;    // photos actually copied
};

// The flow on the drive of `path`. With `useGate` the gate is taken (and the
// flow refused while closed) and a drive without photos ends silently.
GetPhotosResult RunGetPhotosFlow(const char* path, GetPhotosSteps& steps, bool useGate);
// The default copy of the steps' Transfer: every checked photo, numbered.
int TransferCheckedPhotos(ImportJob& job, int* copied);

// The last folder chosen for copies (key "RemoveCopyFolder" of section "USER").
std::string ReadRemoveCopyFolder();
void StoreRemoveCopyFolder(const char* folder);

template <typename F>
int CopyCheckedPhotos(ImportJob& job, F onPhoto) {
    int count = job.CountChecked();
    int start = NextPictureNumber(job.targetFolder, "Pic");
    int index = 0, copied = 0;
    for (int i = 0; i < job.Count(); ++i) {
        ImportItem* item = job.GetAt(i);
        if (!item->checked)
            continue;
        if (!onPhoto(index, count))
            break;
        if (CopyOnePicture(item->path, PictureName(job.targetFolder, "Pic", start + index, item->path)))
            ++copied;
        ++index;
    }
    return copied;
}

}  // namespace browser
