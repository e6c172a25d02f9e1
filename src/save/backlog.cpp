#include "save/backlog.h"

#include <algorithm>

#include "text/layout/linkable_text_renderer.h"
#include "text/message/font_parameters.h"

namespace vantrel {

namespace {
const char* const kAnnotation = "annotation";

bool isFontBlock(const CScriptBlock& block) {
    const std::string_view name = block.name();
    return name == "font" || name == "/font" || name == "fontinit";
}
}  // namespace

CBackLog::CBackLog(Dispatcher dispatcher) : m_dispatcher(std::move(dispatcher)) {}

CBackLog::~CBackLog() = default;

int CBackLog::tweenKind(int listType) {
    switch (listType) {
        case kTweenBacklogUpIn:
            return kUpIn;
        case kTweenBacklogUpOut:
            return kUpOut;
        case kTweenBacklogDownIn:
            return kDownIn;
        case kTweenBacklogDownOut:
            return kDownOut;
        default:
            return -1;
    }
}

void CBackLog::addPage(const FontStack& fonts, const BlockList& blocks, bool includeFont,
                       const std::string& annotation) {
    // 1. A page without text is not a page the player read.
    if (std::none_of(blocks.begin(), blocks.end(),
                     [](const CScriptBlock& b) { return b.name() == "print"; }))
        return;
    // 2. The oldest page goes first when the backlog is full.
    if (m_pageBlocks.size() >= kMaxPages) {
        m_pageFonts.pop_front();
        m_pageBlocks.pop_front();
        // A page being shown moves down with the pages.
        if (m_pageIndex > 0) --m_pageIndex;
    }
    // 3.
    FontStack& pageFonts = m_pageFonts.emplace_back();
    BlockList& pageBlocks = m_pageBlocks.emplace_back();
    if (includeFont) {
        // 4. The page keeps its font tags. A `/font` that closes a font
        //    opened before the page needs the states under it, so the page
        //    keeps the top (unmatched + 1) states of the stack it began with.
        pageBlocks = blocks;
        if (!fonts.empty()) {
            size_t unmatched = 0;
            size_t depth = 0;
            for (const CScriptBlock& block : blocks) {
                if (block.name() == "font") {
                    ++depth;
                } else if (block.name() == "/font") {
                    if (depth == 0)
                        ++unmatched;
                    else
                        --depth;
                }
            }
            const size_t keep = std::min(unmatched + 1, fonts.size());
            pageFonts.assign(fonts.end() - static_cast<std::ptrdiff_t>(keep), fonts.end());
        }
    } else {
        // 5.
        for (const CScriptBlock& block : blocks)
            if (!isFontBlock(block)) pageBlocks.push_back(block);
    }
    // 6.
    if (!annotation.empty())
        for (CScriptBlock& block : pageBlocks)
            if (block.name() == "print") block.set(kAnnotation, annotation);
}

void CBackLog::clear() {
    m_pageFonts.clear();
    m_pageBlocks.clear();
    // A page being shown stays on screen; paging from it finds no page.
    m_pageIndex = -1;
}

bool CBackLog::enterBacklog(const std::shared_ptr<CLinkableTextRenderer>& layer) {
    if (!layer || m_pageBlocks.empty()) return true;
    m_layer = layer;
    m_pageIndex = static_cast<int>(m_pageBlocks.size()) - 1;
    layer->clear();
    showPage(static_cast<size_t>(m_pageIndex), *layer);
    layer->showNew(TweenInfoList(), false);
    return false;
}

void CBackLog::turnTo(size_t index, const TweenInfoList& out, const TweenInfoList& in) {
    auto layer = m_layer.lock();
    if (!layer || index >= m_pageBlocks.size()) return;
    // The page shown runs the out tweens under the new page.
    layer->clear(out);
    m_pageIndex = static_cast<int>(index);
    showPage(index, *layer);
    layer->showNew(in, false);
}

bool CBackLog::pageUp() {
    if (!isShowing() || m_pageIndex <= 0) return true;
    turnTo(static_cast<size_t>(m_pageIndex - 1), m_tweens[kUpOut], m_tweens[kUpIn]);
    return false;
}

bool CBackLog::pageDown() {
    if (!isShowing() || m_pageIndex < 0 ||
        static_cast<size_t>(m_pageIndex) + 1 >= m_pageBlocks.size())
        return true;
    turnTo(static_cast<size_t>(m_pageIndex + 1), m_tweens[kDownOut], m_tweens[kDownIn]);
    return false;
}

void CBackLog::leaveBacklog() {
    if (auto layer = m_layer.lock()) layer->clear(m_tweens[kDownOut]);
    m_layer.reset();
    m_pageIndex = -1;
}

void CBackLog::showPage(size_t index, CLinkableTextRenderer& layer) {
    const FontStack& fonts = m_pageFonts[index];
    // 1. The page begins in its own font; a page kept without fonts begins
    //    in the layer's, which the stack then holds so that a voice item
    //    that changes the font can give it back.
    m_layoutFonts = fonts;
    if (m_layoutFonts.empty())
        m_layoutFonts.emplace_back(layer.getProperty());
    else
        layer.setProperty(m_layoutFonts.back().get());
    m_inRuby = false;
    m_rubyBase.clear();
    m_rubyText.clear();
    auto pushFont = [&](const CScriptBlock& block) {
        CProperty property = layer.getProperty();
        applyFontParameters(block, property);
        layer.setProperty(property);
        m_layoutFonts.emplace_back(property);
    };
    auto popFont = [&] {
        if (m_layoutFonts.size() <= 1) return;
        m_layoutFonts.pop_back();
        layer.setProperty(m_layoutFonts.back().get());
    };
    // 2. A page laid out in a smaller layer than it was written in loses
    //    what does not fit; addText and addBlock refuse it.
    for (const CScriptBlock& block : m_pageBlocks[index]) {
        const std::string_view name = block.name();
        if (name == "print") {
            if (m_inRuby)
                m_rubyBase += block.get("data");
            else
                layer.addText(std::string(block.get("data")));
        } else if (name == "rt") {
            layer.newLine();
        } else if (name == "font") {
            pushFont(block);
        } else if (name == "/font") {
            popFont();
        } else if (name == "ruby") {
            if (!m_inRuby) {
                m_inRuby = true;
                m_rubyBase.clear();
                m_rubyText = std::string(block.get("text"));
            }
        } else if (name == "/ruby") {
            if (m_inRuby) {
                layer.addBlock(m_rubyBase, m_rubyText);
                m_inRuby = false;
            }
        } else if (name == "voice") {
            pushFont(block);
            // The item's action holds copies only: the layer may keep the
            // item after this backlog has been replaced by a loaded one.
            std::weak_ptr<CLinkableTextRenderer> weakLayer = m_layer;
            Dispatcher dispatcher = m_dispatcher;
            layer.beginLink(block, [dispatcher, weakLayer](const CScriptBlock& voice) {
                if (dispatcher) dispatcher(voice);
                // A click turns every link off; the other voices of the page
                // stay playable.
                if (auto shown = weakLayer.lock()) shown->enableLinks();
            });
        } else if (name == "/voice") {
            layer.endLink();
            popFont();
        }
    }
    layer.endLink();
    layer.enableLinks();
}

}  // namespace vantrel
