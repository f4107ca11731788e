/*
 * Checks what the source manager's entry point answers when it has no source to offer. One
 * application identity runs through the calls: open, ask for sources in several ways, address a
 * source that was never opened, close. After the refusals and empty listings the condition code is
 * read back at once.
 */
#include "twain/twain.h"

#include <gtest/gtest.h>

namespace {

TW_UINT16 conditionAfter(TW_IDENTITY* app) {
    // The 99 cannot pass for a condition the manager was expected to write.
    TW_STATUS status = {99, 99};
    EXPECT_EQ(DSM_Entry(app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    return status.ConditionCode;
}

TEST(TwainSourceManager, OpensButKnowsNoSource) {
    TW_IDENTITY app = {};
    TW_IDENTITY source = {};
    EXPECT_EQ(DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);

    struct Case {
        TW_UINT16 message;
        TW_UINT16 result;
        TW_UINT16 condition;
    } cases[] = {
        {MSG_GETFIRST, TWRC_ENDOFLIST, TWCC_SUCCESS},
        {MSG_GETNEXT, TWRC_ENDOFLIST, TWCC_SUCCESS},
        {MSG_GETDEFAULT, TWRC_FAILURE, TWCC_NODS},
        {MSG_OPENDS, TWRC_FAILURE, TWCC_NODS},
        {MSG_USERSELECT, TWRC_FAILURE, TWCC_NODS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, c.message, &source), c.result);
        EXPECT_EQ(conditionAfter(&app), c.condition);
    }
    // Events are never a source's, and nothing reaches a source.
    TW_EVENT event = {};
    EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_OPENDS, nullptr), TWRC_FAILURE);
    // The missing source decides the answer, although the message does not belong to
    // DAT_USERINTERFACE either.
    EXPECT_EQ(conditionAfter(&app), TWCC_NODS);

    EXPECT_EQ(DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_SUCCESS);
    // Closing a manager that is not open is a protocol error.
    EXPECT_EQ(DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_FAILURE);
    // Without an application identity even opening is refused.
    EXPECT_EQ(DSM_Entry(nullptr, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_FAILURE);
}

}  // namespace
