#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file/serializable.h"
#include "script/script_block.h"
#include "text/message/display_tweens.h"
#include "text/message/font_property.h"

namespace vantrel {

class CLinkableTextRenderer;

// The history of message pages the player has read. Every page break hands
// over the blocks that built the page (its text and text tags) with the font
// stack the page began with; in backlog mode the pages are laid out again,
// one at a time, in a message layer, and the player pages through them with
// the page-turn tweens. A voice on a shown page is a clickable item that
// plays the voice again.
//
// Save data: field 1 the pages' font states, field 2 the pages' blocks,
// fields 3 to 6 the page-turn tween lists (up in, up out, down in, down out).
class CBackLog : public ISerializable {
  public:
    using BlockList = std::vector<CScriptBlock>;
    // Runs a copy of a block through the engine's tag dispatcher as a replay
    // (a clicked voice item).
    using Dispatcher = std::function<void(const CScriptBlock&)>;

    // The page-turn tween lists, in their saved order.
    enum TweenKind : int { kUpIn = 0, kUpOut, kDownIn, kDownOut, kTweenKindCount };
    // Pages kept: recording a page while more than kMaxPages - 1 exist
    // removes the oldest first.
    static constexpr size_t kMaxPages = 101;

    explicit CBackLog(Dispatcher dispatcher = {});
    ~CBackLog() override;
    CBackLog(const CBackLog&) = delete;
    CBackLog& operator=(const CBackLog&) = delete;

    void setDispatcher(Dispatcher dispatcher) { m_dispatcher = std::move(dispatcher); }

    // Records a page: `fonts` is the font stack the page began with, `blocks`
    // the page's blocks. A page without text is not recorded. With
    // `includeFont` the blocks are kept whole, with the font states the page
    // needs to undo the `/font` tags that close fonts opened before it;
    // without, the `font`, `/font` and `fontinit` blocks are left out and
    // no font state is kept. A non-empty `annotation` becomes the parameter
    // "annotation" of every text block of the page.
    void addPage(const FontStack& fonts, const BlockList& blocks, bool includeFont,
                 const std::string& annotation);
    // Removes every page.
    void clear();

    size_t size() const { return m_pageBlocks.size(); }
    const std::deque<FontStack>& pageFonts() const { return m_pageFonts; }
    const std::deque<BlockList>& pageBlocks() const { return m_pageBlocks; }

    // The page-turn tweens of `kind` (TweenKind), filled by `scetween`.
    TweenInfoList& tweens(int kind) { return m_tweens[kind & 3]; }
    const TweenInfoList& tweens(int kind) const { return m_tweens[kind & 3]; }
    // The TweenKind of a `scetween` list type; -1 for the layer lists.
    static int tweenKind(int listType);

    // Backlog mode. Entering shows the newest page in `layer`; true when it
    // is refused (no page recorded, or no layer).
    bool enterBacklog(const std::shared_ptr<CLinkableTextRenderer>& layer);
    // Shows the next older page with the page-up tweens; true (nothing
    // changes) when the oldest page is shown.
    bool pageUp();
    // Shows the next newer page with the page-down tweens; true when the
    // newest page is shown already: the caller leaves backlog mode.
    bool pageDown();
    // Runs the page-down out tweens on the page shown and forgets the layer.
    void leaveBacklog();
    bool isShowing() const { return m_layer.lock() != nullptr; }
    // The page shown (-1 outside backlog mode).
    int pageIndex() const { return m_pageIndex; }

    void write(IFieldWriter& out) const override;
    void read(IFieldReader& in) override;

  private:
    // Lays out page `index` in `layer` (which is empty).
    void showPage(size_t index, CLinkableTextRenderer& layer);
    // Steps to page `index` with the out tweens `out` on the page shown and
    // the in tweens `in` on the new one.
    void turnTo(size_t index, const TweenInfoList& out, const TweenInfoList& in);

    std::deque<FontStack> m_pageFonts;
    std::deque<BlockList> m_pageBlocks;
    Dispatcher m_dispatcher;
    std::weak_ptr<CLinkableTextRenderer> m_layer;
    TweenInfoList m_tweens[kTweenKindCount];
    // Ruby group and font stack while a page is laid out.
    bool m_inRuby = false;
    std::string m_rubyBase;
    std::string m_rubyText;
    FontStack m_layoutFonts;
    int m_pageIndex = -1;
};

}  // namespace vantrel
