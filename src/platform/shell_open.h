#pragma once

#include <string>

namespace vantrel {

// Opens a document, program or URL with the desktop's default handler:
// `xdg-open` is started with `target` as its one argument, without a shell in
// between. A target that begins with '-' is passed as "./" + target so that it
// cannot be read as an option. Returns true when the program could not be
// started.
bool openWithDesktop(const std::string& target);

// Collects the exit status of handlers that have ended, so that no finished
// child process lingers. Cheap when there are none; called once per frame.
void reapDesktopHandlers();

}  // namespace vantrel
