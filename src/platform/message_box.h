#pragma once

#include <string>

namespace vantrel {

enum class MessageBoxIcon { None, Error };

// Shows a message box with an OK button and waits for it. Without a display
// (headless runs), or when the box cannot be shown, the text goes to the log
// (level 0) and to standard error instead.
void showMessageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon = MessageBoxIcon::None);

// Writes a start-up problem to the log (level 0) and to standard error.
void reportToConsole(const std::string& text);

}  // namespace vantrel
