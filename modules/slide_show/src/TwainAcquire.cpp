#include "slide_show/TwainAcquire.h"

#include <cstring>

namespace {

TW_IDENTITY g_identity = {};
HWND g_owner = nullptr;
// The open source; none can be opened on this platform's manager, but the
// calls keep the manager's protocol so a real one would be driven right.
bool g_sourceOpen = false;

void copyText(TW_STR32 field, const char* text) {
    std::memset(field, 0, sizeof(TW_STR32));
    std::strncpy(field, text ? text : "", sizeof(TW_STR32) - 1);
}

bool openManager() {
    HWND parent = g_owner;
    return DSM_Entry(&g_identity, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) == TWRC_SUCCESS;
}

void closeManager() {
    HWND parent = g_owner;
    DSM_Entry(&g_identity, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
}

}  // namespace

void TwainSetIdentity(const TW_IDENTITY* identity, HWND window) {
    if (identity)
        std::memcpy(&g_identity, identity, sizeof g_identity);
    g_owner = window;
}

void TwainDefaultIdentity(int, HWND window) {
    TW_IDENTITY identity = {};
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 703;
    identity.Version.Language = 13;
    identity.Version.Country = 1;
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 7;
    identity.SupportedGroups = DF_APP_GROUPS;
    constexpr const char* kProduct = "Lumenharbor";
    copyText(identity.Version.Info, kProduct);
    copyText(identity.Manufacturer, kProduct);
    copyText(identity.ProductFamily, kProduct);
    copyText(identity.ProductName, kProduct);
    TwainSetIdentity(&identity, window);
}

const TW_IDENTITY* TwainCurrentIdentity() { return &g_identity; }

int ListTwainSources(HGLOBAL block, int stride, char* defaultSource) {
    if (defaultSource)
        defaultSource[0] = '\0';
    if (!openManager())
        return 0;
    int count = 0;
    char* names = block && stride > 0 ? static_cast<char*>(GlobalLock(block)) : nullptr;
    SIZE_T capacity = names ? GlobalSize(block) : 0;
    TW_IDENTITY source = {};
    TW_UINT16 step = MSG_GETFIRST;
    while (DSM_Entry(&g_identity, nullptr, DG_CONTROL, DAT_IDENTITY, step, &source) == TWRC_SUCCESS) {
        SIZE_T at = SIZE_T(count) * SIZE_T(stride);
        if (names && at + SIZE_T(stride) <= capacity)
            lstrcpynA(names + at, source.ProductName, stride);
        ++count;
        step = MSG_GETNEXT;
    }
    if (names)
        GlobalUnlock(block);
    if (defaultSource &&
        DSM_Entry(&g_identity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &source) == TWRC_SUCCESS)
        lstrcpynA(defaultSource, source.ProductName, MAX_PATH);
    closeManager();
    return count;
}

int TwainSelectSource(int index) {
    if (index < 0 || !openManager())
        return 0;
    TW_IDENTITY source = {};
    bool found = DSM_Entry(&g_identity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source) == TWRC_SUCCESS;
    for (int i = 0; found && i < index; ++i)
        found = DSM_Entry(&g_identity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source) == TWRC_SUCCESS;
    closeManager();
    return found ? 1 : 0;
}

int TwainAcquire(HWND owner, const char* sourceName, int) {
    if (owner)
        g_owner = owner;
    if (!openManager())
        return 0;
    TW_IDENTITY source = {};
    if (sourceName)
        copyText(source.ProductName, sourceName);
    if (DSM_Entry(&g_identity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source) != TWRC_SUCCESS) {
        closeManager();
        return -1;
    }
    g_sourceOpen = true;
    return 1;
}

int TwainIsSourceOpen() { return g_sourceOpen ? 1 : 0; }

int TwainProcessEvent(const MSG* message, HWND) {
    if (!g_sourceOpen || !message)
        return 0;
    TW_IDENTITY source = {};
    TW_EVENT event = {const_cast<MSG*>(message), 0};
    return DSM_Entry(&g_identity, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_SUCCESS ? 1 : 0;
}
