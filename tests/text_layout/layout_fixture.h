#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "graphics/tween/tween.h"
#include "graphics/tween/tween_registry.h"
#include "text/font.h"
#include "text/font_renderer.h"
#include "text/layout/linkable_text_renderer.h"

namespace vantrel::test {

// The single-value tween of a registry handle (null when there is none).
inline TTween<int>* tweenOf(int handle) {
    return dynamic_cast<TTween<int>*>(FindTween(handle));
}

// A font of solid boxes with known metrics, so that layouts can be checked
// by position: codes below 0x80 advance size / 2, all others size; the cell
// is `size` high. '~' has no glyph.
class CBoxFont : public CFont {
  public:
    static constexpr uint16_t kMissing = '~';

    bool create(const std::string& face, int, uint8_t size, bool, bool) override {
        if (face.rfind("box", 0) != 0) return true;
        m_size = size;
        return false;
    }
    bool getGlyph(uint16_t code, CGlyphBitmap& glyph) override {
        if (code == kMissing) return true;
        const int advance = code < 0x80 ? m_size / 2 : m_size;
        if (code == 0x20 || code == 0x3000) {
            glyph = CGlyphBitmap::blank(advance, m_size);
            return false;
        }
        m_pixels.assign(size_t(m_size) * m_size, 255);
        glyph = CGlyphBitmap();
        glyph.pixels = m_pixels.data();
        glyph.advance = advance;
        glyph.cellHeight = m_size;
        glyph.xOffset = 1;
        glyph.yOffset = 1;
        glyph.width = advance - 2;
        glyph.rows = m_size - 2;
        glyph.bytesPerPixel = 1;
        glyph.pitch = advance;
        return false;
    }

  private:
    std::vector<uint8_t> m_pixels;
};

// A text renderer over the box font: UTF-8 text, base size 20 (full-width
// characters 20 wide, ASCII 10), ruby size 10, blocks 30 high, a text area of
// `width` x `height`.
class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CFontRenderer::clearCaches();
        makeRenderer(100, 300);
    }
    void TearDown() override {
        text.reset();
        DestroyTweens();
        CFontRenderer::clearCaches();
    }

    void makeRenderer(int width, int height, RendererPtr backEnd = nullptr) {
        fonts =
            std::make_shared<CFontRenderer>(CFontRenderer::FontList{std::make_shared<CBoxFont>()},
                                            std::make_shared<CSurfaceFactory>());
        text = std::make_shared<CLinkableTextRenderer>(
            fonts, std::make_shared<CLayerFactory>(std::move(backEnd)),
            std::make_shared<CSurfaceFactory>());
        text->setCharset(2);
        CProperty p = text->getProperty();
        p.face = p.rubyface = "box";
        p.size = 20;
        p.rubysize = 10;
        p.width = width;
        p.height = height;
        text->setProperty(p);
    }
    void setProperty(const std::function<void(CProperty&)>& change) {
        CProperty p = text->getProperty();
        change(p);
        text->setProperty(p);
    }

    const CTextRenderer::LineList& lines() const { return text->getLines(); }
    const CTextRenderer::BlockPtr& block(size_t line, size_t index) const {
        return lines().at(line)->getBlocks().at(index);
    }
    // The blocks' base texts of line `line` are checked through their
    // character counts and x positions.
    std::vector<int> xs(size_t line) {
        if (!text->isLaidOut()) text->layout();
        std::vector<int> out;
        for (const auto& b : lines().at(line)->getBlocks()) out.push_back(b->GetLeft());
        return out;
    }
    size_t blockCount(size_t line) const { return lines().at(line)->getBlocks().size(); }

    std::shared_ptr<CFontRenderer> fonts;
    std::shared_ptr<CLinkableTextRenderer> text;
};

}  // namespace vantrel::test
