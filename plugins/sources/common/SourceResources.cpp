#include "SourceResources.h"

#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "win32.h"

namespace sources {

namespace {

// Loads the library when the plug-in is loaded and frees it when it goes.
// A library lacking an entry stays bound with that entry cleared: the plug-in
// only reads strings.
struct ResourceBinding {
    ResourceBinding() {
        char path[MAX_PATH] = "";
        if (browser::GetResLibraryPath(path))
            ResLibrary::Load(path);
    }
    ~ResourceBinding() { ResLibrary::Unload(); }
};
ResourceBinding g_binding;

}  // namespace

void ResourceString(int id, char* out) {
    if (!out)
        return;
    out[0] = '\0';
    if (ResLibrary::LoadString(id, out, MAX_PATH) <= 0)
        out[0] = '\0';
    out[MAX_PATH - 1] = '\0';
}

}  // namespace sources
