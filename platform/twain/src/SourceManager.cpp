// The source manager: the application's sessions, the list of sources (the
// SANE devices, named "vendor model"), opening and closing the one source,
// and the routing of source triplets.
#include "twain/twain.h"

#include "DataSource.h"
#include "Identity.h"
#include "Scanner.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace {

using lhtwain::copyField;
using lhtwain::DeviceInfo;
using lhtwain::productName;

// The last operation's condition, answered by DAT_STATUS. Initial-exec: the
// library is loaded at run time, and its one small variable is kept in the
// threads' static space rather than blocks made on first use, which the leak
// checker's scan at exit cannot always follow.
thread_local TW_UINT16 g_condition __attribute__((tls_model("initial-exec"))) = TWCC_SUCCESS;

struct Manager {
    int openCount = 0;
    std::unique_ptr<lhtwain::SaneSession> sane;
    std::vector<DeviceInfo> devices;  // as of the last GETFIRST
    size_t next = 0;
    HWND parent = nullptr;
};

// Objects of the library's lifetime: "TWAIN_32.DLL" may be unloaded.
Manager& manager() {
    static Manager m;
    return m;
}

TW_UINT16 fail(TW_UINT16 condition) {
    g_condition = condition;
    return TWRC_FAILURE;
}

void fillIdentity(TW_IDENTITY& id, const DeviceInfo& d, size_t index) {
    std::memset(&id, 0, sizeof id);
    id.Id = TW_UINT32(index + 1);
    id.Version.MajorNum = 1;
    id.Version.Language = 13;
    id.Version.Country = 1;
    copyField(id.Version.Info, d.saneName);
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 7;
    id.SupportedGroups = DF_APP_GROUPS;
    copyField(id.Manufacturer, d.vendor);
    copyField(id.ProductFamily, d.type);
    copyField(id.ProductName, productName(d));
}

bool sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

TW_UINT16 identityCall(TW_UINT16 message, TW_IDENTITY* id) {
    Manager& m = manager();
    switch (message) {
    case MSG_GETFIRST:
        m.devices = m.sane ? m.sane->devices() : std::vector<DeviceInfo>{};
        m.next = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        g_condition = TWCC_SUCCESS;
        if (m.next >= m.devices.size())
            return TWRC_ENDOFLIST;
        fillIdentity(*id, m.devices[m.next], m.next);
        ++m.next;
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT: {
        const auto devices = m.sane ? m.sane->devices() : std::vector<DeviceInfo>{};
        if (devices.empty())
            return fail(TWCC_NODS);
        fillIdentity(*id, devices[0], 0);
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
        auto& source = lhtwain::dataSource();
        if (source.isOpen())
            return fail(TWCC_SEQERROR);
        const auto devices = m.sane ? m.sane->devices() : std::vector<DeviceInfo>{};
        // Devices of one make and model share a product name: the device's own SANE
        // name, which the listing puts in the version text, picks one of them.
        // Without a known SANE name the product name decides, else the listing's id.
        auto byDevice = [&](const TW_IDENTITY& candidate) {
            return std::strncmp(candidate.Version.Info, id->Version.Info, sizeof(TW_STR32)) == 0;
        };
        bool known = false;
        for (size_t i = 0; i < devices.size() && !known; ++i) {
            TW_IDENTITY candidate;
            fillIdentity(candidate, devices[i], i);
            known = id->Version.Info[0] != '\0' && byDevice(candidate);
        }
        for (size_t i = 0; i < devices.size(); ++i) {
            TW_IDENTITY candidate;
            fillIdentity(candidate, devices[i], i);
            const bool named = id->ProductName[0] != '\0';
            if (known ? !byDevice(candidate)
                      : named ? !sameName(candidate.ProductName, id->ProductName) : candidate.Id != id->Id)
                continue;
            if (!source.open(devices[i], candidate, m.parent))
                return fail(TWCC_OPERATIONERROR);
            *id = candidate;
            return TWRC_SUCCESS;
        }
        return fail(TWCC_NODS);
    }
    case MSG_CLOSEDS: {
        auto& source = lhtwain::dataSource();
        if (!source.isOpen() || source.identity().Id != id->Id)
            return fail(TWCC_NODS);
        TW_UINT16 condition = TWCC_SUCCESS;
        const TW_UINT16 rc = source.close(condition);
        return rc == TWRC_SUCCESS ? rc : fail(condition);
    }
    case MSG_USERSELECT: return fail(TWCC_NODS);
    default: return fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 managerCall(TW_IDENTITY* origin, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    Manager& m = manager();
    if (argument == DAT_PARENT) {
        if (message == MSG_OPENDSM) {
            if (m.openCount++ == 0)
                m.sane = std::make_unique<lhtwain::SaneSession>();
            if (data)
                m.parent = *static_cast<HWND*>(data);
            if (origin->Id == 0)
                origin->Id = 1;
            return TWRC_SUCCESS;
        }
        if (message == MSG_CLOSEDSM) {
            if (m.openCount == 0)
                return fail(TWCC_BADPROTOCOL);
            if (lhtwain::dataSource().isOpen())
                return fail(TWCC_SEQERROR);
            if (--m.openCount == 0) {
                m.sane.reset();
                m.devices.clear();
            }
            return TWRC_SUCCESS;
        }
    }
    if (argument == DAT_IDENTITY) {
        if (m.openCount == 0 && message != MSG_CLOSEDS)
            return fail(TWCC_SEQERROR);
        if (!data)
            return fail(TWCC_BADVALUE);
        return identityCall(message, static_cast<TW_IDENTITY*>(data));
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

namespace lhtwain {

void copyField(TW_STR32 field, const std::string& text) {
    size_t n = std::min(text.size(), sizeof(TW_STR32) - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memset(field, 0, sizeof(TW_STR32));
    std::memcpy(field, text.data(), n);
}

std::string productName(const DeviceInfo& d) {
    if (d.vendor.empty())
        return d.model;
    return d.model.empty() ? d.vendor : d.vendor + " " + d.model;
}

}  // namespace lhtwain

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 argument,
                               TW_UINT16 message, TW_MEMREF data) {
    if (!origin)
        return fail(TWCC_BADPROTOCOL);
    if (!destination) {
        if (group != DG_CONTROL)
            return fail(TWCC_BADPROTOCOL);
        return managerCall(origin, argument, message, data);
    }
    auto& source = lhtwain::dataSource();
    if (!source.isOpen() || source.identity().Id != destination->Id) {
        // Nothing reaches a source that is not open; its events are never one.
        if (argument == DAT_EVENT && message == MSG_PROCESSEVENT) {
            if (data)
                static_cast<TW_EVENT*>(data)->TWMessage = MSG_NULL;
            return TWRC_NOTDSEVENT;
        }
        return fail(TWCC_NODS);
    }
    if (argument == DAT_STATUS && message == MSG_GET && data)
        return managerCall(origin, argument, message, data);
    TW_UINT16 condition = TWCC_SUCCESS;
    const TW_UINT16 rc = source.call(group, argument, message, data, condition);
    if (rc == TWRC_FAILURE)
        g_condition = condition;
    return rc;
}
