#pragma once

#include "updater/updater_dialogs.h"

namespace vantrel {

// Dialogs as SDL message boxes when a display is there (SDL is loaded at run
// time); without one, or when SDL or a box is not available, the terminal
// dialogs take over.
class CSdlDialogs : public IUpdaterDialogs {
  public:
    bool askYesNo(const std::string& caption, const std::string& text) override;
    void showMessage(const std::string& caption, const std::string& text) override;

  private:
    CTerminalDialogs m_terminal;
};

}  // namespace vantrel
