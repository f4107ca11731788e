// "Slideshow.sse": plays the slide show of the folder it stands in. It
// carries the layer, the X11 presenter and the decoders in itself, so a
// folder or disc made by the export plays where the suite is not installed.
#include "SlideShowPlayer.h"

#include "presenter.h"

extern "C" lh::win32::Presenter* lhCreateX11Presenter();

int main() {
    lh::win32::setLinkedX11Presenter(&lhCreateX11Presenter);
    lh::win32::chooseDisplay(nullptr);
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    return slide_show::RunPlayer(slide_show::PlayerFolderOf(path), GetModuleHandleA(nullptr));
}
