/*
 * Writes the input to a file, reads its project type and traps when the answer contradicts the
 * bytes, which are checked here independently of the reader.
 */
#include "ProjectTypeFuzz.h"

#include "SOBJProject.h"
#include "win32.h"

#include <string>

namespace project_fuzz {

int fuzzProjectType(const uint8_t* data, std::size_t size) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "fuzz_handed.prj";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    DWORD done = 0;
    if (size)
        WriteFile(f, data, DWORD(size), &done, nullptr);
    CloseHandle(f);
    const long type = project::ReadProjectTypeId(path.c_str());
    // Short or unmarked files name no type; a stored 0 is the calendar.
    if (size < 80 && type != 0)
        __builtin_trap();
    // The four bytes at 40 give zero when combined only if all are zero. With the marker present,
    // such a file must not be answered with 0, the result for no type.
    if (type == 0 && size >= 80 && data[0] == 0x46 && data[1] == 0x44 && data[2] == 0x50 && data[3] == 0x41 &&
        (data[40] | data[41] | data[42] | data[43]) == 0)
        __builtin_trap();
    DeleteFileA(path.c_str());
    return 0;
}

}  // namespace project_fuzz
