// Copying photos into a folder under numbered names: "Pic", at least three
// digits, the source's extension, numbers continuing after the highest "Pic"
// number already in the folder. Copies never replace a file; failures are
// counted and shown to the user. Both entries run on a worker under a
// progress screen when asked to run asynchronously.
#pragma once

#include "ImportJob.h"
#include "win32.h"

#include <string>
#include <vector>

namespace browser {

// What the photo list hands to CopyPhotosToFolder; the copy fills the counts.
struct CopyList {
    std::vector<std::string> sources;
    char targetFolder[MAX_PATH] = "";
    int copied = 0;
    int failed = 0;
};

// 1 + the largest number after `prefix` of the folder's entries, at least 1.
int NextPictureNumber(const char* folder, const char* prefix);
// "folder\<prefix><number, three digits at least><source's extension>".
std::string PictureName(const char* folder, const char* prefix, int number, const char* source);
// Copies without ever replacing a file; 1 when copied.
int CopyOnePicture(const char* source, const std::string& target);

// Copies the list's sources into its folder (under the progress dialog when
// `asynchronous`): 1 when every photo was processed, 0 when cancelled. When a
// copy failed, the user is told how many were copied and how many failed.
int CopyPhotosToFolder(CopyList* list, int asynchronous);
// The copy loop on the calling thread (progress reports and cancel checks included).
int CopyPhotosNumbered(CopyList* list);
void CopyToFolderWorker(void* block);

// The wizard's transfer: the job's first CountChecked() items into its target
// folder, under "bs_wizstep3a" when `asynchronous`. Answers as above; the job
// gets copiedCount and failedCount.
int RunWizardImport(ImportJob* job, int asynchronous);
int ImportWizardPhotos(ImportJob* job);
void ImportWorker(void* block);
// Posts 2129 (index, job) to the wizard's transfer screen when it is open.
void NotifyWizardTransfer(int index, ImportJob* job);

// Shows the count of copies that failed (nothing when none failed).
void ShowCopyFailures(int copied, int count, int failed);

}  // namespace browser
