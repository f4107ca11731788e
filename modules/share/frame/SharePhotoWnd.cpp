// The share module's photo view: the editing canvas with the share module's
// resource numbers, viewing only, holding the share list and writing the
// outgoing copies of its photos.
#include "ShareFrame.h"

#include "ShareIds.h"
#include "crt/crt.h"
#include "editing/DocLock.h"
#include "editing/LayerOps.h"
#include "support/Paths.h"
#include "support/ModuleShell.h"

#include <cstdio>
#include <cstring>

namespace share {

namespace {

// The share module's numbers in "ShareRes.dll"; the view has no layer
// commands, context menu or print-matching notice.
constexpr CanvasResources kShareResources = {
    kStrBadFileName, 0, kStrSaveChanges, kStrCannotOpen, 0,
    kStrSaveFilter, kStrSaveFilterGif, kStrMergeLayers, kStrNoPhoto, kStrStatus,
    0, kStrBadFileName,  // a save that fails shows the same message as a bad name
    0, 0, 0, kCursorPan, 0,
    nullptr,
};

// The system's text for an error code, in a message box with the module's caption.
void showSystemError(HWND owner, DWORD error) {
    char text[512] = "";
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                        0, text, sizeof text, nullptr))
        std::snprintf(text, sizeof text, "Error %lu", static_cast<unsigned long>(error));
    char caption[256] = "";
    ResLibrary::LoadString(kStrCaption, caption, sizeof caption);
    MessageBoxA(owner, text, caption, MB_ICONHAND);
}

}  // namespace

SharePhotoWnd::SharePhotoWnd() {
    SetCanvasResources(&kShareResources);
    SetViewingOnly(1);
    SendFileFolder();  // made when missing
}

int SharePhotoWnd::RemovePhotoByPath(const char* path) {
    for (int i = 0; path && i < DocumentCount(); ++i)
        if (_stricmp(Document(i)->path, path) == 0) {
            SwitchDocument(i);
            return RemoveCurrentPhoto();
        }
    return 1;
}

void SharePhotoWnd::PrepareSendFolder() {
    DWORD error = 0;
    sendFolder_ = MakeMailFolder(SendFileFolder(), &error);
    if (sendFolder_.empty())
        showSystemError(GetParent(hwnd_), error);
}

int SharePhotoWnd::PrepareSendCopies(int size) {
    if (DocumentCount() == 0)
        return 0;
    PrepareSendFolder();
    if (sendFolder_.empty())
        return 0;
    editing::WaitCursor wait;
    int written = 0;
    for (int i = 0; i < DocumentCount(); ++i) {
        HGLOBAL image = i == CurrentIndex() && CurrentImage() ? CurrentImage() : Document(i)->image;
        if (!image)
            continue;
        int w = 0, h = 0;
        if (!QueryImageSize(image, &h, &w) || w <= 0 || h <= 0)
            continue;
        const SIZE target = TargetSize(w, h, size);
        HGLOBAL dib = OrloImageResampleToDib(image, -1, target.cx, target.cy, nullptr, 0);
        if (!dib)
            continue;
        // A copy counts only once it is on the disk: every attachment names a file.
        const std::string path = CopyPath(sendFolder_, written + 1);
        const int saved = OrloSaveFile(dib, path.c_str(), ORLO_FMT_JPEG, nullptr);
        GlobalFree(dib);
        if (saved && FileExists(path.c_str()))
            ++written;
    }
    return written;
}

double SharePhotoWnd::EstimateSendSize(int size) const {
    std::vector<ImageFacts> facts;
    for (int i = 0; i < DocumentCount(); ++i) {
        HGLOBAL image = i == CurrentIndex() && CurrentImage() ? CurrentImage() : Document(i)->image;
        editing::DocLock doc(image);
        if (doc)
            facts.push_back({doc->width, doc->height, doc->depth});
    }
    return EstimateKilobytes(facts, size);
}

}  // namespace share
