// Number options as the scanner sets them, against a backend of this file's own
// that reads every value as long as its option says: a resolution option of
// three words (some devices keep one per axis) and a one-word bit depth.
#include "Scanner.h"

#include <sane/saneopts.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct FakeOption {
    SANE_Option_Descriptor d;
    std::vector<SANE_Word> value;
};

SANE_String_Const g_modes[] = {SANE_VALUE_SCAN_MODE_COLOR, SANE_VALUE_SCAN_MODE_GRAY, nullptr};

std::vector<FakeOption>& options() {
    static std::vector<FakeOption> o = [] {
        auto number = [](const char* name, SANE_Value_Type type, int words) {
            SANE_Option_Descriptor d{};
            d.name = name;
            d.type = type;
            d.size = SANE_Int(words * sizeof(SANE_Word));
            d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
            return FakeOption{d, std::vector<SANE_Word>(size_t(words), 0)};
        };
        SANE_Option_Descriptor mode{};
        mode.name = SANE_NAME_SCAN_MODE;
        mode.type = SANE_TYPE_STRING;
        mode.size = 32;
        mode.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
        mode.constraint_type = SANE_CONSTRAINT_STRING_LIST;
        mode.constraint.string_list = g_modes;
        return std::vector<FakeOption>{
            number("count", SANE_TYPE_INT, 1),  // option 0: the number of options
            {mode, std::vector<SANE_Word>(8, 0)},
            number(SANE_NAME_SCAN_RESOLUTION, SANE_TYPE_FIXED, 3),
            number(SANE_NAME_BIT_DEPTH, SANE_TYPE_INT, 1),
        };
    }();
    return o;
}

int g_handle;

}  // namespace

// The backend: one device, options as above, and a scan that never starts.
extern "C" {
SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback) {
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}
void sane_exit() {}
SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool) {
    static const SANE_Device device{"fake:0", "Fake", "Options", "flatbed scanner"};
    static const SANE_Device* devices[] = {&device, nullptr};
    *list = devices;
    return SANE_STATUS_GOOD;
}
SANE_Status sane_open(SANE_String_Const name, SANE_Handle* h) {
    if (std::strcmp(name, "fake:0") != 0)
        return SANE_STATUS_INVAL;
    *h = &g_handle;
    return SANE_STATUS_GOOD;
}
void sane_close(SANE_Handle) {}
const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle, SANE_Int n) {
    return n >= 0 && size_t(n) < options().size() ? &options()[size_t(n)].d : nullptr;
}
SANE_Status sane_control_option(SANE_Handle, SANE_Int n, SANE_Action action, void* value, SANE_Int*) {
    if (n <= 0 || size_t(n) >= options().size() || !value)
        return SANE_STATUS_INVAL;
    FakeOption& o = options()[size_t(n)];
    // As a backend does: the whole option's size, whatever the caller meant.
    if (action == SANE_ACTION_SET_VALUE)
        std::memcpy(o.value.data(), value, size_t(o.d.size));
    else if (action == SANE_ACTION_GET_VALUE)
        std::memcpy(value, o.value.data(), size_t(o.d.size));
    return SANE_STATUS_GOOD;
}
SANE_Status sane_start(SANE_Handle) { return SANE_STATUS_INVAL; }
SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters*) { return SANE_STATUS_INVAL; }
SANE_Status sane_read(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int* n) {
    *n = 0;
    return SANE_STATUS_EOF;
}
void sane_cancel(SANE_Handle) {}
}

TEST(SaneOptions, NumberOptionsAreSetOverTheirWholeSize) {
    struct Case {
        lhtwain::ScanMode mode;
        int resolution;
        int depth;
    } cases[] = {{lhtwain::ScanMode::Colour, 300, 8}, {lhtwain::ScanMode::LineArt, 150, 1}};
    for (const auto& c : cases) {
        lhtwain::SaneSession session;
        ASSERT_TRUE(session.ok());
        lhtwain::Scanner scanner;
        ASSERT_TRUE(scanner.open("fake:0"));
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        ASSERT_TRUE(scanner.start({c.mode, c.resolution}, [&](std::optional<lhtwain::ScannedImage> image) {
            EXPECT_FALSE(image);
            std::lock_guard g(m);
            done = true;
            cv.notify_all();
        }));
        {
            std::unique_lock l(m);
            cv.wait(l, [&] { return done; });
        }
        scanner.join();
        // Every word of the resolution holds it; the depth is the one word it has.
        EXPECT_EQ(options()[2].value, std::vector<SANE_Word>(3, SANE_FIX(c.resolution)));
        EXPECT_EQ(options()[3].value, std::vector<SANE_Word>{c.depth});
    }
}
