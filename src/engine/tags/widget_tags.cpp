// The widget tags: `ime` (a text field over the game view, or text typed
// into the current message layer), `dialog`, `slider` and `uidel`.
#include <memory>
#include <string>

#include "base/charset.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/surface_manager.h"
#include "platform/game_window.h"
#include "text/layout/linkable_text_renderer.h"
#include "widget/dialog.h"
#include "widget/ime.h"
#include "widget/text_field.h"
#include "widget/ui_slider.h"
#include "widget/widget_canvas.h"

namespace vantrel {

namespace {
// Logged by tagSlider whenever the slider is not made, whether a parameter is missing or
// CUISlider::create returns nothing.
const char* const kSliderParameters = "パラメータが不足しているか、間違っています。";
const char* const kNoTextEntry = "文字入力を開始できません。";
}  // namespace

// Any earlier text entry is retired first, so at most one field or IME is live at a time. Type
// "field" places a CTextField over the game view at left/top/width/height; any other type types
// into the current message layer through CIme. Both share the same handlers: each change writes
// the text to varname (skipped when varname is empty), and Enter ends the entry and resumes the
// scenario.
void CVantrel::tagIme(CScriptBlock& block, bool replay) {
    // Text entry is not saved, so a loaded game has none to rebuild.
    if (replay) return;
    // False: the earlier entry is dropped without leaving the wait status, because a new wait is
    // set below.
    endTextEntry(false);
    const std::string varname(block.get("varname"));
    const std::string initial(block.get("default"));
    auto change = [this, varname](const std::string& text) {
        if (!varname.empty()) m_variables.setString(varname, text);
    };
    auto enter = [this] { endTextEntry(true); };
    if (block.get("type") == "field") {
        if (!m_stage || !m_window) {
            textTagMessage(1, block, kNoTextEntry);
            return;
        }
        auto field = std::make_unique<CTextField>(m_window, *m_stage, m_charset,
                                                  [this] { return systemTime(); });
        field->setChangeHandler(change);
        field->setEnterHandler(enter);
        // show reports failure with true; the field is then dropped unstored and the status stays
        // as it was.
        if (field->show(block.getInt("left"), block.getInt("top"), block.getInt("width"),
                        block.getInt("height"), initial)) {
            textTagMessage(1, block, kNoTextEntry);
            return;
        }
        m_textField = std::move(field);
    } else {
        CLinkableTextRenderer* text = currentText();
        if (!text || !m_window) {
            textTagMessage(1, block, kNoTextEntry);
            return;
        }
        auto ime = std::make_unique<CIme>(m_window, m_charset);
        ime->setChangeHandler(change);
        ime->setEnterHandler(enter);
        ime->begin(text, initial);
        m_ime = std::move(ime);
    }
    // Waits without a time or a condition: Enter ends it.
    m_caret.clearWait();
    setStatus(kWait);
}

// Widgets are moved into m_retiredWidgets, not destroyed here. The Enter handler calls this from
// inside the widget, so the widget must outlive that call. removeWidgets frees them later.
void CVantrel::endTextEntry(bool resume) {
    if (m_textField) m_retiredWidgets.push_back(std::shared_ptr<void>(std::move(m_textField)));
    if (m_ime) {
        m_ime->end();
        m_retiredWidgets.push_back(std::shared_ptr<void>(std::move(m_ime)));
    }
    // Resumes only from kWait; if the status has moved on (for example to a dialog), it is left
    // alone.
    if (resume && m_caret.status == kWait) {
        m_caret.clearWait();
        setStatus(kRunning);
    }
}

// Replayed blocks are skipped, as for ime. The result handler stores the button code in varname
// and the typed text in the textfield variable (each only when named). It then closes the dialog
// and restores the status, but only if the status is still kDialog.
void CVantrel::tagDialog(CScriptBlock& block, bool replay) {
    if (replay) return;
    closeDialog();
    // Dialog problems have no messages: the scenario goes on.
    if (!m_stage || !m_window) return;
    const std::string varname(block.get("varname"));
    const std::string textVariable(block.get("textfield"));
    const int size = block.getInt("textfieldsize");
    auto dialog =
        std::make_unique<CDialog>(m_window, *m_stage, m_charset, [this] { return systemTime(); });
    auto result = [this, varname, textVariable, size](int code, const std::string& text) {
        if (!varname.empty()) m_variables.setNumber(varname, code);
        if (!textVariable.empty()) {
            // Cut to `size` whole characters when a size is given.
            size_t end = text.size();
            if (size > 0) {
                // Steps one character at a time by its byte length in the scenario charset.
                // Example: with two-byte characters, a 5-character text (10 bytes) and size 3 ends
                // at byte 6.
                size_t at = 0;
                for (int n = 0; n < size && at < text.size(); ++n)
                    at += characterLength(text, at, m_charset);
                end = at;
            }
            m_variables.setString(textVariable, text.substr(0, end));
        }
        closeDialog();
        if (m_caret.status == kDialog) restoreStatus();
    };
    // open reports failure with true; the dialog is then dropped and the status is not changed.
    if (dialog->open(std::string(block.get("title")), std::string(block.get("message")),
                     !varname.empty(), !textVariable.empty(), result))
        return;
    m_dialog = std::move(dialog);
    setStatus(kDialog);
}

void CVantrel::closeDialog() {
    if (m_dialog) m_retiredWidgets.push_back(std::shared_ptr<void>(std::move(m_dialog)));
}

// Needs width or height plus all eight names in kRequired. Width makes the slider horizontal, and
// wins when both are given. The knob starts at the variable's current value, and every move writes
// the new value back to var_name. Any failure, including a missing stage, gives the same message.
void CVantrel::tagSlider(CScriptBlock& block, bool) {
    static const char* const kRequired[] = {
        "id", "x", "y", "background_path", "controller_path", "var_min", "var_max", "var_name"};
    bool complete = block.has("width") || block.has("height");
    for (const char* name : kRequired) complete = complete && block.has(name);
    std::shared_ptr<CUISlider> slider;
    if (complete && m_stage) {
        CUISlider::Settings settings;
        settings.horizontal = block.has("width");
        settings.x = block.getInt("x");
        settings.y = block.getInt("y");
        settings.background = std::string(block.get("background_path"));
        settings.knob = std::string(block.get("controller_path"));
        settings.varMin = block.getInt("var_min");
        settings.varMax = block.getInt("var_max");
        const std::string variable(block.get("var_name"));
        settings.varNow = m_variables.getNumber(variable);
        slider = CUISlider::create(
            settings, m_stage->GetSurfaceManager(), *m_stage->GetLayerFactory(),
            [this, variable](int value) { m_variables.setNumber(variable, value); });
    }
    if (!slider) {
        textTagMessage(1, block, kSliderParameters);
        return;
    }
    // A slider already under this id goes.
    m_stage->GetSliders()[std::string(block.get("id"))] = slider;
}

void CVantrel::tagUiDel(CScriptBlock& block, bool) {
    if (m_stage) m_stage->GetSliders().erase(std::string(block.get("id")));
}

// Order matters: endTextEntry and closeDialog push their widgets into m_retiredWidgets, and the
// clear that follows frees them together with any retired earlier.
void CVantrel::removeWidgets() {
    endTextEntry(false);
    closeDialog();
    m_retiredWidgets.clear();
    if (m_stage) m_stage->GetSliders().clear();
}

}  // namespace vantrel
