/*
 * Registers window classes and remembers each success by name and instance, so that one later call
 * can unregister them all.
 */
#include "support/LibraryClasses.h"

#include <string>
#include <vector>

namespace {

struct LibraryClass {
    std::string name;
    HINSTANCE instance;
};

// Each library linking this code keeps its own list.
std::vector<LibraryClass>& libraryClasses() {
    static std::vector<LibraryClass> classes;
    return classes;
}

}  // namespace

ATOM RegisterLibraryClass(const WNDCLASSA& wc) {
    const ATOM atom = RegisterClassA(&wc);
    // The name is kept as a string, so lpszClassName must be text and not a class atom.
    if (atom)
        libraryClasses().push_back({wc.lpszClassName, wc.hInstance});
    return atom;
}

void UnregisterLibraryClasses() {
    for (const LibraryClass& c : libraryClasses())
        UnregisterClassA(c.name.c_str(), c.instance);
    libraryClasses().clear();
}
