/*
 * Puts the input into a file, since the panel takes a path, and drives the tree through loading,
 * expanding, walking, searching and freeing. The results are not compared with anything; the run
 * only shows whether the calls survive the input. Only a file that cannot be opened skips the
 * work.
 */
#include "ControlPanelFuzz.h"

#include "support/ControlPanelXml.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace support::fuzz {

int readControlPanel(const uint8_t* data, size_t size) {
    const char* dir = std::getenv("LH_TEMP_DIR");
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    std::string host = std::string(dir && *dir ? dir : "/tmp") + "/panel-fuzz-" + std::to_string(getpid()) + ".xml";
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string windows = "Z:" + host;
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    {
        ControlPanelXml panel(windows.c_str());
        panel.LoadTree();
        // Opening a branch reads the file again; a bounded walk keeps each
        // input fast however deep the document nests.
        int visited = 0;
        for (ControlPanelItem* item = panel.Root(); item && visited < 2000; ++visited) {
            // Expanded before the step onwards, so that the walk can go down into the branch just
            // opened.
            if (item->style & ControlPanelItem::kCanExpand)
                panel.ExpandItem(item);
            panel.IsItemVisible(item);
            item = panel.NextItem(item, 1);
        }
        panel.FindLongestText();
        panel.FindItem("PANELBUTTON0_1", nullptr);
        if (ControlPanelItem* root = panel.Root()) {
            panel.FindExpandedChild(root);
            panel.ToggleItem(root);
        }
        panel.FreeTree();
    }
    std::remove(host.c_str());
    return 0;
}

}  // namespace support::fuzz
