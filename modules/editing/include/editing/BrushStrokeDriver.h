// The canvas's binding to the brush library: it counts the library's users
// across the process's modules, binds the active layer of the canvas's
// document, maps window points into that layer and feeds them to the stroke.
// Beside it: the tip bitmaps the tool panels write for the library and their
// previews, the flood and pattern fills of the active layer and the colour
// of one pixel of a DIB.
#pragma once

#include "win32.h"

#include <cstdint>

// The user count of the brush library under this key of the shared values.
inline constexpr long kKeyBrushUsers = 1;
// The tip file the panels write and the driver loads (temp folder).
inline constexpr const char* kBrushTipFile = "Brush.bmp";

class BrushStrokeDriver {
public:
    explicit BrushStrokeDriver(HWND canvas);
    virtual ~BrushStrokeDriver();
    BrushStrokeDriver(const BrushStrokeDriver&) = delete;
    BrushStrokeDriver& operator=(const BrushStrokeDriver&) = delete;

    void SetDocument(HGLOBAL image);
    HGLOBAL Document() const { return document_; }
    void SetScroll(int x, int y) {
        scrollX_ = x;
        scrollY_ = y;
    }
    void SetTool(int tool) { tool_ = tool; }
    int Tool() const { return tool_; }
    void SetToolValue(uint32_t value) { toolValue_ = value; }
    uint32_t ToolValue() const { return toolValue_; }
    void SetStrength(int strength) { strength_ = strength; }
    int Strength() const { return strength_; }
    int Zoom() const { return zoom_; }

    // Loads the tool's tip from the temp folder's tip file.
    int LoadTip();
    // Binds the active layer; 0 without a document or window.
    int Bind();
    void OnButtonDown(WPARAM keys, LPARAM lParam);
    void OnMouseMove(WPARAM keys, LPARAM lParam);
    void OnButtonUp(WPARAM keys, LPARAM lParam);
    // 1 when the last stroke painted (the clone tool only once it started).
    int DidPaint() const;
    // The window point of lParam in image pixels (zoom and scroll applied).
    POINT WindowToImage(LPARAM lParam) const;
    // The same point in the active layer's own pixels.
    POINT MapPoint(LPARAM lParam) const;
    // The window area a stroke step from window point `from` to `to` can
    // paint (the tip's reach around both); empty when the tip is unknown.
    RECT StepArea(LPARAM from, LPARAM to) const;

private:
    HGLOBAL document_ = nullptr;
    HWND window_ = nullptr;
    int tool_ = 16;
    uint32_t toolValue_ = 0;
    int strength_ = 255;
    int scrollX_ = 0;
    int scrollY_ = 0;
    int zoom_ = 0;
    int started_ = 0;
    LPARAM lastPoint_ = 0;
    // One step of the stroke, repainting only the area it can touch.
    void paintStep(LPARAM lParam, int phase);
};

// Module-wide clone source: whether one was taken (for the panels and tests).
int HasCloneSource();
void ForgetCloneSource();

// A round tip of radius `size` (hardness 0 hard, else soft) written as the
// temp folder's tip file; answers an inverted copy for previews (caller frees).
HGLOBAL WriteBrushTipFile(int size, int hardness);
// A slanted (calligraphic) tip, likewise.
HGLOBAL WriteSlantedTipFile(int size, int hardness, int length);
// Writes the two reserved words of a BMP file's header after checking that
// the file is a BMP whose header size field matches the file; 1 on success.
int BmfhSetUserData(const char* path, WORD reserved1, WORD reserved2);

// Flood fill of the active layer at (x, y) in its own pixels (rows from the
// bottom); 1 when the layer was filled.
int BucketFillActiveLayer(HGLOBAL document, COLORREF colour, int x, int y, int opacity);
// The pattern tiled over the active layer at `opacity` percent; 1 on success.
int PatternFillActiveLayer(HGLOBAL image, HGLOBAL document, HGLOBAL pattern, int opacity);
// The colour at (x, y) of a 24-, 8-, 4- or 1-bit DIB, y the stored row
// (from the bottom). Points outside are clamped to the nearest pixel.
COLORREF GetPixelColour(HGLOBAL bitmap, int x, int y);
