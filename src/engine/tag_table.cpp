/*
 * Registers tag handlers under exact names, ignoring repeat registrations, and keeps the names in
 * registration order beside the hash map.
 */
#include "engine/tag_table.h"

namespace vantrel {

void CTagTable::add(std::string name, Handler handler) {
    if (m_handlers.count(name)) return;
    m_order.push_back(name);
    m_handlers.emplace(std::move(name), std::move(handler));
}

const CTagTable::Handler* CTagTable::find(std::string_view name) const {
    auto it = m_handlers.find(name);
    return it == m_handlers.end() ? nullptr : &it->second;
}

}  // namespace vantrel
