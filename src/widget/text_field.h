#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/window_messages.h"
#include "widget/edit_box.h"

namespace vantrel {

class CFontRenderer;
class CStage;
class CWidgetCanvas;
class CWindow;

// A single-line text field placed over the game view.
class ITextField {
  public:
    using ChangeHandler = std::function<void(const std::string&)>;
    using EnterHandler = std::function<void()>;

    virtual ~ITextField() = default;
    // Shows the field at (x, y), width x height game pixels; a non-empty
    // `text` replaces its text. True on failure.
    virtual bool show(int x, int y, int width, int height, const std::string& text) = 0;
    virtual int x() const = 0;
    virtual int y() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual std::string getText() const = 0;
    virtual void setChangeHandler(ChangeHandler handler) = 0;
    virtual void setEnterHandler(EnterHandler handler) = 0;
};

// The text field drawn by the engine over the game view, in game
// coordinates (so it follows the letterbox when the window is resized),
// fed by the main window's key, character, input-method and mouse messages
// through a message hook. It holds the focus while it exists.
//
// The change handler receives the text after every edit; Enter calls the
// enter handler once more than kEnterDelay ms have passed since the field
// was first shown (an Enter still held from the tag that opened it does not
// end it).
class CTextField : public ITextField {
  public:
    static constexpr uint32_t kEnterDelay = 1000;

    // `clock` gives the engine's milliseconds; `charset` is the scenario's.
    CTextField(CWindow* window, CStage& stage, int charset, std::function<uint32_t()> clock);
    ~CTextField() override;
    CTextField(const CTextField&) = delete;
    CTextField& operator=(const CTextField&) = delete;

    bool show(int x, int y, int width, int height, const std::string& text) override;
    int x() const override { return m_x; }
    int y() const override { return m_y; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    std::string getText() const override { return m_box.text(); }
    void setChangeHandler(ChangeHandler handler) override { m_change = std::move(handler); }
    void setEnterHandler(EnterHandler handler) override { m_enter = std::move(handler); }

  private:
    // The message hook: false when the field took the message.
    bool handleMessage(uint32_t message, WPARAM wParam, LPARAM lParam);
    void redraw();
    // A client position in the field's own coordinates.
    void toLocal(LPARAM lParam, int& x, int& y) const;
    void changed();

    CWindow* m_window;
    CStage& m_stage;
    int m_charset;
    std::function<uint32_t()> m_clock;
    std::string m_overlayId;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    bool m_shown = false;
    uint32_t m_created = 0;
    CEditBox m_box;
    std::shared_ptr<CFontRenderer> m_fonts;
    std::unique_ptr<CWidgetCanvas> m_canvas;
    ChangeHandler m_change;
    EnterHandler m_enter;
};

}  // namespace vantrel
