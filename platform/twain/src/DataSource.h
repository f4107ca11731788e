// The one data source that may be open at a time: a SANE device behind the
// source triplets (user interface, capabilities, image information and the
// native, memory and file transfers). Scans run on a worker and are announced
// by a message posted to the application's window, which DAT_EVENT turns
// into MSG_XFERREADY or MSG_CLOSEDSREQ.
#pragma once

#include "Scanner.h"
#include "SourceDialog.h"
#include "twain/twain.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace lhtwain {

class DataSource {
public:
    // Opens the device; false (and nothing open) when SANE refuses it.
    bool open(const DeviceInfo& device, const TW_IDENTITY& identity, HWND parent);
    // Closing refuses (TWCC_SEQERROR) while the source is enabled.
    TW_UINT16 close(TW_UINT16& condition);
    bool isOpen() const { return scanner_.isOpen(); }
    const TW_IDENTITY& identity() const { return identity_; }

    TW_UINT16 call(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data, TW_UINT16& condition);

private:
    enum State { Open = 4, Enabled = 5, XferReady = 6, Transferring = 7 };

    TW_UINT16 userInterface(TW_UINT16 message, TW_USERINTERFACE* ui, TW_UINT16& condition);
    TW_UINT16 capability(TW_UINT16 message, TW_CAPABILITY* cap, TW_UINT16& condition);
    TW_UINT16 processEvent(TW_EVENT* event);
    TW_UINT16 imageInfo(TW_IMAGEINFO* info, TW_UINT16& condition);
    TW_UINT16 memoryTransfer(TW_IMAGEMEMXFER* xfer, TW_UINT16& condition);
    TW_UINT16 nativeTransfer(TW_HANDLE* out, TW_UINT16& condition);
    TW_UINT16 fileTransfer(TW_UINT16& condition);
    TW_UINT16 pending(TW_UINT16 message, TW_PENDINGXFERS* p, TW_UINT16& condition);

    void startScan(const ScanSettings& settings);
    void scanEnded(std::optional<ScannedImage> image);  // on the worker
    void post(TW_UINT16 twainMessage);
    void disable();
    size_t paddedRow() const;

    Scanner scanner_;
    TW_IDENTITY identity_{};
    DeviceInfo device_;
    HWND parent_ = nullptr;
    DWORD uiThread_ = 0;
    UINT eventMessage_ = 0;
    State state_ = Open;
    std::atomic<bool> showUI_{false};  // read by the worker when a scan ends
    SourceDialog dialog_;

    ScanSettings settings_;
    TW_UINT16 mechanism_ = TWSX_NATIVE;
    std::string fileName_ = "TWAIN.TMP";

    std::mutex imageLock_;  // the worker hands the picture over under it
    std::optional<ScannedImage> image_;
    size_t nextRow_ = 0;  // memory transfers: the first row not yet sent
};

// The process's data source.
DataSource& dataSource();

}  // namespace lhtwain
