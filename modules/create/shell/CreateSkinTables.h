// The create module's static skin data, used as the test data of the skin tables.
#pragma once

#include "support/SkinTables.h"

const SkinModuleTables& CreateModuleSkinTables();
