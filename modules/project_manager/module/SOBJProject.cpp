/*
 * Answers the IFM_PROJECT messages through which project modules register, learn which one is
 * current and ask for the windows and rectangles they live in. Modules enter the registered list
 * first; FinishLoad builds the display list from it, and SelectDefaultProject or MakeCurrent then
 * sets the current module and shows its workspace. Opening from the clipboard reads a path, takes
 * the module number from the file's header and makes that module current before handing it the
 * file. Message requests return 0 when done, 1 when refused or needless, and IFR_NOTHANDLED for a
 * message or subcode not known here.
 */
#include "SOBJProject.h"

#include "ProjectMainScreen.h"
#include "ProjectManagerModule.h"

#include "director/IDirector.h"
#include "msxml/DomDocument.h"
#include "project_engine/ProjectFolders.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace project {

namespace {

constexpr uint32_t kProjectFileMark = 0x41504446;
constexpr int kProjectHeaderSize = 80;
constexpr int kProjectTypeOffset = 40;
constexpr long kFirstProjectType = 12, kLastProjectType = 17;

// Message parameters carry addresses as plain numbers. Nothing checks the type, so the sender must
// pass the address of a T for the subcode in question.
template <class T>
T* out(long p) {
    return reinterpret_cast<T*>(p);
}

// Builds the value byte by byte, low byte first, so neither the alignment of the buffer nor the
// machine's byte order matters. The casts come before the shifts to keep the top byte out of a
// signed int.
uint32_t word(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

long ReadProjectTypeId(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    unsigned char header[kProjectHeaderSize] = {};
    DWORD got = 0;
    BOOL read = ReadFile(file, header, sizeof header, &got, nullptr);
    CloseHandle(file);
    // The length is tested before the mark, so a file of 79 bytes yields 0 even when its first
    // four bytes match.
    if (!read || got < sizeof header || word(header) != kProjectFileMark)
        return 0;
    // Going through int32_t keeps the sign: a stored FFFFFFFF becomes -1 and fails the range test
    // in OpenFromClipboard.
    long type = long(int32_t(word(header + kProjectTypeOffset)));
    return type == 0 ? kCalendarModuleId : type;
}

std::string ReadClipboardProjectPath(HWND owner) {
    std::string path;
    if (!OpenClipboard(owner))
        return path;
    // The block stays the clipboard's property: it is locked, copied and unlocked but not freed,
    // and the copy is finished before CloseClipboard.
    if (HGLOBAL block = GetClipboardData(kProjectPathClipboardFormat)) {
        SIZE_T size = GlobalSize(block);
        if (const char* text = static_cast<const char*>(GlobalLock(block))) {
            // The block need not end in a zero: never read past it.
            path.assign(text, strnlen(text, size));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return path;
}

// Takes no lock itself, because PRJ_REGISTER and PRJ_UNREGISTER call it while they hold
// registeredLock_, and locking a std::mutex twice on one thread is not allowed.
ProjectModule* SOBJProject::Registered(long id) const {
    for (ProjectModule* module : registered_)
        if (module->GetRegID() == id)
            return module;
    return nullptr;
}

// Appends to display_ without clearing it, and finds only modules that registered earlier, so it
// belongs after the registrations and runs once per object.
void SOBJProject::FinishLoad() {
    std::lock_guard display(displayLock_);
    std::unique_ptr<msxml::DOMDocument> document = msxml::CreateDOMDocument("MSXML.DOMDocument");
    if (document && !listFile_.empty() && document->load(listFile_.c_str())) {
        msxml::DOMNodeList lists = document->getElementsByTagName("ProjectList");
        msxml::DOMNodeList children = lists.length() > 0 ? lists.item(0).childNodes() : msxml::DOMNodeList();
        for (long i = 0; i < children.length(); ++i) {
            msxml::DOMNode child = children.item(i);
            std::string text = child.text();
            // Elements with another name are passed over. A number listed twice gives two display
            // entries, since duplicates are not filtered.
            if (text.empty() || child.nodeName() != "Project")
                continue;
            // A number that names no registered project module stays out.
            if (ProjectModule* module = Registered(std::strtol(text.c_str(), nullptr, 10)))
                display_.push_back(module);
        }
    }
    // Covers a missing or malformed file as well as a list whose numbers match no module.
    // registeredLock_ is taken while displayLock_ is held; keep that order wherever both are
    // needed.
    if (display_.empty()) {
        std::lock_guard registered(registeredLock_);
        for (ProjectModule* module : registered_)
            display_.push_back(module);
    }
}

int SOBJProject::SelectDefaultProject() {
    if (current_ || display_.empty())
        return 0;
    char wanted[MAX_PATH] = "";
    GetPrivateProfileStringA("Wizard Panel", "DefaultProj", "", wanted, MAX_PATH, ProjectsIniPath());
    // Walks from the last entry to the first, ignoring case. With Calendar and Folivra listed,
    // "folivra" stops at once, while "Cardsmith" matches nothing and the walk ends on Calendar,
    // the first entry.
    for (auto it = display_.rbegin(); it != display_.rend(); ++it) {
        current_ = *it;
        if (lstrcmpiA(current_->GetProjectTypeName(), wanted) == 0)
            break;
    }
    if (lstrcmpiA(current_->GetProjectTypeName(), wanted) != 0)
        current_ = display_.front();
    current_->HideWorkspace();
    current_->ShowWorkspace();
    if (ProjectMainScreen* screen = TheMainScreen())
        screen->Relayout();
    current_->StartProjectWizard();
    return 1;
}

long SOBJProject::MakeCurrent(ProjectModule* module) {
    HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (module == current_) {
        SetCursor(cursor);
        return 1;
    }
    if (current_)
        current_->HideWorkspace();
    // Set before ShowWorkspace, so a module that sends PRJ_GETCURRENT while it shows itself
    // already gets the new one.
    current_ = module;
    module->ShowWorkspace();
    WritePrivateProfileStringA("Wizard Panel", "DefaultProj", module->GetProjectTypeName(), ProjectsIniPath());
    RECT client = {};
    if (HWND frame = ProjectFrameWindow())
        GetClientRect(frame, &client);
    // Packs the size as WM_SIZE does, height in the high word and width in the low: 800 by 600
    // gives 600 * 65536 + 800 = 39322400. Without a frame both are 0.
    module->Interface(IFM_PROJECT, PRJ_RESIZED, 0, long(client.bottom) << 16 | long(client.right & 0xFFFF));
    if (ProjectMainScreen* screen = TheMainScreen())
        screen->Relayout();
    SetCursor(cursor);
    return 0;
}

long SOBJProject::OpenFromClipboard(int* handed) {
    std::string path = ReadClipboardProjectPath(parent_);
    if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 1;
    long type = ReadProjectTypeId(path.c_str());
    // The range is tested first, so the 0 of an unreadable header goes straight to the message
    // box. The module must be known to the director and also registered here.
    ProjectModule* module = type >= kFirstProjectType && type <= kLastProjectType && g_IDirector &&
                                    g_IDirector->GetModule(type)
                                ? Registered(type)
                                : nullptr;
    if (!module) {
        ResLibrary::MessageBox(kStrUnknownType, ProjectFrameWindow(), kStrTitle, MB_ICONEXCLAMATION);
        return 1;
    }
    if (handed)
        *handed = 1;
    // Sending this for the module that is already current returns 1; the result is ignored because
    // the file is to be opened either way.
    SendProjectManager(PRJ_MAKECURRENT, module);
    module->OpenProject(path.c_str());
    return 0;
}

long SOBJProject::InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) {
    if (message != IFM_PROJECT)
        return IFR_NOTHANDLED;
    switch (subCode) {
    case PRJ_REGISTER: {
        auto* module = out<ProjectModule>(w);
        std::lock_guard lock(registeredLock_);
        // The test and the insertion share one lock, so two modules with the same number cannot
        // both get in.
        if (!module || Registered(module->GetRegID()))
            return 1;
        registered_.push_back(module);
        return 0;
    }
    case PRJ_UNREGISTER: {
        auto* module = out<ProjectModule>(w);
        std::lock_guard lock(registeredLock_);
        ProjectModule* known = module ? Registered(module->GetRegID()) : nullptr;
        if (!known)
            return 1;
        std::erase(registered_, known);
        return 0;
    }
    case PRJ_GETCURRENT:
        if (!w)
            return 1;
        *out<ProjectModule*>(w) = current_;
        return 0;
    case PRJ_MAKECURRENT:
        return w ? MakeCurrent(out<ProjectModule>(w)) : 1;
    case PRJ_DISPLAYENTRY: {
        std::lock_guard lock(displayLock_);
        bool inside = w >= 0 && w < long(display_.size());
        if (l)
            *out<ProjectModule*>(l) = inside ? display_[size_t(w)] : nullptr;
        return inside && l ? 0 : 1;
    }
    case PRJ_DISPLAYCOUNT:
        if (w)
            *out<int>(w) = int(display_.size());
        return 0;
    case PRJ_SHOWCURRENT:
        if (!current_)
            return 1;
        current_->Interface(IFM_PROJECT, PRJ_SHOWWORKSPACE, 0, 0);
        return 0;
    case PRJ_PARENTWINDOW:
        if (w == 0) {
            parent_ = reinterpret_cast<HWND>(l);
            return 0;
        }
        if (w == 1) {
            if (!l)
                return 1;
            *out<HWND>(l) = parent_;
            return 0;
        }
        return IFR_NOTHANDLED;
    case PRJ_PANELWINDOW:
        if (w == 0) {
            // Unlike the parent window, the panel is taken only while it is a live window; a
            // refused handle leaves the earlier one in place.
            if (!IsWindow(reinterpret_cast<HWND>(l)))
                return 1;
            panel_ = reinterpret_cast<HWND>(l);
            return 0;
        }
        if (w == 1) {
            if (!l)
                return 1;
            *out<HWND>(l) = panel_;
            return 0;
        }
        return IFR_NOTHANDLED;
    case PRJ_PANELRECT:
        if (!w || !panel_ || !IsWindow(panel_) || !MainScreenWindow())
            return 1;
        // In the main screen's client coordinates, where the project windows live.
        GetWindowRect(panel_, out<RECT>(w));
        // The RECT is converted as two points, its corners, from screen coordinates, which the
        // null source window stands for.
        MapWindowPoints(nullptr, MainScreenWindow(), reinterpret_cast<POINT*>(out<RECT>(w)), 2);
        return 0;
    case PRJ_MAINRECT:
        if (!w || !parent_ || !IsWindow(parent_))
            return 1;
        return TrlGetControlRect(parent_, "MainWnd", out<RECT>(w)) ? 0 : 1;
    case PRJ_EDGERECT: {
        HWND main = MainScreenWindow();
        if (!w || !parent_ || !IsWindow(parent_) || !main)
            return 1;
        return TrlGetControlRect(main, "w_0", out<RECT>(w)) ? 0 : 1;
    }
    case PRJ_OPENCLIPBOARD:
        return OpenFromClipboard(out<int>(w));
    case PRJ_HANDEDPHOTOS:
        if (w)
            *out<char**>(w) = HandedPhotos().Pointers();
        if (l)
            *out<int>(l) = HandedPhotos().Count();
        return 0;
    case PRJ_HANDEDFLAG:
        if (w)
            *out<int>(w) = HandedPhotos().fromBrowser;
        return 0;
    case PRJ_FOLDERPANEL: {
        ProjectMainScreen* screen = TheMainScreen();
        if (!screen || !MainScreenWindow())
            return 1;
        // A width is taken only with w 0, the value that also hides the separator. It is set even
        // when there is no separator and the answer is 1.
        if (w == 0 && l > 0)
            screen->SetPanelWidth(int(l));
        if (!screen->Separator())
            return 1;
        screen->Separator()->Show(w == 1 ? SW_SHOW : SW_HIDE);
        return 0;
    }
    default: return IFR_NOTHANDLED;
    }
}

}  // namespace project
