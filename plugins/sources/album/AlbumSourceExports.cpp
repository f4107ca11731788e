// "LHBrowse_MyAlbum.pll": the album source's entry points.
#include "AlbumSource.h"
#include "common/SourceResources.h"
#include "sources/SourcePluginExports.h"

// Thin C entry points that the folder trees look up by name: album work is forwarded to
// album_source, while the display name, icon names and load answers are settled here. C linkage
// keeps the exported names unmangled.
#define SOURCE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr int kStrDisplayName = 88;
}

SOURCE_EXPORT int ConfirmPhotoSourceID(HWND, int, int) { return 1; }
SOURCE_EXPORT int FinishLoad() { return 1; }

// Answers 1 even when the string is missing; name is then "", and a null name is left alone.
SOURCE_EXPORT int GetDescripationName(char* name) {
    sources::ResourceString(kStrDisplayName, name);
    return 1;
}

SOURCE_EXPORT int GetICONFileName(char* name, int selected) {
    if (name)
        lstrcpynA(name, selected ? "my album2.ico" : "my album.ico", MAX_PATH);
    return 1;
}

SOURCE_EXPORT int Register() { return album_source::Register(); }
SOURCE_EXPORT int UnRegister() { return album_source::UnRegister(); }
SOURCE_EXPORT int bHaveSubFolder() { return album_source::HaveSubFolder(); }
// The node's text and data are dropped, so the enumeration cannot depend on which node was
// expanded.
SOURCE_EXPORT int FindChild(const char*, HWND, TVITEMA*) { return album_source::FindChild(); }
// The second argument is never written, so the caller's own initial value stands.
SOURCE_EXPORT int FindNextChild(int, int*, char* name) { return album_source::FindNextChild(name); }

SOURCE_EXPORT int ItemSelected(const char* text, void*, char* folder) {
    return album_source::ItemSelected(text, folder);
}

SOURCE_EXPORT int SaveAlbum(const char* text) { return album_source::SaveAlbum(text); }
