// Protected data for the current user ("crypt32.dll"): CryptProtectData turns
// bytes into a blob only this user can turn back with CryptUnprotectData.
//
// The blob is sealed with AES-256-GCM under the user's key. The key lives in
// the desktop's Secret Service when one answers on the session bus, else in
// the file "protect.key" (mode 0600) of the user's configuration folder
// ($XDG_CONFIG_HOME/lumenharbor), made atomically on first use; a key file
// that another user owns, that group or others may read, or that is a link is
// refused (ERROR_ACCESS_DENIED) and never replaced. The environment variable
// LH_PROTECT_STORE ("file" or "secret-service") forces the choice. A blob
// names the store of its key, so a blob stays readable when the desktop changes.
//
// Blob: "LHDP", version 1, key store (1 file, 2 Secret Service), description
// length (16 bits, little-endian, bytes of UTF-16), the description, a 12-byte
// nonce, the sealed bytes and the 16-byte tag; everything before the nonce and
// the optional entropy are authenticated with it. A blob that was changed,
// cut, or sealed with other entropy fails with ERROR_INVALID_DATA.
#pragma once

#include "win32/base.h"

typedef struct _CRYPTOAPI_BLOB {
    DWORD cbData;
    BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB;

typedef struct _CRYPTPROTECT_PROMPTSTRUCT {
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
} CRYPTPROTECT_PROMPTSTRUCT, *PCRYPTPROTECT_PROMPTSTRUCT;

// No prompt may be shown: a locked Secret Service fails the call instead.
#define CRYPTPROTECT_UI_FORBIDDEN 0x1
// Machine-wide protection is not offered (ERROR_NOT_SUPPORTED).
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

#ifndef LH_CRYPT32_API
#define LH_CRYPT32_API __attribute__((visibility("default")))
#endif

extern "C" {

// pDataOut->pbData is the address of a fixed local block: the caller frees it
// with LocalFree(GlobalHandle(pbData)) (the layer's LocalFree takes handles).
LH_CRYPT32_API BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy,
                                            LPVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct,
                                            DWORD dwFlags, DATA_BLOB* pDataOut);
// pDataOut->pbData and *ppszDataDescr (when asked for) are fixed local blocks
// as above; the caller should clear the secret before freeing it.
LH_CRYPT32_API BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                                              LPVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct,
                                              DWORD dwFlags, DATA_BLOB* pDataOut);

}  // extern "C"
