// Enhanced metafiles played one record at a time: EnumEnhMetaFile offers each record to a
// callback, which plays it with PlayEnhMetaFileRecord or draws it itself. Between records
// the DC carries the playback's state, so what the callback reads and draws matches what
// the records would do, and what it changes is taken over before the next record plays.
#include "gdi_path_p.h"
#include "metafile_canvas_p.h"
#include "metafile_p.h"

#include <algorithm>
#include <cstring>

namespace lh::win32 {

namespace {

HGDIOBJ liveOr(HGDIOBJ h) { return h && GetObjectType(h) != 0 ? h : nullptr; }

void describePen(HGDIOBJ h, MetaObject& o) {
    if (GetObjectType(h) == OBJ_EXTPEN) {
        std::vector<uint8_t> buf(512, 0);
        if (GetObjectA(h, static_cast<int>(buf.size()), buf.data()) == 0)
            return;
        EXTLOGPEN lp;
        std::memcpy(&lp, buf.data(), offsetof(EXTLOGPEN, elpStyleEntry));
        o.extended = true;
        o.extStyle = lp.elpPenStyle;
        o.extBrushStyle = lp.elpBrushStyle;
        o.extHatch = lp.elpHatch;
        for (DWORD i = 0; i < std::min<DWORD>(lp.elpNumEntries, 16); ++i) {
            DWORD e;
            std::memcpy(&e, buf.data() + offsetof(EXTLOGPEN, elpStyleEntry) + i * 4, 4);
            o.extEntries.push_back(e);
        }
        o.penStyle = lp.elpBrushStyle == BS_NULL ? PS_NULL : static_cast<int>(lp.elpPenStyle & PS_STYLE_MASK);
        o.penWidth = lp.elpWidth;
        o.penCosmetic = (lp.elpPenStyle & PS_TYPE_MASK) != PS_GEOMETRIC;
        o.colour = lp.elpColor;
        return;
    }
    LOGPEN lp{};
    GetObjectA(h, sizeof lp, &lp);
    o.penStyle = static_cast<int>(lp.lopnStyle);
    o.penWidth = lp.lopnWidth.x;
    o.penCosmetic = lp.lopnWidth.x <= 1;
    o.colour = lp.lopnColor;
}

}  // namespace

HGDIOBJ MetaObject::gdiHandle() {
    switch (kind) {
    case Kind::Pen: {
        if (liveOr(gdi))
            return gdi;
        // Made (again, when a stranger deleted it) from the description. A record's width
        // may be anything up to 2^32 - 1: it is held to the widest pen the layer draws
        // before it becomes an integer.
        gdi = nullptr;
        int width = static_cast<int>(std::clamp(penWidth, 0.0, static_cast<double>(kMaxCoordinate)));
        if (extended) {
            bool geometric = (extStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
            LOGBRUSH lb{geometric ? extBrushStyle : static_cast<UINT>(BS_SOLID), colour, extHatch};
            bool user = (extStyle & PS_STYLE_MASK) == PS_USERSTYLE;
            gdi = ExtCreatePen(extStyle, geometric ? static_cast<DWORD>(width) : 1, &lb,
                               user ? static_cast<DWORD>(extEntries.size()) : 0, user ? extEntries.data() : nullptr);
        }
        if (!gdi) {
            int style = penStyle & PS_STYLE_MASK;
            gdi = CreatePen(style > PS_INSIDEFRAME ? PS_SOLID : style, penCosmetic ? 0 : width, colour);
        }
        ownsGdi = gdi != nullptr;
        return gdi;
    }
    case Kind::Brush:
        if (liveOr(brush))
            return brush;
        brush = nullptr;
        if (hasLogBrush) {
            brush = CreateBrushIndirect(&logBrush);
            stock = false;
        }
        return brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH);
    case Kind::Font:
        if (liveOr(gdi))
            return gdi;
        gdi = CreateFontIndirectA(&font);
        ownsGdi = gdi != nullptr;
        return gdi;
    case Kind::Other:
        break;
    }
    return nullptr;
}

HGDIOBJ MetaCanvas::objectHandle(std::size_t index) {
    return hasObject(index) ? objects_[index]->gdiHandle() : nullptr;
}

std::shared_ptr<MetaObject> MetaCanvas::adopt(HGDIOBJ h, MetaObject::Kind kind) {
    if (!liveOr(h))
        return nullptr;
    auto matches = [&](const std::shared_ptr<MetaObject>& o) {
        return o && o->kind == kind && (kind == MetaObject::Kind::Brush ? o->brush == h : o->gdi == h);
    };
    for (const auto& o : retired_)
        if (matches(o))
            return o;
    for (const auto& o : objects_)
        if (matches(o))
            return o;
    // An object of the callback's own: borrowed, described so the canvas can draw with it.
    auto o = std::make_shared<MetaObject>();
    o->kind = kind;
    switch (kind) {
    case MetaObject::Kind::Pen:
        if (GetObjectType(h) != OBJ_PEN && GetObjectType(h) != OBJ_EXTPEN)
            return nullptr;
        describePen(h, *o);
        o->gdi = h;
        break;
    case MetaObject::Kind::Brush: {
        if (GetObjectType(h) != OBJ_BRUSH)
            return nullptr;
        o->brush = static_cast<HBRUSH>(h);
        o->stock = true;
        LOGBRUSH lb{};
        GetObjectA(h, sizeof lb, &lb);
        if (lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL || lb.lbStyle == BS_HATCHED) {
            o->hasLogBrush = true;
            o->logBrush = lb;
        }
        break;
    }
    case MetaObject::Kind::Font:
        if (GetObjectType(h) != OBJ_FONT)
            return nullptr;
        GetObjectA(h, sizeof(LOGFONTA), &o->font);
        o->gdi = h;
        break;
    case MetaObject::Kind::Other:
        return nullptr;
    }
    return o;
}

// Writes the canvas's path into the DC's: only what was added since the last write when the
// DC's path is still the one written then, so a long path costs no more than its length.
void MetaCanvas::writePath(DCState::Path& path, bool incremental) {
    Carried& c = carried_;
    bool grown = incremental && path.generation == c.pathGeneration && path_.size() >= c.figures &&
                 (c.figures == 0 || path_[c.figures - 1].pts.size() >= c.lastFigureSize);
    std::size_t from = 0;
    if (grown) {
        if (c.figures > 0) {
            const Figure& f = path_[c.figures - 1];
            appendFigure(path, f, c.lastFigureSize);
            if (f.closed && !path.types.empty())
                path.types.back() |= PT_CLOSEFIGURE;
        }
        from = c.figures;
    } else {
        path.pts.clear();
        path.types.clear();
    }
    for (std::size_t k = from; k < path_.size(); ++k) {
        const Figure& f = path_[k];
        appendFigure(path, f, 0);
        if (f.closed && !f.pts.empty())
            path.types.back() |= PT_CLOSEFIGURE;
    }
    path.bracket = pathOpen_;
    path.figure = pathOpen_ && pathFigureOpen_;
    path.done = !pathOpen_ && !path_.empty();
    ++path.generation;
    c.pathGeneration = path.generation;
    c.figures = path_.size();
    c.lastFigureSize = path_.empty() ? 0 : path_.back().pts.size();
    c.lastClosed = !path_.empty() && path_.back().closed;
}

// The figure's points from `from` on, runs that came from a Bézier as its three points.
void MetaCanvas::appendFigure(DCState::Path& path, const Figure& f, std::size_t from) {
    auto curve = std::lower_bound(f.curves.begin(), f.curves.end(), from,
                                  [](const Figure::Curve& c, std::size_t i) { return c.first < i; });
    for (std::size_t i = from; i < f.pts.size();) {
        if (curve != f.curves.end() && curve->first == i && curve->last < f.pts.size() && i > 0) {
            for (PointD p : {curve->c1, curve->c2, curve->end}) {
                path.pts.push_back(p);
                path.types.push_back(PT_BEZIERTO);
            }
            i = curve->last + 1;
            ++curve;
            continue;
        }
        path.pts.push_back(f.pts[i]);
        path.types.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
        ++i;
    }
}

void MetaCanvas::carryToDC() {
    auto dc = dcOf(hdc_);
    if (!dc)
        return;
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    Carried& c = carried_;
    c.pen = state_.pen ? state_.pen->gdiHandle() : nullptr;
    c.brush = state_.brush ? state_.brush->gdiHandle() : nullptr;
    c.font = state_.font ? state_.font->gdiHandle() : nullptr;
    for (HGDIOBJ h : {c.pen, c.brush, c.font})
        if (h)
            SelectObject(hdc_, h);
    DCState& s = dc->state;
    // What was selected is what the DC holds (a selection that failed leaves the old one).
    c.pen = s.pen;
    c.brush = s.brush;
    c.font = s.font;
    s.mapMode = c.mapMode = state_.mapMode;
    s.windowOrg = c.windowOrg = state_.windowOrg;
    s.viewportOrg = c.viewportOrg = state_.viewportOrg;
    s.windowExt = c.windowExt = state_.windowExt;
    s.viewportExt = c.viewportExt = state_.viewportExt;
    s.graphicsMode = GM_ADVANCED;
    s.world = c.world = state_.world;
    s.hasBase = true;
    s.base = base_;
    s.pxPerMm = pxPerMm_;
    s.position = c.position = state_.position;
    s.polyFillMode = c.fillMode = state_.fillMode;
    s.rop2 = c.rop2 = state_.rop2;
    s.bkMode = c.bkMode = state_.bkMode;
    s.bkColour = c.bkColour = state_.bkColour;
    s.textColour = c.textColour = state_.textColour;
    s.textAlign = c.textAlign = state_.textAlign;
    s.stretchMode = c.stretchMode = state_.stretchMode;
    s.miterLimit = c.miterLimit = state_.miterLimit;
    writePath(s.path, c.valid);
    c.valid = true;
}

void MetaCanvas::adoptFromDC() {
    auto dc = dcOf(hdc_);
    if (!dc || !carried_.valid)
        return;
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    const DCState& s = dc->state;
    Carried& c = carried_;
    if (s.pen != c.pen)
        if (auto o = adopt(s.pen, MetaObject::Kind::Pen))
            state_.pen = o;
    if (s.brush != c.brush)
        if (auto o = adopt(s.brush, MetaObject::Kind::Brush))
            state_.brush = o;
    if (s.font != c.font)
        if (auto o = adopt(s.font, MetaObject::Kind::Font))
            state_.font = o;
    auto samePoint = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
    auto sameSize = [](SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; };
    const XformD& w = s.world;
    bool sameWorld = w.m11 == c.world.m11 && w.m12 == c.world.m12 && w.m21 == c.world.m21 && w.m22 == c.world.m22 &&
                     w.dx == c.world.dx && w.dy == c.world.dy;
    if (s.mapMode != c.mapMode || !samePoint(s.windowOrg, c.windowOrg) || !samePoint(s.viewportOrg, c.viewportOrg) ||
        !sameSize(s.windowExt, c.windowExt) || !sameSize(s.viewportExt, c.viewportExt) || !sameWorld) {
        state_.mapMode = s.mapMode;
        state_.windowOrg = s.windowOrg;
        state_.viewportOrg = s.viewportOrg;
        state_.windowExt = s.windowExt;
        state_.viewportExt = s.viewportExt;
        state_.world = s.world;
        updateTransform();
    }
    if (!samePoint(s.position, c.position))
        state_.position = s.position;
    if (s.polyFillMode != c.fillMode)
        state_.fillMode = s.polyFillMode;
    if (s.rop2 != c.rop2)
        state_.rop2 = s.rop2;
    if (s.bkMode != c.bkMode)
        state_.bkMode = s.bkMode;
    if (s.bkColour != c.bkColour)
        state_.bkColour = s.bkColour;
    if (s.textColour != c.textColour)
        state_.textColour = s.textColour;
    if (s.textAlign != c.textAlign)
        state_.textAlign = s.textAlign;
    if (s.stretchMode != c.stretchMode)
        state_.stretchMode = s.stretchMode;
    if (s.miterLimit != c.miterLimit)
        state_.miterLimit = s.miterLimit;
    if (s.path.generation != c.pathGeneration) {
        // The callback opened, ended, added to or used the path: the canvas goes on from there.
        std::vector<std::vector<PointD>> figs;
        std::vector<bool> closed;
        flattenPath(s.path, figs, closed);
        path_.clear();
        for (std::size_t i = 0; i < figs.size(); ++i)
            path_.push_back({std::move(figs[i]), closed[i], {}});
        pathOpen_ = s.path.bracket;
        pathFigureOpen_ = s.path.bracket && s.path.figure;
        c.pathGeneration = s.path.generation;
        c.figures = 0;  // the next write is a whole one
    }
}

void MetaCanvas::enterDrawing() {
    auto dc = dcOf(hdc_);
    if (!dc)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        DCState& s = dc->state;
        s.mapMode = MM_TEXT;
        s.windowOrg = s.viewportOrg = {0, 0};
        s.windowExt = s.viewportExt = {1, 1};
        s.world = XformD{};
        s.graphicsMode = GM_COMPATIBLE;
        s.hasBase = false;
        // The canvas keeps its own path while it draws; the DC's is written back afterwards.
        s.path.bracket = false;
    }
    applyAttributes();
}

namespace {

// One enumeration under way on this thread: its DC, its handle table, its canvas.
struct Enumeration {
    HDC hdc = nullptr;
    MetaCanvas* canvas = nullptr;
    std::vector<HGDIOBJ> table;
};

thread_local std::vector<Enumeration*> t_enumerations;

Enumeration* enumerationOf(HDC hdc, const HANDLETABLE* table) {
    for (Enumeration* e : t_enumerations)
        if (e->hdc == hdc && table && e->table.data() == table->objectHandle)
            return e;
    return nullptr;
}

// Record types whose first field names an entry of the handle table they fill or empty.
bool fillsTable(uint32_t type) {
    switch (type) {
    case 38:  // create pen
    case 39:  // create brush
    case 40:  // delete object
    case 49:  // create palette
    case 82:  // create font
    case 93:  // create mono brush
    case 94:  // create DIB pattern brush
    case 95:  // extended pen
        return true;
    default:
        return false;
    }
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI PlayEnhMetaFileRecord(HDC hdc, LPHANDLETABLE table, const ENHMETARECORD* record, UINT) {
    Enumeration* e = enumerationOf(hdc, table);
    if (!e || !record || record->nSize < 8 || record->nSize % 4 != 0 || record->nSize > kMaxMetafileBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MetaCanvas& c = *e->canvas;
    c.adoptFromDC();
    c.enterDrawing();
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    bool played = playEnhancedRecord(c, bytes, record->nSize);
    if (played && fillsTable(record->iType) && record->nSize >= 12) {
        uint32_t index = record->dParm[0];
        if (index > 0 && index < e->table.size())
            e->table[index] = c.objectHandle(index);
    }
    c.carryToDC();
    return played ? TRUE : FALSE;
}

BOOL WINAPI EnumEnhMetaFile(HDC hdc, HENHMETAFILE metafile, ENHMFENUMPROC proc, LPVOID data, const RECT* rect) {
    auto mf = enhMetafileOf(metafile);
    auto dc = dcOf(hdc);
    if (!mf || !proc || !rect || !dc) {
        SetLastError(mf ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The DC's whole state, saved states included, comes back afterwards whatever the callback did.
    DCState before;
    std::vector<DCState> savedBefore;
    {
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        before = dc->state;
        savedBefore = dc->saved;
    }
    bool completed = true;
    PlaybackStats stats;
    playMetafile(hdc, *mf, *rect, stats, [&](MetaCanvas& canvas) {
        Enumeration e;
        e.hdc = hdc;
        e.canvas = &canvas;
        e.table.assign(std::max<std::size_t>(1, std::min<std::size_t>(mf->header.nHandles, kMaxMetafileObjects)),
                       nullptr);
        e.table[0] = metafile;
        t_enumerations.push_back(&e);
        canvas.carryToDC();
        RecordVisitor visit = [&](const uint8_t* rec, std::size_t) {
            int r = proc(hdc, reinterpret_cast<HANDLETABLE*>(e.table.data()),
                         reinterpret_cast<const ENHMETARECORD*>(rec), static_cast<int>(e.table.size()),
                         reinterpret_cast<LPARAM>(data));
            completed = r != 0;
            return completed;
        };
        if (mf->format == MetafileFormat::Windows) {
            // Records that are not shapes play between the offered ones as any record does.
            std::function<void(const std::function<void()>&)> direct = [&](const std::function<void()>& play) {
                canvas.adoptFromDC();
                canvas.enterDrawing();
                play();
                canvas.carryToDC();
            };
            playWindowsRecords(canvas, *mf, stats, &visit, &direct);
        } else {
            playEnhancedRecords(canvas, *mf, stats, &visit);
        }
        canvas.enterDrawing();
        t_enumerations.erase(std::find(t_enumerations.begin(), t_enumerations.end(), &e));
    });
    {
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        if (dc->state.bitmap != before.bitmap && bitmapOf(before.bitmap))
            SelectObject(hdc, before.bitmap);
        else if (!bitmapOf(before.bitmap))
            before.bitmap = dc->state.bitmap;
        dc->state = before;
        dc->saved = savedBefore;
    }
    return completed ? TRUE : FALSE;
}

}  // extern "C"
