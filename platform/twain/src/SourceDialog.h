// The user interface of a source: mode, resolution, Scan and Cancel, shown
// as a modeless window over the application's window.
#pragma once

#include "Scanner.h"
#include "win32.h"

#include <functional>
#include <string>

namespace lhtwain {

inline constexpr const char* kSourceDialogClass = "LhTwainSourceDialog";
// Control ids.
inline constexpr int kIdColour = 101;
inline constexpr int kIdGrey = 102;
inline constexpr int kIdLineArt = 103;
inline constexpr int kIdResolution = 104;
inline constexpr int kIdStatus = 105;

class SourceDialog {
public:
    std::function<void(const ScanSettings&)> onScan;
    std::function<void()> onCancel;

    bool create(HWND parent, const std::string& title, const ScanSettings& settings);
    void destroy();
    HWND window() const { return window_; }
    // While a scan runs, Scan and the settings are disabled and the status says so.
    void setBusy(bool busy, const char* status);

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void onCommand(int id);
    ScanSettings settings() const;

    HWND window_ = nullptr;
};

}  // namespace lhtwain
