/*
 * Builds test pictures from fixed formulas, compares pictures, carries them to and from files and
 * PPM, and gives a test case its own folder. The formulas use no randomness, so a test can build
 * the same picture again as its expected result. Image rows count from the bottom through row()
 * and at(), while PPM rows run from the top, so toPpm and fromPpm turn the order round. scratch()
 * relies on a listener that counts started cases and so must be called from within a running test.
 */
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace orlo::test {

Image pattern(int width, int height, int bits) {
    Image im = *makeImage(width, height, bits);
    if (bits <= 8) {
        int n = 1 << bits;
        im.palette.resize(size_t(n));
        // Entry 1 is blue 37, green 244, red 89. As 37 is odd, i * 37 % 256 does not repeat within
        // 256 entries, so no two entries are alike.
        for (int i = 0; i < n; ++i)
            im.palette[size_t(i)] = Rgb{uint8_t(i * 37 % 256), uint8_t(255 - i * 11 % 256), uint8_t(i * 89 % 256), 0};
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int v = (x * 7 + y * 13 + x * y) & 0xFF;
            uint8_t* p = im.row(y);
            switch (bits) {
            // Odd x + y gives 1; the rest give 1 where x * y divides by 3. So (0, 0) is 1 and (1,
            // 1) is 0, which breaks up the plain chequerboard.
            case 1: im.setIndex(x, y, (x + y) & 1 ? 1 : (x * y) % 3 == 0); break;
            case 4: im.setIndex(x, y, v & 15); break;
            case 8: p[x] = uint8_t(v); break;
            case 16: {
                // Five bits a channel with the top bit clear, stored low byte first: at (1, 1) the
                // value is 0x0CA2, stored as A2 0C.
                uint16_t c = uint16_t(((x * 3) & 31) << 10 | ((y * 5) & 31) << 5 | ((x + y) & 31));
                p[2 * x] = uint8_t(c);
                p[2 * x + 1] = uint8_t(c >> 8);
                break;
            }
            default:
                p[3 * x] = uint8_t(v);
                // The max keeps a picture one pixel wide from dividing by zero; wider ones run
                // from 0 to 255.
                p[3 * x + 1] = uint8_t(x * 255 / std::max(1, width - 1));
                p[3 * x + 2] = uint8_t(y * 255 / std::max(1, height - 1));
            }
        }
    return im;
}

Image gradient(int width, int height, int bits) {
    // Any depth other than 8 gives a 24-bit picture.
    Image im = *makeImage(width, height, bits == 8 ? 8 : 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t a = uint8_t(x * 255 / std::max(1, width - 1)), b = uint8_t(y * 255 / std::max(1, height - 1));
            if (bits == 8) {
                im.row(y)[x] = uint8_t((a + b) / 2);
            } else {
                uint8_t* p = im.row(y) + 3 * x;
                p[0] = a;
                p[1] = b;
                p[2] = uint8_t(255 - a);
            }
        }
    return im;
}

// Compares resolved colours, not depth or palette order, so an 8-bit picture can equal a 24-bit
// one. `tolerance` applies to each channel on its own.
bool sameColours(const Image& a, const Image& b, std::string* why, int tolerance) {
    if (a.width != b.width || a.height != b.height) {
        if (why) *why = "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " vs " +
                        std::to_string(b.width) + "x" + std::to_string(b.height);
        return false;
    }
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            Rgb p = a.at(x, y), q = b.at(x, y);
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance) {
                if (why) {
                    std::ostringstream s;
                    s << "pixel (" << x << ", " << y << " from bottom): (" << int(p.r) << "," << int(p.g) << ","
                      << int(p.b) << ") vs (" << int(q.r) << "," << int(q.g) << "," << int(q.b) << ")";
                    *why = s.str();
                }
                return false;
            }
        }
    return true;
}

// Walks the size of `a`, so `b` must be at least as large. A single pixel that is off by 3 in one
// channel gives 1.
double meanError(const Image& a, const Image& b) {
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            Rgb p = a.at(x, y), q = b.at(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / (3.0 * a.width * a.height);
}

// A file that cannot be opened gives empty Bytes, not an error.
Bytes readBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void writeBytes(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

namespace {
// Counts the cases started, so that a case's scratch folder is emptied once per
// run of the case: a repeated or reordered run starts from nothing too.
struct CaseCounter : ::testing::EmptyTestEventListener {
    static inline unsigned started = 0;
    void OnTestStart(const ::testing::TestInfo&) override { ++started; }
};
// Runs during static initialisation, before any test starts, so the first case is counted too. The
// listener list takes ownership of the counter.
const bool counterInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseCounter);
    return true;
}();
}  // namespace

std::filesystem::path scratch() {
    // The count is already 1 in the first case, so its first call empties the folder; later calls
    // in that case find the numbers equal and keep the files.
    static unsigned emptiedFor = 0;
    const char* sandbox = std::getenv("LH_SANDBOX");
    std::filesystem::path base = sandbox ? sandbox : std::filesystem::temp_directory_path();
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised and typed tests have slashes or angle brackets in their names, which would
    // split or spoil the folder name.
    for (char& c : name)
        if (c == '/' || c == '<' || c == '>' || c == ' ') c = '_';
    std::filesystem::path dir = base / "orlo" / name;
    if (counterInstalled && emptiedFor != CaseCounter::started) {
        emptiedFor = CaseCounter::started;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::create_directories(dir);
    return dir;
}

// "/tmp/a.png" becomes "Z:\tmp\a.png".
std::string winPath(const std::filesystem::path& p) {
    std::string s = "Z:" + p.string();
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

Bytes toPpm(const Image& im) {
    std::string head = "P6\n" + std::to_string(im.width) + " " + std::to_string(im.height) + "\n255\n";
    Bytes out(head.begin(), head.end());
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            Rgb c = im.at(x, im.height - 1 - y);
            out.push_back(c.r);
            out.push_back(c.g);
            out.push_back(c.b);
        }
    return out;
}

std::optional<Image> fromPpm(const Bytes& b) {
    std::string s(b.begin(), b.end());
    std::istringstream in(s);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // A header that fails to parse leaves `max` at 0 and is refused here too.
    if (magic != "P6" || max != 255) return std::nullopt;
    // Exactly one whitespace byte ends the header; skipping more could swallow pixel bytes that
    // happen to look like spaces.
    in.get();
    size_t pos = size_t(in.tellg());
    auto im = makeImage(w, h, 24);
    if (!im || b.size() < pos + size_t(w) * size_t(h) * 3) return std::nullopt;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = b.data() + pos + (size_t(y) * size_t(w) + size_t(x)) * 3;
            uint8_t* d = im->topRow(y) + 3 * x;
            // PPM stores red first, the image blue first.
            d[0] = p[2];
            d[1] = p[1];
            d[2] = p[0];
        }
    return im;
}

bool haveConvert() { return access("/usr/bin/convert", X_OK) == 0; }

// The arguments reach the shell as they stand, so the caller does any quoting. Error output is
// dropped.
bool convert(const std::string& args) {
    std::string cmd = "/usr/bin/convert " + args + " 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace orlo::test
