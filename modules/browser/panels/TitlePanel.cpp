/*
 * Default title panel answers, for kinds that override only what they show.
 */
#include "TitlePanel.h"

namespace browser {

int TitlePanel::RefreshParts(int, int, int) { return 1; }
int TitlePanel::SetTitleMode(int) { return 0; }
int TitlePanel::SetTitleSuffix(const char*) { return 0; }

}  // namespace browser
