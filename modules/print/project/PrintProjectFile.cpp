/*
 * Moves a print layout between the model and canvas, a global memory block and a file.
 * BuildLayoutBlock packs the settings and photo slots into a block, and SavePrintProject puts a
 * project header in front of it on disk. On the way back LoadPrintProject checks the file and
 * returns a block, which ApplyLayoutBlock checks again before it changes the canvas or the model.
 * The document's path and modified flag change only after a save or load has fully succeeded. The
 * file dialogs merely pick a path and share one remembered folder.
 */
#include "PrintProjectFile.h"

#include "LayoutCanvas.h"
#include "PrintOptions.h"
#include "PrinterModel.h"

#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "win32/commdlg.h"

#include <cstring>

namespace print {
namespace {

constexpr int kStrTitle = 51;
constexpr int kStrGenericBrand = 107;
constexpr int kStrOpenTitle = 251;
constexpr int kStrSaveTitle = 296;
constexpr int kStrFilter = 313;
constexpr int kStrWrongExtension = 319;

// The folder of the last file a project dialog chose.
char g_lastFolder[MAX_PATH] = "";

// Copies `text` into a field of `width` bytes, cut to fit and zero-padded.
void PutText(char* field, size_t width, const char* text) {
    // Clearing the whole field first supplies the terminator, since strncpy copies at most width -
    // 1 characters, and keeps old bytes out of the saved file. `text` must not lie inside `field`,
    // or it is wiped before it is copied.
    std::memset(field, 0, width);
    if (text)
        std::strncpy(field, text, width - 1);
}

// Equal texts, `field` taken up to its width.
bool FieldIs(const char* field, size_t width, const char* text) {
    // The length test comes first so that field[n] stays inside the field. A 50-character text
    // never equals a 50-byte field, because no byte is left for the zero.
    const size_t n = std::strlen(text);
    return n < width && std::memcmp(field, text, n) == 0 && field[n] == '\0';
}

// Holds the lock on a global block for a scope; the block itself is never freed here. `data` is
// null for a null handle or a failed lock, so callers test it before use. Copying is barred
// because two destructors would unlock one lock twice.
struct LockedBlock {
    explicit LockedBlock(HGLOBAL h) : handle(h), data(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
    ~LockedBlock() {
        if (data)
            GlobalUnlock(handle);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    HGLOBAL handle;
    BYTE* data;
};

// A short write counts as a failure, so a partly written file is not taken for a whole one.
bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// Keeps the text up to and including the last backslash: "C:\Jobs\a.ppd" becomes "C:\Jobs\". A
// path without a backslash empties the folder.
void RememberFolder(const char* path) {
    PutText(g_lastFolder, sizeof g_lastFolder, path);
    if (char* slash = std::strrchr(g_lastFolder, '\\'))
        slash[1] = '\0';
    else
        g_lastFolder[0] = '\0';
}

// Returns 1 with the choice in `path`, which needs MAX_PATH bytes. On a cancel or a refused
// extension it returns 0 and leaves `path` as it was.
int ShowProjectDialog(HWND owner, char* path, bool save) {
    if (!path)
        return 0;
    char filter[512] = "";
    // The common dialog expects a filter list that ends in two zeros. The buffer starts zeroed and
    // one byte is held back, so a zero still follows the last part after the bars are replaced.
    const int n = ResLibrary::LoadString(kStrFilter, filter, sizeof filter - 1);
    // The resource string separates the filter's parts with '|'.
    for (int i = 0; i < n; ++i)
        if (filter[i] == '|')
            filter[i] = '\0';
    filter[n] = '\0';
    char title[256] = "";
    ResLibrary::LoadString(save ? kStrSaveTitle : kStrOpenTitle, title, sizeof title);

    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = g_lastFolder[0] ? g_lastFolder : nullptr;
    ofn.lpstrTitle = title;
    // The dialog adds this, without a dot by its convention, to a name typed with no extension. A
    // different extension typed by the user can still come back, hence the check after a save.
    ofn.lpstrDefExt = "ppd";
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING |
                (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);

    // An owner that was already disabled is not enabled afterwards. Enabling comes straight after
    // the dialog, ahead of the early returns, so a cancel cannot leave the window dead.
    const BOOL wasEnabled = owner && IsWindowEnabled(owner);
    if (wasEnabled)
        EnableWindow(owner, FALSE);
    const BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (wasEnabled)
        EnableWindow(owner, TRUE);
    if (!chosen)
        return 0;
    // The folder is remembered even when the save name is then refused, so the next try opens in
    // the same place.
    RememberFolder(file);
    if (save) {
        const char* dot = std::strrchr(file, '.');
        const char* slash = std::strrchr(file, '\\');
        // A dot before the last backslash belongs to a folder: "C:\v1.2\job" counts as having no
        // extension. The comparison ignores case, so ".PPD" passes.
        if (!dot || (slash && dot < slash) || lstrcmpiA(dot, kProjectExtension) != 0) {
            ResLibrary::MessageBox(kStrWrongExtension, owner, kStrTitle, MB_OK | MB_ICONSTOP);
            return 0;
        }
    }
    PutText(path, MAX_PATH, file);
    return 1;
}

}  // namespace

// Without the brand string genericBrand stays empty, and SavePrintProject then leaves the brand as
// it is. A version of 0 makes CheckProjectHeader refuse the files written here, which ask for at
// least 5.0.0.0.
ProjectEnvironment ProjectEnvironment::Running() {
    ProjectEnvironment env;
    char text[MAX_PATH] = "";
    GetCompanyName(text);
    env.maker = text;
    char generic[MAX_PATH] = "";
    if (ResLibrary::LoadString(kStrGenericBrand, generic, sizeof generic) > 0)
        env.genericBrand = generic;
    env.version = GetPackedProductVersion();
    return env;
}

int SavePrintProject(PrintDocument* document, HGLOBAL block, const char* newPath, const ProjectEnvironment& env) {
    if (!document || !block)
        return 0;
    const char* target = newPath ? newPath : document->path;
    // GlobalSize can report more than was asked for. The surplus is written too, and
    // CheckLayoutBlock accepts it because it only requires the claimed items to fit.
    const SIZE_T size = GlobalSize(block);
    if (!target[0] || size < kLayoutHeaderSize || size > 0xFFFFFFFFu)
        return 0;
    LockedBlock locked(block);
    if (!locked.data)
        return 0;
    auto* layout = reinterpret_cast<PrintLayoutHeader*>(locked.data);
    // The change is made in the caller's block, which holds the stored name from here on;
    // ApplyLayoutBlock turns it back.
    if (!env.genericBrand.empty() && FieldIs(layout->brand, sizeof layout->brand, env.genericBrand.c_str()))
        PutText(layout->brand, sizeof layout->brand, kStoredGenericBrand);

    PrintProjectHeader header{};
    header.headerSize = kProjectHeaderSize;
    PutText(header.maker, sizeof header.maker, env.maker.c_str());
    PutText(header.signature, sizeof header.signature, kProjectSignature);
    header.minimumVersion = kProjectReaderVersion;
    header.writerVersion = env.version;
    header.blockSize = uint32_t(size);

    // The new file goes beside the target under a temporary name and
    // replaces it only once it is whole on disk.
    std::string temporary = std::string(target) + ".tmp";
    // A target of 255 characters gives 259 with ".tmp" and fits with its zero; one of 256 gives
    // 260 and is refused.
    if (temporary.size() >= MAX_PATH)
        return 0;
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    bool ok = WriteAll(file, &header, sizeof header) && WriteAll(file, locked.data, DWORD(size)) &&
              FlushFileBuffers(file);
    // CloseHandle stands first so that the handle is closed even after a failed write. It must
    // also precede the move, because the file was opened without sharing.
    ok = CloseHandle(file) && ok;
    if (ok)
        ok = MoveFileExA(temporary.c_str(), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok) {
        DeleteFileA(temporary.c_str());
        return 0;
    }
    document->modified = 0;
    // When `newPath` is the document's own buffer the copy is skipped, as PutText would clear the
    // text before reading it.
    if (newPath && newPath != document->path)
        PutText(document->path, sizeof document->path, newPath);
    return 1;
}

// The file size is compared with the header size before the unsigned subtraction, which would
// otherwise wrap. Two photos make a block of 828 + 2 * 272 = 1372 bytes and a file of 1496; a
// longer file passes too.
int CheckProjectHeader(const PrintProjectHeader& header, uint64_t fileSize, const ProjectEnvironment& env) {
    return header.headerSize == kProjectHeaderSize && FieldIs(header.maker, sizeof header.maker, env.maker.c_str()) &&
                   FieldIs(header.signature, sizeof header.signature, kProjectSignature) &&
                   env.version >= header.minimumVersion && fileSize >= kProjectHeaderSize &&
                   header.blockSize <= fileSize - kProjectHeaderSize
               ? 1
               : 0;
}

int CheckLayoutBlock(void* data, size_t size) {
    if (!data || size < kLayoutHeaderSize)
        return 0;
    auto* layout = static_cast<PrintLayoutHeader*>(data);
    // Dividing the remaining room avoids an overflowing product. A 1372-byte block leaves 544
    // bytes, and 544 / 272 = 2, so a count of 3 is refused.
    if (layout->itemCount < 0 || uint64_t(layout->itemCount) > (size - kLayoutHeaderSize) / kLayoutItemSize)
        return 0;
    // Later code treats these fields as C strings, so the last byte is forced to zero. This writes
    // into the caller's data, and a text filling its whole field loses its last character.
    layout->printer[MAX_PATH - 1] = layout->brand[MAX_PATH - 1] = layout->paper[MAX_PATH - 1] = '\0';
    auto* items = reinterpret_cast<PrintLayoutItem*>(static_cast<BYTE*>(data) + kLayoutHeaderSize);
    for (int32_t i = 0; i < layout->itemCount; ++i)
        items[i].path[MAX_PATH - 1] = '\0';
    return 1;
}

HGLOBAL LoadPrintProject(PrintDocument* document, const char* path, const ProjectEnvironment& env) {
    if (!document)
        return nullptr;
    const char* source = path ? path : document->path;
    if (!source[0])
        return nullptr;
    HANDLE file = CreateFileA(source, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    HGLOBAL block = nullptr;
    LARGE_INTEGER fileSize{};
    PrintProjectHeader header{};
    DWORD read = 0;
    if (GetFileSizeEx(file, &fileSize) && ReadFile(file, &header, sizeof header, &read, nullptr) &&
        read == sizeof header && CheckProjectHeader(header, uint64_t(fileSize.QuadPart), env)) {
        // CheckProjectHeader has already held blockSize to what the file contains, so a damaged
        // size cannot ask for more memory than that.
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header.blockSize);
        BYTE* data = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
        const bool whole = data && ReadFile(file, data, header.blockSize, &read, nullptr) &&
                           read == header.blockSize && CheckLayoutBlock(data, header.blockSize);
        // The lock is released before the block is either freed or handed to the caller.
        if (data)
            GlobalUnlock(block);
        if (!whole && block) {
            GlobalFree(block);
            block = nullptr;
        }
    }
    CloseHandle(file);
    if (!block)
        return nullptr;
    document->modified = 0;
    if (source != document->path)
        PutText(document->path, sizeof document->path, source);
    return block;
}

HGLOBAL BuildLayoutBlock(const PrinterModel& model, const LayoutCanvas& canvas) {
    const int count = canvas.CountPhotos();
    // The zeroed memory matters: slots that are not filled below keep an empty path.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kLayoutHeaderSize + SIZE_T(kLayoutItemSize) * count);
    LockedBlock locked(block);
    if (!locked.data) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    auto* layout = reinterpret_cast<PrintLayoutHeader*>(locked.data);
    layout->headerSize = kLayoutHeaderSize;
    PutText(layout->printer, sizeof layout->printer, model.GetCurrentPrinterName());
    layout->portrait = model.IsPortrait();
    layout->autoRotate = canvas.AutoRotate();
    layout->cropToFill = model.CropToFill();
    layout->actualSize = model.ActualSize();
    layout->sizeChoice = model.SizeByPercentage();
    layout->distinct = model.DistinctPhotos();
    layout->percentage = model.PhotoPercentage();
    PutText(layout->brand, sizeof layout->brand, model.GetBrand());
    PutText(layout->paper, sizeof layout->paper, model.GetTemplatePaperName());
    layout->layoutIndex = model.GetCurrentLayout();
    layout->itemCount = count;
    auto* items = reinterpret_cast<PrintLayoutItem*>(locked.data + kLayoutHeaderSize);
    for (int i = 0; i < count; ++i) {
        CanvasItem item{};
        // The slot stays empty but still counts in itemCount; ApplyLayoutBlock passes over it.
        if (!canvas.GetItem(i, &item))
            continue;
        PutText(items[i].path, sizeof items[i].path, item.path);
        items[i].rotation = item.rotation;
        items[i].panX = item.panX;
        items[i].panY = item.panY;
    }
    return block;
}

// A refused block returns before the canvas or the model is touched.
int ApplyLayoutBlock(HGLOBAL block, PrinterModel& model, LayoutCanvas& canvas, const char* genericBrand) {
    const SIZE_T size = block ? GlobalSize(block) : 0;
    LockedBlock locked(block);
    if (!locked.data || !CheckLayoutBlock(locked.data, size))
        return 0;
    auto* layout = reinterpret_cast<PrintLayoutHeader*>(locked.data);
    // The localised name has to be in place before ApplyLayoutSettings hands the brand to the
    // model. The strcmp relies on CheckLayoutBlock having terminated the text.
    if (genericBrand && genericBrand[0] && std::strcmp(layout->brand, kStoredGenericBrand) == 0)
        PutText(layout->brand, sizeof layout->brand, genericBrand);

    canvas.Clear();
    ApplyLayoutSettings(*layout, model, canvas);

    const auto* items = reinterpret_cast<const PrintLayoutItem*>(locked.data + kLayoutHeaderSize);
    for (int32_t i = 0; i < layout->itemCount; ++i) {
        if (!items[i].path[0])
            continue;  // an empty slot: the next photo takes the next cell
        const POINT pan = {items[i].panX, items[i].panY};
        canvas.AddPhoto(items[i].path, 1, 0, &pan, items[i].rotation);
    }
    canvas.ApplyLayout();
    return 1;
}

// The header's texts must be terminated, as they go to the model as C strings. Brand and paper are
// set before the layout index, because the index refers to that paper's layouts.
void ApplyLayoutSettings(const PrintLayoutHeader& layout, PrinterModel& model, LayoutCanvas& canvas) {
    // A printer that is not installed leaves the current one.
    model.SelectPrinterByName(layout.printer);
    model.SetDistinctPhotos(layout.distinct);
    model.SetOrientation(layout.portrait);
    model.SetSizeByPercentage(layout.sizeChoice != 0);
    model.SetPhotoPercentage(layout.percentage);
    model.SetBrand(layout.brand);
    model.SetPaperName(layout.paper);
    model.GetLayoutCount();  // loads the paper's layouts so the index can be checked
    model.SelectLayout(layout.layoutIndex);
    model.SetCropToFill(layout.cropToFill);
    model.SetActualSize(layout.actualSize);
    canvas.SetCropToFill(layout.cropToFill);
    canvas.SetDistinctPhotos(layout.distinct);
    canvas.SetPortrait(layout.portrait);
    canvas.SetActualSize(layout.actualSize);
    canvas.ApplyLayout();
}

int ShowSavePrintProjectDialog(HWND owner, char* path) { return ShowProjectDialog(owner, path, true); }
int ShowOpenPrintProjectDialog(HWND owner, char* path) { return ShowProjectDialog(owner, path, false); }
// With the folder empty the next dialog gets a null initial folder, which leaves the choice to the
// system.
void ResetPrintProjectFolder() { g_lastFolder[0] = '\0'; }

}  // namespace print
