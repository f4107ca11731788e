/*
 * Keeps a table of makers that registration fills and panel creation searches by exact name, plus
 * one separate saver pointer. A maker must be registered before its panel is requested, since a
 * miss just yields null.
 */
#include "BrowserScreenParts.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace browser {

namespace {

std::vector<std::pair<std::string, PanelMaker>>& makers() {
    // Built on first call, so even another file's static initializer can register.
    static std::vector<std::pair<std::string, PanelMaker>> table;
    return table;
}

}  // namespace

void SetPanelMaker(const char* screenName, PanelMaker maker) {
    if (!screenName)
        return;
    auto& table = makers();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->first == screenName) {
            if (maker)
                it->second = maker;
            else
                table.erase(it);
            // Must leave here: erase invalidates the iterator, and names are unique anyway.
            return;
        }
    }
    // Removing an unregistered name does nothing.
    if (maker)
        table.emplace_back(screenName, maker);
}

namespace {
SearchAlbumSaver g_SearchAlbumSaver = nullptr;
}  // namespace

void SetSearchAlbumSaver(SearchAlbumSaver saver) { g_SearchAlbumSaver = saver; }
SearchAlbumSaver GetSearchAlbumSaver() { return g_SearchAlbumSaver; }

SkinPanel* MakePanel(const char* screenName) {
    if (!screenName)
        return nullptr;
    for (const auto& [name, maker] : makers())
        if (name == screenName)
            return maker(screenName);
    return nullptr;
}

}  // namespace browser
