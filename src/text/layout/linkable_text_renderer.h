#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "script/script_block.h"
#include "text/layout/text_renderer.h"

namespace vantrel {

// The text renderer of every message layer: runs of characters can be links.
// A character made while a link is open carries a highlight layer (opaque
// white, added on top of the glyph, alpha 0) that takes the mouse: hovering
// any character of a link pulses the highlight of the whole link, clicking
// one disables every link and runs the link's handler record.
class CLinkableTextRenderer : public CTextRenderer {
  public:
    // A character with the mouse state of its highlight.
    class CLinkableOneChar : public COneChar {
      public:
        CLinkableOneChar() = default;
        CLinkableOneChar(const CLinkableOneChar&) = default;
        ~CLinkableOneChar() override;

        bool isClicked() const { return m_clicked; }
        bool isHovered() const { return m_hover; }
        // The highlight tween (0: none).
        int getTween() const { return m_tween; }
        // Null for characters made outside a link (and those of no size).
        const LayerPtr& getHighlight() const { return m_highlight; }

        // Click, rollover and rollout of the highlight set and clear the
        // flags (enabled) or do nothing (disabled).
        void installHandlers();
        void removeHandlers();
        std::shared_ptr<COneChar> cloneChar() const override;

        void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) override;
        void Draw(const CMatrix2D& matrix, float opacity, int flags) override;
        using COneChar::Draw;
        using COneChar::ProcessEvents;

      private:
        friend class CLinkableTextRenderer;
        bool m_clicked = false;
        bool m_hover = false;
        int m_tween = 0;
        bool m_enabled = false;
        LayerPtr m_highlight;
    };
    using LinkCharPtr = std::shared_ptr<CLinkableOneChar>;

    // Runs the handler record of a clicked link (the engine jumps, calls or
    // queues the handler tag).
    using LinkAction = std::function<void(const CScriptBlock&)>;

    // One link: its characters and the handler record a click runs, with
    // the action of its own when it has one (else the renderer's).
    class COneLink {
      public:
        explicit COneLink(CScriptBlock record, LinkAction action = {})
            : m_record(std::move(record)), m_action(std::move(action)) {}

        const std::vector<LinkCharPtr>& getChars() const { return m_chars; }
        const CScriptBlock& getRecord() const { return m_record; }
        bool isHovered() const { return m_hover; }

      private:
        friend class CLinkableTextRenderer;
        std::vector<LinkCharPtr> m_chars;
        CScriptBlock m_record;
        LinkAction m_action;
        bool m_hover = false;
    };
    using LinkPtr = std::shared_ptr<COneLink>;

    // Highlight tween: alpha 0 -> 128 over 500 ms, back and forth.
    static constexpr int kHighlightAlpha = 128;
    static constexpr int kHighlightMsec = 500;

    CLinkableTextRenderer(std::shared_ptr<CFontRenderer> fonts,
                          std::shared_ptr<ILayerFactory> layers,
                          std::shared_ptr<ISurfaceFactory> surfaces);
    ~CLinkableTextRenderer() override;

    DisplayObjectPtr Clone(bool copyState) override;

    virtual bool getLinksEnabled() const { return m_linksEnabled; }
    virtual void setLinksEnabled(bool enabled) { m_linksEnabled = enabled; }
    // Ends an open link and opens a new one that runs `record` when clicked,
    // through `action` when one is given (the backlog's voice items replay
    // their voice this way), else through the renderer's link action.
    virtual void beginLink(const CScriptBlock& record, LinkAction action = {});
    virtual void endLink();
    // Installs the highlight handlers of every link character.
    virtual void enableLinks();
    // Clears every link character's flags, stops its highlight and makes its
    // handlers do nothing.
    virtual void disableLinks();

    bool placeBlock(const BlockPtr& block) override;
    void clear(const TweenList& tweens) override;
    using CTextRenderer::clear;
    void layout() override;
    CharPtr createChar(uint16_t code, bool ruby) override;

    void setLinkAction(LinkAction action) { m_action = std::move(action); }
    const std::vector<LinkPtr>& getLinks() const { return m_links; }
    bool isLinkOpen() const { return m_linkOpen; }

    // The characters' events, then each link's step for this frame.
    void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) override;
    using CTextRenderer::ProcessEvents;

  private:
    // The copy behind Clone; `map` collects the copied characters, over which
    // the links are rebuilt.
    CLinkableTextRenderer(const CLinkableTextRenderer& other, bool copyState, CharMap map = {});
    void addHighlight(CLinkableOneChar& c);
    SurfacePtr highlightSurface(int width, int height);
    // One link's step for this frame; true when it was clicked (its handler
    // record has run).
    bool stepLink(COneLink& link);
    void stopHighlights();

    bool m_linksEnabled = true;
    std::vector<LinkPtr> m_links;
    bool m_linkOpen = false;
    LinkAction m_action;
    std::map<std::pair<int, int>, SurfacePtr> m_highlightSurfaces;
};

using LinkableTextRendererPtr = std::shared_ptr<CLinkableTextRenderer>;

}  // namespace vantrel
