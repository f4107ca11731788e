// One of the library files that stand beside the player in an exported
// folder: it answers the file's name, and nothing uses more of it.
extern "C" __attribute__((visibility("default"))) const char* LhPlayerCompanionName() { return LH_COMPANION_NAME; }
