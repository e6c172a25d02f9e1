#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "file/serializer.h"
#include "script/script_block.h"
#include "text/message/font_property.h"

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

    // Message layers: each layer's page record (the blocks its current page
    // received), the font stack its current page began with, and its
    // standing setting block (the last prohibit or indent tag) as of its
    // last finished page and as given on the current page.
    using PageBlockMap = std::map<std::string, BlockList>;
    using FontStateMap = std::map<std::string, FontStack>;
    using SettingBlockMap = std::map<std::string, CScriptBlock>;

    const PageBlockMap& messageLayerBlocks() const { return m_messageLayerBlocks; }
    // The page record of one layer (empty when it has none).
    const BlockList& messageLayerBlocks(const std::string& layer) const;
    void appendMessageLayerBlock(const std::string& layer, const CScriptBlock& block);
    const FontStateMap& fontStates() const { return m_fontStates; }
    // The font stack the layer's current page began with.
    void setFontStates(const std::string& layer, const FontStack& fonts);
    const SettingBlockMap& settingBlocks() const { return m_settingBlocks; }
    const SettingBlockMap& pendingSettingBlocks() const { return m_pendingSettingBlocks; }
    // A prohibit or indent tag given on the layer's current page.
    void setPendingSettingBlock(const std::string& layer, const CScriptBlock& block);
    // The layer's page has ended: its record empties, the next page begins
    // with `fonts`, and a setting block given on the ended page becomes the
    // layer's standing one.
    void startNextPage(const std::string& layer, const FontStack& fonts);

    // Sound: the block that started the looping music, valid while the
    // music flag is set, and the last looping effect block per channel id.
    using SoundBlockMap = std::map<std::string, CScriptBlock>;
    bool musicFlag() const { return m_musicFlag; }
    const CScriptBlock& musicBlock() const { return m_musicBlock; }
    // The music block becomes `block` and the flag is set.
    void setMusicBlock(const CScriptBlock& block);
    void clearMusicFlag() { m_musicFlag = false; }
    // Sets one parameter of the music block (the block is kept even while
    // the flag is clear).
    void setMusicBlockParameter(std::string_view key, std::string_view value);
    const SoundBlockMap& soundBlocks() const { return m_soundBlocks; }
    void setSoundBlock(const std::string& channel, const CScriptBlock& block);
    void eraseSoundBlock(const std::string& channel);

    // Empties every replay list and clears the music flag (engine
    // initialisation).
    void clearReplayLists();

    // The replay lists in a save slot, in this order: 24 page records,
    // 25 font states, 66 setting blocks, 67 pending setting blocks, 26 layer
    // records, 53 sound blocks, 28 the music flag and, when it is set, 29 the
    // music block. Reading replaces each list that the slot holds intact;
    // a missing or damaged one stays as it was.
    void writeReplayLists(IFieldWriter& out) const;
    void readReplayLists(IFieldReader& in);

    // Writes and reads a display tween (a CTweenInfo held by std::any) as a
    // nested object: fields 5 param, 8 entire, 4 ease, 3 diff, 7 msec,
    // 6 delay, 9 randomdelay, 2 turn and 1 hiding. Registered with the
    // serializer when the first CSaveData is made.
    class CTweenInfoSerializer : public ISerializerExtension {
      public:
        bool write(CSerializer& out, const std::any& value) override;
        bool read(CSerializer& in, std::any& value) override;
    };

    CSaveData();

  private:
    LayerBlockMap m_layerBlocks;
    PageBlockMap m_messageLayerBlocks;
    FontStateMap m_fontStates;
    SettingBlockMap m_settingBlocks;
    SettingBlockMap m_pendingSettingBlocks;
    bool m_musicFlag = false;
    CScriptBlock m_musicBlock;
    SoundBlockMap m_soundBlocks;
};

}  // namespace vantrel
