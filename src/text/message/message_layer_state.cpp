/*
 * Keeps the per-layer font stacks and tween lists. Non-const access creates a layer's entry on
 * first use, while const lookups never add one.
 */
#include "text/message/message_layer_state.h"

namespace vantrel {

void CMessageLayerState::reset() {
    m_defaultFont = CFontProperty();
    m_fontStacks.clear();
    // Both stacks start with a copy of the fresh default, taken before any fontdefault applies.
    m_fontStacks[""].push_back(m_defaultFont);
    m_fontStacks["backlog"].push_back(m_defaultFont);
    for (TweenListMap& lists : m_lists) lists.clear();
    for (TweenInfoList& list : m_backlogLists) list.clear();
    m_ruby = CRuby();
}

bool CMessageLayerState::hasFontStack(const std::string& layer) const {
    auto it = m_fontStacks.find(layer);
    return it != m_fontStacks.end() && !it->second.empty();
}

TweenInfoList& CMessageLayerState::tweens(int type, const std::string& layer) {
    // Types 4 to 7 map to backlog lists 0 to 3; for example, type 5 gives list 1.
    if (type >= kTweenBacklogDownIn) return m_backlogLists[(type - kTweenBacklogDownIn) & 3];
    return m_lists[type & 3][layer];
}

const TweenInfoList& CMessageLayerState::findTweens(int type, const std::string& layer) const {
    // Returned for missing layers, so callers get an empty list without a map entry being created.
    static const TweenInfoList kNone;
    if (type >= kTweenBacklogDownIn) return m_backlogLists[(type - kTweenBacklogDownIn) & 3];
    auto it = m_lists[type & 3].find(layer);
    return it == m_lists[type & 3].end() ? kNone : it->second;
}

}  // namespace vantrel
