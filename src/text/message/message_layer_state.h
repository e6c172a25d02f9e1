#pragma once

#include <map>
#include <string>
#include <vector>

#include "text/message/display_tweens.h"
#include "text/message/font_property.h"

namespace vantrel {

// The engine's side of the message layers: per layer the font stack and the
// display-tween lists in, out, show and hide; engine-wide the default font
// property (changed by fontdefault), the ruby group being collected and the
// tween lists of the backlog's page turns.
class CMessageLayerState {
  public:
    // A ruby group between `ruby` and `/ruby`.
    struct CRuby {
        bool active = false;
        std::string base;
        std::string text;
    };
    using FontStackMap = std::map<std::string, FontStack>;
    using TweenListMap = std::map<std::string, TweenInfoList>;

    // Back to the start-up state: a fresh default property, the font stacks
    // of "" and "backlog" holding it, every tween list empty, no ruby group.
    void reset();

    const CFontProperty& defaultFont() const { return m_defaultFont; }
    CFontProperty& defaultFont() { return m_defaultFont; }

    bool hasFontStack(const std::string& layer) const;
    // The layer's font stack (made empty when it has none yet).
    FontStack& fontStack(const std::string& layer) { return m_fontStacks[layer]; }
    const FontStackMap& fontStacks() const { return m_fontStacks; }
    FontStackMap& fontStacks() { return m_fontStacks; }

    // The list of `type` (TweenListType) of the layer; the backlog's four
    // lists ignore the layer.
    TweenInfoList& tweens(int type, const std::string& layer);
    // The layer's list of `type`, or an empty list.
    const TweenInfoList& findTweens(int type, const std::string& layer) const;
    // The per-layer lists of one of the four layer types (save data).
    const TweenListMap& tweenLists(int type) const { return m_lists[type & 3]; }
    TweenListMap& tweenLists(int type) { return m_lists[type & 3]; }

    CRuby& ruby() { return m_ruby; }
    const CRuby& ruby() const { return m_ruby; }

  private:
    CFontProperty m_defaultFont;
    FontStackMap m_fontStacks;
    TweenListMap m_lists[4];
    // Page-turn lists of the backlog for users of this class alone; the
    // engine keeps its lists in the backlog itself (CBackLog).
    TweenInfoList m_backlogLists[4];
    CRuby m_ruby;
};

}  // namespace vantrel
