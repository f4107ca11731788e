// The library-wide state made at start and released at the end.
#pragma once

#include "Album_p.h"

#include "qim/qimplugin.h"
#include "win32/shelllink.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace album {

class CacheIndex;

struct PluginRecord {
    HMODULE module;
    QimImportProc importProc;
    QimExportProc exportProc;
    QimInfoProc infoProc;
    QimPluginInfo info;
};

struct LibraryState {
    std::vector<PluginRecord> plugins;  // newest first
    std::vector<std::string> known, enabled, knownVideo, enabledVideo;
    bool acceptAll = false;
    int videoFlag = 0;
    OpenFlsProc openCallback = nullptr;
    IShellLinkA* shellLink = nullptr;
    QimView* view = nullptr;
    HGLOBAL videoFrame = nullptr;
    CacheIndex* index = nullptr;
    HANDLE writerLock = INVALID_HANDLE_VALUE;  // held while this process writes the cache
    // The icon pictures drawn for items without a thumbnail, one per file type
    // (extension), made on first use; drawn under the lock, as a draw moves
    // the picture's rectangle.
    std::map<std::string, QimBlockInfo*> typeIcons;
    std::mutex typeIconLock;
};

// The started library's state.
LibraryState* state();
void shutdown();
std::string extensionOf(const char* path);

}  // namespace album
