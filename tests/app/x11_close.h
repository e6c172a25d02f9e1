#pragma once

#include <string>

namespace vantrel::test {

// Waits up to `timeoutMs` for a top-level X window titled `title` to appear
// and asks it to close (WM_DELETE_WINDOW), as a window manager does when the
// user clicks the close button. False when no such window appeared.
bool closeWindowTitled(const std::string& title, int timeoutMs);

}  // namespace vantrel::test
