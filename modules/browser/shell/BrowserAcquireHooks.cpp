/*
 * Keeps one shared set of entries; setting it replaces every entry at once.
 */
#include "BrowserAcquireHooks.h"

namespace browser {

namespace {

AcquireHooks& hooks() {
    static AcquireHooks value;
    return value;
}

}  // namespace

void SetAcquireHooks(const AcquireHooks& value) { hooks() = value; }

const AcquireHooks& GetAcquireHooks() { return hooks(); }

}  // namespace browser
