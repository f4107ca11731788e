// GetProcAddress by ordinal: what the library's resource file declares.
#include "win32/module.h"
#include "win32/resources.h"

#include <gtest/gtest.h>

TEST(Ordinal, ResolvesDeclaredExportsOnly) {
    HMODULE h = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(h);
    const FARPROC byName = GetProcAddress(h, "TestModAnswer");
    ASSERT_TRUE(byName);
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(5)), byName);

    struct Case {
        HMODULE module;
        WORD ordinal;
    } missing[] = {
        {h, 12},                                // declared, but no such export
        {h, 6},                                 // not declared
        {GetModuleHandleA("kernel32.dll"), 1},  // the layer declares none
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.ordinal);
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(c.module, MAKEINTRESOURCEA(c.ordinal)), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    }
    FreeLibrary(h);
}
