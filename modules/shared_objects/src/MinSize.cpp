#include "MinSize.h"

#include <cstdlib>
#include <string>

#include "HostAccess.h"
#include "win32/profile.h"

using namespace commons;

SOBJMinSize::SOBJMinSize()
    : m_nClientWidth(GetSystemMetrics(SM_CXMINTRACK)), m_nClientHeight(GetSystemMetrics(SM_CYMINTRACK)) {}

long SOBJMinSize::GetRegID() { return SOBJID_MINSIZE; }

long SOBJMinSize::InterfaceSelf(unsigned int message, unsigned int, long param1, long) {
    auto* size = FromLong<int32_t>(param1);
    if (!size)
        return IFR_NOTHANDLED;
    switch (message) {
    case MSM_RAISE:
        if (size[0] > m_nClientWidth) {
            m_nClientWidth = size[0];
            m_nWindowWidth = 0;
        }
        if (size[1] > m_nClientHeight) {
            m_nClientHeight = size[1];
            m_nWindowWidth = 0;
        }
        return 0;
    case MSM_GETCLIENT:
        size[0] = int32_t(m_nClientWidth);
        size[1] = int32_t(m_nClientHeight);
        return 0;
    case MSM_GETWINDOW:
        if (m_nWindowWidth == 0)
            ComputeWindowSize();
        size[0] = int32_t(m_nWindowWidth);
        size[1] = int32_t(m_nWindowHeight);
        return 0;
    default:
        return IFR_NOTHANDLED;
    }
}

void SOBJMinSize::ComputeWindowSize() {
    RECT window = {}, client = {};
    if (HWND main = MainWnd()) {
        GetWindowRect(main, &window);
        GetClientRect(main, &client);
    }
    m_nWindowWidth = m_nClientWidth + (window.right - window.left) - (client.right - client.left);
    m_nWindowHeight = m_nClientHeight + (window.bottom - window.top) - (client.bottom - client.top);
    if (HasSharedObj(SOBJID_COMMANDBAR))
        m_nWindowHeight += HostMetric(kMetricCommandHeight, 45);
    if (HasSharedObj(SOBJID_STATUSBAR))
        m_nWindowHeight += HostMetric(kMetricStatusHeight, 25);
    if (HasSharedObj(SOBJID_TITLEBAR))
        m_nWindowHeight += HostMetric(kMetricTitleHeight, 25);
}

long SOBJShareFun::GetRegID() { return SOBJID_SHAREFUN; }

long SOBJShareFun::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) {
    if (message == IFM_SETTINGS_NOTIFY) {
        if (HWND main = MainWnd())
            SendMessageA(main, kBusyNotice, subCode, 0);
    } else if (message == IFM_SETTINGS_GET) {
        auto* key = FromLong<const char>(param1);
        auto* value = FromLong<int>(param2);
        if (key && value) {
            std::string file = HostFolder() + kSettingsFile;
            char text[260] = {};
            GetPrivateProfileStringA(kSection, key, "0", text, sizeof text, file.c_str());
            *value = std::atoi(text);
        }
    }
    return IFR_NOTHANDLED;
}
