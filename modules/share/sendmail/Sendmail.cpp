// "Sendmail.exe": the share module's mail helper for programs named like
// "Outlook". Its one argument is a folder of outgoing copies; it hands that
// folder's "LH5Send<k>.Jpg" files, in number order, to the mail composer as
// the attachments of a new message through "MAPI32.DLL" beside it.
#include "MailMessage.h"
#include "win32.h"
#include "crt/crt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The copies' numbers in the folder ("LH5Send<k>.Jpg", letter case aside).
std::vector<int> copyNumbers(const std::string& folder) {
    std::vector<int> numbers;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "LH5Send*.Jpg").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return numbers;
    do {
        const char* name = fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || _strnicmp(name, "LH5Send", 7) != 0)
            continue;
        char* end = nullptr;
        const long k = std::strtol(name + 7, &end, 10);
        if (k > 0 && end != name + 7 && _stricmp(end, ".Jpg") == 0)
            numbers.push_back(static_cast<int>(k));
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !argv[1][0]) {
        std::fprintf(stderr, "usage: Sendmail.exe <folder of the copies>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '\\')
        folder += '\\';
    const std::vector<int> numbers = copyNumbers(folder);
    if (numbers.empty()) {
        std::fprintf(stderr, "Sendmail.exe: no copies in %s\n", folder.c_str());
        return 1;
    }
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string library = self;
    library = library.substr(0, library.find_last_of('\\') + 1) + "MAPI32.DLL";
    HMODULE mapi = LoadLibraryA(library.c_str());
    auto send = mapi ? reinterpret_cast<decltype(&MAPISendMail)>(GetProcAddress(mapi, "MAPISendMail")) : nullptr;
    if (!send) {
        std::fprintf(stderr, "Sendmail.exe: %s has no MAPISendMail\n", library.c_str());
        return 1;
    }
    std::vector<std::string> paths;
    for (int k : numbers)
        paths.push_back(folder + "LH5Send" + std::to_string(k) + ".Jpg");
    share::MailMessage mail(std::move(paths));
    const ULONG answer = send(0, 0, &mail.message, share::kMailFlags, 0);
    FreeLibrary(mapi);
    if (answer != SUCCESS_SUCCESS && answer != MAPI_USER_ABORT) {
        std::fprintf(stderr, "Sendmail.exe: the mail composer answered %lu\n", static_cast<unsigned long>(answer));
        return 1;
    }
    return 0;
}
