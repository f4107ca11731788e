// The editing canvas with a 24-megapixel, five-layer photo: full repaints of a
// 1600 x 1000 canvas at zoom levels -4, 0 and 4, and one undo step of a whole
// 24-megapixel layer (push, undo, redo) against dd writing the same bytes to
// the same folder.
#include "editing/LayerOps.h"
#include "editing/PhotoEditWnd.h"
#include "support/TempBlockStore.h"
#include "win32.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kW = 6000, kH = 4000;

class BenchHost : public CanvasHost {
public:
    HWND window = nullptr;
    HWND HostWindow() const override { return window; }
    RECT ViewRect() const override { return {0, 0, 1600 + kScrollBarRoom, 1000 + kScrollBarRoom}; }
};

HGLOBAL makeDocument() {
    HGLOBAL doc = OrloDibConvertToImage(OrloDibNew(kW, kH, 24, 2835, RGB(90, 140, 200)));
    const COLORREF colours[] = {RGB(200, 60, 60), RGB(60, 200, 60), RGB(230, 230, 40), RGB(160, 60, 200)};
    for (int i = 0; i < 4; ++i) {
        HGLOBAL image = OrloDibNew(kW / 2, kH / 2, 24, 2835, colours[i]);
        HGLOBAL mask = OrloDibNew(kW / 2, kH / 2, 8, 2835, RGB(255, 255, 255));
        InsertLayer(doc, image, mask, 0);
        tagLAYER* slot = GetLayerSlot(doc, 0);
        slot->x = i * 700;
        slot->y = i * 500;
        slot->opacity = 80;
        ReleaseLayerSlot(doc);
    }
    return doc;
}

struct Canvas {
    BenchHost host;
    PhotoEditWnd canvas;
    std::string path;
    Canvas() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "BenchScreen";
        RegisterClassA(&wc);
        host.window = CreateWindowExA(0, "BenchScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 1700, 1100, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        canvas.Create(&host, 0);
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + "canvas_bench.png";
        HGLOBAL small = OrloDibConvertToImage(OrloDibNew(16, 16, 24, 2835, RGB(1, 2, 3)));
        OrloSaveFileAsImage(small, path.c_str(), 0, nullptr);
        OrloImageDelete(small);
        canvas.OpenDocument(path.c_str(), 1);
        // Swap the small photo for the large one.
        EditDocument* d = canvas.CurrentDocument();
        OrloImageDelete(d->image);
        d->image = makeDocument();
        d->transforms->Reset(d->image, 1);
        d->transforms->Rebuild(d->image, 1);
        canvas.SwitchDocument(0);
    }
};

Canvas& shared() {
    static Canvas* c = new Canvas();
    return *c;
}

void pump() {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

void BM_Repaint(benchmark::State& state) {
    Canvas& c = shared();
    c.canvas.LoadCurrentDocument(0);
    c.canvas.UpdateLayout(3, int(state.range(0)), 0);
    pump();
    for (auto _ : state) {
        RedrawWindow(c.canvas.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    state.counters["canvas_w"] = c.canvas.CanvasWidth();
    state.counters["canvas_h"] = c.canvas.CanvasHeight();
}
BENCHMARK(BM_Repaint)->Arg(-4)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(10);

// One bitmap step of the background layer: its image and mask are parked.
void BM_UndoStep(benchmark::State& state) {
    Canvas& c = shared();
    {
        tagLAYER* l = GetLayerSlot(c.canvas.CurrentImage(), 4);
        ReleaseLayerSlot(c.canvas.CurrentImage());
        (void)l;
        LayeredImage* d = static_cast<LayeredImage*>(GlobalLock(c.canvas.CurrentImage()));
        d->activeLayer = 4;
        GlobalUnlock(c.canvas.CurrentImage());
    }
    HGLOBAL image = c.canvas.CurrentImage();
    const int phase = int(state.range(0));
    for (auto _ : state) {
        if (phase == 0) {
            c.canvas.Undo()->PushOperation(&image, c.canvas.Transforms(), kUndoBitmapFirst, 0, 0);
        } else {
            state.PauseTiming();
            c.canvas.Undo()->PushOperation(&image, c.canvas.Transforms(), kUndoBitmapFirst, 0, 0);
            if (phase == 2)
                c.canvas.Undo()->Undo(&image, c.canvas.Transforms(), 0);
            state.ResumeTiming();
            if (phase == 1)
                c.canvas.Undo()->Undo(&image, c.canvas.Transforms(), 0);
            else
                c.canvas.Undo()->Redo(&image, c.canvas.Transforms());
        }
        state.PauseTiming();
        c.canvas.Undo()->ClearAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoStep)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"push0_undo1_redo2"})->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// dd writing the bytes of one step (the layer's 24-bit image and 8-bit mask)
// into the temporary folder the parked bitmaps go to.
void BM_DdSameBytes(benchmark::State& state) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = temp;
    // The Windows path back to the host folder (drive Z: is the root).
    std::string host = folder.substr(2);
    for (char& ch : host)
        if (ch == '\\')
            ch = '/';
    const long bytes = long(kW) * kH * 4;
    const std::string cmd = "dd if=/dev/zero of='" + host + "dd_bench.bin' bs=1000000 count=" +
                            std::to_string(bytes / 1000000) + " status=none";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("dd failed");
    std::remove((host + "dd_bench.bin").c_str());
}
BENCHMARK(BM_DdSameBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The canvas's part of coming back to the module with two 24-megapixel photos
// handed over: the records adopted, the saved current photo bound (2058) and
// the first frame painted. The photos are made once, outside the timing.
void BM_HandOverToFirstFrame(benchmark::State& state) {
    static BenchHost host;
    static PhotoEditWnd* canvas = nullptr;
    if (!canvas) {
        host.window = shared().host.window;
        canvas = new PhotoEditWnd();
        canvas->Create(&host, 1);
    }
    std::vector<EditDocument> records(2);
    for (int i = 0; i < 2; ++i) {
        std::snprintf(records[size_t(i)].path, sizeof records[size_t(i)].path, "Z:\\tmp\\photo%d.jpg", i);
        records[size_t(i)].image = makeDocument();
        records[size_t(i)].viewMode = kViewFit;
    }
    for (auto _ : state) {
        canvas->AdoptDocuments(records.data(), 2);
        canvas->SwitchDocument(1);
        RedrawWindow(canvas->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        state.PauseTiming();
        // Hand them back as the module does on leaving, keeping the images.
        canvas->ReleaseDocuments();
        records = canvas->TakeReleasedDocuments();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandOverToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
