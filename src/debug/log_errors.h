#pragma once

#include <cstdint>

namespace vantrel {

// Lines of levels 0 and 1 the log has been given so far, whether or not any
// destination took them. The engine weighs a frame's errors against its
// block budget.
uint64_t logErrorCount();

}  // namespace vantrel
