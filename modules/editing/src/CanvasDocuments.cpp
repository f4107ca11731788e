// The canvas's open photos: opening, switching, closing, the hand-over to
// the other editing module, saving with its questions, and the commands the
// module frame passes on.
#include "EngineInternal.h"
#include "crt/crt.h"
#include "editing/CanvasIds.h"
#include "editing/DibConvert.h"
#include "editing/LayerOps.h"
#include "editing/PhotoEditWnd.h"
#include "editing/text/TextEffects.h"
#include "exif/ExifFile.h"
#include "pim/Pim.h"
#include "pixcraft/Pixcraft.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace canvas_ids;

namespace {

// Keeps the list of open photos and the canvas members that mirror the current one. Opening
// appends a record and switching stores the members into the old record before loading the new
// one, so storeViewState has to run before a record is saved, closed or handed over. Saving goes
// through saveDocument, which asks about layers and file type and changes the record only once the
// file is written. Commands first settle a pending edit, then change the image, and finally pass
// the result to the record, the tracker and the panels.
bool isJpegName(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot)
        return false;
    for (const char* ext : {".jpg", ".jpeg", ".jpe", ".jfif"})
        if (_stricmp(dot, ext) == 0)
            return true;
    return false;
}

// The quality of the utility library's JPEG writer.
constexpr int kJpegQuality = 85;

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

// A resource string with an optional %s argument in a message box with
// caption 51.
int canvasBox(HWND owner, int id, const char* argument, UINT style) {
    char format[1024] = {}, caption[256] = {};
    ResLibrary::LoadString(id, format, sizeof format);
    ResLibrary::LoadString(kStrCaption, caption, sizeof caption);
    std::string text = format;
    if (argument) {
        // The argument is put in by search and replace, not by printf, so percent signs in a file
        // name stay as they are. Only the first %s is filled.
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, argument);
    }
    return MessageBoxA(owner, text.c_str(), caption, style);
}

// "name.ext" of a path.
std::string fileNameOf(const char* path) {
    char name[MAX_PATH] = {}, ext[MAX_PATH] = {};
    _splitpath(path, nullptr, nullptr, name, ext);
    return std::string(name) + ext;
}

int layerCountOf(HGLOBAL image) {
    DocLock doc(image);
    return doc.count();
}

// Brings a just-read document to 24 bits.
void normaliseDepth(HGLOBAL image) {
    // The depth is read under a lock of its own, released before RemoveLayer gets the handle.
    int depth = 0, count = 0;
    {
        DocLock doc(image);
        if (!doc)
            return;
        depth = doc->depth;
        count = doc.count();
    }
    if (depth == 24)
        return;
    // A 48-bit document of several layers loses the one at index 1, and its bitmaps are not
    // converted here; at other depths each layer is converted by itself.
    if (depth == 48) {
        if (count > 1)
            RemoveLayer(image, 1, 0);
    } else {
        DocLock doc(image);
        for (int i = 0; i < doc.count(); ++i) {
            tagLAYER* l = doc.layer(i);
            // The old bitmap is freed only when a converted one exists to take its place.
            if (HGLOBAL converted = ConvertDibTo24(OrloHandleFromField(l->image))) {
                GlobalFree(OrloHandleFromField(l->image));
                l->image = OrloFieldFromHandle(converted);
            }
        }
    }
    DocLock doc(image);
    doc->depth = 24;
}

INT_PTR CALLBACK pimNoticeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        RECT r{};
        GetWindowRect(dialog, &r);
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        SetWindowPos(dialog, nullptr, (sw - width(r)) / 2, (sh - height(r)) / 2, 0, 0,
                     SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // Ticking the box stores 0, and runPimNotice shows the notice only while the value is 1.
        // Cancel closes the dialog without touching the setting.
        const UINT state = IsDlgButtonChecked(dialog, GetCanvasResources().pimCheckBox);
        if (state == BST_CHECKED)
            WritePrivateProfileStringA("USER", "PIMMSGBOX", "0", GetIniFilePath());
        else if (state == BST_UNCHECKED)
            WritePrivateProfileStringA("USER", "PIMMSGBOX", "1", GetIniFilePath());
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 2);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// Answers -1 for no path, 1 for the layered format, 2 for types that saveDocument will not write
// back under their own name, and 0 for the rest. The last three characters are compared, not the
// extension, so "a.jpeg" is judged by "peg" and gives 0.
int GetSaveKind(const char* path) {
    if (!path || !*path)
        return -1;
    // A shorter path would make n - 3 wrap around, as size_t has no negative values.
    const size_t n = std::strlen(path);
    if (n < 3)
        return 0;
    const char* tail = path + n - 3;
    if (_stricmp(tail, "vlf") == 0)
        return 1;
    for (const char* flat : {"psd", "pcd", "emf", "wmf"})
        if (_stricmp(tail, flat) == 0)
            return 2;
    return 0;
}

EditDocument* PhotoEditWnd::Document(int index) const {
    // Any index outside the list, including the -1 that means no current photo, gives null.
    return index >= 0 && index < DocumentCount() ? documents_[size_t(index)] : nullptr;
}

void PhotoEditWnd::SetModified(int value) {
    if (EditDocument* d = CurrentDocument())
        d->modified = value;
}

// Frees everything the record owns. Callers that hand the image or the step list to someone else
// must set those fields to null first, as AdoptDocuments does.
void PhotoEditWnd::FreeDocument(EditDocument* document) {
    if (!document)
        return;
    if (document->image)
        OrloImageDelete(document->image);
    delete document->undo;
    delete document->transforms;
    if (document->pimSteps)
        FreePimSteps(document->pimSteps);
    delete document;
}

void PhotoEditWnd::OpenDocument(const char* path, int makeCurrent) {
    if (!path || !*path)
        return;
    // A photo already open is not loaded twice, which would leave two records writing to one file.
    // The path texts are compared as given, ignoring case.
    for (int i = 0; i < DocumentCount(); ++i)
        if (_stricmp(documents_[size_t(i)]->path, path) == 0) {
            if (makeCurrent && i != current_)
                SwitchDocument(i);
            return;
        }
    OrloOpenOptions options{};
    options.words[kOrloOpenMaskWord] = 1;
    options.words[kOrloOpenDepthWord] = 2;
    HGLOBAL image = OrloOpenFileAsImage(path, 0, &options);
    const int pim = NoPimSwitch() == 0 && image ? (CheckIsPIM(path) ? 1 : 0) : 0;
    if (image)
        normaliseDepth(image);
    if (!image) {
        canvasBox(hwnd_, GetCanvasResources().cannotOpen, path, MB_ICONHAND);
        // After a failed open the last photo in the list becomes current.
        if (makeCurrent && DocumentCount() > 0)
            SwitchDocument(DocumentCount() - 1);
        return;
    }
    auto* doc = new EditDocument();
    std::snprintf(doc->path, sizeof doc->path, "%s", path);
    int w = 0, h = 0;
    // QueryImageSize takes the height before the width.
    QueryImageSize(image, &h, &w);
    if (host_) {
        const RECT view = host_->ViewRect();
        // A photo that fits the view with room left for scroll bars is shown at actual size, a
        // larger one is fitted. Without a host the record keeps its default mode.
        doc->viewMode = w <= width(view) - kScrollBarRoom && h <= height(view) - kScrollBarRoom ? kViewActualSize
                                                                                               : kViewFit;
    }
    doc->image = image;
    doc->undo = new UndoManager();
    doc->transforms = new LayerTransformList();
    // The transform list has to describe the layers of this very image before any edit can use it.
    doc->transforms->Rebuild(image, 1);
    doc->hasPim = doc->pimIntact = pim;
    documents_.push_back(doc);
    notify(kMsgPhotoOpened, 0, reinterpret_cast<LPARAM>(image));
    if (makeCurrent)
        SwitchDocument(DocumentCount() - 1);
    else if (CurrentDocument())
        updateStatusBar();  // the count of open photos changed
}

// The counterpart of LoadCurrentDocument(1). Zoom is absent because the load reads it from the
// image itself; undo and transforms are absent because the record already holds those pointers.
void PhotoEditWnd::storeViewState(EditDocument* doc) const {
    if (!doc)
        return;
    doc->image = image_;
    doc->scrollX = scrollX_;
    doc->scrollY = scrollY_;
    doc->viewMode = viewMode_;
    doc->pimIntact = PimIntact();
    doc->pimSteps = PimSteps();
}

void PhotoEditWnd::SwitchDocument(int index) {
    if (index >= 0 && index < DocumentCount() && index != current_) {
        // The pending edit is reverted while the old photo is still current, as this can change
        // the image that storeViewState then records.
        RevertPendingEdit();
        if (EditDocument* old = CurrentDocument()) {
            notify(kMsgDocumentSwitched, 2, current_);
            notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
            storeViewState(old);
        }
        current_ = index;
    }
    // Runs even when the index is unchanged or out of range, so the call also serves to refresh
    // the current photo.
    LoadCurrentDocument(1);
    updateStatusBar();
    notify(kMsgDocumentChanged, 0, 0);
    runPimNotice();
}

void PhotoEditWnd::LoadCurrentDocument(int load) {
    EditDocument* doc = CurrentDocument();
    // With 0 the data flows from the members to the record, for use after an operation that may
    // have replaced image_ or its size. With 1 it flows from the record to the members, and no
    // current photo clears them.
    if (!load) {
        if (doc)
            doc->image = image_;
        if (tracker_)
            tracker_->SetDocument(image_);
        if (image_) {
            int w = 0, h = 0;
            QueryImageSize(image_, &h, &w);
            imageRect_ = {0, 0, w, h};
        }
        if (viewMode_ == kViewFit)
            FitToWindow(0);
        UpdateLayout(-1, 1, 1);
        return;
    }
    image_ = doc ? doc->image : nullptr;
    undo_ = doc ? doc->undo : nullptr;
    transforms_ = doc ? doc->transforms : nullptr;
    if (doc) {
        scrollX_ = doc->scrollX;
        scrollY_ = doc->scrollY;
        viewMode_ = doc->viewMode;
        PimIntact() = doc->pimIntact;
        PimSteps() = doc->pimSteps;
    } else {
        PimIntact() = 0;
        PimSteps() = nullptr;
    }
    if (host_) {
        // All items follow whether a photo is loaded; undo, redo and paste are then narrowed to
        // what is possible now.
        for (int item = 0; item < kToolbarItemCount; ++item)
            host_->EnableToolbarItem(item, image_ && undo_ ? 1 : 0);
        if (image_ && undo_) {
            host_->EnableToolbarItem(kItemUndo, undo_->CanUndo());
            host_->EnableToolbarItem(kItemRedo, undo_->CanRedo());
            host_->EnableToolbarItem(kItemPaste, CanPasteDib());
        }
        if (doc)
            notify(kMsgDocumentSwitched, 2, current_);
    }
    freePreEdit();
    if (tracker_)
        tracker_->SetDocument(image_);
    imageRect_ = {};
    if (image_) {
        int w = 0, h = 0;
        QueryImageSize(image_, &h, &w);
        imageRect_ = {0, 0, w, h};
        DocLock d(image_);
        // The zoom stored in the image is brought into the range the canvas supports.
        zoom_ = d ? std::clamp(d->zoom, kZoomMin, kZoomMax) : 0;
    } else {
        zoom_ = 0;
    }
    if (host_)
        host_->SetZoomPos(zoom_);
    if (image_ && viewMode_ == kViewFit)
        FitToWindow(0);
    else if (image_ && viewMode_ == kViewActualSize)
        ShowActualSize(0);
    if (host_)
        host_->RefreshPanels();
    UpdateLayout(-1, 1, 1);
}

void PhotoEditWnd::updateStatusBar() const {
    EditDocument* doc = CurrentDocument();
    if (!doc) {
        SendToSharedObject(kObjStatusBar, 2, 0, 0, 0);
        return;
    }
    char format[512] = {};
    // The fallback goes through "%s" so that its own percent codes survive into the format.
    if (!ResLibrary::LoadString(GetCanvasResources().statusFormat, format, sizeof format))
        std::snprintf(format, sizeof format, "%s", "%d photos  %s");
    // The format comes from our own resource library: a count and a name.
    char text[1024] = {};
    // The format must use an int first and a string second.
    std::snprintf(text, sizeof text, format, DocumentCount(), fileNameOf(doc->path).c_str());
    SendToSharedObject(kObjStatusBar, 1, 0, reinterpret_cast<long>(text), 0);
}

void PhotoEditWnd::runPimNotice() {
    if (!CurrentDocument() || closingAll_ || !PimIntact())
        return;
    // A missing setting counts as 1, so the notice appears until the user turns it off.
    if (GetPrivateProfileIntA("USER", "PIMMSGBOX", 1, GetIniFilePath()) != 1)
        return;
    ResLibrary::DialogBoxParam(GetCanvasResources().pimNotice, hwnd_, pimNoticeProc, 0);
}

int PhotoEditWnd::CloseDocument() {
    EditDocument* doc = CurrentDocument();
    if (!doc)
        return 1;
    // The record must hold the live image and step list before it is saved or freed.
    storeViewState(doc);
    if (doc->modified) {
        const int answer =
            canvasBox(hwnd_, GetCanvasResources().saveChanges, fileNameOf(doc->path).c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel, or a save that did not succeed, leaves the photo open and answers 0; No drops
        // the changes.
        if (answer == IDCANCEL)
            return 0;
        if (answer == IDYES && !Save(0))
            return 0;
    }
    // The document owns its step list from here on.
    PimSteps() = nullptr;
    const int index = current_;
    FreeDocument(doc);
    documents_.erase(documents_.begin() + index);
    // These pointed into the record just freed, and must be cleared before anything below can
    // reach them.
    image_ = nullptr;
    undo_ = nullptr;
    transforms_ = nullptr;
    if (tracker_)
        tracker_->SetDocument(nullptr);
    notify(kMsgPhotoClosed, 0, 0);
    // The next photo moves into the gap, and only closing the last one steps back. Of three
    // photos, closing index 1 keeps 1 and closing index 2 gives 1; closing the only photo gives
    // -1. The index is set directly because SwitchDocument would first store the cleared members
    // into another record.
    current_ = index >= DocumentCount() ? index - 1 : index;
    updateStatusBar();
    LoadCurrentDocument(1);
    runPimNotice();
    return 1;
}

// Stops at the first photo the user keeps open; those closed before it stay closed.
int PhotoEditWnd::CloseAllDocuments() {
    while (DocumentCount() > 0)
        if (!CloseDocument())
            return 0;
    return 1;
}

// Prepares the photos for the other module: history, transforms and text objects are freed, while
// images and still valid step lists stay in the records. Call it before TakeReleasedDocuments.
int PhotoEditWnd::ReleaseDocuments() {
    RevertPendingEdit();
    storeViewState(CurrentDocument());
    for (EditDocument* d : documents_) {
        delete d->undo;
        d->undo = nullptr;
        delete d->transforms;
        d->transforms = nullptr;
        // Live text layers become plain bitmap layers: their text objects are freed.
        FreeTextLayerObjects(d->image);
        // A photo whose print-matching data still hold keeps the steps in force.
        if (d->pimSteps && d->pimIntact) {
            HeapNodeListTruncate(d->pimSteps);
        } else if (d->pimSteps) {
            FreePimSteps(d->pimSteps);
            d->pimSteps = nullptr;
        }
    }
    if (image_)
        notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    PimSteps() = nullptr;
    undo_ = nullptr;
    transforms_ = nullptr;
    image_ = nullptr;
    if (tracker_)
        tracker_->SetDocument(nullptr);
    return 1;
}

std::vector<EditDocument> PhotoEditWnd::TakeReleasedDocuments() {
    std::vector<EditDocument> out;
    for (EditDocument* d : documents_) {
        // The copy is shallow, so the image and step list now belong to whoever receives the
        // records. ReleaseDocuments must have cleared undo and transforms, or the copies would
        // carry them along.
        out.push_back(*d);
        delete d;
    }
    documents_.clear();
    current_ = -1;
    return out;
}

int PhotoEditWnd::AdoptDocuments(const EditDocument* records, int count) {
    for (EditDocument* d : documents_) {
        // Images and step lists left in old records are treated as handed over, so they are
        // cleared to keep FreeDocument away from them.
        d->image = nullptr;
        d->pimSteps = nullptr;
        FreeDocument(d);
    }
    documents_.clear();
    current_ = -1;
    image_ = nullptr;
    undo_ = nullptr;
    transforms_ = nullptr;
    for (int i = 0; records && i < count; ++i) {
        auto* d = new EditDocument(records[i]);
        // The incoming records bring no usable history, so each photo starts with an empty one. No
        // photo is current until SwitchDocument is called.
        d->undo = new UndoManager();
        d->transforms = new LayerTransformList();
        d->transforms->Rebuild(d->image, 1);
        documents_.push_back(d);
    }
    return 1;
}

// ---- saving ----

int PhotoEditWnd::ChooseSaveFile(char* path, int layers) {
    const int noGif = int(GetPrivateProfileIntA("USER", "NoGif", 1, GetSetFilePath()));
    char filter[2048] = {};
    // Two bytes are held back because the filter list must end in two zero characters once the
    // bars are replaced.
    const int n = ResLibrary::LoadString(noGif ? GetCanvasResources().saveFilter : GetCanvasResources().saveFilterGif, filter, sizeof filter - 2);
    // The resource string separates the filter's parts with '|'.
    for (int i = 0; i < n; ++i)
        if (filter[i] == '|')
            filter[i] = '\0';
    // The dialog opens in the photo's folder with its name: a photo of one
    // layer as a JPEG (the filter's first entry), a layered one in the
    // layered format.
    char drive[MAX_PATH] = "", dir[MAX_PATH] = "", stem[MAX_PATH] = "";
    // The path is input and output: "C:\pics\a.png" with one layer opens in "C:\pics\" offering
    // "a.jpg", with several layers "a.vlf". After that the buffer no longer holds the old path,
    // which is why callers pass a copy.
    if (path[0])
        _splitpath(path, drive, dir, stem, nullptr);
    const std::string folder = std::string(drive) + dir;
    const bool flat = layers <= 1;
    const std::string offered = stem[0] ? std::string(stem) + (flat ? ".jpg" : ".vlf") : std::string();
    lstrcpynA(path, offered.c_str(), MAX_PATH);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = n > 0 ? filter : nullptr;
    // Filter entries count from 1, and the layered format's entry depends on which of the two
    // filter strings was loaded.
    ofn.nFilterIndex = flat ? 1 : noGif ? 6 : 7;
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = flat ? "jpg" : "VLF";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLESIZING;
    return GetSaveFileNameA(&ofn);
}

int PhotoEditWnd::Save(int saveAs) {
    EditDocument* doc = CurrentDocument();
    if (!doc)
        return 0;
    // A photo without an image has nothing to write and counts as saved.
    if (!image_)
        return 1;
    // The pending edit is made part of the photo first; storing the state afterwards picks up an
    // image the commit may have replaced.
    CommitPendingEdit();
    storeViewState(doc);
    return saveDocument(doc, saveAs);
}

// Writes one document, asking what its path and layers need. The path
// changes only once the new file was written.
int PhotoEditWnd::saveDocument(EditDocument* doc, int saveAs) {
    const int layers = layerCountOf(doc->image);
    if (!saveAs) {
        // A layered file, or a one-layer photo of an ordinary type, is written straight back.
        // Several layers in an ordinary type raise the merge question, where No leads to the file
        // dialog. The remaining kinds always need a new name.
        const int kind = GetSaveKind(doc->path);
        if (kind == 0 && layers > 1) {
            const int answer = canvasBox(hwnd_, GetCanvasResources().mergeLayers, nullptr, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                return 0;
            if (answer == IDNO)
                saveAs = 1;
        } else if (kind != 0 && kind != 1) {
            saveAs = 1;
        }
    }
    char target[MAX_PATH] = {};
    std::snprintf(target, sizeof target, "%s", doc->path);
    if (saveAs) {
        char chosen[MAX_PATH] = {};
        std::snprintf(chosen, sizeof chosen, "%s", doc->path);
        if (!ChooseSaveFile(chosen, layers)) {
            // The buffer starts with the offered name: only a failure of the
            // dialog (not a cancel) is reported.
            if (chosen[0] && CommDlgExtendedError() != 0)
                canvasBox(hwnd_, GetCanvasResources().badFileName, nullptr, MB_ICONHAND);
            return 0;
        }
        // The question comes again for the chosen name, since the user may have picked a type
        // without layers; No gives up the save.
        if (GetSaveKind(chosen) == 0 && layers > 1 &&
            canvasBox(hwnd_, GetCanvasResources().mergeLayers, nullptr, MB_YESNO | MB_ICONQUESTION) == IDNO)
            return 0;
        char ext[MAX_PATH] = {};
        _splitpath(chosen, nullptr, nullptr, nullptr, ext);
        const size_t e = std::strlen(ext);
        // The dot is counted, so one to nine characters may follow it.
        if (e < 1 || e > 10) {
            canvasBox(hwnd_, GetCanvasResources().badFileName, nullptr, MB_ICONHAND);
            return 0;
        }
        std::snprintf(target, sizeof target, "%s", chosen);
    }
    // A photo's camera data (its Exif segment) go with it into a JPEG: a copy
    // of the source, taken before the source may be overwritten, keeps them,
    // and the picture is encoded over the copy, which then replaces the file.
    std::string keeper;
    if (isJpegName(target) && isJpegName(doc->path) && g_ExifFile.CheckIsExifJPEG(doc->path) == 0) {
        // The copy sits beside the target, so the later move stays on one volume and is a plain
        // rename.
        keeper = std::string(target) + ".exif~";
        // FALSE lets the copy overwrite a leftover of the same name. If copying fails the photo is
        // saved without this step.
        if (!CopyFileA(doc->path, keeper.c_str(), FALSE))
            keeper.clear();
    }
    // Live text objects stay: the text steps of the history still need them.
    if (!OrloSaveFileAsImage(doc->image, target, 0, nullptr)) {
        // On failure the temporary copy is removed, and the record keeps its old path and its
        // modified mark.
        if (!keeper.empty())
            DeleteFileA(keeper.c_str());
        canvasBox(hwnd_, GetCanvasResources().cannotSave, nullptr, MB_ICONHAND);
        return 0;
    }
    if (!keeper.empty()) {
        // Without them the photo is still saved, as written above.
        HGLOBAL flat = OrloImageFlatten(doc->image, RGB(255, 255, 255));
        // The order matters: the target is replaced only after the picture was encoded into the
        // copy.
        const bool kept = flat && g_ExifFile.SaveBackExifJPEGEx(keeper.c_str(), flat, 160, 120, kJpegQuality) &&
                          MoveFileExA(keeper.c_str(), target, MOVEFILE_REPLACE_EXISTING);
        if (flat)
            GlobalFree(flat);
        if (!kept)
            DeleteFileA(keeper.c_str());
    }
    std::snprintf(doc->path, sizeof doc->path, "%s", target);
    doc->modified = 0;
    // QuerySaveAll also writes photos that are not current, and the status bar shows only the
    // current one.
    if (doc == CurrentDocument())
        updateStatusBar();
    SendToSharedObject(kObjMiniAlbum, 23, 0, 0, 0);
    return 1;
}

int PhotoEditWnd::QuerySaveAll() {
    // Only the current photo has live state in the members; the others were stored when the canvas
    // switched away from them.
    if (EditDocument* doc = CurrentDocument()) {
        CommitPendingEdit();
        storeViewState(doc);
    }
    int written = 0;
    for (EditDocument* doc : documents_) {
        if (!doc->modified)
            continue;
        const int answer =
            canvasBox(hwnd_, GetCanvasResources().saveChanges, fileNameOf(doc->path).c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel or a failed save ends the round with 0, but photos already written stay written.
        // No leaves the photo marked as modified.
        if (answer == IDCANCEL)
            return 0;
        if (answer == IDNO)
            continue;
        if (!saveDocument(doc, 0))
            return 0;
        ++written;
    }
    if (written) {
        int one = 1;
        SendToSharedObject(kObjMiniAlbum, 25, 0, reinterpret_cast<long>(&one), 0);
    }
    return 1;
}

// ---- commands ----

void PhotoEditWnd::GetRotateState(int* canRotate, int* canMirror) const {
    if (canRotate)
        *canRotate = image_ ? 1 : 0;
    if (canMirror)
        *canMirror = image_ ? 1 : 0;
}

void PhotoEditWnd::GetOrderState(int* canBringForward, int* canSendBack) const {
    int active = -1, count = 0;
    if (image_) {
        DocLock doc(image_);
        active = doc ? doc->activeLayer : -1;
        count = doc.count();
    }
    // The last layer is the background and keeps its place, so the layer just above it cannot go
    // back. With four layers, index 0 can only go back, 1 can go both ways, 2 can only come
    // forward and 3 cannot move.
    if (canBringForward)
        *canBringForward = image_ && active >= 1 && active != count - 1 ? 1 : 0;
    if (canSendBack)
        *canSendBack = image_ && active >= 0 && active < count - 2 ? 1 : 0;
}

int PhotoEditWnd::RotateImage(int kind) {
    const int type = kind == 1 ? kUndoRotateRight : kind == 3 ? kUndoRotateLeft : kind == 4 ? kUndoMirror : 0;
    if (!type || !image_)
        return 0;
    // The step is recorded before the image is turned, while the old state is still there.
    if (undo_)
        undo_->PushOperation(&image_, transforms_, type, 0, 0);
    if (!RotateFlipDocument(image_, kind))
        return 0;
    LoadCurrentDocument(0);
    return 1;
}

// Refreshes the canvas according to the type of step that was undone or redone; kUndoNothing means
// nothing changed.
void PhotoEditWnd::afterUndoOrRedo(int type, int undo) {
    if (type == kUndoNothing)
        return;
    // Undo and redo get image_ by address and may replace the handle, so the record and the
    // tracker are given the current one.
    if (EditDocument* d = CurrentDocument())
        d->image = image_;
    if (tracker_)
        tracker_->SetDocument(image_);
    if (type == kUndoDocument || type == kUndoRotateLeft || type == kUndoRotateRight ||
        type == kUndoDocumentCopy || type == kUndoMirror) {
        // Rotations and whole-document steps can change the image size, so rectangle, fit and
        // layout are worked out anew. Ordinary layer steps need only a repaint.
        LoadCurrentDocument(0);
    } else if (type >= kUndoFrameFile && type <= kUndoShapeLayer) {
        LoadCurrentDocument(0);
        if (undo)
            SendMessageA(GetModuleMainWindow(), kMsgPendingUndone, 0, 0);
    } else {
        if (host_)
            host_->RefreshPanels();
        Invalidate(nullptr, 0);
        notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    }
    // The layer now active may be text of another fill: the text tool follows it.
    LoadTextToolSettings();
}

// Makes two copies: the whole layer with its mask, kept privately for pasting here, and a cropped
// bitmap for the clipboard that other programs can read.
void PhotoEditWnd::copyLayer() {
    if (!image_)
        return;
    int active = -1, docH = 0;
    {
        DocLock doc(image_);
        tagLAYER* l = doc.layer(doc ? doc->activeLayer : -1);
        if (!l)
            return;
        active = doc->activeLayer;
        docH = doc->height;
        if (copyImage_)
            GlobalFree(copyImage_);
        if (copyMask_)
            GlobalFree(copyMask_);
        copyImage_ = l->image ? OrloDibDuplicate(OrloHandleFromField(l->image)) : nullptr;
        copyMask_ = l->mask ? OrloDibDuplicate(OrloHandleFromField(l->mask)) : nullptr;
    }
    RECT r{};
    if (!GetLayerRectInImg(image_, active, &r))
        return;
    // The crop wants rows counted from the bottom: in a document 100 high, a layer from 10 to 30
    // becomes 70 to 90.
    const RECT bottomUp{r.left, docH - r.bottom, r.right, docH - r.top};
    if (HGLOBAL dib = OrloImageCropToDib(image_, active, &bottomUp, nullptr)) {
        CopyDibToClipboard(hwnd_, dib);
        GlobalFree(dib);
    }
}

void PhotoEditWnd::pasteLayer() {
    if (!image_ || !CanPasteDib())
        return;
    HGLOBAL image = nullptr, mask = nullptr;
    // While the clipboard is still ours the private copies are used, because they carry the mask.
    // They are duplicated so that the same layer can be pasted again.
    if (ownsClipboard() && copyImage_) {
        image = OrloDibDuplicate(copyImage_);
        mask = copyMask_ ? OrloDibDuplicate(copyMask_) : nullptr;
    } else {
        image = PasteDibFromClipboard(hwnd_);
        long shared = 0;
        if (SendToSharedObject(kObjPtrShare, kMsgPtrShare, 0, kKeyClipboardMask, reinterpret_cast<long>(&shared)) !=
                kNotHandled &&
            shared)
            mask = OrloDibDuplicate(reinterpret_cast<HGLOBAL>(shared));
    }
    if (!image) {
        if (mask)
            GlobalFree(mask);
        return;
    }
    // The pending edit is given up only once there is really something to paste.
    RevertPendingEdit();
    if (PasteLayer(undo_, transforms_, image_, image, mask)) {
        if (host_)
            host_->RefreshPanels();
        Invalidate(nullptr, 0);
        notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    }
}

void PhotoEditWnd::deleteLayer() {
    if (!image_)
        return;
    // While a decoration is being tried, delete means dropping it, and no stored layer is touched.
    if (undo_ && undo_->IsPending()) {
        undo_->RevertPendingGroup(&image_, transforms_);
        LoadCurrentDocument(0);
        DecorationMode() = 0;
        return;
    }
    int active = -1, count = 0, type = 0;
    {
        DocLock doc(image_);
        active = doc ? doc->activeLayer : -1;
        count = doc.count();
        if (tagLAYER* l = doc.layer(active))
            type = l->type;
        else
            return;
    }
    // This test must precede the background test, as a single layer is also the last one. Deleting
    // it closes the photo, which may still ask about saving.
    if (count == 1) {
        if (canvasBox(hwnd_, GetCanvasResources().deleteLastLayer, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES)
            CloseDocument();
        LoadTextToolSettings();
        return;
    }
    if (active == count - 1) {
        canvasBox(hwnd_, GetCanvasResources().backgroundLayer, nullptr, MB_ICONHAND);
        LoadTextToolSettings();
        return;
    }
    if (type == ORLO_LAYER_FRAME || type == ORLO_LAYER_FRAME_JPEG) {
        Invalidate(nullptr, 1);
        canvasBox(hwnd_, GetCanvasResources().frameLayer, nullptr, MB_ICONHAND);
        return;
    }
    RevertPendingEdit();
    if (DeleteLayer(undo_, transforms_, image_, active)) {
        if (host_)
            host_->RefreshPanels();
        Invalidate(nullptr, 0);
        notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    }
    LoadTextToolSettings();
}

void PhotoEditWnd::reorder(int up) {
    if (!image_)
        return;
    int active = -1, count = 0;
    {
        DocLock doc(image_);
        active = doc ? doc->activeLayer : -1;
        count = doc.count();
    }
    // Lower indexes lie further forward, so moving up swaps with the index before.
    const int other = up ? active - 1 : active + 1;
    if (up ? active <= 0 : !(active >= 0 && active < count - 1))
        return;
    if (undo_)
        undo_->PushLayerIndex(active, up ? kUndoLayerUp : kUndoLayerDown);
    if (transforms_) {
        // The transform list has its own positions, so both are looked up from the layer indexes
        // before the layers are swapped; the list is left alone if either layer has none.
        const int a = LayerTransformList::PositionOf(image_, active);
        const int b = LayerTransformList::PositionOf(image_, other);
        if (a >= 0 && b >= 0)
            transforms_->Swap(a, b);
    }
    {
        DocLock doc(image_);
        std::swap(doc->layers[active], doc->layers[other]);
        // The moved layer stays the active one.
        doc->activeLayer = other;
    }
    Invalidate(nullptr, 0);
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
}

int PhotoEditWnd::OnCommand(int command) {
    switch (command) {
    case kCmdCopy:
        copyLayer();
        break;
    case kCmdPaste:
        pasteLayer();
        break;
    case kCmdUndo:
        if (undo_ && undo_->CanUndo()) {
            // An unfinished edit is taken back first, so that undo acts on the last completed
            // step.
            RevertPendingEdit();
            afterUndoOrRedo(undo_->Undo(&image_, transforms_, 0), 1);
        }
        break;
    case kCmdRedo:
        if (undo_ && undo_->CanRedo()) {
            RevertPendingEdit();
            afterUndoOrRedo(undo_->Redo(&image_, transforms_), 0);
        }
        break;
    case kCmdMirror:
    case kCmdRotateLeft:
    case kCmdRotateRight: {
        // The tool is read before the revert, so the test reflects what was in use when the
        // command came in.
        const bool decoration = tool_ >= 321 && tool_ <= 324;
        RevertPendingEdit();
        RotateImage(command == kCmdMirror ? 4 : command == kCmdRotateLeft ? 3 : 1);
        if (decoration)
            notify(kMsgDocumentChanged, 0, 0);
        break;
    }
    case kCmdSaveAs:
        Save(1);
        break;
    case kCmdDelete:
        deleteLayer();
        break;
    case kCmdClose:
        CloseDocument();
        break;
    case kCmdBringForward:
        reorder(1);
        break;
    case kCmdSendBack:
        reorder(0);
        break;
    case kCmdZoomOut:
        UpdateLayout(2, 1, 1);
        break;
    case kCmdFit:
        FitToWindow(1);
        break;
    case kCmdZoomIn:
        UpdateLayout(1, 1, 1);
        break;
    default:
        break;
    }
    // Unknown commands also answer 1, so the result does not tell whether anything was done.
    return 1;
}
