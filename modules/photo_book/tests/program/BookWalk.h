// Paging through a photo book in the workspace on X11, as the walks read it:
// the film strip's cells, the photos each page shows.
#pragma once

#include "BookPhotos.h"
#include "ProgramScreen.h"
#include "XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace book_walk {

using namespace host::testing;
using book_photos::near;

// The project manager's own start-up panel switched off in the sandbox's
// per-user settings, so that the program comes up in the photo book.
inline void skipProjectsPanel() {
    const std::filesystem::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    std::filesystem::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
}

// Grabs the X screen into `pic` until `done` holds for it (30 s at most).
inline bool waitForScreen(const XScreen& xs, Picture& pic, const std::function<bool(const Picture&)>& done) {
    return waitFor([&] {
        pic = xs.grab();
        return !pic.pixels.empty() && done(pic);
    });
}

// From the cover, "NextPage" through every page of the book the workspace
// shows (main window at `o`): the photos found on the pages, page after
// page and left to right, as indexes into `colours` (flat colours of the
// photos). Screenshots are named PREFIX_book_x11.png and PREFIX_pageN_x11.png.
inline void photosPageByPage(const XScreen& xs, POINT o, const std::vector<uint32_t>& colours,
                             const std::string& prefix, std::vector<int>* order) {
    Picture pic;
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done) { return waitForScreen(xs, pic, done); };
    auto click = [](POINT q) {
        return xdo("mousemove " + std::to_string(q.x) + " " + std::to_string(q.y) + " sleep 0.2 click 1");
    };
        // The film strip's cells (one per page, black when empty) and the page view.
        constexpr int kCellY = 526, kCellX0 = 224, kCellStep = 58, kCellsShown = 8;
        auto cellPoint = [&](int i) { return POINT{o.x + kCellX0 + kCellStep * i, o.y + kCellY}; };
        auto pagesIn = [&](const Picture& s) {
            int n = 0;
            while (n < kCellsShown && !near(s.at(cellPoint(n).x, cellPoint(n).y), 0x000000, 12))
                ++n;
            return n;
        };
        const int vx0 = o.x + 146, vy0 = o.y + 95, vx1 = o.x + 740, vy1 = o.y + 425;
        // The photos a page shows, left to right.
        auto onPage = [&](const Picture& s) {
            std::vector<std::pair<int, int>> seen;
            for (std::size_t i = 0; i < colours.size(); ++i) {
                const Box b = nearBoxOf(s, colours[i], vx0, vy0, vx1, vy1, 10);
                if (!b.empty() && b.width() >= 20 && b.height() >= 20)
                    seen.emplace_back(b.left, int(i));
            }
            std::sort(seen.begin(), seen.end());
            std::vector<int> out;
            for (const auto& e : seen)
                out.push_back(e.second);
            return out;
        };
        int pages = 0;
        ASSERT_TRUE(waitUntil([&](const Picture& s) { return (pages = pagesIn(s)) >= 2 && !onPage(s).empty(); }))
            << "the book with photos";
        xs.screenshot(prefix + "_book_x11.png");

        // The film strip frames the cell of the page shown.
        auto framedCell = [&](const Picture& s, int i) {
            const POINT q = cellPoint(i);
            int n = 0;
            for (int y = q.y - 30; y < q.y + 30; ++y)
                for (int x = q.x - 30; x < q.x + 30; ++x)
                    n += near(s.at(x, y), 0x5860FF, 40) ? 1 : 0;
            return n > 60;
        };

        // From the cover, "NextPage" through every page: the photos in their
        // order. The strip frames the new page before the view has drawn it, and
        // no two pages running hold the same photos, so each step waits for the
        // strip and for other photos in the view.
        if (!framedCell(pic, 0)) {
            const std::vector<int> before = onPage(pic);
            ASSERT_EQ(click(cellPoint(0)), 0);
            ASSERT_TRUE(waitUntil([&](const Picture& s) {
                return framedCell(s, 0) && onPage(s) != before;
            })) << "the cover";
        }
        *order = onPage(pic);
        xs.screenshot(prefix + "_page0_x11.png");
        constexpr POINT kNextPage = {573, 478};
        for (int page = 1; page < pages; ++page) {
            const std::vector<int> before = onPage(pic);
            ASSERT_EQ(click(POINT{o.x + kNextPage.x, o.y + kNextPage.y}), 0);
            ASSERT_TRUE(waitUntil([&](const Picture& s) {
                return framedCell(s, page) && !framedCell(s, page - 1) && onPage(s) != before;
            })) << "page " << page;
            for (int i : onPage(pic))
                order->push_back(i);
            xs.screenshot(prefix + "_page" + std::to_string(page) + "_x11.png");
        }
}

}  // namespace book_walk
