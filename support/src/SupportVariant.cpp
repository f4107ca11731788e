/*
 * Holds one process-wide variant that callers read by reference; null restores the default.
 */
#include "support/SupportVariant.h"

namespace {
SupportVariant g_variant = kDefaultSupportVariant;
}

void SetSupportVariant(const SupportVariant* variant) { g_variant = variant ? *variant : kDefaultSupportVariant; }

const SupportVariant& GetSupportVariant() { return g_variant; }
