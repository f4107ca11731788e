// The small picture of an option panel: the current background, layout, edge
// or frame, or theme, fitted onto the panel's canvas with a soft shadow. It
// remembers the album item it shows and acts as the panel's matching select
// button when clicked.
#pragma once

#include "ContentAlbum.h"

#include "support/UserWnd.h"
#include "win32.h"

namespace folivra {

// What a preview shows: its place in the panel.
enum PreviewKind : int {
    kPreviewBackground = 0,
    kPreviewLayout = 1,
    kPreviewDecoration = 2,  // the edge or the frame, as "Customize" says
    kPreviewTheme = 3,
};

// The largest size of a w x h picture that fits the client area less 12
// pixels each way, aspect kept (truncated); 0 x 0 when nothing fits.
SIZE PreviewFitSize(int clientWidth, int clientHeight, int width, int height);
// The content family a preview of `kind` shows now (a decoration preview
// follows the custom panel's "Customize": edges, else frames).
unsigned PreviewContentKind(int kind);
// The "FILEPATH" / "ALBUMPOS" key under which the grids that pick this
// family remember their album ("" when none).
void PreviewAlbumKey(unsigned contentKind, char* out);
// The folder whose first file stands for the family when no album item can
// be shown, and the pattern of that file.
void PreviewDefaultFolder(unsigned contentKind, char* folder, const char** pattern);
// The skin button a click on a preview of `kind` stands for.
const char* PreviewButtonName(int kind);

class PreviewWnd;

// A module that drives a preview by content name instead of the photo
// book's kinds: it picks what is shown, what stands in for a missing album
// item, and what a click does.
class PreviewSource {
public:
    virtual ~PreviewSource() = default;
    // Shows what `name` stands for; 0 when it cannot be shown now.
    virtual int Load(PreviewWnd& preview, const char* name) = 0;
    // The album's item is gone from disk: show the stand-in.
    virtual void ShowMissingItem(PreviewWnd& preview) = 0;
    virtual bool Clickable() = 0;
    virtual void Click() = 0;
    // The library whose cursor 4 shows over the preview.
    virtual HINSTANCE CursorLibrary() = 0;
};

// The runner of the option panels' select buttons that a click on a
// kind-driven preview stands for; the photo book's panels set it.
using PreviewButtonRunner = int (*)(const char* control);
void SetPreviewButtonRunner(PreviewButtonRunner run);

class PreviewWnd : public UserWnd {
public:
    PreviewWnd() = default;
    ~PreviewWnd() override;

    // A visible child at the rectangle showing the last used item of its
    // family; 0 when the window is not made.
    int Create(HWND parent, const RECT& rect, int kind);
    // Shows the remembered album item, else the family's default file.
    void Load();
    void SetAlbumPath(const char* path);
    // The album's entry `index` (its file must exist, else the family's
    // default file and the album's position reset); 0 when the index is out
    // of range or there is no album.
    int ShowItem(int index);
    // Takes the DIB over and fits it; 0 for a null or empty DIB.
    int SetPicture(HGLOBAL dib);
    // Takes the DIB over as the background under the picture, then renders.
    void SetCanvas(HGLOBAL dib);
    // Composes canvas, picture and shadow; 0 with neither canvas nor picture.
    int Render();
    void SetItemPath(const char* path);

    // Driven by `source` from now on (null: by kind again). The source
    // outlives the window.
    void SetSource(PreviewSource* source) { source_ = source; }
    PreviewSource* Source() const { return source_; }
    // A visible child driven by `source`, showing `name`.
    int CreateForContent(HWND parent, const RECT& rect, PreviewSource* source, const char* name);
    // The source's content `name`; 0 without a source or when it has nothing.
    int LoadContent(const char* name);
    // Shows a file (its album thumbnail first when `thumbFirst`), or nothing
    // for "": the item path follows.
    void ShowFile(const char* path, bool thumbFirst);

    int Kind() const { return kind_; }
    const char* ItemPath() const { return itemPath_; }
    const char* AlbumPath() const { return albumPath_; }
    HGLOBAL Picture() const { return picture_; }
    HGLOBAL Composed() const { return composed_; }
    // The composed picture with the none choice's label when the preview
    // shows "NoOption" on a custom book; else null. The caller frees it.
    HGLOBAL ComposeLabelled() const;
    // Whether a click would act now.
    bool IsClickable() const;

    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;
    LRESULT OnButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    static const MessageMap messageMap;

private:
    // Makes the visible child and raises it over the panel's skin controls.
    bool createWindow(HWND parent, const RECT& rect);
    HGLOBAL compose(bool labelled) const;
    void showDefault(unsigned contentKind);
    void showFile(const char* path, bool thumbFirst = true);
    void repaint();

    char itemPath_[MAX_PATH] = "";
    char albumPath_[MAX_PATH] = "";
    ContentAlbum album_;
    HGLOBAL picture_ = nullptr;
    HGLOBAL canvas_ = nullptr;
    HGLOBAL composed_ = nullptr;
    int kind_ = 0;
    bool pressed_ = false;
    PreviewSource* source_ = nullptr;
};

// Runs the skin handler of an option panel's select button (the preview
// click); defined with the panels' handlers, handed to the previews by
// SetPreviewButtonRunner.
int RunOptionButton(const char* control);

}  // namespace folivra
