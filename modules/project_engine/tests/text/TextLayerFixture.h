// A text layer put on a test page: a new text object with its words,
// rendered for a 1000-pixel page, inserted on top and made current.
#pragma once

#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/TextLayer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace text_fixture {

// The layer as the page holds it.
inline tagLAYER& addTextLayer(ProjectEditWnd& view, const char* name, const char* string) {
    tagLAYER l{};
    l.text = OrloFieldFromHandle(NewTextObject());
    OrloTextSetStringWithUndo(OrloHandleFromField(l.text), string, 0);
    l.type = ORLO_LAYER_TEXT;
    l.visible = 1;
    l.opacity = 100;
    l.x = 100;
    l.y = 400;
    std::strncpy(l.name, name, sizeof l.name - 1);
    EXPECT_EQ(RenderTextLayer(&l, 1000), 1);
    EXPECT_EQ(view.InsertLayer(l, 0, 0), 0);
    view.SetCurrentLayer(0);
    auto* image = static_cast<LayeredImage*>(GlobalLock(view.Page()));
    GlobalUnlock(view.Page());
    return image->layers[0];
}

}  // namespace text_fixture
