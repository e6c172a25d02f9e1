/*
 * Adds clickable links to the text renderer. While a link is open, each created character gets an
 * additive white highlight layer at alpha 0, plus click and rollover handlers that set flags on
 * the character. placeBlock collects the placed characters into the open link. On each
 * ProcessEvents, stepLink reads those flags: a click disables all links and runs the action,
 * hovering starts an endless alpha pulse tween, and leaving lets the pulse run back to 0. The copy
 * constructor rebuilds the links against the copied characters through the old-to-new character
 * map.
 */
#include "text/layout/linkable_text_renderer.h"

#include "graphics/tween/tween.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {

using CLinkableOneChar = CLinkableTextRenderer::CLinkableOneChar;

// -------------------------------------------------------- CLinkableOneChar

CLinkableOneChar::~CLinkableOneChar() {
    // The highlight tween runs without end; it goes with its character.
    if (m_tween != 0) StopTween(m_tween);
}

// Characters without a highlight layer stay disabled and get no handlers.
void CLinkableOneChar::installHandlers() {
    if (!m_highlight) return;
    m_enabled = true;
    // The highlight belongs to this character, so the handlers never outlive it.
    m_highlight->SetEventHandler(ILayer::EVENT_CLICK, [this] { m_clicked = true; });
    m_highlight->SetEventHandler(ILayer::EVENT_ROLLOVER, [this] { m_hover = true; });
    m_highlight->SetEventHandler(ILayer::EVENT_ROLLOUT, [this] { m_hover = false; });
}

void CLinkableOneChar::removeHandlers() {
    if (!m_highlight) return;
    m_enabled = false;
    // Handlers are replaced with no-op lambdas rather than being cleared.
    const ILayer::EventHandler nothing = [] {};
    m_highlight->SetEventHandler(ILayer::EVENT_CLICK, nothing);
    m_highlight->SetEventHandler(ILayer::EVENT_ROLLOVER, nothing);
    m_highlight->SetEventHandler(ILayer::EVENT_ROLLOUT, nothing);
}

std::shared_ptr<CTextRenderer::COneChar> CLinkableOneChar::cloneChar() const {
    auto copy = std::make_shared<CLinkableOneChar>(*this);
    // The copy must not share the original's tween ids, or one would stop the other's tween. Click
    // and hover state start fresh.
    copy->m_tweens.clear();
    copy->m_tween = 0;
    copy->m_clicked = false;
    copy->m_hover = false;
    if (m_display) copy->m_display = std::dynamic_pointer_cast<ILayer>(m_display->Clone(true));
    if (m_highlight) {
        copy->m_highlight = std::dynamic_pointer_cast<ILayer>(m_highlight->Clone(true));
        if (copy->m_highlight) {
            // A cloned highlight starts hidden. Its handlers are set again so that their lambdas
            // capture the copy and not the original character.
            copy->m_highlight->SetAlpha(0);
            if (m_enabled)
                copy->installHandlers();
            else
                copy->removeHandlers();
        }
    }
    return copy;
}

void CLinkableOneChar::ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) {
    COneChar::ProcessEvents(matrix, opacity, flags);
    // The highlight receives events after the glyph, so clicks on its area reach this character's
    // handlers.
    if (m_highlight) m_highlight->ProcessEvents(matrix, opacity);
}

void CLinkableOneChar::Draw(const CMatrix2D& matrix, float opacity, int flags) {
    COneChar::Draw(matrix, opacity, flags);
    // The highlight is drawn after the glyph, so in add mode it brightens the glyph.
    if (m_highlight) m_highlight->ProcessDraw(matrix, opacity);
}

// --------------------------------------------------- CLinkableTextRenderer

CLinkableTextRenderer::CLinkableTextRenderer(std::shared_ptr<CFontRenderer> fonts,
                                             std::shared_ptr<ILayerFactory> layers,
                                             std::shared_ptr<ISurfaceFactory> surfaces)
    : CTextRenderer(std::move(fonts), std::move(layers), std::move(surfaces)) {}

CLinkableTextRenderer::CLinkableTextRenderer(const CLinkableTextRenderer& other, bool copyState,
                                             CharMap map)
    : CTextRenderer(other, copyState, &map),
      m_linksEnabled(other.m_linksEnabled),
      m_action(other.m_action) {
    // Without copied state the copy starts with no links and no open link, but it keeps the
    // enabled flag and the default action.
    if (!copyState) return;
    for (const LinkPtr& link : other.m_links) {
        auto copy = std::make_shared<COneLink>(link->m_record, link->m_action);
        for (const LinkCharPtr& c : link->m_chars) {
            const auto found = map.find(c.get());
            // A character missing from the map, or mapped to one that is not linkable, is left out
            // of the copied link.
            if (found == map.end()) continue;
            if (auto linkable = std::dynamic_pointer_cast<CLinkableOneChar>(found->second))
                copy->m_chars.push_back(std::move(linkable));
        }
        m_links.push_back(std::move(copy));
    }
    m_linkOpen = other.m_linkOpen;
}

CLinkableTextRenderer::~CLinkableTextRenderer() {
    // Pulse tweens would otherwise keep running after the renderer is gone. The characters' own
    // destructors also stop any tween they still hold.
    stopHighlights();
}

DisplayObjectPtr CLinkableTextRenderer::Clone(bool copyState) {
    return std::shared_ptr<CLinkableTextRenderer>(new CLinkableTextRenderer(*this, copyState));
}

void CLinkableTextRenderer::beginLink(const CScriptBlock& record, LinkAction action) {
    // Opening a link closes any open one, so characters join only the newest link.
    endLink();
    m_links.push_back(std::make_shared<COneLink>(record, std::move(action)));
    m_linkOpen = true;
}

void CLinkableTextRenderer::endLink() {
    m_linkOpen = false;
}

void CLinkableTextRenderer::enableLinks() {
    // This only restores handlers. Highlights stay at whatever alpha disableLinks left them, which
    // is 0.
    for (const LinkPtr& link : m_links)
        for (const LinkCharPtr& c : link->m_chars)
            if (c->m_highlight) c->installHandlers();
}

void CLinkableTextRenderer::disableLinks() {
    for (const LinkPtr& link : m_links) {
        for (const LinkCharPtr& c : link->m_chars) {
            if (!c->m_highlight) continue;
            c->m_clicked = false;
            c->m_hover = false;
            // Zeroing the id after stopping keeps the destructor and later stops from touching a
            // tween that is already gone.
            if (c->m_tween != 0) StopTween(c->m_tween);
            c->m_tween = 0;
            c->m_highlight->SetAlpha(0);
            c->removeHandlers();
        }
    }
}

void CLinkableTextRenderer::stopHighlights() {
    for (const LinkPtr& link : m_links) {
        for (const LinkCharPtr& c : link->m_chars) {
            if (c->m_tween != 0) StopTween(c->m_tween);
            c->m_tween = 0;
        }
    }
}

bool CLinkableTextRenderer::placeBlock(const BlockPtr& block) {
    // Characters join the open link only when the base placement returns false. They are taken
    // from both the base row and the ruby row.
    if (CTextRenderer::placeBlock(block)) return true;
    if (m_linkOpen && !m_links.empty()) {
        COneLink& link = *m_links.back();
        for (const auto* row : {&block->getBase(), &block->getRuby()}) {
            for (const CharPtr& c : *row) {
                if (auto linkable = std::dynamic_pointer_cast<CLinkableOneChar>(c))
                    link.m_chars.push_back(std::move(linkable));
            }
        }
    }
    return false;
}

void CLinkableTextRenderer::clear(const TweenList& tweens) {
    // Fading links neither pulse nor answer the mouse any more.
    disableLinks();
    CTextRenderer::clear(tweens);
    // Links are dropped only after the base clear, so disableLinks can still reach their
    // characters first.
    m_links.clear();
    m_linkOpen = false;
}

void CLinkableTextRenderer::layout() {
    // Any open link closes before layout, so characters created from here on get no highlight
    // until the next beginLink.
    endLink();
    CTextRenderer::layout();
}

CTextRenderer::CharPtr CLinkableTextRenderer::createChar(uint16_t code, bool ruby) {
    auto c = std::make_shared<CLinkableOneChar>();
    initChar(*c, code, ruby);
    if (m_linkOpen) addHighlight(*c);
    return c;
}

SurfacePtr CLinkableTextRenderer::highlightSurface(int width, int height) {
    // Highlights only ever show plain white, so one surface serves every
    // highlight of a size.
    SurfacePtr& surface = m_highlightSurfaces[{width, height}];
    if (!surface && getSurfaceFactory()) {
        SurfacePtr made = getSurfaceFactory()->Create();
        // Init returning zero is taken as success. The fill with opaque white is bracketed by Lock
        // and Unlock.
        if (made && !made->Init(width, height, ISurface::PIXEL_32, 0)) {
            made->Lock();
            made->Fill(0xFFFFFFFF);
            made->Unlock();
            surface = std::move(made);
        }
    }
    return surface;
}

void CLinkableTextRenderer::addHighlight(CLinkableOneChar& c) {
    const CProperty& p = getProperty();
    const int width = c.getAdvance();
    // A base character's highlight also covers the middle and bottom spacing, and a ruby
    // character's covers the top spacing. For example, size 24, spacemiddle 4 and spacebottom 2
    // give a 30-pixel height placed at top -4.
    const int height =
        c.isRuby() ? p.rubysize + p.spacetop : p.size + p.spacemiddle + p.spacebottom;
    // A character with zero advance, or one whose line height gives no space, gets no highlight.
    if (width <= 0 || height <= 0 || !getLayerFactory()) return;
    SurfacePtr surface = highlightSurface(width, height);
    if (!surface) return;
    LayerPtr layer = getLayerFactory()->Create();
    if (!layer) return;
    layer->SetImage(surface);
    layer->SetTop(-(c.isRuby() ? p.spacetop : p.spacemiddle));
    layer->SetLayerMode(CProperty::LAYERMODE_ADD);
    layer->SetAlpha(0);
    c.m_highlight = std::move(layer);
    c.installHandlers();
}

bool CLinkableTextRenderer::stepLink(COneLink& link) {
    bool clicked = false, hovered = false;
    // A click on any character counts for the whole link. Each character's click flag is consumed
    // here, while its hover flag stays as the handlers left it.
    for (const LinkCharPtr& c : link.m_chars) {
        clicked |= c->m_clicked;
        c->m_clicked = false;
        hovered |= c->m_hover;
    }
    if (clicked) {
        disableLinks();
        link.m_hover = false;
        // The action may end the page and drop this link: it runs on a copy
        // and nothing of the link is touched after it.
        const CScriptBlock record = link.m_record;
        // The link's own action comes first, and the renderer's default is used when the link has
        // none.
        const LinkAction action = link.m_action ? link.m_action : m_action;
        if (action) action(record);
        return true;
    }
    if (hovered && !link.m_hover) {
        for (const LinkCharPtr& c : link.m_chars) {
            if (!c->m_highlight) continue;
            if (c->m_tween != 0) StopTween(c->m_tween);
            // The tween holds only a weak reference, so it neither keeps a dropped highlight alive
            // nor writes to one.
            std::weak_ptr<ILayer> weak = c->m_highlight;
            auto tween = std::make_unique<TTween<int>>(
                [weak](int value) {
                    if (auto layer = weak.lock()) layer->SetAlpha(value);
                },
                0, kHighlightAlpha, kHighlightMsec);
            // A yoyo count of -1 makes the pulse go back and forth between 0 and kHighlightAlpha
            // without end.
            tween->SetYoyo(-1);
            c->m_tween = RegisterTween(std::move(tween));
        }
        link.m_hover = true;
    } else if (!hovered && link.m_hover) {
        // The pulse runs on until it is back at 0.
        for (const LinkCharPtr& c : link.m_chars) {
            auto* tween = dynamic_cast<TTween<int>*>(FindTween(c->m_tween));
            // A pulse on its way back gets no more reversals and stops at 0. One on its way up
            // gets one more reversal, so it also ends at 0. A missing or finished tween is
            // skipped.
            if (tween) tween->SetYoyo(tween->IsBackward() ? 0 : 1);
        }
        link.m_hover = false;
    }
    return false;
}

void CLinkableTextRenderer::ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) {
    CTextRenderer::ProcessEvents(matrix, opacity, flags);
    // A clicked link's action may end the page: the walk goes over a copy of
    // the list. A click disables every link, so no second one fires.
    const std::vector<LinkPtr> links = m_links;
    // The return value of stepLink is not used here, because after a click, disableLinks has
    // already cleared every other link's click flags.
    for (const LinkPtr& link : links) stepLink(*link);
}

}  // namespace vantrel
