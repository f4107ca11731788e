// The message the share module hands to the mail stand-in: one placeholder
// recipient for the user to fill in and the copies as attachments, with no
// place in the text. The record keeps the texts the message points to.
#pragma once

#include "mapi32.h"

#include <string>
#include <vector>

namespace share {

struct MailMessage {
    std::vector<std::string> paths;
    std::vector<MapiFileDesc> files;
    MapiRecipDesc recipient = {};
    MapiMessage message = {};

    explicit MailMessage(std::vector<std::string> attachments) : paths(std::move(attachments)), files(paths.size()) {
        for (size_t i = 0; i < paths.size(); ++i) {
            files[i].nPosition = static_cast<ULONG>(-1);
            files[i].lpszPathName = paths[i].data();
        }
        recipient.ulRecipClass = MAPI_TO;
        recipient.lpszName = const_cast<LPSTR>("Input Address");
        message.nRecipCount = 1;
        message.lpRecips = &recipient;
        message.nFileCount = static_cast<ULONG>(files.size());
        message.lpFiles = files.data();
    }
    MailMessage(const MailMessage&) = delete;
    MailMessage& operator=(const MailMessage&) = delete;
};

// The flags of every send: the mail program's own compose window, a new
// session, a log-on dialog when one is needed.
inline constexpr FLAGS kMailFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG;

}  // namespace share
