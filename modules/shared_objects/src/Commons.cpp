#include "Commons.h"

#include <new>

#include "AutoHide.h"
#include "CommandBar.h"
#include "FileList.h"
#include "GView.h"
#include "MenuBar.h"
#include "MinSize.h"
#include "PtrShareObj.h"
#include "ResizeFrame.h"
#include "ScreenTips.h"
#include "StatusBar.h"
#include "StrVar.h"
#include "TitleBar.h"
#include "director/IDirector.h"
#include "win32/module.h"

namespace {

enum class StartUp { NotRun, Failed, Done };

StartUp g_state = StartUp::NotRun;
HINSTANCE g_instance = nullptr;

template <class T>
void createAndRegister() {
    SharedObj* object = new (std::nothrow) T;
    if (object && !object->Register())
        delete object;
}

}  // namespace

HINSTANCE CommonsInstance() { return g_instance; }

int LoadCommons() {
    if (g_state != StartUp::NotRun)
        return g_state == StartUp::Done ? 1 : 0;
    g_state = StartUp::Failed;
    // A second copy of the module creates nothing; its loader then unloads it.
    if (g_IDirector && g_IDirector->GetSharedObj(SOBJID_MENUBAR))
        return 0;
    createAndRegister<SOBJAutoHide>();
    createAndRegister<SOBJTitleBar>();
    createAndRegister<SOBJMenuBar>();
    createAndRegister<SOBJScreenTips>();
    createAndRegister<SOBJCommandBar>();
    createAndRegister<SOBJStatusBar>();
    createAndRegister<SOBJResizeFM>();
    createAndRegister<SOBJMinSize>();
    createAndRegister<SOBJFileList>();
    createAndRegister<SOBJStrVar>();
    createAndRegister<SOBJSelectedFile>();
    createAndRegister<SOBJPtrShareOBj>();
    createAndRegister<SOBJShareFun>();
    g_state = StartUp::Done;
    return 1;
}

// The objects belong to the director, which deletes them before it unloads
// this library; detaching takes away the window classes, whose procedures
// go with the library.
extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        RegisterViewClasses(g_IDirector ? g_IDirector->GetInstance() : instance);
        LoadCommons();
    } else if (reason == DLL_PROCESS_DETACH) {
        UnregisterLibraryClasses();
    }
    return TRUE;
}
