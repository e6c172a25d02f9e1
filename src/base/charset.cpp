/*
 * strcasecmp ignores ASCII case only, so "UTF-8" matches while "utf8" gives Shift_JIS.
 */
#include "base/charset.h"

#include <strings.h>

namespace vantrel {

int scenarioCharsetCode(const std::string& name) {
    return strcasecmp(name.c_str(), "utf-8") == 0 ? kUtf8 : kShiftJis;
}

}  // namespace vantrel
