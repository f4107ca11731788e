// SOBJPtrShareOBj (object 25): the process-wide store of values under 32-bit
// keys through which modules keep what must outlive a module switch. A value
// is a number or a pointer, kept pointer-sized; the store never interprets or
// frees what a value points to. The message number is not examined: sub-code
// 0 gets (w key, l pointer to a long slot), 1 sets (w key, l value).
#pragma once

#include <cstdint>

#include "director/IArray.h"
#include "director/SharedObj.h"

class SOBJPtrShareOBj : public SharedObj {
public:
    SOBJPtrShareOBj() = default;
    ~SOBJPtrShareOBj() override;
    long GetRegID() override;

    struct Entry {
        int32_t key;
        long value;
    };

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    void Get(int32_t key, long* slot);
    void Set(int32_t key, long value);

    IArray entries_;  // of Entry*, ascending by key, one per key
};
