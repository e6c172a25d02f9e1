#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/script_block.h"

namespace vantrel {

// Maps tag names (exact, case-sensitive) to their handlers. The engine fills
// it once, in its constructor, and never changes it afterwards; a name that
// is not in the table is a macro call.
//
// A handler takes the block (its parameters already evaluated) and the replay
// flag, which is true when the block is run again to rebuild state (loading a
// save slot, a voice replayed from the backlog) rather than reached by the
// scenario.
class CTagTable {
  public:
    using Handler = std::function<void(CScriptBlock& block, bool replay)>;

    // Adds a name; adding a name twice keeps the first handler.
    void add(std::string name, Handler handler);
    // The handler of `name`, or null.
    const Handler* find(std::string_view name) const;

    size_t size() const { return m_handlers.size(); }
    // The names in registration order.
    const std::vector<std::string>& names() const { return m_order; }

  private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };

    std::unordered_map<std::string, Handler, NameHash, std::equal_to<>> m_handlers;
    std::vector<std::string> m_order;
};

}  // namespace vantrel
