// Keeps the address book library loaded for the module's lifetime. Only an
// absolute path named by the registry key is loaded: with no key, an empty
// value or a relative name nothing is, so no library of the search path runs.
#pragma once

#include "win32.h"

namespace browser {

class AddressBookLibrary {
public:
    AddressBookLibrary();
    ~AddressBookLibrary();
    AddressBookLibrary(const AddressBookLibrary&) = delete;
    AddressBookLibrary& operator=(const AddressBookLibrary&) = delete;

    HMODULE Module() const { return module_; }
    FARPROC OpenEntry() const { return open_; }

private:
    HMODULE module_ = nullptr;
    FARPROC open_ = nullptr;
};

}  // namespace browser
