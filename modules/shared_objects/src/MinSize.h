// SOBJMinSize (object 17) collects the minimum client size the modules need
// (message 1 raises it, 2 reads it, w pointing to width and height) and turns
// it into the minimum size of the whole main window (message 3), bars and
// frame included. SOBJShareFun (object 26) sends the host's main window the
// busy notice 0x464 and reads integer settings from section "USER" of
// "Lumenharbor.set" beside the host program.
#pragma once

#include "director/SharedObj.h"
#include "win32/user.h"

inline constexpr unsigned int MSM_RAISE = 1;
inline constexpr unsigned int MSM_GETCLIENT = 2;
inline constexpr unsigned int MSM_GETWINDOW = 3;

// Window message sent to the main window with the busy notice's sub-code.
inline constexpr UINT kBusyNotice = WM_USER + 100;

class SOBJMinSize : public SharedObj {
public:
    SOBJMinSize();
    long GetRegID() override;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    void ComputeWindowSize();

    long m_nClientWidth;
    long m_nClientHeight;
    long m_nWindowWidth = 0;
    long m_nWindowHeight = 0;
};

class SOBJShareFun : public SharedObj {
public:
    long GetRegID() override;

    static constexpr const char* kSettingsFile = "Lumenharbor.set";
    static constexpr const char* kSection = "USER";

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;
};
