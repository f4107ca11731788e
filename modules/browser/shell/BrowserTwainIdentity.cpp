/*
 * Builds the TWAIN identity the browser presents to scanner sources and installs it for a window,
 * replacing the acquisition code's defaults.
 */
#include "BrowserTwainIdentity.h"

#include "BrowserIds.h"
#include "slide_show/TwainAcquire.h"
#include "support/ModuleShell.h"

#include <cstring>

namespace browser {

TW_IDENTITY BrowserIdentity() {
    TW_IDENTITY id;
    // Clears the whole structure first, so fields not set below and unused bytes of the text
    // fields are zero.
    std::memset(&id, 0, sizeof id);
    id.Id = 0;
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 703;
    id.Version.Language = 13;
    id.Version.Country = 1;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 7;
    // The sum of DG_CONTROL (1) and DG_IMAGE (2).
    id.SupportedGroups = 3;
    char name[MAX_PATH] = "";
    ResLibrary::LoadString(kStrProductName, name, MAX_PATH);
    // Each text field holds 34 bytes: 33 characters and the zero.
    for (char* field : {id.Version.Info, id.Manufacturer, id.ProductFamily, id.ProductName})
        lstrcpynA(field, name, static_cast<int>(sizeof(TW_STR32)));
    return id;
}

void SetUpAcquisitionIdentity(HWND window) {
    // The defaults must go first; set afterwards, they would replace the browser's identity.
    SetTwainDefaultIdentity(0, window);
    TW_IDENTITY id = BrowserIdentity();
    SetTwainIdentity(&id, window);
}

}  // namespace browser
