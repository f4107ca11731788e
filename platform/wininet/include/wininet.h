// HTTP and HTTPS requests over libcurl, in the shape of the Windows internet
// calls: an internet session (InternetOpenA) holds connections to one host and
// port each (InternetConnectA), a connection holds requests (HttpOpenRequestA).
// Handles are the platform layer's, generation-checked; closing one closes the
// handles made through it.
//
// Requests run synchronously on the caller's thread. A request body is either
// given whole to HttpSendRequestA or streamed with HttpSendRequestExA,
// InternetWriteFile and HttpEndRequestA: each write goes out before the call
// returns and nothing is held beyond it. Closing a request whose body is not
// finished closes its connection: the server never sees padding or a
// completed body. Redirects are not followed (the caller sees the 3xx status).
//
// HTTPS (INTERNET_FLAG_SECURE) always verifies the server's certificate and
// host name against the system's certificate store, or against the PEM file
// named by the "CAFile" value of HKEY_CURRENT_USER\Software\Lumenharbor\Internet
// when it is set, or by the session's INTERNET_OPTION_LH_CA_FILE. Proxies: INTERNET_OPEN_TYPE_PRECONFIG takes them from the
// environment (http_proxy, https_proxy, no_proxy). Nothing here logs a
// request, a header or a body.
#pragma once

#include "win32/base.h"

typedef void* HINTERNET;
typedef HINTERNET* LPHINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

#define INTERNET_SERVICE_HTTP 3
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_INVALID_PORT_NUMBER 0

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100u

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_CONTROL_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_DATA_SEND_TIMEOUT 7
#define INTERNET_OPTION_DATA_RECEIVE_TIMEOUT 8
// Our own option, set on an internet session before its connections are
// made: the PEM file (Windows or host path, dwBufferLength bytes at most)
// that their HTTPS requests verify servers against instead of the user's
// "CAFile" setting. An empty text goes back to that setting.
#define INTERNET_OPTION_LH_CA_FILE 0x4C480001u

#define HTTP_QUERY_CONTENT_TYPE 1
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_STATUS_TEXT 20
#define HTTP_QUERY_RAW_HEADERS_CRLF 22
#define HTTP_QUERY_CUSTOM 65535
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define HTTP_ADDREQ_FLAG_ADD_IF_NEW 0x10000000u
#define HTTP_ADDREQ_FLAG_ADD 0x20000000u
#define HTTP_ADDREQ_FLAG_REPLACE 0x80000000u

#define HSR_ASYNC 0x00000001u
#define HSR_SYNC 0x00000004u
#define HSR_USE_CONTEXT 0x00000008u
#define HSR_INITIATE 0x00000008u

#define INTERNET_ERROR_BASE 12000
#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_INVALID_OPTION 12009L
#define ERROR_INTERNET_BAD_OPTION_LENGTH 12010L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_CONNECTION_RESET 12031L
#define ERROR_INTERNET_INVALID_CA 12045L
#define ERROR_HTTP_HEADER_NOT_FOUND 12150L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_HTTP_INVALID_HEADER 12153L
#define ERROR_HTTP_HEADER_ALREADY_EXISTS 12155L
#define ERROR_INTERNET_SECURE_FAILURE 12175L

typedef struct _INTERNET_BUFFERSA {
    DWORD dwStructSize;  // sizeof(INTERNET_BUFFERSA); anything else is refused
    struct _INTERNET_BUFFERSA* Next;
    LPCSTR lpcszHeader;
    DWORD dwHeadersLength;
    DWORD dwHeadersTotal;
    LPVOID lpvBuffer;
    DWORD dwBufferLength;
    DWORD dwBufferTotal;  // the body's whole length: the Content-Length sent
    DWORD dwOffsetLow;
    DWORD dwOffsetHigh;
} INTERNET_BUFFERSA, *LPINTERNET_BUFFERSA;

#ifndef LH_WININET_API
#define LH_WININET_API __attribute__((visibility("default")))
#endif

extern "C" {

// ERROR_SUCCESS: the machine may try connections (there is no dial-up here).
LH_WININET_API DWORD WINAPI InternetAttemptConnect(DWORD dwReserved);
LH_WININET_API HINTERNET WINAPI InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy,
                                              LPCSTR lpszProxyBypass, DWORD dwFlags);
// Tries a real connection to the host and port (through the proxy when one is
// used) within the session's connect timeout, so that a caller can fall back to
// another host: an unreachable host gives null with ERROR_INTERNET_CANNOT_CONNECT
// (or _TIMEOUT, _NAME_NOT_RESOLVED). Port 0 means 80.
LH_WININET_API HINTERNET WINAPI InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort,
                                                 LPCSTR lpszUserName, LPCSTR lpszPassword, DWORD dwService,
                                                 DWORD dwFlags, DWORD_PTR dwContext);
// A null verb is "GET"; the object name must not hold blanks or control characters.
LH_WININET_API HINTERNET WINAPI HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName,
                                                 LPCSTR lpszVersion, LPCSTR lpszReferrer, LPCSTR* lplpszAcceptTypes,
                                                 DWORD dwFlags, DWORD_PTR dwContext);
// Header lines separated by CR LF; dwHeadersLength (DWORD)-1 means up to the
// terminator. Content-Length and Transfer-Encoding belong to the layer and are refused.
LH_WININET_API BOOL WINAPI HttpAddRequestHeadersA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength,
                                                  DWORD dwModifiers);
// Sends the request with the optional body and waits for the reply's head.
LH_WININET_API BOOL WINAPI HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength,
                                            LPVOID lpOptional, DWORD dwOptionalLength);
// Starts a request whose body of dwBufferTotal bytes follows by InternetWriteFile.
LH_WININET_API BOOL WINAPI HttpSendRequestExA(HINTERNET hRequest, LPINTERNET_BUFFERSA lpBuffersIn,
                                              LPINTERNET_BUFFERSA lpBuffersOut, DWORD dwFlags, DWORD_PTR dwContext);
// Sends the bytes before it returns; more than the announced total is refused.
LH_WININET_API BOOL WINAPI InternetWriteFile(HINTERNET hFile, LPCVOID lpBuffer, DWORD dwNumberOfBytesToWrite,
                                             LPDWORD lpdwNumberOfBytesWritten);
// Waits for the reply's head. A body shorter than announced fails with
// ERROR_INTERNET_CONNECTION_ABORTED and closes the connection.
LH_WININET_API BOOL WINAPI HttpEndRequestA(HINTERNET hRequest, LPINTERNET_BUFFERSA lpBuffersOut, DWORD dwFlags,
                                           DWORD_PTR dwContext);
// Fills the buffer until it is full or the body ends; TRUE with 0 bytes at the end.
LH_WININET_API BOOL WINAPI InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                                            LPDWORD lpdwNumberOfBytesRead);
// Texts are cut to nothing: a buffer too small gives ERROR_INSUFFICIENT_BUFFER
// with the size needed (terminator included) in *lpdwBufferLength.
LH_WININET_API BOOL WINAPI HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer,
                                          LPDWORD lpdwBufferLength, LPDWORD lpdwIndex);
// The timeouts are DWORD milliseconds. Set on a session or connection they
// apply to the handles made through it afterwards; set on a null handle they
// become the process's defaults for new sessions.
LH_WININET_API BOOL WINAPI InternetQueryOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer,
                                                LPDWORD lpdwBufferLength);
LH_WININET_API BOOL WINAPI InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer,
                                              DWORD dwBufferLength);
LH_WININET_API BOOL WINAPI InternetCloseHandle(HINTERNET hInternet);

}  // extern "C"
