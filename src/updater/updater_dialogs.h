#pragma once

#include <cstdio>
#include <string>

namespace vantrel {

// The updater's two questions to the user: the Yes/No question before the
// first download and the closing message.
class IUpdaterDialogs {
  public:
    virtual ~IUpdaterDialogs() = default;
    // True for Yes.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    virtual void showMessage(const std::string& caption, const std::string& text) = 0;
};

// Dialogs without a display: texts go to `out` (standard error); the question
// is asked on the terminal when `in` is one and is otherwise answered No, so
// that nothing changes without consent.
class CTerminalDialogs : public IUpdaterDialogs {
  public:
    CTerminalDialogs(std::FILE* in = stdin, std::FILE* out = stderr) : m_in(in), m_out(out) {}
    bool askYesNo(const std::string& caption, const std::string& text) override;
    void showMessage(const std::string& caption, const std::string& text) override;

  private:
    std::FILE* m_in;
    std::FILE* m_out;
};

// True for the answers taken as Yes: y, yes (any letter case) and はい.
bool isYesAnswer(const std::string& line);

}  // namespace vantrel
