// How long a test waits for a state to come. A start under the sanitizers on
// a loaded machine takes tens of seconds; a state that comes ends the wait at
// once.
#pragma once

#include <chrono>

namespace lh::testing {

inline constexpr std::chrono::seconds kStatePatience{120};

}  // namespace lh::testing
