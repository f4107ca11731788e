// The stand-in album library's setter, looked up by name by its users.
#pragma once

#define FAKE_ALBUM_EXPORT extern "C" __attribute__((visibility("default")))

// The album list buffer, the photo list (photoCount entries claimed, bytes
// given) every album answers, and the share folder (null: none).
typedef void (*FakeAlbumsSetFn)(const char* list, int listBytes, const char* photos, int photoCount, int photoBytes,
                                const char* share);
