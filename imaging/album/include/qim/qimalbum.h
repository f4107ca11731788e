// qimalbum: albums of picture folders with a per-user thumbnail cache.
//
// An album lists the files of one folder whose extension a format plug-in
// (".fll" beside this library) names; thumbnails are made by the plug-ins'
// information entry points and kept in the cache folder under the roaming
// application data. Flat C exports; failures answer 0 or null, except that
// myOpenAlbum may end by an exception (a structured exception with code 0 for
// a missing open-callback list, or a thrown `const char*` text when the
// folder's cache file cannot be created or read).
#pragma once

#include "qim/qimpltfm.h"

#include <cstddef>

#define QIMALBUM_API LH_EXPORT

// One picture of an album: the layout of QimFileEntry with the spare words used.
struct AlbumItem {
    char path[MAX_PATH];
    uint32_t attributes;
    uint32_t sizeHigh;
    uint32_t sizeLow;
    uint16_t thumbWidth;
    uint16_t thumbHeight;
    uint16_t imageWidth;
    uint16_t imageHeight;
};
static_assert(sizeof(AlbumItem) == 280);
static_assert(offsetof(AlbumItem, attributes) == 260);
static_assert(offsetof(AlbumItem, sizeLow) == 268);
static_assert(offsetof(AlbumItem, thumbWidth) == 272);
static_assert(offsetof(AlbumItem, imageHeight) == 278);

// Album property ids the library reads or sets.
constexpr int32_t ALBUM_PROP_COUNT = -2;
constexpr int32_t ALBUM_PROP_BOX_W = -4;
constexpr int32_t ALBUM_PROP_BOX_H = -5;
constexpr int32_t ALBUM_PROP_FOLDER = -6;

// Item property ids of myGetAlbumItemProperty.
constexpr int32_t ALBUM_ITEM_SIZE = 0;
constexpr int32_t ALBUM_ITEM_IMAGE_W = 1;
constexpr int32_t ALBUM_ITEM_IMAGE_H = 2;
constexpr int32_t ALBUM_ITEM_THUMB_W = 3;
constexpr int32_t ALBUM_ITEM_THUMB_H = 4;
constexpr int32_t ALBUM_ITEM_RESOLVED_PATH = 5;
constexpr int32_t ALBUM_ITEM_PATH = 6;
constexpr int32_t ALBUM_ITEM_THUMB = 7;
constexpr int32_t ALBUM_ITEM_CAPTION = 8;

struct Album;

// The folder argument passed by value.
struct AlbumPath {
    char text[MAX_PATH];
};

// FlsEntry: 268 bytes, the zero-terminated path at byte 6.
struct FlsEntry {
    uint8_t head[6];
    char path[262];
};
static_assert(sizeof(FlsEntry) == 268);
static_assert(offsetof(FlsEntry, path) == 6);

// The record an open callback answers: words 1 and 2 are the first and the
// end address of its FlsEntry run (pointer-sized here).
struct FlsList {
    void* reserved;
    FlsEntry* first;
    FlsEntry* end;
};
typedef FlsList* (*OpenFlsProc)(AlbumPath folder);

extern "C" {
QIMALBUM_API Album* myOpenAlbum(AlbumPath folder);
QIMALBUM_API void myCloseAlbum(Album* album);
QIMALBUM_API int myGetAlbumContent(Album* album, int32_t index);
QIMALBUM_API void myDrawThumbnail(Album* album, HDC dc, int32_t cx, int32_t cy, int32_t index);
QIMALBUM_API int myGetAlbumProperty(Album* album, int32_t id, void* buffer, int32_t* size);
QIMALBUM_API int mySetAlbumProperty(Album* album, int32_t id, const void* data, int32_t size);
QIMALBUM_API int myGetAlbumItemProperty(Album* album, int32_t index, int32_t id, void* buffer, int32_t size);
QIMALBUM_API int mySetAlbumItemProperty(Album* album, int32_t index, int32_t id, const void* data, int32_t size);
QIMALBUM_API int mySaveAlbum(Album* album);
QIMALBUM_API void mySetOpenFlsCallBack(OpenFlsProc proc);
QIMALBUM_API int myAlbumEnableFormat(const char* extension, int enable);
QIMALBUM_API bool IsVideoFile(const char* path);
QIMALBUM_API bool IsVideoFileSupported(const char* path);
QIMALBUM_API void EnableVideoFileSupport(int enable);
QIMALBUM_API bool IsEnableVideoFileSupport(void);

// The library starts on its first call; this ends it explicitly (plug-ins
// released, every open cache and "index.dat" written). A later call starts
// it again.
QIMALBUM_API void qimAlbumShutdown(void);
}
