// The correction library's calls by ordinal: each number reaches the call of
// its name, and a number the library does not export reaches nothing.
#include "pim_epson/EpPim.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(EpPimOrdinals, EveryOrdinalReachesItsCall) {
    HMODULE lib = LoadLibraryA("Z:" EPPIM2_PATH);
    ASSERT_NE(lib, nullptr);
    const std::vector<std::pair<int, const char*>> table = {
        {1, "EpPimOpenImage"},        {2, "EpPimCloseImage"}, {3, "EpPimQuery"},        {4, "EpPimBeginCorrection"},
        {5, "EpPimWriteLine"},        {6, "EpPimEndInput"},   {7, "EpPimBeginOutput"},  {8, "EpPimReadLineCount"},
        {9, "EpPimGetLine"},          {10, "EpPimEndOutput"}, {23, "EpPimGetInfo"},     {25, "EpPimSetMode"},
    };
    for (const auto& [ordinal, name] : table) {
        FARPROC byOrdinal = GetProcAddress(lib, MAKEINTRESOURCEA(ordinal));
        ASSERT_NE(byOrdinal, nullptr) << ordinal;
        EXPECT_EQ(byOrdinal, GetProcAddress(lib, name)) << name;
    }
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(1))), reinterpret_cast<void*>(&EpPimOpenImage));
    for (int missing : {11, 24, 26})
        EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCEA(missing)), nullptr) << missing;
    FreeLibrary(lib);
}

}  // namespace
