#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window_messages.h"

namespace vantrel {

class CLinkableTextRenderer;
class CWindow;

// Text typed straight into a message layer.
class IIme {
  public:
    using ChangeHandler = std::function<void(const std::string&)>;
    using EnterHandler = std::function<void()>;

    virtual ~IIme() = default;
    // Starts taking text into `renderer`, beginning with `text`.
    virtual void begin(CLinkableTextRenderer* renderer, const std::string& text) = 0;
    virtual std::string getText() const = 0;
    virtual void setChangeHandler(ChangeHandler handler) = 0;
    virtual void setEnterHandler(EnterHandler handler) = 0;
    // A message of the main window; false when it was taken (`result` is
    // then the answer).
    virtual bool handleMessage(CWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam,
                               LRESULT& result) = 0;
    virtual void redraw() = 0;
    virtual void end() = 0;
};

// Text entry into a message layer with the input method: the committed
// text, then the composition underlined, then "_" as the cursor or, while
// the input method offers candidates, a new line with each candidate (the
// selected one in brackets), all laid out by the layer's own text renderer.
// Fed by the main window's character and input-method messages through a
// message hook. Backspace removes the last whole character; Enter calls the
// change and enter handlers and ends the input.
class CIme : public IIme {
  public:
    // `window` is the main window; `charset` the scenario's.
    CIme(CWindow* window, int charset) : m_window(window), m_charset(charset) {}
    ~CIme() override;
    CIme(const CIme&) = delete;
    CIme& operator=(const CIme&) = delete;

    void begin(CLinkableTextRenderer* renderer, const std::string& text) override;
    std::string getText() const override { return m_text; }
    void setChangeHandler(ChangeHandler handler) override { m_change = std::move(handler); }
    void setEnterHandler(EnterHandler handler) override { m_enter = std::move(handler); }
    bool handleMessage(CWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void redraw() override;
    void end() override;

    bool finished() const { return m_finished; }
    const std::string& composition() const { return m_composition; }
    const std::vector<std::string>& candidates() const { return m_candidates; }

  private:
    void readCandidates();

    CWindow* m_window;
    int m_charset;
    CLinkableTextRenderer* m_renderer = nullptr;
    std::string m_text;
    ChangeHandler m_change;
    EnterHandler m_enter;
    bool m_finished = false;
    bool m_imeOpen = false;
    bool m_hooked = false;
    // Scenario character set, as the text.
    std::string m_composition;
    std::vector<std::string> m_candidates;
    int m_selected = 0;
};

}  // namespace vantrel
