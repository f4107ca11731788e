// Voice notes and Exif information of the current photo: which commands of
// the views' menus apply, and what they do through the Exif library.
#include "model/PhotoList.h"
#include "model/VoiceNotes.h"

#include "exif/ExifFile.h"
#include "slide_show/SlideShowSession.h"
#include "support/ModuleShell.h"
#include "support/UserWnd.h"
#include "trellui/Trellui.h"
#include "util/PathTests.h"
#include "win32/commdlg.h"

#include <cstring>

namespace browser {

namespace {

constexpr int kCmdPlay = 6040;
constexpr int kCmdStop = 6041;
constexpr int kCmdAttach = 6042;
constexpr int kCmdRecord = 6043;
constexpr int kCmdExifInfo = 6044;
constexpr int kStrCaption = 51;
constexpr int kStrWaveUnreadable = 6011;
constexpr const char* kFullScreenClass = "LH5_BROSWER_FullScreenWnd";
constexpr const char* kRecorderScreen = "audio_capture";

int runSkinDialog(HWND owner, const char* screen) { return TrlRunDialog(owner, screen); }
VoiceDialogRunner g_runDialog = &runSkinDialog;

// Photo dialogs belong over the full screen while it shows.
HWND dialogOwner(PhotoList& list) {
    HWND full = FindWindowA(kFullScreenClass, nullptr);
    if (full && IsWindowVisible(full))
        return full;
    return list.Host().ModuleWindow();
}

void grey(HMENU menu, int command) { EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | MF_GRAYED); }

}  // namespace

void SetVoiceDialogRunner(VoiceDialogRunner runner) { g_runDialog = runner ? runner : &runSkinDialog; }

int ChooseVoiceFile(char* buffer) {
    if (!buffer)
        return 0;
    PhotoList* list = ThePhotoList();
    HWND owner = list ? dialogOwner(*list) : nullptr;
    buffer[0] = '\0';
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = GetModuleInstance();
    ofn.lpstrFilter = "*.WAV\0*.WAV\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = "WAV";
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn))
        return 0;
    if (GetFileAttributesA(buffer) != INVALID_FILE_ATTRIBUTES)
        return 1;
    ResLibrary::MessageBox(kStrWaveUnreadable, owner, kStrCaption, MB_OK);
    return 0;
}

int RecordVoiceNote(char* buffer) {
    if (!buffer)
        return 0;
    PhotoList* list = ThePhotoList();
    HWND owner = list ? list->Host().ModuleWindow() : nullptr;
    if (!g_runDialog(owner, kRecorderScreen))
        return 0;
    // The recorder leaves its file in the private per-user temp folder.
    return GetVoiceNoteTempPath(buffer, 0) ? 1 : 0;
}

void PhotoList::UpdateVoiceMenu(HMENU menu) {
    if (!menu || CountSelected() == 0)
        return;
    char path[MAX_PATH] = "";
    GetItemPath(path, currentIndex);
    int width = 0, height = 0;
    GetItemImageSize(currentIndex, &width, &height);
    const bool jpeg = std::strchr(path, '.') && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES && width &&
                      height && IsJpegFileName(path);
    if (CountSelected() == 1 && jpeg) {
        // The library answers 0 for a JPEG that carries Exif data.
        if (g_ExifFile.CheckIsExifJPEG(path)) {
            grey(menu, kCmdExifInfo);
            grey(menu, kCmdPlay);
            grey(menu, kCmdStop);
            return;
        }
        int state = GetVoiceState(currentIndex);
        if (state == -1) {
            state = g_ExifFile.CheckExifJPEGWithAudio(path) == 0 ? 1 : 0;
            SetVoiceState(currentIndex, state);
        }
        if (state == 0) {
            grey(menu, kCmdPlay);
            grey(menu, kCmdStop);
        } else if (!g_ExifFile.CheckIsPlayingExifJPEGAudio(path)) {
            grey(menu, kCmdStop);
        } else {
            grey(menu, kCmdPlay);
            grey(menu, kCmdAttach);
            grey(menu, kCmdRecord);
        }
        return;
    }
    grey(menu, kCmdExifInfo);
    const UINT position = viewMode == 1 || viewMode == 5 ? 7 : 6;
    EnableMenuItem(menu, position, MF_BYPOSITION | MF_GRAYED);
}

void PhotoList::OnVoiceCommand(int command, int n) {
    char path[MAX_PATH] = "";
    GetItemPath(path, n);
    switch (command) {
    case kCmdPlay: g_ExifFile.PlaybackExifJPEGAudio(path, 1); return;
    case kCmdStop: g_ExifFile.StopPlaybackExifJPEGAudio(path); return;
    case kCmdExifInfo: g_ExifFile.ShowExifInfo(dialogOwner(*this), path, 1); return;
    case kCmdAttach:
    case kCmdRecord: break;
    default: return;
    }
    char wave[MAX_PATH] = "";
    if (!(command == kCmdAttach ? ChooseVoiceFile(wave) : RecordVoiceNote(wave)))
        return;
    if (!SetVoiceNote(n, wave))
        return;
    // The recorder's note file has done its work once it is in the photo: it
    // never stays to be taken for the next photo's note.
    if (command == kCmdRecord)
        DeleteFileA(wave);
    PhotoListItem* item = items_.at(n);
    if (!item)
        return;
    // The file changed: what was read of it is read again when next asked for.
    item->voiceState = 1;
    item->writeTime = FILETIME{0, 0};
    item->fileSize = 0xFFFFFFFFu;
    item->printMatchState = -1;
    {
        HANDLE lock = AlbumLock();
        if (lock)
            WaitForSingleObject(lock, INFINITE);
        try {
            myGetAlbumContent(item->album, item->albumIndex);
        } catch (...) {
        }
        if (lock)
            ReleaseMutex(lock);
    }
    if (sortKey_ == kSortSize || sortKey_ == kSortDate)
        SendMessageA(host_->ModuleWindow(), kMsgSorted, static_cast<WPARAM>(-1), 0);
    if (viewMode >= 2 && viewMode <= 4 && item->cellWindow)
        SendMessageA(item->cellWindow, kMsgSetCell, static_cast<WPARAM>(n), 0);
}

int PhotoList::SetVoiceNote(int n, const char* waveFile) {
    if (!items_.at(n) || !waveFile || !waveFile[0])
        return 0;
    char path[MAX_PATH] = "";
    GetItemPath(path, n);
    host_->Busy(1);
    // The note goes in as segments of its own beside the untouched compressed
    // picture, written to a new file renamed over the photo: a photo without
    // Exif data is never decoded and encoded again, and a failure leaves it whole.
    const int answer = g_ExifFile.ChangeExifAudio(path, waveFile);
    host_->Busy(0);
    return answer;
}

}  // namespace browser
