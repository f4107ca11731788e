#include "views/FileCommands.h"

#include "views/FileInfoDialog.h"

namespace browser {

void FileCommands::PutSelectionAside(int cut) {
    if (PhotoList* list = ThePhotoList())
        list->PutSelectionAside(cut);
}

int FileCommands::DeleteSelected(HWND owner, int toRecycleBin) {
    PhotoList* list = ThePhotoList();
    return list ? list->DeleteSelected(owner, toRecycleBin) : 0;
}

void FileCommands::PasteInto(const char* folder) {
    if (PhotoList* list = ThePhotoList())
        list->PasteInto(folder);
}

int FileCommands::CanPaste() {
    PhotoList* list = ThePhotoList();
    return list ? list->CanPaste() : 0;
}

void FileCommands::UpdateVoiceMenu(HMENU menu, int) {
    if (PhotoList* list = ThePhotoList())
        list->UpdateVoiceMenu(menu);
}

void FileCommands::OnVoiceCommand(int id, int item) {
    if (PhotoList* list = ThePhotoList())
        list->OnVoiceCommand(id, item);
}

void FileCommands::ShowFileInformation(HWND owner, const ItemInfo& info) {
    ItemInfo copy = info;
    ShowFileInfoDialog(owner, &copy);
}

int FileCommands::RemoveMissing() {
    PhotoList* list = ThePhotoList();
    if (!list)
        return 0;
    HANDLE lock = PhotoList::ItemLock();
    if (lock)
        WaitForSingleObject(lock, INFINITE);
    const int removed = list->RemoveMissing();
    if (lock)
        ReleaseMutex(lock);
    return removed;
}

FileCommands& TheFileCommands() {
    static FileCommands commands;
    return commands;
}

}  // namespace browser
