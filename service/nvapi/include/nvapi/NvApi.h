// The online photo-service client: a flat interface over HTTP(S) requests to
// the service, its kiosk interface and its web host's site list.
//
// Every export answers 0 (or a count) on success and one of the negative
// codes below otherwise. Records are owned by the caller; an NvSession is
// zeroed by the caller before its first NvConnect. The client serves one call
// at a time: overlapping calls from several threads wait for each other.
//
// Passwords leave the process only in the body of a POST over TLS (plain HTTP
// is allowed to loopback hosts alone); they are never recorded by NvGetURL.
// Which hosts the client talks to is set in the "NvApi" section of
// "Lumenharbor.set" / "Lumenharbor.ini"; nothing is configured by default.
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>

#ifndef NVAPI_API
#define NVAPI_API __attribute__((visibility("default")))
#endif

enum : int {
    NV_OK = 0,
    NV_ERR_REPLY = -1,       // the reply was missing, unreadable or carried a failure status
    NV_ERR_ARGUMENT = -2,    // bad argument, session not connected, local file not opened
    NV_ERR_REFUSED = -3,     // the service refused the account or the action
    NV_ERR_REQUEST = -4,     // the internet session or a request could not be opened or sent
    NV_ERR_NO_SERVER = -5,   // no server accepted a connection
    NV_ERR_NO_ANSWER = -6,   // no answer to the server discovery or the time request
    NV_ERR_WRITE = -7,       // writing a downloaded file failed
    NV_ERR_CANCELLED = -9,   // the cancel callback asked to stop
};

// The internet and connection fields hold ids into the client's own table of
// handles, so the record stays a plain, zeroable block of fixed size.
struct NvSession {
    uint32_t internet;  // 0: not connected
    uint32_t connection;
    char server[256];
    char user[256];
    char password[256];
    char session[280];  // issued by the service at login
};

struct NvPhoto {
    char imageId[272];
    char name[256];
    char description[256];
    char keyword[256];
    char caption[256];
    int32_t size;
    int32_t width;
    int32_t height;
    SYSTEMTIME firstTime;
    SYSTEMTIME secondTime;
    int32_t useName;  // upload: 1 sends `name` as the file name
    int32_t spare;
};

struct NvAlbum {
    char albumId[16];
    char name[256];
    char description[264];
};

struct NvMemberInfo {
    int32_t value;
    char texts[14][260];
    int32_t numbers[2];
};

// Fields 1 and 2 of a line of the web host's site list.
struct NvSite {
    char field1[260];
    char field2[260];
};

static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(NvSession) == 1056 && offsetof(NvSession, server) == 8 && offsetof(NvSession, session) == 776);
static_assert(sizeof(NvPhoto) == 1348 && offsetof(NvPhoto, size) == 1296 && offsetof(NvPhoto, firstTime) == 1308 &&
              offsetof(NvPhoto, useName) == 1340);
static_assert(sizeof(NvAlbum) == 536 && offsetof(NvAlbum, description) == 272);
static_assert(sizeof(NvMemberInfo) == 3652 && offsetof(NvMemberInfo, numbers) == 3644);
static_assert(sizeof(NvSite) == 520);

// A nonzero answer cancels the transfer in progress.
typedef int (*NvCancelProc)(NvSession* session);
// `done` bytes moved so far of `total` expected (0: no total known).
typedef void (*NvProgressProc)(NvSession* session, int done, int total);

// The longest path NvGetURL hands out, terminator included.
constexpr int kNvUrlBufferSize = 1300;

extern "C" {

// Session.
NVAPI_API int NvConnect(NvSession* session, const char* host, const char* agent);
NVAPI_API int NvDisconnect(NvSession* session);
// Copies the last recorded request path into `buffer` (kNvUrlBufferSize
// bytes) when `copy` is nonzero; the record is emptied in every case.
NVAPI_API int NvGetURL(char* buffer, int copy);

// Photos, albums and the account.
NVAPI_API int NvGetPhotoCount(NvSession* session);
NVAPI_API int NvGetPhotoList(NvSession* session, NvPhoto* photos, int capacity);
NVAPI_API int NvPhotoGetInfo(NvSession* session, NvPhoto* photo);
NVAPI_API int NvPhotoSetInfo(NvSession* session, NvPhoto* photo);
NVAPI_API int NvPhotoDelete(NvSession* session, const char* imageId);
NVAPI_API int NvGetSpaceLeft(NvSession* session);
NVAPI_API int NvGetAlbumCount(NvSession* session);
NVAPI_API int NvGetAlbumList(NvSession* session, NvAlbum* albums, int capacity);
NVAPI_API int NvAlbumNew(NvSession* session, NvAlbum* album);
NVAPI_API int NvAlbumGetInfo(NvSession* session, NvAlbum* album);
NVAPI_API int NvAlbumSetInfo(NvSession* session, NvAlbum* album);
NVAPI_API int NvAlbumDelete(NvSession* session, const char* albumId);
NVAPI_API int NvAlbumAddPhoto(NvSession* session, const char* albumId, const char* imageId);
NVAPI_API int NvAlbumRemovePhoto(NvSession* session, const char* albumId, const char* imageId);
NVAPI_API int NvAlbumGetPhotoCount(NvSession* session, const char* albumId);
NVAPI_API int NvAlbumGetPhotoList(NvSession* session, const char* albumId, NvPhoto* photos, int capacity);
NVAPI_API int NvGetMemberInfo(NvSession* session, NvMemberInfo* info);
NVAPI_API int NvGetSysTime(NvSession* session, char* buffer, int size);

// Transfers.
NVAPI_API int NvPhotoUpload(NvSession* session, NvPhoto* photo, const char* path, NvCancelProc cancel,
                            NvProgressProc progress);
// `type` 1 large, 2 medium, 3 small, anything else the original. `sizeText` is not sent.
NVAPI_API int NvPhotoDownload(NvSession* session, NvPhoto* photo, const char* path, NvCancelProc cancel,
                              NvProgressProc progress, int type, const char* sizeText);
NVAPI_API int NvFileDownload(const char* address, const char* path, NvCancelProc cancel, NvProgressProc progress);
NVAPI_API int NvFinalizeUpload(NvSession* session, const char* pictureId, const char* shareTo);
NVAPI_API int NvEmailUpload(NvSession* session, const char* start, const char* end);

// The kiosk interface and the site list (no login needed). The order list is
// a GMEM_FIXED block of count x 260 bytes holding the ids joined by ";"; the
// order items a block of count NvPhoto records (name, copies in `size`, print
// width and height). The caller frees both with GlobalFree.
NVAPI_API int NvKioskGetOrder(const char* kioskId, const char* code, int* count, HGLOBAL* orders);
NVAPI_API int NvKioskGetOrderDetail(const char* kioskId, const char* code, const char* orderId, HGLOBAL* items,
                                    int* count);
NVAPI_API int NvKioskUpdateOrderStatus(const char* kioskId, const char* code, const char* orderId,
                                       const char* status);
NVAPI_API int NvKioskGetOrderStatus(const char* kioskId, const char* code, const char* orderId, char* statusText,
                                    int size);
// Fills at most `capacity` sites; answers the number the reply announced.
NVAPI_API int NvGetWebSite(NvSite* sites, int capacity);

}  // extern "C"
