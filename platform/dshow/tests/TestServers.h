// The capture tests' servers: the capture library's classes and the frame-grab
// filter, loaded by path and registered as the capture library does.
#pragma once

#include "win32.h"

#include <gtest/gtest.h>

#include <string>

extern "C" HRESULT WINAPI DllRegisterServer();

namespace lh::dshow::testing {

inline std::string hostToWindows(const std::string& host) {
    std::string out = "Z:";
    for (char c : host)
        out += c == '/' ? '\\' : c;
    return out;
}

inline void registerCaptureServers() {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    HMODULE grabLibrary = LoadLibraryA(hostToWindows(LH_EZRGB24_PATH).c_str());
    ASSERT_NE(grabLibrary, nullptr);
    auto reg = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(grabLibrary, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
}

}  // namespace lh::dshow::testing
