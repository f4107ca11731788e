// The compositor, the off-screen block and the three-layer cache, checked at
// exact pixels and against a plain per-pixel reference.
#include "engine_test_util.h"
#include "engin/compose_p.h"

#include <cstring>
#include <random>
#include <string>
#include <thread>

using namespace qimtest;

namespace {

uint8_t mul(int a, int b) { return uint8_t(a * b / 255); }

struct Rgb {
    uint8_t b, g, r;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << int(c.r) << "/" << int(c.g) << "/" << int(c.b); }

Rgb pixelOf(QimBlockInfo* block, int x, int y) {
    const int w = block->rect.right - block->rect.left;
    const uint8_t* p = qimBlockPixels(block) + (size_t(y) * size_t(w) + size_t(x)) * 3;
    return Rgb{p[0], p[1], p[2]};
}

// A picture with a view bound to it.
struct Scene {
    QimPicture* pic = qimCreatePicture();
    QimView* view = qimCreateView(nullptr, nullptr);
    Scene(int w, int h) {
        int32_t v = w;
        qimSetPictureProperty(pic, QPP_WIDTH, &v, 4);
        v = h;
        qimSetPictureProperty(pic, QPP_HEIGHT, &v, 4);
        qimSetViewPicture(view, pic);
    }
    ~Scene() {
        qimDestroyView(view);
        qimDeletePicture(pic);
    }
    QimLayer* add(QimLayer* l) {
        qimInsertLayer(pic, l, 0);  // appended: lower in the stack than the ones before
        return l;
    }
};

// A 24-bit layer of one colour.
QimLayer* solid(int w, int h, Rgb c, int ox = 0, int oy = 0, int tile = 128) {
    QimLayer* l = makeLayer(w, h, 24, nullptr, tile);
    for (int i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(l, i);
        if (!b)
            break;
        const size_t n = size_t(b->rect.right - b->rect.left) * size_t(b->rect.bottom - b->rect.top);
        for (size_t k = 0; k < n; ++k) {
            qimBlockPixels(b)[k * 3] = c.b;
            qimBlockPixels(b)[k * 3 + 1] = c.g;
            qimBlockPixels(b)[k * 3 + 2] = c.r;
        }
        qimUnlockBlock(b);
    }
    setInt(l, QLP_ORIGIN_X, ox);
    setInt(l, QLP_ORIGIN_Y, oy);
    return l;
}

// Composes the view over (0, 0, w, h) of its own coordinates into a fresh block.
QimBlockInfo* composeView(Scene& s, int w, int h, QimBlockInfo* trans = nullptr) {
    QimBlockInfo* out = qim::makePixelBlock(w, h, 24);
    qimSetViewSize(s.view, w, h);
    qimRegionDelete(&s.view->invalid);
    RECT r{0, 0, w, h};
    qim::ComposeRect(out, trans, 0xFFFFFF, 0, s.view, &r);
    return out;
}

// ---- the plain reference: one pixel at a time, straight from the rules ----

struct RefLayer {
    int ox, oy, w, h, depth;
    std::vector<uint8_t> px;  // depth / 8 bytes per pixel (1 for 8 bits)
    std::vector<RGBQUAD> palette;
    bool hasPalette = false;
    std::vector<uint8_t> mask;  // empty: none
    uint8_t opacity = 255;
    bool visible = true;
};

struct RefResult {
    std::vector<Rgb> colour;
    std::vector<uint8_t> uncovered;
};

RefResult reference(const std::vector<RefLayer>& stack, int pw, int ph, RECT R, uint32_t co, uint32_t cg) {
    const int w = R.right - R.left, h = R.bottom - R.top;
    RefResult out{std::vector<Rgb>(size_t(w * h)), std::vector<uint8_t>(size_t(w * h), 255)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = R.left + x, py = R.top + y;
            const bool inside = px >= 0 && py >= 0 && px < pw && py < ph;
            const uint32_t c = inside ? cg : co;
            Rgb d{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
            uint8_t& t = out.uncovered[size_t(y * w + x)];
            for (size_t i = stack.size(); i-- > 0;) {  // index 1 (stack[0]) is drawn last
                const RefLayer& L = stack[i];
                const int lx = px - L.ox, ly = py - L.oy;
                if (!L.visible || !inside || lx < 0 || ly < 0 || lx >= L.w || ly >= L.h)
                    continue;
                Rgb s;
                const size_t at = size_t(ly * L.w + lx);
                if (L.hasPalette) {
                    const uint8_t idx = L.px[at];
                    RGBQUAD q = idx < L.palette.size() ? L.palette[idx] : RGBQUAD{0, 0, 0, 0};
                    s = Rgb{q.rgbBlue, q.rgbGreen, q.rgbRed};
                } else if (L.depth == 8) {
                    s = Rgb{L.px[at], L.px[at], L.px[at]};
                } else if (L.depth == 48) {
                    s = Rgb{L.px[at * 6], L.px[at * 6 + 2], L.px[at * 6 + 4]};
                } else {
                    s = Rgb{L.px[at * 3], L.px[at * 3 + 1], L.px[at * 3 + 2]};
                }
                const bool masked = !L.mask.empty();
                int u = L.opacity;
                if (masked)
                    u = L.opacity == 255 ? L.mask[at] : mul(L.mask[at], L.opacity);
                if (!masked && u == 255) {
                    d = s;
                    t = 0;
                } else {
                    d = Rgb{uint8_t(mul(s.b, u) + mul(d.b, 255 - u)), uint8_t(mul(s.g, u) + mul(d.g, 255 - u)),
                            uint8_t(mul(s.r, u) + mul(d.r, 255 - u))};
                    t = mul(t, 255 - u);
                }
            }
            out.colour[size_t(y * w + x)] = d;
        }
    return out;
}

// Builds an engine layer (tiles of the given size) from a reference layer.
QimLayer* engineLayer(const RefLayer& r, int tile) {
    const int bpp = r.depth <= 8 ? 1 : r.depth / 8;
    QimLayer* l = makeLayer(r.w, r.h, r.depth, nullptr, tile);
    auto fill = [&](QimLayer* layer, const std::vector<uint8_t>& src, int b) {
        for (int i = 0;; ++i) {
            QimBlockInfo* blk = qimLockBlockByIndex(layer, i);
            if (!blk)
                break;
            const int bw = blk->rect.right - blk->rect.left;
            for (int y = blk->rect.top; y < blk->rect.bottom; ++y)
                std::memcpy(qimBlockPixels(blk) + size_t((y - blk->rect.top) * bw) * size_t(b),
                            src.data() + (size_t(y) * size_t(r.w) + size_t(blk->rect.left)) * size_t(b), size_t(bw * b));
            qimUnlockBlock(blk);
        }
    };
    fill(l, r.px, bpp);
    setInt(l, QLP_ORIGIN_X, r.ox);
    setInt(l, QLP_ORIGIN_Y, r.oy);
    setInt(l, QLP_OPACITY, r.opacity);
    if (r.hasPalette) {
        auto* pal = static_cast<QimPalette*>(qimMemAlloc(uint32_t(4 + 4 * r.palette.size())));
        pal->count = int32_t(r.palette.size());
        std::memcpy(&pal->entries[0], r.palette.data(), r.palette.size() * 4);
        qimSetLayerProperty(l, QLP_PALETTE, &pal, sizeof pal);
    }
    if (!r.mask.empty()) {
        QimLayer* m = makeLayer(r.w, r.h, 8, nullptr, tile);
        fill(m, r.mask, 1);
        qimSetLayerProperty(l, QLP_MASK, &m, sizeof m);
    }
    return l;
}

// Mask bytes: scattered (short runs of 0 and 255 among other values) or long
// runs, the shapes the blend kernels treat differently. Cover: half the
// layers reach over the whole 200 x 150 picture, mostly opaque, unmasked or
// masked with 255 but for an occasional hole, so that some of them hide
// everything below.
enum class MaskShape { Scattered, Runs, Cover };

RefLayer randomLayer(std::mt19937& rng, MaskShape shape = MaskShape::Scattered) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RefLayer L;
    L.w = pick(1, 220);
    L.h = pick(1, 160);
    L.ox = pick(-60, 150);
    L.oy = pick(-60, 120);
    const bool cover = shape == MaskShape::Cover && pick(0, 1) == 0;
    if (cover) {
        L.w = 200 + pick(0, 30);
        L.h = 150 + pick(0, 20);
        L.ox = -pick(0, L.w - 200);
        L.oy = -pick(0, L.h - 150);
    }
    const int kind = pick(0, 3);
    L.depth = kind == 0 ? 24 : kind == 1 ? 8 : kind == 2 ? 8 : 48;
    L.hasPalette = kind == 1;
    const int bpp = L.depth <= 8 ? 1 : L.depth / 8;
    L.px.resize(size_t(L.w * L.h * bpp));
    for (auto& b : L.px)
        b = uint8_t(pick(0, 255));
    if (L.hasPalette) {
        L.palette.resize(size_t(pick(1, 256)));  // indices past the count read black
        for (auto& q : L.palette)
            q = RGBQUAD{uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), 0};
    }
    if (shape == MaskShape::Runs) {
        // Every layer masked; each row a few runs of 0, 255 or one other value.
        L.mask.resize(size_t(L.w * L.h));
        for (int y = 0; y < L.h; ++y)
            for (int x = 0; x < L.w;) {
                const int len = pick(1, 90), v = pick(0, 3);
                const uint8_t b = uint8_t(v == 0 ? 0 : v == 1 ? 255 : pick(0, 255));
                for (int k = 0; k < len && x < L.w; ++k, ++x)
                    L.mask[size_t(y * L.w + x)] = b;
            }
    } else if (pick(0, 2) == 0) {
        L.mask.resize(size_t(L.w * L.h));
        for (auto& b : L.mask)
            b = uint8_t(pick(0, 3) == 0 ? 255 : pick(0, 3) == 0 ? 0 : pick(0, 255));
    }
    const int o = pick(0, 4);
    L.opacity = uint8_t(o < 2 ? 255 : o == 2 ? 0 : pick(1, 254));
    L.visible = pick(0, 5) != 0;
    if (cover) {
        L.opacity = pick(0, 4) == 0 ? uint8_t(pick(0, 254)) : 255;
        const int m = pick(0, 2);
        L.mask.assign(m == 0 ? 0 : size_t(L.w * L.h), 255);
        if (m == 2)
            L.mask[size_t(pick(0, L.w * L.h - 1))] = uint8_t(pick(0, 254));
    }
    return L;
}

// The mask shapes in turn, one a round.
MaskShape shapeOfRound(int round) {
    return round % 3 == 0 ? MaskShape::Cover : round % 3 == 1 ? MaskShape::Runs : MaskShape::Scattered;
}

// Random stacks of up to four layers composed with and without a
// transparency block, each checked against the reference.
void checkRandomStacks(uint32_t seed, int rounds, MaskShape shape) {
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const int pw = 200, ph = 150;
        Scene s(pw, ph);
        std::vector<RefLayer> stack;
        const int n = std::uniform_int_distribution<int>(1, 4)(rng);
        const int tile = std::uniform_int_distribution<int>(0, 1)(rng) ? 128 : 16 + int(rng() % 50);
        for (int i = 0; i < n; ++i) {
            stack.push_back(randomLayer(rng, shape));
            s.add(engineLayer(stack.back(), tile));
            if (!stack.back().visible)
                qimSetLayerVisibility(s.view, i + 1, 0);
        }
        RECT R{int(rng() % 260) - 30, int(rng() % 200) - 30, 0, 0};
        R.right = R.left + 1 + int(rng() % 120);
        R.bottom = R.top + 1 + int(rng() % 100);
        const int w = R.right - R.left, h = R.bottom - R.top;
        RefResult ref = reference(stack, pw, ph, R, 0xFFFFFF, 0);

        QimBlockInfo* out = qim::makePixelBlock(w, h, 24);
        QimBlockInfo* trans = qim::makePixelBlock(w, h, 8);
        qimMergeLayers(out, trans, s.view, &R);
        QimBlockInfo* plain = qim::makePixelBlock(w, h, 24);
        qimMergeLayers(plain, nullptr, s.view, &R);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(pixelOf(out, x, y), ref.colour[size_t(y * w + x)]) << x << "," << y;
                ASSERT_EQ(pixelOf(plain, x, y), ref.colour[size_t(y * w + x)]) << x << "," << y;
                ASSERT_EQ(qimBlockPixels(trans)[y * w + x], ref.uncovered[size_t(y * w + x)]) << x << "," << y;
            }
        qimDeleteBlock(out);
        qimDeleteBlock(trans);
        qimDeleteBlock(plain);
        // The view's own fields are back as they were.
        int32_t zn, zd;
        qimGetZoomFact(s.view, &zn, &zd);
        EXPECT_EQ(zn, 1);
        EXPECT_EQ(s.view->invalid, nullptr);
    }
}

}  // namespace

// An opaque layer with layers of its own size and tiles over it (mixed onto
// it in one pass where they are unmasked 24-bit ones), and stacks that look
// alike but differ in one thing: each composed with and without coverage
// against the reference, at zoom 1 and magnified against the composite
// enlarged.
TEST(QimCompose, LayersOfOneSizeOverAnOpaqueOneMatchThePlainReference) {
    struct Over {
        uint8_t opacity;
        int depth = 24;
        bool masked = false, hidden = false;
        int shift = 0;  // origin moved by this many pixels
    };
    struct Case {
        const char* name;
        int w, h;
        std::vector<Over> over;
    } cases[] = {
        {"half opacity", 150, 100, {{128}}},
        {"opacities 0, 1, 254 and 255", 97, 61, {{0}, {1}, {254}, {255}}},
        {"one pixel", 1, 1, {{77}}},
        {"one row", 233, 1, {{200}}},
        {"one column", 1, 140, {{13}}},
        {"a masked layer over it", 150, 100, {{128, 24, true}, {90}}},
        {"an 8-bit layer over it", 150, 100, {{128, 8}, {50}}},
        {"a hidden layer over it", 150, 100, {{128, 24, false, true}, {60}}},
        {"a layer moved by one pixel", 150, 100, {{128, 24, false, false, 1}}},
        {"a 48-bit layer over it", 131, 77, {{99, 48}}},
    };
    std::mt19937 rng(31337);
    for (const Case& c : cases)
        for (int tile : {128, 20}) {
            SCOPED_TRACE(std::string(c.name) + ", tiles of " + std::to_string(tile));
            std::vector<RefLayer> stack;  // stack[0] on top
            auto layer = [&](int depth, uint8_t opacity, int shift) {
                RefLayer L;
                L.w = c.w, L.h = c.h, L.ox = shift, L.oy = shift, L.depth = depth, L.opacity = opacity;
                L.px.resize(size_t(c.w * c.h * (depth / 8)));
                for (auto& b : L.px)
                    b = uint8_t(rng());
                return L;
            };
            for (auto it = c.over.rbegin(); it != c.over.rend(); ++it) {
                RefLayer L = layer(it->depth, it->opacity, it->shift);
                if (it->masked) {
                    L.mask.resize(size_t(c.w * c.h));
                    for (auto& b : L.mask)
                        b = uint8_t(rng() % 3 == 0 ? 255 : rng());
                }
                L.visible = !it->hidden;
                stack.push_back(L);
            }
            stack.push_back(layer(24, 255, 0));
            Scene s(c.w, c.h);
            for (size_t i = 0; i < stack.size(); ++i) {
                s.add(engineLayer(stack[i], tile));
                if (!stack[i].visible)
                    qimSetLayerVisibility(s.view, int(i) + 1, 0);
            }
            const RECT R{0, 0, c.w, c.h};
            const RefResult ref = reference(stack, c.w, c.h, R, 0xFFFFFF, 0);
            QimBlockInfo* trans = qim::makePixelBlock(c.w, c.h, 8);
            QimBlockInfo* out = composeView(s, c.w, c.h, trans);
            QimBlockInfo* bare = composeView(s, c.w, c.h);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const size_t k = size_t(y * c.w + x);
                    ASSERT_EQ(pixelOf(out, x, y), ref.colour[k]) << x << "," << y;
                    ASSERT_EQ(pixelOf(bare, x, y), ref.colour[k]) << x << "," << y;
                    ASSERT_EQ(qimBlockPixels(trans)[k], ref.uncovered[k]) << x << "," << y;
                }
            // Twice as large, the view taking every pixel twice each way.
            qimSetZoomFact(s.view, 2, 1, nullptr);
            QimBlockInfo* big = composeView(s, 2 * c.w, 2 * c.h);
            QimBlockInfo* want = qim::makePixelBlock(2 * c.w, 2 * c.h, 24);
            qim::ScaleCopy24(want, 0, 0, bare, 2, 1);
            EXPECT_EQ(0, std::memcmp(qimBlockPixels(big), qimBlockPixels(want), size_t(4 * c.w * c.h * 3))) << "zoom 2";
            for (QimBlockInfo* b : {trans, out, bare, big, want})
                qimDeleteBlock(b);
        }
}

TEST(QimCompose, RandomStacksMatchThePlainReference) { checkRandomStacks(424242, 60, MaskShape::Scattered); }

TEST(QimCompose, RandomStacksWithMaskRunsMatchThePlainReference) { checkRandomStacks(5150, 60, MaskShape::Runs); }

TEST(QimCompose, RandomStacksWithCoveringLayersMatchThePlainReference) {
    checkRandomStacks(9001, 80, MaskShape::Cover);
}

// ---- each instruction set's row operations, and bands of rows ----

namespace {

const char* isaName(qim::BlendIsa isa) {
    return isa == qim::BlendIsa::Plain ? "Plain" : isa == qim::BlendIsa::Sse2 ? "Sse2" : "Avx2";
}

// Puts one set of row operations (and a band height) in use for a test and
// the automatic choice back afterwards.
class QimComposeKernels : public ::testing::TestWithParam<qim::BlendIsa> {
protected:
    void SetUp() override {
        if (!qim::blendIsaAvailable(GetParam()))
            GTEST_SKIP() << isaName(GetParam()) << " is not available on this processor";
        saved_ = qim::blendIsa();
        ASSERT_TRUE(qim::setBlendIsa(GetParam()));
        EXPECT_EQ(qim::blendIsa(), GetParam());
    }
    void TearDown() override {
        qim::setBlendIsa(saved_);
        qim::setComposeBandRows(0);
    }
    qim::BlendIsa saved_ = qim::BlendIsa::Plain;
};

}  // namespace

// Every operation on random bytes, at every length up to a few vectors and
// at odd offsets, against the mul table.
TEST_P(QimComposeKernels, RowOperationsEqualTheTable) {
    const qim::BlendRowOps& ops = qim::blendRowOps();
    const auto mulT = qim::mulTable();
    std::mt19937 rng(GetParam() == qim::BlendIsa::Avx2 ? 31 : 17);
    auto byte = [&] { return uint8_t(rng() % 4 == 0 ? (rng() % 2 ? 255 : 0) : rng() & 255); };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const int n = round < 200 ? round : int(rng() % 600);
        const int off = int(rng() % 7);
        const uint8_t a = round % 5 == 0 ? 255 : round % 5 == 1 ? 0 : byte();
        std::vector<uint8_t> s(size_t(n) * 3 + 8), d(s.size()), m(size_t(n) + 8), w(size_t(n) + 8, 0xAB);
        for (auto* v : {&s, &d, &m})
            for (auto& b : *v)
                b = byte();
        const std::vector<uint8_t> d0 = d;

        // mixConst over n x 3 bytes; the bytes around are left alone.
        ops.mixConst(d.data() + off, s.data() + off, size_t(n) * 3, a);
        for (size_t j = 0; j < d.size(); ++j) {
            const bool in = j >= size_t(off) && j < size_t(off + n * 3);
            ASSERT_EQ(d[j], in ? uint8_t(mulT[s[j]][a] + mulT[d0[j]][255 - a]) : d0[j]) << "mixConst " << j;
        }
        // mixOver: the same mix with the lower bytes read from a third row.
        {
            std::vector<uint8_t> under(d.size()), out(d.size(), 0x5A);
            for (auto& b : under)
                b = byte();
            ops.mixOver(out.data() + off, s.data() + off, under.data() + off, size_t(n) * 3, a);
            for (size_t j = 0; j < out.size(); ++j) {
                const bool in = j >= size_t(off) && j < size_t(off + n * 3);
                ASSERT_EQ(out[j], in ? uint8_t(mulT[s[j]][a] + mulT[under[j]][255 - a]) : 0x5A) << "mixOver " << j;
            }
        }
        // scaleBytes over n bytes.
        std::vector<uint8_t> t = m;
        ops.scaleBytes(t.data() + off / 2, size_t(n), a);
        for (size_t j = 0; j < t.size(); ++j) {
            const bool in = j >= size_t(off / 2) && j < size_t(off / 2 + n);
            ASSERT_EQ(t[j], in ? mulT[m[j]][a] : m[j]) << "scaleBytes " << j;
        }
        // mixMasked over n pixels, the weights handed back.
        d = d0;
        if (n > 0 && n <= 64) {
            ops.mixMasked(d.data() + off, s.data() + off, m.data(), n, a, w.data());
            for (int i = 0; i < n; ++i) {
                const uint8_t u = a == 255 ? m[size_t(i)] : mulT[m[size_t(i)]][a];
                ASSERT_EQ(w[size_t(i)], u) << "weight " << i;
                for (int c = 0; c < 3; ++c) {
                    const size_t j = size_t(off + i * 3 + c);
                    ASSERT_EQ(d[j], uint8_t(mulT[s[j]][u] + mulT[d0[j]][255 - u])) << "mixMasked " << i;
                }
            }
            for (size_t j = 0; j < d.size(); ++j) {
                if (j < size_t(off) || j >= size_t(off + n * 3)) {
                    ASSERT_EQ(d[j], d0[j]) << "mixMasked wrote outside at " << j;
                }
            }
        }
        // doublePixels: n pixels, each written twice; the bytes around are left alone.
        {
            std::vector<uint8_t> dd(size_t(n) * 6 + 16);
            for (auto& b : dd)
                b = byte();
            const std::vector<uint8_t> dd0 = dd;
            ops.doublePixels(dd.data() + off, s.data() + off, size_t(n));
            for (size_t j = 0; j < dd.size(); ++j) {
                const bool in = j >= size_t(off) && j < size_t(off + n * 6);
                const size_t k = j - size_t(off);
                ASSERT_EQ(dd[j], in ? s[size_t(off) + k / 6 * 3 + k % 3] : dd0[j]) << "doublePixels " << j;
            }
        }
        // streamBytes: a copy of n x 3 bytes at any alignment; the bytes around are left alone.
        {
            std::vector<uint8_t> dd(size_t(n) * 3 + 64);
            for (auto& b : dd)
                b = byte();
            const std::vector<uint8_t> dd0 = dd;
            const size_t at = size_t(rng() % 33);
            ops.streamBytes(dd.data() + at, s.data() + off, size_t(n) * 3);
            ops.streamFence();
            
            for (size_t j = 0; j < dd.size(); ++j) {
                const bool in = j >= at && j < at + size_t(n) * 3;
                ASSERT_EQ(dd[j], in ? s[size_t(off) + j - at] : dd0[j]) << "streamBytes " << j;
            }
        }
        // runOf: a run of one value of random length, then another value.
        std::vector<uint8_t> run(size_t(n) + 1, a);
        const int len = n ? int(rng() % uint32_t(n + 1)) : 0;
        if (len < n)
            run[size_t(len)] = uint8_t(a + 1 + rng() % 255);
        ASSERT_EQ(ops.runOf(run.data(), n, a), len);
    }
}

TEST_P(QimComposeKernels, RandomStacksMatchThePlainReference) {
    checkRandomStacks(424242, 40, MaskShape::Scattered);
    checkRandomStacks(5150, 40, MaskShape::Runs);
    checkRandomStacks(9001, 40, MaskShape::Cover);
}

// Bands of a few rows (across tile edges, each layer blended band by band)
// give the same colours and coverage as the automatic bands.
TEST_P(QimComposeKernels, RandomStacksInNarrowBandsMatchThePlainReference) {
    for (int rows : {1, 3, 17}) {
        SCOPED_TRACE(rows);
        qim::setComposeBandRows(rows);
        checkRandomStacks(uint32_t(600 + rows), 25, MaskShape::Scattered);
        checkRandomStacks(uint32_t(700 + rows), 25, MaskShape::Runs);
    }
}

// At every kind of zoom (straight into the view, reduced and scaled,
// magnified) the view is the same whatever the band height, with and
// without a transparency block.
TEST_P(QimComposeKernels, BandsAtEveryZoomGiveTheSameView) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Scene s(200, 150);
        const int n = 1 + round % 4;
        for (int i = 0; i < n; ++i)
            s.add(engineLayer(randomLayer(rng, round % 2 ? MaskShape::Runs : MaskShape::Scattered), round % 3 ? 128 : 24));
        for (auto [num, den] : {std::pair{1, 1}, {1, 2}, {1, 3}, {3, 4}, {2, 1}, {3, 1}}) {
            SCOPED_TRACE(std::to_string(num) + "/" + std::to_string(den));
            qimSetZoomFact(s.view, num, den, nullptr);
            qimSetViewOrg(s.view, int(rng() % 40) - 20, int(rng() % 40) - 20);
            auto compose = [&](int rows, std::vector<uint8_t>& colour, std::vector<uint8_t>& cover) {
                qim::setComposeBandRows(rows);
                QimBlockInfo* trans = qim::makePixelBlock(170, 130, 8);
                QimBlockInfo* out = composeView(s, 170, 130, trans);
                colour.assign(qimBlockPixels(out), qimBlockPixels(out) + 170 * 130 * 3);
                cover.assign(qimBlockPixels(trans), qimBlockPixels(trans) + 170 * 130);
                qimDeleteBlock(out);
                qimDeleteBlock(trans);
                out = composeView(s, 170, 130);
                EXPECT_EQ(0, std::memcmp(qimBlockPixels(out), colour.data(), colour.size())) << "without coverage";
                qimDeleteBlock(out);
            };
            std::vector<uint8_t> oneColour, oneCover;
            compose(1 << 20, oneColour, oneCover);
            for (int rows : {0, 1, 2, 5}) {
                std::vector<uint8_t> colour, cover;
                compose(rows, colour, cover);
                EXPECT_EQ(colour, oneColour) << rows << " rows";
                EXPECT_EQ(cover, oneCover) << rows << " rows";
            }
        }
    }
}

// Views at every kind of zoom, odd sizes and origins, with and without a
// coverage block, are the same bytes with these row operations as with the
// plain ones.
TEST_P(QimComposeKernels, ViewsAtEveryZoomMatchThePlainOperations) {
    std::mt19937 rng(77);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        Scene s(200, 150);
        for (int i = 0, n = 1 + round % 4; i < n; ++i)
            s.add(engineLayer(randomLayer(rng, shapeOfRound(round)), round % 2 ? 128 : 16 + round));
        for (auto [num, den] : {std::pair{1, 1}, {1, 2}, {1, 3}, {1, 4}, {3, 4}, {2, 1}, {3, 1}, {5, 3}, {7, 2}}) {
            SCOPED_TRACE(std::to_string(num) + "/" + std::to_string(den));
            qimSetZoomFact(s.view, num, den, nullptr);
            qimSetViewOrg(s.view, int(rng() % 60) - 30, int(rng() % 60) - 30);
            const int w = round == 0 ? 1 : 1 + int(rng() % 180), h = round == 0 ? 1 : 1 + int(rng() % 140);
            auto compose = [&](qim::BlendIsa isa, bool withCover, std::vector<uint8_t>& colour,
                               std::vector<uint8_t>& cover) {
                ASSERT_TRUE(qim::setBlendIsa(isa));
                QimBlockInfo* trans = withCover ? qim::makePixelBlock(w, h, 8) : nullptr;
                QimBlockInfo* out = composeView(s, w, h, trans);
                colour.assign(qimBlockPixels(out), qimBlockPixels(out) + size_t(w * h * 3));
                cover.clear();
                if (trans)
                    cover.assign(qimBlockPixels(trans), qimBlockPixels(trans) + size_t(w * h));
                qimDeleteBlock(out);
                qimDeleteBlock(trans);
            };
            for (bool withCover : {false, true}) {
                std::vector<uint8_t> colour, cover, plainColour, plainCover;
                compose(GetParam(), withCover, colour, cover);
                compose(qim::BlendIsa::Plain, withCover, plainColour, plainCover);
                EXPECT_EQ(colour, plainColour) << w << " x " << h << (withCover ? " with coverage" : "");
                EXPECT_EQ(cover, plainCover) << w << " x " << h;
            }
            qim::setBlendIsa(GetParam());
        }
    }
}

// Without a choice made by a test, the widest set the processor runs is used.
TEST(QimCompose, RowOperationsAreTheWidestTheProcessorRuns) {
    using qim::BlendIsa;
    const BlendIsa widest = qim::blendIsaAvailable(BlendIsa::Avx2)   ? BlendIsa::Avx2
                            : qim::blendIsaAvailable(BlendIsa::Sse2) ? BlendIsa::Sse2
                                                                     : BlendIsa::Plain;
    EXPECT_EQ(qim::blendIsa(), widest);
}

INSTANTIATE_TEST_SUITE_P(, QimComposeKernels,
                         ::testing::Values(qim::BlendIsa::Plain, qim::BlendIsa::Sse2, qim::BlendIsa::Avx2),
                         [](const ::testing::TestParamInfo<qim::BlendIsa>& p) { return isaName(p.param); });

// Nearest-neighbour placement of random blocks at random ratios and offsets,
// against the formula applied one pixel at a time.
// Nearest-neighbour placement of random blocks at random ratios (or only
// twice across, `doubled`) and offsets, against the formula applied one
// pixel at a time; `widen` widens the blocks.
void checkScaleCopy(uint32_t seed, int rounds, bool doubled, int widen) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const uint32_t bpp = pick(0, 1) ? 3 : 1;
        const int sw = pick(1, 40 * widen), sh = pick(1, 30), dw = pick(1, 70 * widen), dh = pick(1, 50);
        int num = pick(1, 5), den = pick(1, 5);
        if (doubled)
            den = 1 + num % 2, num = 2 * den;
        const int x0 = pick(-20, 30), y0 = pick(-20, 30);
        QimBlockInfo* src = qim::makePixelBlock(sw, sh, bpp * 8);
        QimBlockInfo* dst = qim::makePixelBlock(dw, dh, bpp * 8);
        for (size_t k = 0; k < size_t(sw * sh) * bpp; ++k)
            qimBlockPixels(src)[k] = uint8_t(rng());
        for (size_t k = 0; k < size_t(dw * dh) * bpp; ++k)
            qimBlockPixels(dst)[k] = uint8_t(rng());
        std::vector<uint8_t> want(qimBlockPixels(dst), qimBlockPixels(dst) + size_t(dw * dh) * bpp);
        auto range = [&](int o, int size, int limit, int& from, int& to) {
            from = std::max(o, 0);
            to = den < num ? std::min(limit, (o * den + size * num) / den) : std::min(limit, o + num * size / den);
        };
        auto source = [&](int j, int o, int size) {
            const int v = den < num ? (j - o) * den / num : den * j / num - o * den / num;
            return std::clamp(v, 0, size - 1);
        };
        int xf, xt, yf, yt;
        range(x0, sw, dw, xf, xt);
        range(y0, sh, dh, yf, yt);
        for (int y = yf; y < yt; ++y)
            for (int x = xf; x < xt; ++x)
                for (uint32_t c = 0; c < bpp; ++c)
                    want[(size_t(y * dw + x)) * bpp + c] =
                        qimBlockPixels(src)[(size_t(source(y, y0, sh) * sw + source(x, x0, sw))) * bpp + c];
        if (bpp == 3)
            qim::ScaleCopy24(dst, x0, y0, src, num, den);
        else
            qim::ScaleCopy8(dst, x0, y0, src, num, den);
        ASSERT_EQ(std::vector<uint8_t>(qimBlockPixels(dst), qimBlockPixels(dst) + want.size()), want)
            << num << ":" << den << " at " << x0 << "," << y0 << " " << sw << "x" << sh << " into " << dw << "x" << dh;
        qimDeleteBlock(src);
        qimDeleteBlock(dst);
    }
}

TEST(QimCompose, ScaleCopyMatchesThePerPixelRule) { checkScaleCopy(77, 200, false, 1); }

// Enlarged twice across, rows of doubled pixels start on either column of a
// pair and run into the source's right edge, under every instruction set.
TEST_P(QimComposeKernels, ScaleCopyTwiceAcrossMatchesThePerPixelRule) { checkScaleCopy(78, 150, true, 3); }

// Scaled composes work in blocks kept between composes on a thread: a
// compose after larger and smaller ones on the same thread gives the bytes
// of the same compose on a fresh thread, with the picture partly outside the
// view and with an opaque layer covering the picture (nothing filled under it).
TEST(QimCompose, ScaledComposesAfterOthersEqualAFreshThreadsOnes) {
    std::mt19937 rng(321);
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered ? "covered" : "uncovered");
        Scene s(160, 120);
        for (int i = 0; i < 2; ++i)
            s.add(engineLayer(randomLayer(rng, MaskShape::Runs), 32));
        if (covered)
            s.add(solid(160, 120, Rgb{9, 99, 199}, 0, 0, 32));
        struct View {
            int num, den, x, y, w, h;
        } views[] = {{2, 1, 0, 0, 300, 220}, {3, 1, -30, -20, 120, 90}, {3, 4, -7, 5, 90, 70}, {2, 1, 40, 30, 150, 110}};
        auto compose = [&](const View& v, std::vector<uint8_t>& colour, std::vector<uint8_t>& cover) {
            qimSetZoomFact(s.view, v.num, v.den, nullptr);
            qimSetViewOrg(s.view, v.x, v.y);
            QimBlockInfo* trans = qim::makePixelBlock(v.w, v.h, 8);
            QimBlockInfo* out = composeView(s, v.w, v.h, trans);
            colour.assign(qimBlockPixels(out), qimBlockPixels(out) + size_t(v.w * v.h * 3));
            cover.assign(qimBlockPixels(trans), qimBlockPixels(trans) + size_t(v.w * v.h));
            qimDeleteBlock(out);
            qimDeleteBlock(trans);
        };
        // The composes one after another on this thread, then each alone on a new one.
        std::vector<uint8_t> colours[std::size(views)], covers[std::size(views)];
        for (size_t i = 0; i < std::size(views); ++i)
            compose(views[i], colours[i], covers[i]);
        for (size_t i = 0; i < std::size(views); ++i) {
            std::vector<uint8_t> colour, cover;
            std::thread fresh([&] { compose(views[i], colour, cover); });
            fresh.join();
            EXPECT_EQ(colour, colours[i]) << "view " << i;
            EXPECT_EQ(cover, covers[i]) << "view " << i;
        }
    }
}

TEST(QimCompose, FillsOutsideAndInsideThePicture) {
    Scene s(100, 50);
    qimSetViewOrg(s.view, -10, 0);
    QimBlockInfo* out = composeView(s, 200, 50);
    for (int x : {0, 9, 110, 199})
        EXPECT_EQ(pixelOf(out, x, 20), (Rgb{255, 255, 255})) << x;
    for (int x : {10, 50, 109})
        EXPECT_EQ(pixelOf(out, x, 20), (Rgb{0, 0, 0})) << x;
    qimDeleteBlock(out);
}

TEST(QimCompose, OpacityMaskAndTransparencyRules) {
    struct Case {
        uint8_t opacity;
        int maskByte;  // -1: no mask
        Rgb expected;
        uint8_t uncovered;
    } cases[] = {
        {255, -1, {255, 255, 255}, 0},
        {128, -1, {128, 128, 128}, 127},  // mul[255][128] + mul[0][127]
        {255, 0, {0, 0, 0}, 255},
        {255, 255, {255, 255, 255}, 0},
        {128, 255, {128, 128, 128}, 127},
        {0, -1, {0, 0, 0}, 255},
    };
    for (const Case& c : cases) {
        Scene s(4, 4);
        QimLayer* l = s.add(solid(4, 4, Rgb{255, 255, 255}));
        setInt(l, QLP_OPACITY, c.opacity);
        if (c.maskByte >= 0) {
            QimLayer* m = makeLayer(4, 4, 8, [&](int, int) { return uint8_t(c.maskByte); });
            qimSetLayerProperty(l, QLP_MASK, &m, sizeof m);
        }
        QimBlockInfo* trans = qim::makePixelBlock(4, 4, 8);
        QimBlockInfo* out = composeView(s, 4, 4, trans);
        EXPECT_EQ(pixelOf(out, 2, 2), c.expected) << int(c.opacity) << " " << c.maskByte;
        EXPECT_EQ(qimBlockPixels(trans)[10], c.uncovered) << int(c.opacity) << " " << c.maskByte;
        qimDeleteBlock(out);
        qimDeleteBlock(trans);
    }
}

TEST(QimCompose, ZoomLevelsAndScaling) {
    // A 64 x 64 picture whose pixel (x, y) has blue x and green y.
    Scene s(64, 64);
    QimLayer* l = s.add(makeLayer(64, 64, 24));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            QimBlockInfo* b = qimLockBlockByPos(l, x, y, 0);
            uint8_t* p = qimBlockPixels(b) + (size_t(y) * 64 + size_t(x)) * 3;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7;
            qimUnlockBlock(b);
        }
    struct Case {
        int num, den;
        // view pixel -> picture pixel it shows
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> samples;
    } cases[] = {
        {1, 1, {{{5, 6}, {5, 6}}}},
        {1, 2, {{{0, 0}, {0, 0}}, {{3, 5}, {6, 10}}, {{31, 31}, {62, 62}}}},
        {1, 4, {{{3, 2}, {12, 8}}}},
        {2, 1, {{{0, 0}, {0, 0}}, {{1, 1}, {0, 0}}, {{2, 3}, {1, 1}}, {{9, 4}, {4, 2}}}},
        {1, 3, {{{0, 0}, {0, 0}}, {{1, 0}, {2, 0}}, {{2, 0}, {6, 0}}, {{3, 0}, {8, 0}}}},
        {3, 4, {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{2, 0}, {2, 0}}, {{3, 0}, {4, 0}}}},
    };
    for (const Case& c : cases) {
        qimSetZoomFact(s.view, c.num, c.den, nullptr);
        QimBlockInfo* out = composeView(s, 40, 40);
        for (auto& [vp, pp] : c.samples) {
            Rgb got = pixelOf(out, vp.first, vp.second);
            EXPECT_EQ(got, (Rgb{uint8_t(pp.first), uint8_t(pp.second), 7}))
                << c.num << "/" << c.den << " view " << vp.first << "," << vp.second;
        }
        qimDeleteBlock(out);
    }
    EXPECT_NE(l->reduced, nullptr);
    EXPECT_NE(l->reduced->reduced, nullptr);
}

// Magnified views of random stacks, at odd zooms and origins, odd sizes and
// in bands of a few rows, colour and coverage, are the part of the picture
// under them composed at full size and then enlarged by ScaleCopy24 and
// ScaleCopy8: the part starts at picture pixel floor(o x den / num) and is
// placed at view pixel trunc(that x num / den) - o.
TEST(QimCompose, MagnifiedViewsAreTheFullSizeCompositeEnlarged) {
    std::mt19937 rng(4711);
    auto floorDiv = [](int64_t a, int64_t b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); };
    auto ceilDiv = [](int64_t a, int64_t b) { return int(a >= 0 ? (a + b - 1) / b : -((-a) / b)); };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        Scene s(200, 150);
        for (int i = 0, n = 1 + round % 3; i < n; ++i)
            s.add(engineLayer(randomLayer(rng, shapeOfRound(round)), round % 3 ? 128 : 20));
        const std::pair<int, int> zooms[] = {{2, 1}, {3, 1}, {5, 3}, {7, 2}, {4, 1}, {9, 8}};
        const auto [num, den] = zooms[round % 6];
        const int ox = int(rng() % 300) - 40, oy = int(rng() % 200) - 40;
        const int w = round < 2 ? 1 : 1 + int(rng() % 230), h = round < 2 ? 1 : 1 + int(rng() % 170);
        qim::setComposeBandRows(round % 4 == 0 ? 0 : 1 + round % 5);
        qimSetZoomFact(s.view, num, den, nullptr);
        qimSetViewOrg(s.view, ox, oy);
        QimBlockInfo* trans = qim::makePixelBlock(w, h, 8);
        QimBlockInfo* out = composeView(s, w, h, trans);
        QimBlockInfo* bare = composeView(s, w, h);
        // The plain route: the part under the view at zoom 1, enlarged.
        const int left = floorDiv(int64_t(ox) * den, num), top = floorDiv(int64_t(oy) * den, num);
        const int pw = ceilDiv(int64_t(ox + w) * den, num) - left, ph = ceilDiv(int64_t(oy + h) * den, num) - top;
        qim::setComposeBandRows(0);
        qimSetZoomFact(s.view, 1, 1, nullptr);
        qimSetViewOrg(s.view, left, top);
        QimBlockInfo* partTrans = qim::makePixelBlock(pw, ph, 8);
        QimBlockInfo* part = composeView(s, pw, ph, partTrans);
        QimBlockInfo* want = qim::makePixelBlock(w, h, 24);
        QimBlockInfo* wantTrans = qim::makePixelBlock(w, h, 8);
        const int x0 = int(int64_t(left) * num / den) - ox, y0 = int(int64_t(top) * num / den) - oy;
        qim::ScaleCopy24(want, x0, y0, part, num, den);
        qim::ScaleCopy8(wantTrans, x0, y0, partTrans, num, den);
        EXPECT_EQ(0, std::memcmp(qimBlockPixels(out), qimBlockPixels(want), size_t(w * h * 3)))
            << num << "/" << den << " " << w << " x " << h;
        EXPECT_EQ(0, std::memcmp(qimBlockPixels(bare), qimBlockPixels(want), size_t(w * h * 3))) << "without coverage";
        EXPECT_EQ(0, std::memcmp(qimBlockPixels(trans), qimBlockPixels(wantTrans), size_t(w * h))) << "coverage";
        for (QimBlockInfo* b : {trans, out, bare, partTrans, part, want, wantTrans})
            qimDeleteBlock(b);
    }
}

TEST(QimCompose, ComposesOnlyWhatIsInvalid) {
    Scene s(32, 32);
    QimLayer* l = s.add(solid(32, 32, Rgb{10, 20, 30}));
    qimSetViewSize(s.view, 32, 32);
    RECT left{0, 0, 16, 32};
    qimFlushOffScreen(s.view, &left);  // the right half stays invalid
    EXPECT_EQ(pixelOf(s.view->offScreen, 5, 5), (Rgb{10, 20, 30}));
    // Pixels change without an update: composing the same part again does nothing.
    QimBlockInfo* b = qimLockBlockByIndex(l, 0);
    std::memset(qimBlockPixels(b), 99, 32 * 32 * 3);
    qimUnlockBlock(b);
    qimFlushOffScreen(s.view, &left);
    EXPECT_EQ(pixelOf(s.view->offScreen, 5, 5), (Rgb{10, 20, 30}));
    qimSetUpdateRect(l, 4, 4, 6, 6);
    qimFlushOffScreen(s.view, &left);
    EXPECT_EQ(pixelOf(s.view->offScreen, 5, 5), (Rgb{99, 99, 99}));
    EXPECT_EQ(pixelOf(s.view->offScreen, 7, 7), (Rgb{10, 20, 30}));  // outside the update
    qimFlushOffScreen(s.view, nullptr);
    EXPECT_EQ(pixelOf(s.view->offScreen, 20, 7), (Rgb{99, 99, 99}));
    // Once everything is drawn the region is empty, not absent; the next
    // partial invalidation then recomposes the whole view.
    ASSERT_NE(s.view->invalid, nullptr);
    EXPECT_EQ(qimRegionIsEmpty(s.view->invalid), 1);
    RECT small{0, 0, 1, 1};
    qimViewInval(s.view, &small);
    EXPECT_EQ(s.view->invalid, nullptr);
}

TEST(QimCompose, OffScreenBlockFollowsTheViewSize) {
    Scene s(10, 10);
    qimSetViewSize(s.view, 101, 20);
    qimFlushOffScreen(s.view, nullptr);
    QimBlockInfo* first = s.view->offScreen;
    EXPECT_EQ(first->rect.right, 104);
    qimSetViewSize(s.view, 103, 20);
    qimFlushOffScreen(s.view, nullptr);
    EXPECT_EQ(s.view->offScreen, first);
    qimSetViewSize(s.view, 105, 20);
    qimFlushOffScreen(s.view, nullptr);
    EXPECT_EQ(s.view->offScreen->rect.right, 108);
    EXPECT_EQ(qimLockOffScreen(s.view, 0), 0);
}

TEST(QimCompose, MergeIntoABlockWithItsOwnRectangle) {
    Scene s(640, 48);
    QimLayer* l = s.add(makeLayer(640, 48, 8, [](int, int y) { return uint8_t(y); }));
    (void)l;
    QimBlockInfo* b = qimCreateBlock(48 + 640 * 8 * 3, 0);
    b->rect = RECT{0, 40, 640, 48};
    b->depth = 24;
    RECT r{0, 40, 640, 48};
    qimMergeLayers(b, nullptr, s.view, &r);
    EXPECT_EQ(pixelOf(b, 3, 0).g, 40);  // picture row 40 lands in the block's first row
    EXPECT_EQ(pixelOf(b, 3, 7).g, 47);
    qimDeleteBlock(b);
}

TEST(QimCompose, OneByOneBlocksGiveTheFillColours) {
    Scene s(10, 10);
    qimSetViewOrg(s.view, -5, 0);
    for (auto [which, colour] : {std::pair{0, Rgb{1, 2, 3}}, std::pair{1, Rgb{4, 5, 6}}}) {
        QimBlockInfo* one = qim::makePixelBlock(1, 1, 24);
        qimBlockPixels(one)[0] = colour.b, qimBlockPixels(one)[1] = colour.g, qimBlockPixels(one)[2] = colour.r;
        if (which == 0)
            qimSetBackground(s.view, one);
        else
            qimSetPictGround(s.view, one);
    }
    qimSetViewSize(s.view, 20, 10);
    qimFlushOffScreen(s.view, nullptr);
    EXPECT_EQ(pixelOf(s.view->offScreen, 0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(pixelOf(s.view->offScreen, 7, 0), (Rgb{4, 5, 6}));
}

TEST(QimCompose, MergeExKeepsUnmaskedColourUnderMasks) {
    Scene s(4, 1);
    QimLayer* top = s.add(solid(4, 1, Rgb{200, 100, 50}));
    QimLayer* m = makeLayer(4, 1, 8, [](int x, int) { return uint8_t(x == 0 ? 0 : 255); });
    qimSetLayerProperty(top, QLP_MASK, &m, sizeof m);
    QimBlockInfo* out = qim::makePixelBlock(4, 1, 24);
    QimBlockInfo* cover = qim::makePixelBlock(4, 1, 8);
    RECT r{0, 0, 4, 1};
    qimMergeLayersEX(out, cover, s.view, &r);
    // Coverage follows the mask; the colour where the mask hides shows the
    // unmasked layer instead of the ground.
    EXPECT_EQ(qimBlockPixels(cover)[0], 0);
    EXPECT_EQ(qimBlockPixels(cover)[1], 255);
    EXPECT_EQ(pixelOf(out, 0, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(pixelOf(out, 2, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(s.pic->layerCount, 1);  // the copies are gone again
    qimDeleteBlock(out);
    qimDeleteBlock(cover);
}

TEST(QimThreeLayer, ChainsForEachActiveIndex) {
    struct Case {
        int layers, active;
        int count;
        bool aboveShared;
    } cases[] = {{5, 3, 3, false}, {5, 2, 3, true}, {5, 1, 2, false}, {1, 1, 2, false}};
    for (const Case& c : cases) {
        Scene s(20, 20);
        for (int i = 0; i < c.layers; ++i)
            s.add(solid(20 - i, 20 - i, Rgb{uint8_t(40 * i), 7, 9}));
        qimSetActiveLayer(s.view, c.active);
        qimUseThreeOffscreen(s.view, 1);
        qimSetViewSize(s.view, 20, 20);
        qimFlushOffScreen(s.view, nullptr);
        EXPECT_EQ(s.view->cacheCount, c.count) << c.layers << "/" << c.active;
        QimLayer* chain = s.view->cacheChain;
        ASSERT_NE(chain, nullptr);
        int idx = 1;
        for (QimLayer* l = chain; l; l = l->next)
            EXPECT_EQ(l->index, idx++);
        if (c.count == 3) {
            EXPECT_EQ(chain->mask == nullptr, c.aboveShared);
        }
        EXPECT_EQ(s.pic->layerCount, c.layers);  // the picture's own list is back
    }
}

TEST(QimThreeLayer, CachedCompositionEqualsTheFullOneForOpaqueLayers) {
    std::mt19937 rng(99);
    for (int round = 0; round < 12; ++round) {
        Scene plain(60, 40), cached(60, 40);
        const int n = 2 + int(rng() % 4);
        for (int i = 0; i < n; ++i) {
            int w = 10 + int(rng() % 50), h = 10 + int(rng() % 30), x = int(rng() % 40), y = int(rng() % 30);
            Rgb c{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            plain.add(solid(w, h, c, x, y, 16));
            cached.add(solid(w, h, c, x, y, 16));
        }
        const int active = 1 + int(rng() % n);
        for (Scene* s : {&plain, &cached}) {
            qimSetActiveLayer(s->view, active);
            qimSetViewSize(s->view, 60, 40);
        }
        qimUseThreeOffscreen(cached.view, 1);
        qimFlushOffScreen(plain.view, nullptr);
        qimFlushOffScreen(cached.view, nullptr);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ(pixelOf(plain.view->offScreen, x, y), pixelOf(cached.view->offScreen, x, y))
                    << "round " << round << " at " << x << "," << y << " active " << active;
    }
}

TEST(QimThreeLayer, PaintingOnTheActiveLayerShowsAfterInvalidation) {
    Scene s(16, 16);
    s.add(solid(4, 4, Rgb{1, 1, 1}));
    QimLayer* active = s.add(solid(16, 16, Rgb{2, 2, 2}));
    s.add(solid(16, 16, Rgb{3, 3, 3}));
    qimSetActiveLayer(s.view, 2);
    qimUseThreeOffscreen(s.view, 1);
    qimSetViewSize(s.view, 16, 16);
    qimFlushOffScreen(s.view, nullptr);
    EXPECT_EQ(pixelOf(s.view->offScreen, 8, 8), (Rgb{2, 2, 2}));
    QimBlockInfo* b = qimLockBlockByIndex(active, 0);
    std::memset(qimBlockPixels(b), 77, 16 * 16 * 3);
    qimUnlockBlock(b);
    QimLayer* chain = s.view->cacheChain;
    qimSetUpdateRect(active, 0, 0, 16, 16);
    qimFlushOffScreen(s.view, nullptr);
    EXPECT_EQ(s.view->cacheChain, chain);  // not rebuilt
    EXPECT_EQ(pixelOf(s.view->offScreen, 8, 8), (Rgb{77, 77, 77}));
    EXPECT_EQ(pixelOf(s.view->offScreen, 1, 1), (Rgb{1, 1, 1}));
    qimSetLayerVisibility(s.view, 3, 0);  // hiding drops the cache
    EXPECT_EQ(s.view->cacheChain, nullptr);
}

TEST(QimThreeLayer, ActiveCopyKeepsItsPlaceInTheChain) {
    Scene s(16, 16);
    s.add(solid(2, 2, Rgb{1, 1, 1}));
    s.add(solid(2, 2, Rgb{2, 2, 2}));
    QimLayer* active = s.add(solid(4, 4, Rgb{3, 3, 3}, 8, 8));
    s.add(solid(16, 16, Rgb{4, 4, 4}));
    qimSetActiveLayer(s.view, 3);
    qimUseThreeOffscreen(s.view, 1);
    qimSetViewSize(s.view, 16, 16);
    qimFlushOffScreen(s.view, nullptr);
    // Painting on the active layer refreshes the cached copy's record; the
    // layers below must still show around it.
    QimBlockInfo* b = qimLockBlockByIndex(active, 0);
    std::memset(qimBlockPixels(b), 9, 4 * 4 * 3);
    qimUnlockBlock(b);
    qimSetUpdateRect(active, 0, 0, 4, 4);
    qimFlushOffScreen(s.view, nullptr);
    EXPECT_EQ(pixelOf(s.view->offScreen, 9, 9), (Rgb{9, 9, 9}));
    EXPECT_EQ(pixelOf(s.view->offScreen, 4, 4), (Rgb{4, 4, 4}));
    EXPECT_EQ(pixelOf(s.view->offScreen, 0, 0), (Rgb{1, 1, 1}));
}
