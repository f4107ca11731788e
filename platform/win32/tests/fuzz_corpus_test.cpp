// The platform layer's fuzz corpus, replayed through the fuzz targets' entries.
#include "Win32FuzzEntries.h"
#include "corpus_replay.h"

namespace {
const char* const kCorpus = LH_WIN32_FUZZ_CORPUS;
}

// Each test pairs one kind name with the entry that reads that kind, so the two arguments have to
// change together. The corpus location is the same for all four.
TEST(Win32FuzzCorpus, ShellLinks) { lh::testing::replayCorpus(kCorpus, "lnk", lh::fuzz::ShellLinkReader); }
TEST(Win32FuzzCorpus, ProfileFiles) { lh::testing::replayCorpus(kCorpus, "ini", lh::fuzz::ProfileReader); }
TEST(Win32FuzzCorpus, RegistryStores) { lh::testing::replayCorpus(kCorpus, "registry", lh::fuzz::RegistryReader); }
TEST(Win32FuzzCorpus, VersionInformation) {
    lh::testing::replayCorpus(kCorpus, "version", lh::fuzz::VersionInfoReader);
}
