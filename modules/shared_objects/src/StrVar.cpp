/*
 * Keeps a name-sorted array of entries and passes questions about a name to the module that
 * registered it. InterfaceSelf adds entries on SVR_REGISTER; the other sub-codes it knows go
 * through Find, which copies the numbers out under the array's lock, and for count and data
 * Forward then asks the module.
 */
#include "StrVar.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "HostAccess.h"
#include "crt/crt.h"

using namespace commons;

struct SOBJStrVar::Entry {
    long nModuleID;
    long nVarID;
    char name[1];
};

namespace {

long compareName(void* item, void* key) {
    auto* entry = static_cast<const char*>(item) + offsetof(SOBJStrVar::Entry, name);
    int c = _mbscmp(reinterpret_cast<const unsigned char*>(entry), static_cast<const unsigned char*>(key));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

SOBJStrVar::~SOBJStrVar() {
    StLockIArray lock(&m_Entries);
    // The entries are raw blocks from ::operator new, so they are freed the same way.
    for (long i = m_Entries.GetCount() - 1; i >= 0; --i)
        ::operator delete(m_Entries.GetItemAt(i));
}

long SOBJStrVar::GetRegID() { return SOBJID_STRVAR; }

bool SOBJStrVar::Find(const char* name, STRVAR_RegInfo* info) {
    StLockIArray lock(&m_Entries);
    long position = 0;
    if (!m_Entries.BSearch(const_cast<char*>(name), compareName, &position))
        return false;
    auto* entry = static_cast<Entry*>(m_Entries.GetItemAt(position));
    info->nModuleID = entry->nModuleID;
    info->nVarID = entry->nVarID;
    return true;
}

// Answers 1 itself for a null name, a null param or an unknown name.
long SOBJStrVar::Forward(const char* name, unsigned int subCode, long param) {
    STRVAR_RegInfo info = {};
    if (!name || !param || !Find(name, &info))
        return 1;
    // Asked outside the lock.
    return InterfaceMOD(info.nModuleID, IFM_STRVAR, subCode, info.nVarID, param);
}

long SOBJStrVar::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    if (message != IFM_STRVAR)
        return IFR_NOTHANDLED;
    switch (subCode) {
    case SVR_REGISTER: {
        auto* reg = FromLong<STRVAR_RegParam>(param2);
        if (!reg || !reg->pszName)
            return 1;
        // The lock spans search and insertion, so the position found stays right and the array
        // stays sorted.
        StLockIArray lock(&m_Entries);
        long position = 0;
        // The first registration of a name wins. The answer is 1 whether or not an entry was
        // added.
        if (m_Entries.BSearch(const_cast<char*>(reg->pszName), compareName, &position))
            return 1;
        size_t length = std::strlen(reg->pszName);
        // The name runs on past the struct's end: with 4-byte longs it starts at offset 8, so
        // "abc" takes 8 + 3 + 1 = 12 bytes.
        auto* entry = static_cast<Entry*>(::operator new(offsetof(Entry, name) + length + 1, std::nothrow));
        if (!entry)
            return 1;
        entry->nModuleID = reg->nModuleID;
        entry->nVarID = reg->nVarID;
        std::memcpy(entry->name, reg->pszName, length + 1);
        if (!m_Entries.AddItemAt(position, entry))
            ::operator delete(entry);
        return 1;
    }
    case SVR_GETINFO: {
        auto* name = FromLong<const char>(param1);
        auto* info = FromLong<STRVAR_RegInfo>(param2);
        if (!name || !info)
            return 1;
        return Find(name, info) ? 0 : 1;
    }
    case SVR_GETCOUNT:
        return Forward(FromLong<const char>(param1), SVR_MODULE_COUNT, param2);
    case SVR_GETDATA:
        return Forward(FromLong<const char>(param1), SVR_MODULE_DATA, param2);
    default:
        return IFR_NOTHANDLED;
    }
}
