// SOBJStrVar (object 19): a directory of named values that modules publish.
// A module registers a name with its number and a value number of its own;
// askers look the name up and the directory forwards count and data questions
// to the registering module. Names are compared byte-wise, case matters.
#pragma once

#include "director/IArray.h"
#include "director/SharedObj.h"

// SVR_GETDATA and SVR_MODULE_DATA carry a STRVAR_DataRecord.
#include "commons/StrVarRecord.h"

struct STRVAR_RegParam {
    long nModuleID;
    long nVarID;
    const char* pszName;
};

struct STRVAR_RegInfo {
    long nModuleID;
    long nVarID;
};

inline constexpr unsigned int SVR_REGISTER = 1;
inline constexpr unsigned int SVR_GETINFO = 2;
inline constexpr unsigned int SVR_GETCOUNT = 3;
inline constexpr unsigned int SVR_GETDATA = 4;
// What the registering module is asked.
inline constexpr unsigned int SVR_MODULE_COUNT = 5;
inline constexpr unsigned int SVR_MODULE_DATA = 6;

class SOBJStrVar : public SharedObj {
public:
    SOBJStrVar() = default;
    ~SOBJStrVar() override;
    long GetRegID() override;

    // Module number, value number and the name with its NUL, in one block.
    struct Entry;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    bool Find(const char* name, STRVAR_RegInfo* info);
    long Forward(const char* name, unsigned int subCode, long param);

    IArray m_Entries;  // Entry*, sorted by name
};
