/*
 * Builds the font renderer for an engine-drawn control: one fontconfig face under a renderer that
 * paints onto the stage's surfaces, set to the scenario character set before the face name is
 * converted and chosen.
 */
#include "widget/widget_fonts.h"

#include <algorithm>

#include "graphics/stage/stage.h"
#include "text/font_renderer.h"
#include "text/fontconfig_font.h"
#include "widget/edit_box.h"

namespace vantrel {

namespace {
constexpr int kDefaultCharsetGdi = 1;  // DEFAULT_CHARSET
}

std::shared_ptr<CFontRenderer> makeWidgetFonts(CStage& stage, int charset,
                                               const std::string& faceUtf8, int height) {
    CFontRenderer::FontList fonts{std::make_shared<CFontconfigFont>()};
    auto renderer = std::make_shared<CFontRenderer>(std::move(fonts), stage.GetSurfaceFactory());
    renderer->setCharset(charset);
    // The size is passed as a byte, so the height is clamped first: 0 becomes 1 and 300 becomes
    // 255.
    const auto size = static_cast<uint8_t>(std::clamp(height, 1, 255));
    // A true result from setFont means the face was not set, and the caller gets null.
    if (renderer->setFont(widgetTextFromUtf8(faceUtf8, charset), kDefaultCharsetGdi, size, false,
                          false, false, false))
        return nullptr;
    return renderer;
}

}  // namespace vantrel
