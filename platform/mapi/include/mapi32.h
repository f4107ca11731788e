// "MAPI32.DLL": Simple MAPI's MAPISendMail over the desktop's mail composer.
//
// MAPISendMail writes the message as an RFC 5322 file (MIME multipart/mixed,
// every attachment in base64 with its type by extension) into the private
// temp folder, then hands recipients, subject, text and attachments to the
// mail composer, which shows the message for the user to complete and send:
// "xdg-email" (the desktop's default mail program), or the program named by
// LhMapiSetClient. Programs are started with an argument vector, never through
// a shell, so paths and addresses with blanks, quotes or "&" stay whole.
// A recipient without an address adds no "To". Nothing is sent when an
// attachment is missing.
#pragma once

#include "win32/base.h"

typedef ULONG_PTR LHANDLE, *LPLHANDLE;
typedef ULONG FLAGS;

typedef struct {
    ULONG ulReserved;
    ULONG ulRecipClass;  // MAPI_ORIG, MAPI_TO, MAPI_CC or MAPI_BCC
    LPSTR lpszName;
    LPSTR lpszAddress;   // "SMTP:" in front is dropped; none adds no header
    ULONG ulEIDSize;
    LPVOID lpEntryID;
} MapiRecipDesc, *lpMapiRecipDesc;

typedef struct {
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    LPSTR lpszPathName;  // the file to attach (a Windows path)
    LPSTR lpszFileName;  // the name the receiver sees; none: the path's file name
    LPVOID lpFileType;
} MapiFileDesc, *lpMapiFileDesc;

typedef struct {
    ULONG ulReserved;
    LPSTR lpszSubject;
    LPSTR lpszNoteText;
    LPSTR lpszMessageType;
    LPSTR lpszDateReceived;
    LPSTR lpszConversationID;
    FLAGS flFlags;
    lpMapiRecipDesc lpOriginator;
    ULONG nRecipCount;
    lpMapiRecipDesc lpRecips;
    ULONG nFileCount;
    lpMapiFileDesc lpFiles;
} MapiMessage, *lpMapiMessage;

static_assert(sizeof(MapiRecipDesc) == 40 && sizeof(MapiFileDesc) == 40 && sizeof(MapiMessage) == 96);

#define MAPI_ORIG 0
#define MAPI_TO 1
#define MAPI_CC 2
#define MAPI_BCC 3

#define MAPI_LOGON_UI 0x00000001u
#define MAPI_NEW_SESSION 0x00000002u
#define MAPI_DIALOG 0x00000008u

#define SUCCESS_SUCCESS 0
#define MAPI_USER_ABORT 1
#define MAPI_E_FAILURE 2
#define MAPI_E_INSUFFICIENT_MEMORY 5
#define MAPI_E_ATTACHMENT_NOT_FOUND 11
#define MAPI_E_ATTACHMENT_OPEN_FAILURE 12
#define MAPI_E_BAD_RECIPTYPE 15
#define MAPI_E_INVALID_MESSAGE 17
#define MAPI_E_INVALID_RECIPS 25

#ifndef LH_MAPI_API
#define LH_MAPI_API __attribute__((visibility("default")))
#endif

extern "C" {

// SUCCESS_SUCCESS once the composer took the message; MAPI_E_ATTACHMENT_NOT_FOUND
// (nothing started); MAPI_E_FAILURE when no composer could be started or
// xdg-email exited with an error; MAPI_E_INVALID_RECIPS for an address that
// holds a line break or starts with "-"; MAPI_E_BAD_RECIPTYPE.
LH_MAPI_API ULONG WINAPI MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam, lpMapiMessage lpMessage, FLAGS flFlags,
                                      ULONG ulReserved);
// Our export: the mail program for the following sends, by its name under
// HKEY_LOCAL_MACHINE\Software\Clients\mail (null or empty: the desktop's
// default), so a caller chooses a program without changing the default.
// A named program with a desktop entry is started by the entry's command with
// a "mailto:" address that carries the message (attachments as "attach"
// parameters with file addresses); any other name goes through xdg-email.
LH_MAPI_API void WINAPI LhMapiSetClient(LPCSTR name);
// Our export: the host path of the message file the last send wrote (empty before).
LH_MAPI_API DWORD WINAPI LhMapiLastMessageFile(LPSTR buffer, DWORD size);

}  // extern "C"
