/*
 * Checks parseCommandLine on lists of words, without starting the program. Accepted lines are
 * compared field by field; refused ones need only a non-empty error, so a message may be reworded
 * freely. Every call goes through one helper that puts the program name in front.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {

namespace {

// The list is a copy, so the added name leaves the caller's table as it was. No null follows the
// last word: the parser has to stop at the count.
CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "lumenharbor");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

}  // namespace

TEST(HostCommandLine, OptionsAndPaths) {
    struct Case {
        std::vector<const char*> args;
        bool headless;
        const char* screenshot;
        bool timing;
        std::vector<std::string> paths;
    };
    // In the last case a lone "-" counts as a path, while an empty word is dropped without an
    // error.
    const Case cases[] = {
        {{}, false, "", false, {}},
        {{"--headless"}, true, "", false, {}},
        {{"--screenshot", "out.png", "--timing"}, false, "out.png", true, {}},
        {{"--screenshot=a b.png"}, false, "a b.png", false, {}},
        {{"a.jpg", "--headless", "Pictures"}, true, "", false, {"a.jpg", "Pictures"}},
        // After "--" every word is a path, even one that looks like an option.
        {{"--", "--timing", "-x.jpg"}, false, "", false, {"--timing", "-x.jpg"}},
        {{"-", ""}, false, "", false, {"-"}},
    };
    for (const Case& c : cases) {
        CommandLine l = parse(c.args);
        EXPECT_TRUE(l.error.empty()) << l.error;
        EXPECT_EQ(l.headless, c.headless);
        EXPECT_EQ(l.screenshot, c.screenshot);
        EXPECT_EQ(l.timing, c.timing);
        EXPECT_EQ(l.paths, c.paths);
    }
}

TEST(HostCommandLine, MistakesAreRefusedWithAReason) {
    // Module 0 cannot be asked for: that value stands for a line without "--module".
    const std::vector<std::vector<const char*>> cases = {
        {"--screenshot"}, {"--screenshot", ""}, {"--screenshot="}, {"--bogus"}, {"-h"}, {"a.jpg", "--timings"},
        {"--module"}, {"--module", "x"}, {"--module=0"}, {"--module", "-2"}, {"--module=10a"},
    };
    for (const auto& args : cases)
        EXPECT_FALSE(parse(args).error.empty()) << args.back();
}

TEST(HostCommandLine, ModuleToStartIn) {
    EXPECT_EQ(parse({}).module, 0);
    CommandLine l = parse({"--module", "10", "a.jpg"});
    EXPECT_EQ(l.module, 10);
    EXPECT_EQ(l.paths, std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(parse({"--module=2"}).module, 2);
}

}  // namespace host
