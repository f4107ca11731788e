#include "twain/twain.h"

#include <atomic>
#include <cstring>

namespace {

// The last operation's condition, answered by DAT_STATUS.
thread_local TW_UINT16 g_condition = TWCC_SUCCESS;
std::atomic<int> g_openCount{0};

TW_UINT16 fail(TW_UINT16 condition) {
    g_condition = condition;
    return TWRC_FAILURE;
}

TW_UINT16 managerCall(TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    if (argument == DAT_PARENT) {
        if (message == MSG_OPENDSM) {
            ++g_openCount;
            return TWRC_SUCCESS;
        }
        if (message == MSG_CLOSEDSM) {
            if (g_openCount.load() == 0)
                return fail(TWCC_BADPROTOCOL);
            --g_openCount;
            return TWRC_SUCCESS;
        }
    }
    if (argument == DAT_IDENTITY) {
        switch (message) {
        case MSG_GETFIRST:
        case MSG_GETNEXT:
            g_condition = TWCC_SUCCESS;
            return TWRC_ENDOFLIST;
        case MSG_GETDEFAULT:
        case MSG_OPENDS:
        case MSG_USERSELECT:
            return fail(TWCC_NODS);
        case MSG_CLOSEDS:
            return fail(TWCC_NODS);
        default:
            break;
        }
    }
    if (argument == DAT_STATUS && message == MSG_GET && data) {
        auto* status = static_cast<TW_STATUS*>(data);
        status->ConditionCode = g_condition;
        status->Reserved = 0;
        g_condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    return fail(TWCC_BADPROTOCOL);
}

}  // namespace

TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 argument,
                    TW_UINT16 message, TW_MEMREF data) {
    if (!origin || group != DG_CONTROL)
        return fail(TWCC_BADPROTOCOL);
    // No data source exists, so nothing addressed to one can succeed.
    if (destination) {
        if (argument == DAT_EVENT && message == MSG_PROCESSEVENT)
            return TWRC_NOTDSEVENT;
        return fail(TWCC_NODS);
    }
    return managerCall(argument, message, data);
}
