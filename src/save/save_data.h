#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_block.h"

namespace vantrel {

// The engine's save data. While the game runs it keeps replay lists: the
// scenario blocks that built the current display state, which a loaded save
// slot dispatches again (in replay mode) to rebuild it.
class CSaveData {
  public:
    using BlockList = std::vector<CScriptBlock>;
    // Layer id -> the tags that built that layer, in order.
    using LayerBlockMap = std::map<std::string, BlockList>;

    const LayerBlockMap& layerBlocks() const { return m_layerBlocks; }
    // The records of one layer (empty when it has none).
    const BlockList& layerBlocks(const std::string& id) const;

    // The layer's records become this one block (a new layer).
    void resetLayerBlocks(const std::string& id, const CScriptBlock& block);
    // Adds the block at the end of the layer's records.
    void appendLayerBlock(const std::string& id, const CScriptBlock& block);
    // Copies every parameter of `block` into the first record of the same
    // name; without one, appends a copy when `append` is set.
    void mergeLayerBlock(const std::string& id, const CScriptBlock& block, bool append);
    // Removes the first record named `name`, or with `all` every one.
    void removeLayerBlock(const std::string& id, std::string_view name, bool all);
    // Forgets the layer's records (the layer was deleted).
    void eraseLayerBlocks(const std::string& id);

    // Empties every replay list (engine initialisation).
    void clearReplayLists();

  private:
    LayerBlockMap m_layerBlocks;
};

}  // namespace vantrel
