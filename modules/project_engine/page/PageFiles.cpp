// The page edit window's project files: opening a page of a project,
// saving the project, and the page menu's file commands.
#include "project_engine/ProjectEditWnd.h"

#include "PageLock_p.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/TextLayer.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kStringDamagedProject = 1622;
constexpr int kStringFileExists = 1552;       // "The file: "
constexpr int kStringReplaceIt = 1553;        // " is existed. Replace it?"
constexpr int kPhotoBookModuleId = 13;

bool fileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Gives 0 or 1 from the box on screen. When the screen or the box does not exist the fallback
// comes back as passed in, so a setting keeps its value while its option screen is not there.
int checkOf(const char* screen, const char* box, int fallback) {
    HWND s = TrlFindScreen(screen);
    return s && TrlFindControl(s, box) ? (TrlGetCheck(s, box) ? 1 : 0) : fallback;
}

void setCheck(const char* screen, const char* box, int on) {
    if (HWND s = TrlFindScreen(screen))
        TrlSetCheck(s, box, on ? 1 : 0);
}

// The resource string wins; the built-in text stands in only when loading yields no characters.
std::string placeholderText() {
    char text[256] = {};
    if (ResLibrary::LoadString(kStringCaptionPlaceholder, text, sizeof text) <= 0)
        std::snprintf(text, sizeof text, "%s", kCaptionPlaceholder);
    return text;
}

// Reads at most 2600 bytes of the layer's text; a layer without a text handle gives an empty
// string.
std::string textOf(const tagLAYER& l) {
    char s[2601] = {};
    if (l.text)
        OrloTextGetString(OrloHandleFromField(l.text), s, sizeof s);
    return s;
}

// Captions while a page is written as a picture: those still showing the
// placeholder are hidden, the others follow the show-captions setting; the
// flags are put back afterwards.
class CaptionRule {
public:
    // The page is locked only while the flags are changed, not for the life of the object. Layers
    // are remembered by index, so none may be inserted or removed until the destructor has run.
    CaptionRule(HGLOBAL page, int showCaptions) : page_(page) {
        PageLock p(page_);
        const std::string placeholder = placeholderText();
        for (int i = 0; i < p.count(); ++i) {
            tagLAYER& l = p->layers[i];
            if (!IsCaptionName(l.name))
                continue;
            // The flag is kept as found, before it is overwritten, so that the destructor puts
            // back the exact value and not merely 0 or 1.
            kept_.push_back({i, l.visible});
            l.visible = showCaptions && textOf(l) != placeholder ? 1 : 0;
        }
    }
    ~CaptionRule() {
        PageLock p(page_);
        // The bound check keeps the write inside the used layers should the page hold fewer of
        // them by now, or not lock at all.
        for (auto [i, visible] : kept_)
            if (i < p.count())
                p->layers[i].visible = visible;
    }

private:
    HGLOBAL page_;
    std::vector<std::pair<int, int>> kept_;
};

}  // namespace

// ---- opening ----

int ProjectEditWnd::OpenProjectPage(const char* path, int page, int keepSettings) {
    if (!path || !*path)
        return 0;
    // Read whole before the open page is given up, so a damaged file changes nothing.
    auto list = std::make_unique<LayerInfoList>();
    // Pages count from 1 here; zero or a negative number opens the first.
    HGLOBAL read = LoadProjectPage(path, list.get(), page <= 0 ? 1 : page);
    if (!read) {
        // A file that exists but cannot be read is reported as damaged; a path with no file behind
        // it fails without a message.
        if (fileExists(path))
            showMessage(kStringDamagedProject, path);
        return 0;
    }
    SetPage(read, std::move(list));
    // The steps recorded on the page that was shown do not apply to this one.
    History()->Clear();
    UpdateUndoButtons();
    // With keepSettings the settings, the option boxes and the template mode stay as they are, and
    // captions keep the visibility they were loaded with.
    if (!keepSettings) {
        ProjectSettings s{};
        if (ReadProjectSettings(path, &s)) {
            settings_ = s;
            // The ShowCaptions box is set only for mode 1; in the other modes just the page number
            // box of the theme screen follows the file. SaveProject chooses the screen for the
            // page number box by the same test.
            if (s.templateMode == 1) {
                setCheck("folivra_custoption", "NumberPage", s.showPageNumbers);
                setCheck("folivra_custoption", "ShowCaptions", s.showCaptions);
            } else {
                setCheck("folivra_themeoption", "NumberPage", s.showPageNumbers);
            }
            SetProjectTemplateMode(s.templateMode);
            showCaptionsOnOpen(s.showCaptions);
        }
    }
    // Writes the active layer into the page block itself: the layer named My Photo-1, or index 0
    // when there is none.
    SetDefaultActiveLayer(page_);
    SetCurrentLayer(CurrentLayer());
    repairSlots();
    pageChanged_ = true;
    FitToView();
    UpdateSelection(0);
    if (hwnd_)
        UserWnd::SetFocus();
    return 1;
}

// Applies to captions still showing the placeholder too, unlike CaptionRule, which hides those
// while a picture is written.
void ProjectEditWnd::showCaptionsOnOpen(int show) {
    PageLock p(page_);
    for (int i = 0; i < p.count(); ++i)
        if (IsCaptionName(p->layers[i].name))
            p->layers[i].visible = show ? 1 : 0;
}

// A slot mask directly over a layer that is not its photo slot gets the
// layout's sample back beneath it.
void ProjectEditWnd::repairSlots() {
    int count = 0;
    {
        PageLock p(page_);
        count = p.count();
    }
    // Starting at count - 2 means layers[i + 1] exists for each mask looked at. Going downward, a
    // sample put in at i + 1 moves only layers already visited: one inserted at 3 leaves 0 to 2
    // where they were, so the count need not be read again.
    for (int i = count - 2; i >= 0; --i) {
        int number = -1;
        std::string layout;
        {
            PageLock p(page_);
            const tagLAYER& mask = p->layers[i];
            // Photo slots met on the way are made visible, whether or not anything needs repair.
            if (IsPhotoSlotName(mask.name))
                p->layers[i].visible = 1;
            if (!IsMaskName(mask.name) || IsPhotoSlotName(p->layers[i + 1].name))
                continue;
            number = SlotNumberOf(mask.name);
            // The mask's list entry names the file it came from, and the sample is read from
            // there. The path is copied, so it does not depend on the node once the lock is gone.
            if (const LayerInfoNode* n = node(i))
                layout = n->sourcePath;
        }
        // Without a slot number in the mask's name or a source path there is nothing to look up,
        // and the mask is left alone.
        if (number < 0 || layout.empty())
            continue;
        HGLOBAL source = OrloLoadVlfFileAsImage(layout.c_str());
        if (!source)
            continue;
        const int sampleIndex = FindPhotoSlot(source, number);
        tagLAYER sample{};
        if (sampleIndex >= 0) {
            PageLock s(source);
            sample = s->layers[sampleIndex];
            // The handles now belong to the local copy; clearing them in the source keeps
            // OrloImageDelete from taking the sample's picture and mask with it.
            s->layers[sampleIndex].image = s->layers[sampleIndex].mask = s->layers[sampleIndex].text = 0;
        }
        OrloImageDelete(source);
        if (sampleIndex < 0 || !sample.image)
            continue;
        int w = 0, h = 0, height = 0;
        OrloDibGetSize(OrloHandleFromField(sample.image), &w, &h);
        {
            PageLock p(page_);
            height = p->height;
        }
        LayerNameFields f = SplitLayerName(sample.name);
        f[3] = kSlotKindNoDelete;
        // The fourth name field takes x, y, width and height, with y turned from a distance above
        // the page's bottom edge into one below its top: height 600, sample.y 100 and h 200 give
        // 300.
        f[4] = std::to_string(sample.x) + "," + std::to_string(height - sample.y - h) + "," + std::to_string(w) + "," +
               std::to_string(h);
        JoinLayerName(f, sample.name);
        sample.visible = 1;
        const int at = InsertImageLayer(sample, page_, i + 1);
        // A full page refuses the layer, so the picture and mask still belong to this function and
        // are freed here.
        if (at < 0) {
            GlobalFree(OrloHandleFromField(sample.image));
            if (sample.mask)
                GlobalFree(OrloHandleFromField(sample.mask));
            continue;
        }
        // The list must gain an entry at the matching place, or each later layer would be paired
        // with another layer's source.
        layers_->InsertAt(layout.c_str(), sampleIndex, nodePosition(at));
    }
    SetCurrentLayer(CurrentLayer());
}

// ---- saving ----

int ProjectEditWnd::SaveProject(const char* path, int moduleId, int currentPageOnly) {
    bool ok = page_ && path && *path;
    if (ok) {
        ProjectFileWriter w(path, moduleId, true, false);
        if (currentPageOnly) {
            // A single page is written as page 1 of the file, and no settings are handed to the
            // writer.
            ok = w.WritePage(page_, layers_.get(), 1, 1, 0) == 1;
        } else {
            const int mode = GetProjectTemplateMode();
            // The boxes are read at the moment of saving; where the option screen does not exist,
            // the values already in settings_ are written.
            settings_.showPageNumbers = uint8_t(
                checkOf(mode == 1 ? "folivra_custoption" : "folivra_themeoption", "NumberPage", settings_.showPageNumbers));
            settings_.showCaptions = uint8_t(checkOf("folivra_custoption", "ShowCaptions", settings_.showCaptions));
            settings_.templateMode = uint8_t(mode);
            w.SetSettings(&settings_);
            int written = 0;
            // Output pages are numbered by what has been written, not by i, so a page without a
            // working file leaves no gap: if page index 1 has none, indexes 0 and 2 become pages 1
            // and 2. The first failure ends the loop.
            for (int i = 0; i < pageCount_ && ok; ++i) {
                // The page being shown comes from memory with its layer list; the others are
                // copied from their working files.
                if (i == currentPage_) {
                    ok = w.WritePage(page_, layers_.get(), written + 1, written == 0, 0) == 1;
                    ++written;
                    continue;
                }
                char work[MAX_PATH] = {};
                GetWorkProjectPath(work, WorkPageNumber(i));
                if (!fileExists(work))
                    continue;
                ok = w.CopyPage(work, 1, written + 1, written == 0) != 0;
                ++written;
            }
        }
        // The file counts as saved only once Close succeeds as well; after an earlier failure
        // Close is not called here.
        ok = ok && w.Close() == 1;
    }
    if (!ok) {
        // The failure is reported here, which is why saveCommand returns without a message of its
        // own.
        showMessage(GetProjectModuleNames().saveFailedString);
        return 0;
    }
    return 1;
}

// ---- file commands ----

int ProjectEditWnd::OnFileCommand(int command) {
    // Paints what is pending in the main window at once, before a dialog or a long save holds up
    // the message loop.
    if (HWND main = GetModuleMainWindow())
        UpdateWindow(main);
    switch (command) {
    case 40002:
    case 40003: saveCommand(command); break;
    case 40004: {
        char path[MAX_PATH] = {};
        if (!page_ || !BrowseSaveImage(hwnd_, path, 0))
            break;
        // A picture of the page is no save of the project: the modified mark stays.
        if (!savePicture(path, page_, currentPage_))
            showMessage(GetProjectModuleNames().saveFailedString);
        break;
    }
    case 40005: saveAsImages(); break;
    case 40006:
        BeginUndoGroup();
        BringForward(-1, 1);
        break;
    case 40007:
        BeginUndoGroup();
        SendBack(-1, 1);
        break;
    default: break;
    }
    // The result is 1 even for an unknown command, a cancelled dialog or a failed save, so it says
    // nothing about success.
    return 1;
}

// Command 40002 reuses the current project path and asks only when there is none; 40003 starts
// with an empty path and so asks each time.
int ProjectEditWnd::saveCommand(int command) {
    char path[MAX_PATH] = {};
    if (command == 40002)
        std::snprintf(path, sizeof path, "%s", GetCurrentProjectPath());
    if (!path[0] && !BrowseSaveProject(hwnd_, path))
        return 0;
    if (!SaveProject(path, kPhotoBookModuleId, 0))
        return 0;
    // Path, title, modified mark and recent list change only after a successful save; a cancelled
    // or failed one leaves them as they were.
    SetCurrentProjectPath(path);
    ShowProjectTitle();
    SetProjectModified(0);
    AddRecentProject(path);
    return 1;
}

// The page as a picture: the page number on when asked (not on the cover),
// the caption rule around the write. 1 when written.
int ProjectEditWnd::savePicture(const char* path, HGLOBAL page, int pageIndex) {
    const bool numbered = settings_.showPageNumbers && pageIndex > 0;
    // The number layer goes in before CaptionRule records its indexes. If it cannot be added, no
    // picture is written.
    if (numbered && AddPageNumberLayer(page, pageIndex) < 0)
        return 0;
    int failed = 1;
    {
        CaptionRule rule(page, settings_.showCaptions);
        // SaveImageFile reports failure as nonzero, the reverse of what this method returns.
        failed = SaveImageFile(path, page);
    }
    // The rule's scope has to end first: its indexes were taken with the number layer at index 0,
    // and removing that layer earlier would put the flags back one layer off. This runs after a
    // failed write too, so the page does not keep the number.
    if (numbered)
        RemoveImageLayer(page, 0);
    return failed ? 0 : 1;
}

int ProjectEditWnd::saveAsImages() {
    char base[MAX_PATH] = {};
    if (!page_ || !BrowseSaveImage(hwnd_, base, 1))
        return 0;
    char drive[MAX_PATH] = {}, folder[MAX_PATH] = {}, name[MAX_PATH] = {}, ext[MAX_PATH] = {};
    SplitPath(base, drive, folder, name, ext);
    // Puts _ and the page index before the extension and adds no other separators, so the split
    // parts must bring their own backslash and dot. A name trip with extension .jpg gives
    // trip_2.jpg for index 2.
    auto target = [&](int i) {
        char t[4 * MAX_PATH];
        std::snprintf(t, sizeof t, "%s%s%s_%d%s", drive, folder, name, i, ext);
        return std::string(t);
    };
    // Every target must fit a path before anything is written; none is cut.
    if (target(pageCount_ - 1).size() >= MAX_PATH) {
        // The last index has the most digits, so testing that one name covers all pages. The limit
        // leaves room for the terminator within MAX_PATH.
        showMessage(kStringInvalidFileName);
        return 0;
    }
    char work[MAX_PATH] = {};
    GetWorkProjectPath(work, currentPage_);
    {
        ProjectFileWriter w(work, kPhotoBookModuleId, false, false);
        if (!w.WritePage(page_, layers_.get(), 1, 1, 0) || !w.Close()) {
            showMessage(GetProjectModuleNames().saveFailedString);
            return 0;
        }
    }
    for (int i = 0; i < pageCount_; ++i) {
        const std::string t = target(i);
        if (fileExists(t.c_str())) {
            char first[MAX_PATH] = {}, second[MAX_PATH] = {}, caption[MAX_PATH] = {};
            ResLibrary::LoadString(kStringFileExists, first, MAX_PATH);
            ResLibrary::LoadString(kStringReplaceIt, second, MAX_PATH);
            ResLibrary::LoadString(51, caption, MAX_PATH);
            const std::string question = std::string(first) + t + second;
            // No skips this page only; Cancel ends the run, keeps the pictures already written and
            // still returns 1.
            const int answer = MessageBoxA(hwnd_, question.c_str(), caption, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                break;
            if (answer == IDNO)
                continue;
        }
        GetWorkProjectPath(work, WorkPageNumber(i));
        // The page shown is drawn from memory; the others from their working files.
        HGLOBAL page = i == currentPage_ ? page_ : (fileExists(work) ? LoadProjectPage(work, nullptr, 1) : nullptr);
        if (!page)
            continue;
        const int ok = savePicture(t.c_str(), page, i);
        // Only a page loaded in this loop is deleted; page_ belongs to the window and stays open.
        if (page != page_)
            OrloImageDelete(page);
        if (!ok) {
            showMessage(GetProjectModuleNames().saveFailedString);
            break;
        }
    }
    repaint();
    return 1;
}
