// Replays the control-panel reader's fuzz corpus through the same entry.
#include "../../fuzz/support/ControlPanelFuzz.h"
#include "corpus_replay.h"

TEST(ControlPanelFuzzCorpus, EverySeedReplaysCleanly) {
    lh::testing::replayCorpus(SUPPORT_CORPUS_DIR, "controlpanel", support::fuzz::readControlPanel);
}
