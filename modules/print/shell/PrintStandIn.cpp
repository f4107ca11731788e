// The recording main screen of the print window.
#include "PrintStandIn.h"

#include "PrintIds.h"

#include "CreateFrame.h"
#include "LayoutCanvas.h"
#include "PaperCatalog.h"
#include "PrintOptions.h"
#include "PrinterModel.h"

#include "commons/SharedObjectIds.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"

#include <memory>

namespace print {

namespace {

// The four records sit outside the screen, so they can still be read after the window and its
// screen are gone.
std::vector<std::string> g_projects;
std::vector<std::string> g_photos;
std::vector<unsigned> g_messages;
std::vector<int> g_commands;

constexpr int32_t kMenuGreyed = 2;

// Copies the text, because the sender's buffer need not outlive the message; a null pointer
// becomes an empty string.
std::string textOf(LPARAM l) { return l ? reinterpret_cast<const char*>(l) : ""; }

constexpr int kItemPrint = 5;
constexpr int32_t kMenuEnabled = 0;

// The printer model and the layout canvas on the screen's "view" rectangle,
// so that photos handed to the print window show and print.
class PrintArea {
public:
    explicit PrintArea(HWND screen) {
        char generic[64] = "Generic";
        ResLibrary::LoadString(kStrGenericBrand, generic, sizeof generic);
        options_.Load();
        catalog_ = std::make_unique<PaperCatalog>(GetTemplateFolder(), generic);
        model_ = std::make_unique<PrinterModel>(catalog_.get(), generic, options_.borderlessPrinting);
        // Opening printer 0 is tried only when the count shows there is one; the model and the
        // canvas are set up either way.
        if (model_->GetPrinterCount() > 0 && model_->OpenPrinter(0)) {
            if (HDC dc = model_->CreatePrinterDc())
                DeleteDC(dc);
        }
        model_->SetBrand(generic);
        canvas_ = std::make_unique<LayoutCanvas>(model_.get(), options_);
        // A starting rectangle of 760 x 452 pixels, which TrlGetControlRect is given to overwrite
        // with that of the control "view".
        RECT view = {10, 52, 770, 504};
        TrlGetControlRect(screen, "view", &view);
        canvas_->CreateCanvas(screen, view);
        canvas_->ApplyLayout();
    }
    LayoutCanvas& Canvas() { return *canvas_; }
    // Shared value 0's hand-over record, then the browser's file list.
    void AddHandOver() {
        long value = 0;
        InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, 0, reinterpret_cast<long>(&value));
        // The shared value is the record's address as a number. With 0 the canvas gets no items
        // and a current index of -1.
        auto* record = reinterpret_cast<create::HandOverRecord*>(value);
        canvas_->SetHandOverItems(record ? &record->items : nullptr);
        canvas_->AddHandOver(record ? record->current : -1);
    }

private:
    // The order of these members matters: the model holds a plain pointer to the catalog and the
    // canvas one to the model. Members are destroyed from the last to the first, so each user goes
    // before what it points to.
    PrintOptions options_;
    std::unique_ptr<PaperCatalog> catalog_;
    std::unique_ptr<PrinterModel> model_;
    std::unique_ptr<LayoutCanvas> canvas_;
};

class StandInScreen : public SkinDialog {
public:
    explicit StandInScreen(const char* name) : SkinDialog(name) {}

    // Built at the first request, since the canvas needs the screen's window. Until that window
    // exists the answer is null, which is why the callers test it.
    PrintArea* Area() {
        if (!area_ && GetHwnd())
            area_ = std::make_unique<PrintArea>(GetHwnd());
        return area_.get();
    }

    // An answer of 0 ends the window message there; anything else lets the
    // default procedure run.
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        // Noted before the switch, so messages that no case below handles are on record too.
        if (msg >= 2024 && msg <= 2523)
            g_messages.push_back(msg);
        switch (msg) {
        case kPwLeftOffset:
            return 0;
        case kPwItemState:
            // Asking for the state of Print can itself build the print area; for other items the
            // first test fails and nothing is built.
            if (auto* state = reinterpret_cast<int32_t*>(lParam))
                *state = wParam == kItemPrint && Area() ? kMenuEnabled : kMenuGreyed;
            return 1;
        case kPwItemCommand:
            g_commands.push_back(static_cast<int>(wParam));
            if (wParam == kItemPrint && Area())
                Area()->Canvas().PrintAll(0);
            return 1;
        case kPwActivation:
            if (wParam == 1 && Area())
                Area()->AddHandOver();
            return 0;
        case kPwOpenProject:
            g_projects.push_back(textOf(lParam));
            return 1;
        case kPwAddPhoto:
            // A null path is recorded as an empty string but not passed to the canvas.
            g_photos.push_back(textOf(lParam));
            if (lParam && Area())
                Area()->Canvas().AddPhoto(textOf(lParam).c_str(), 0, 0, nullptr, -1);
            return 1;
        case kPwAllowLeave:
        case kPwCloseLayout:
            return 1;
        case kPwSkinBackground:
            if (GetHwnd())
                InvalidateRect(GetHwnd(), nullptr, TRUE);
            return 1;
        default:
            // Unlisted messages from 2024 to 2523 end here with 0 and do not reach the base
            // dialog.
            return msg >= 2024 && msg <= 2523 ? 0 : SkinDialog::OnMessage(hwnd, msg, wParam, lParam);
        }
    }

private:
    std::unique_ptr<PrintArea> area_;
};

// Dialog screens are plain skin dialogs until the print frame has its own.
SkinScreen* makeScreen(int slot, const char* name) {
    return slot == 0 ? new StandInScreen(name) : new SkinDialog(name);
}

}  // namespace

void InstallPrintStandIn() {
    g_projects.clear();
    g_photos.clear();
    g_messages.clear();
    g_commands.clear();
    ModuleFrame::SetScreenMaker(&makeScreen);
    ModuleFrame::SetScreenAnswersMessages(1);
}

// The records are kept, so a test can read them after removal; the next install empties them.
void RemovePrintStandIn() {
    ModuleFrame::SetScreenMaker(nullptr);
    ModuleFrame::SetScreenAnswersMessages(0);
}

// These four answer references to the live records: they grow with later messages, and a test that
// needs a snapshot must copy.
const std::vector<std::string>& StandInProjects() { return g_projects; }
const std::vector<std::string>& StandInPhotos() { return g_photos; }
const std::vector<unsigned>& StandInMessages() { return g_messages; }
const std::vector<int>& StandInCommands() { return g_commands; }

}  // namespace print
