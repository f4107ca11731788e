/*
 * Copies photos under consecutive numbers, for the photo list and for the wizard. Both go through
 * one loop that differs only in where a source comes from and what happens before each copy. Run
 * asynchronously, the request travels in a worker block: the worker installs the block's cancel
 * event, runs the same loop and reports the result through FinishProgressWorker.
 */
#include "NumberedCopy.h"

#include "BrowserScreenSet.h"
#include "ProgressProtocol.h"
#include "support/ModuleShell.h"
#include "util/ShellOps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace browser {

namespace {

constexpr const char* kPrefix = "Pic";
constexpr int kStrCopyFailures = 1603, kStrCaption = 51;
constexpr int kTransferSlot = 3;

// One block per kind of job, overwritten at each asynchronous start, so two jobs of the same kind
// must not overlap.
ProgressWorkerBlock g_copyBlock = {};
ProgressWorkerBlock g_importBlock = {};

// One numbered copy loop over `count` sources; `source(i)` answers null to skip one.
template <typename Source, typename Before>
int copyNumbered(const char* folder, int count, Source source, Before before, int* copied, int* failed) {
    // Read once, before the loop. Each source keeps the number start + i, so a skipped or failed
    // one leaves a gap: from 8, with the second source missing, the names are Pic008 and Pic010.
    const int start = NextPictureNumber(folder, kPrefix);
    *copied = *failed = 0;
    for (int i = 0; i < count; ++i) {
        // Cancelling takes effect between files; a copy under way is finished, and files already
        // copied stay.
        if (IsProgressCancelled())
            break;
        // Counts the files before this one: four files report 0, 25, 50 and 75. With a count of 0
        // the loop does not run, so there is no division by zero.
        ReportProgress(i * 100 / count);
        before(i);
        const char* from = source(i);
        if (!from)
            continue;
        if (CopyOnePicture(from, PictureName(folder, kPrefix, start + i, from)))
            ++*copied;
        else
            ++*failed;
    }
    ReportProgress(100);
    // Failed copies do not change the result; they show only in `failed`.
    return IsProgressCancelled() ? 0 : 1;
}

}  // namespace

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
    const std::size_t skip = std::strlen(prefix);
    do {
        // Windows can also match a wildcard against a short 8.3 name, so the long name returned
        // may be shorter than the prefix.
        if (std::strlen(entry.cFileName) >= skip) {
            // strtol stops at the first non-digit: Pic007.jpg and Pic012.png give 7 and 12, so the
            // next number is 13, while Picture.jpg gives 0. The upper bound keeps the value, and
            // the 1 added later, within an int.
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
    // The extension is looked for after the last backslash, so a dot in a folder name is not
    // mistaken for one: "C:\a.b\photo" gets no extension.
    const char* name = source ? std::strrchr(source, '\\') : nullptr;
    const char* dot = std::strrchr(name ? name : (source ? source : ""), '.');
    if (dot)
        path += dot;
    return path;
}

int CopyOnePicture(const char* source, const std::string& target) {
    // MAX_PATH includes the closing zero, so the longest accepted target has 259 characters.
    if (target.size() >= MAX_PATH)
        return 0;
    // Never replace a file that is there already: a copy must not cost the user a photo.
    return CopyFileA(source, target.c_str(), TRUE) ? 1 : 0;
}

void ShowCopyFailures(int copied, int count, int failed) {
    if (failed <= 0)
        return;
    char format[1024] = "", text[1200] = "", caption[256] = "";
    ResLibrary::LoadString(kStrCopyFailures, format, sizeof format);
    ResLibrary::LoadString(kStrCaption, caption, sizeof caption);
    std::snprintf(text, sizeof text, format, copied, count, failed);  // our own resource text, three numbers
    MessageBoxA(g_BrowserFrame, text, caption, MB_OK | MB_ICONWARNING);
}

int CopyPhotosNumbered(CopyList* list) {
    if (!list)
        return 0;
    const int count = static_cast<int>(list->sources.size());
    return copyNumbered(
        list->targetFolder, count, [&](int i) { return list->sources[static_cast<std::size_t>(i)].c_str(); },
        [](int) {}, &list->copied, &list->failed);
}

void CopyToFolderWorker(void* context) {
    auto* block = static_cast<ProgressWorkerBlock*>(context);
    // Has to come before the loop, which asks IsProgressCancelled ahead of each file.
    SetProgressCancelEvent(block->cancelEvent);
    int result = CopyPhotosNumbered(static_cast<CopyList*>(block->request));
    FinishProgressWorker(block, result);
}

int CopyPhotosToFolder(CopyList* list, int asynchronous) {
    if (!list)
        return 0;
    int result;
    if (asynchronous) {
        g_copyBlock = ProgressWorkerBlock{nullptr, nullptr, nullptr, list};
        result = RunProgressJob(kScreenProgress, &CopyToFolderWorker, &g_copyBlock);
    } else {
        result = CopyPhotosNumbered(list);
    }
    // Reads the counts the worker wrote, so it relies on RunProgressJob returning only after the
    // worker is done.
    ShowCopyFailures(list->copied, static_cast<int>(list->sources.size()), list->failed);
    return result;
}

int ImportWizardPhotos(ImportJob* job) {
    if (!job)
        return 0;
    const int count = job->CountChecked();
    int copied = 0, failed = 0;
    int result = copyNumbered(
        job->targetFolder, count,
        [&](int i) -> const char* {
            // Items are taken by position, not by flag: with three checked, items 0, 1 and 2 are
            // copied. They are the checked ones once RemoveUnchecked has run.
            ImportItem* item = job->GetAt(i);
            return item ? item->path : nullptr;
        },
        [&](int i) { NotifyWizardTransfer(i, job); }, &copied, &failed);
    // Written only after the loop, so whoever handles a transfer message meanwhile still sees the
    // earlier counts.
    job->copiedCount = copied;
    job->failedCount = failed;
    return result;
}

void ImportWorker(void* context) {
    auto* block = static_cast<ProgressWorkerBlock*>(context);
    SetProgressCancelEvent(block->cancelEvent);
    int result = ImportWizardPhotos(static_cast<ImportJob*>(block->request));
    FinishProgressWorker(block, result);
}

int RunWizardImport(ImportJob* job, int asynchronous) {
    if (!job)
        return 0;
    if (!asynchronous)
        return ImportWizardPhotos(job);
    g_importBlock = ProgressWorkerBlock{nullptr, nullptr, nullptr, job};
    return RunProgressJob(BrowserScreenSet::SlotName(kTransferSlot), &ImportWorker, &g_importBlock);
}

void NotifyWizardTransfer(int index, ImportJob* job) {
    // The module window hands browser messages to the active screen, the transfer screen.
    SkinScreen* screen = ScreenSet().GetScreen(kTransferSlot);
    // Posted, not sent, so the copy does not wait for the window; the job must still exist when
    // the message is handled.
    if (screen && screen->Window())
        PostMessageA(g_BrowserFrame, kMsgWizardTransfer, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(job));
}

}  // namespace browser
