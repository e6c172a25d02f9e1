/*
 * Keeps the replay lists of CSaveData (the scenario blocks per layer, message-layer page records,
 * font states, setting blocks and sound blocks) and moves them into and out of a save slot.
 * Scenario-side calls edit the maps through the mutators. writeReplayLists emits each map as a
 * field-numbered named collection through writeNamed. readReplayLists reads them back through
 * readNamed, which swaps in a map only once its whole record has read. The music block is written
 * after its flag byte, and each constructor registers a tween extension with the serializer.
 */
#include "save/save_data.h"

#include <algorithm>

#include "save/save_records.h"
#include "text/layout/tween_info.h"
#include "text/message/display_tweens.h"

namespace vantrel {

namespace {
// Field numbers of the replay lists inside the slot object. Saved slots are read back by these
// numbers, while the order the fields are stored in is set by writeReplayLists, not by these
// values.
enum Record : uint32_t {
    kMessageLayerBlocks = 24,
    kFontStates = 25,
    kLayerBlocks = 26,
    kMusicFlag = 28,
    kMusicBlock = 29,
    kSoundBlocks = 53,
    kSettingBlocks = 66,
    kPendingSettingBlocks = 67,
};

// Maps from a name: a count, then per entry the name and its value.
template <typename Map, typename WriteValue>
void writeNamed(IFieldWriter& out, uint32_t field, const Map& map, WriteValue value) {
    out.writeCount(field, static_cast<uint32_t>(map.size()));
    for (const auto& [name, item] : map) {
        out.writeString(0, name);
        value(out, item);
    }
}

// Builds into a fresh map and assigns it only when readCollection succeeds, so a missing or
// damaged record leaves `map` as it was. A name that repeats reads into the entry already made for
// it. An entry the callback fails on is thrown away together with the rest of the temporary map.
template <typename Map, typename ReadValue>
void readNamed(IFieldReader& in, uint32_t field, Map& map, ReadValue value) {
    Map read;
    if (!readCollection(in, field, [&](IFieldReader& i) {
            std::string name;
            if (!i.readString(0, name)) return false;
            return value(i, read[name]);
        }))
        return;
    map = std::move(read);
}

// Adapters that give writeNamed and readNamed a value callback for a whole block list or for one
// block, always as field 0 after the entry's name.
void writeBlockList(IFieldWriter& out, const CSaveData::BlockList& blocks) {
    writeBlocks(out, 0, blocks);
}
bool readBlockList(IFieldReader& in, CSaveData::BlockList& blocks) {
    return readBlocks(in, 0, blocks);
}
void writeOneBlock(IFieldWriter& out, const CScriptBlock& block) {
    writeBlock(out, 0, block);
}
bool readOneBlock(IFieldReader& in, CScriptBlock& block) {
    return readBlock(in, 0, block);
}

// One instance for the whole program, so the address that each CSaveData constructor registers
// stays valid.
CSaveData::CTweenInfoSerializer g_tweenInfoSerializer;
}  // namespace

CSaveData::CSaveData() {
    registerSerializerExtension(&g_tweenInfoSerializer);
}

// std::any_cast on a pointer yields null when the value holds some other type; false is then
// returned and nothing is written.
bool CSaveData::CTweenInfoSerializer::write(CSerializer& out, const std::any& value) {
    const CTweenInfo* info = std::any_cast<CTweenInfo>(&value);
    if (!info) return false;
    writeTweenInfo(out, *info);
    return true;
}

// As in write: false with `value` untouched unless it already holds a CTweenInfo, which is then
// filled in place.
bool CSaveData::CTweenInfoSerializer::read(CSerializer& in, std::any& value) {
    CTweenInfo* info = std::any_cast<CTweenInfo>(&value);
    if (!info) return false;
    readTweenInfo(in, *info);
    return true;
}

// The order here is the order the slot holds the fields in, and readReplayLists follows it. The
// music block goes under 29 only when the flag is set, so a cleared flag stores no block.
void CSaveData::writeReplayLists(IFieldWriter& out) const {
    writeNamed(out, kMessageLayerBlocks, m_messageLayerBlocks, writeBlockList);
    writeNamed(out, kFontStates, m_fontStates,
               [](IFieldWriter& o, const FontStack& fonts) { writeFontStack(o, 0, fonts); });
    writeNamed(out, kSettingBlocks, m_settingBlocks, writeOneBlock);
    writeNamed(out, kPendingSettingBlocks, m_pendingSettingBlocks, writeOneBlock);
    writeNamed(out, kLayerBlocks, m_layerBlocks, writeBlockList);
    writeNamed(out, kSoundBlocks, m_soundBlocks, writeOneBlock);
    out.writeByte(kMusicFlag, m_musicFlag ? 1 : 0);
    if (m_musicFlag) writeBlock(out, kMusicBlock, m_musicBlock);
}

// A slot without field 28 keeps the current flag. If the flag ends up set but field 29 does not
// read, the flag is cleared so that musicBlock is not taken as valid. For example, flag byte 1
// with a damaged block gives musicFlag() false and keeps the old m_musicBlock.
void CSaveData::readReplayLists(IFieldReader& in) {
    readNamed(in, kMessageLayerBlocks, m_messageLayerBlocks, readBlockList);
    readNamed(in, kFontStates, m_fontStates,
              [](IFieldReader& i, FontStack& fonts) { return readFontStack(i, 0, fonts); });
    readNamed(in, kSettingBlocks, m_settingBlocks, readOneBlock);
    readNamed(in, kPendingSettingBlocks, m_pendingSettingBlocks, readOneBlock);
    readNamed(in, kLayerBlocks, m_layerBlocks, readBlockList);
    readNamed(in, kSoundBlocks, m_soundBlocks, readOneBlock);
    uint8_t flag = 0;
    if (in.readByte(kMusicFlag, flag)) m_musicFlag = flag != 0;
    if (m_musicFlag && !readBlock(in, kMusicBlock, m_musicBlock)) m_musicFlag = false;
}

// The map is searched with find because the method is const. An unknown id gets a function-static
// empty list, and no entry is inserted.
const CSaveData::BlockList& CSaveData::layerBlocks(const std::string& id) const {
    static const BlockList kNone;
    auto it = m_layerBlocks.find(id);
    return it == m_layerBlocks.end() ? kNone : it->second;
}

// assign(1, block) drops every earlier record and creates the layer's entry when it is absent.
void CSaveData::resetLayerBlocks(const std::string& id, const CScriptBlock& block) {
    m_layerBlocks[id].assign(1, block);
}

void CSaveData::appendLayerBlock(const std::string& id, const CScriptBlock& block) {
    m_layerBlocks[id].push_back(block);
}

// Only the first record whose name matches is updated: each parameter of `block` is set over it,
// and its other parameters are kept. With no match and `append` false, nothing changes and no
// entry for `id` is created.
void CSaveData::mergeLayerBlock(const std::string& id, const CScriptBlock& block, bool append) {
    auto it = m_layerBlocks.find(id);
    if (it != m_layerBlocks.end()) {
        for (CScriptBlock& record : it->second) {
            if (record.name() != block.name()) continue;
            for (const CScriptBlock::Param& p : block) record.set(p.key, p.value);
            return;
        }
    }
    if (append) m_layerBlocks[id].push_back(block);
}

// An unknown id does nothing. The layer's entry stays even when its list ends up empty; only
// eraseLayerBlocks and clearReplayLists remove it.
void CSaveData::removeLayerBlock(const std::string& id, std::string_view name, bool all) {
    auto it = m_layerBlocks.find(id);
    if (it == m_layerBlocks.end()) return;
    BlockList& list = it->second;
    if (all) {
        std::erase_if(list, [name](const CScriptBlock& b) { return b.name() == name; });
        return;
    }
    auto found = std::find_if(list.begin(), list.end(),
                              [name](const CScriptBlock& b) { return b.name() == name; });
    if (found != list.end()) list.erase(found);
}

void CSaveData::eraseLayerBlocks(const std::string& id) {
    m_layerBlocks.erase(id);
}

const CSaveData::BlockList& CSaveData::messageLayerBlocks(const std::string& layer) const {
    static const BlockList kNone;
    auto it = m_messageLayerBlocks.find(layer);
    return it == m_messageLayerBlocks.end() ? kNone : it->second;
}

void CSaveData::appendMessageLayerBlock(const std::string& layer, const CScriptBlock& block) {
    m_messageLayerBlocks[layer].push_back(block);
}

void CSaveData::setFontStates(const std::string& layer, const FontStack& fonts) {
    m_fontStates[layer] = fonts;
}

void CSaveData::setPendingSettingBlock(const std::string& layer, const CScriptBlock& block) {
    m_pendingSettingBlocks[layer] = block;
}

// The steps run in order: the page record empties, the font stack is replaced, and a pending
// setting block moves into the standing map and leaves the pending one. Without a pending block,
// the layer's standing block stays as it was.
void CSaveData::startNextPage(const std::string& layer, const FontStack& fonts) {
    m_messageLayerBlocks[layer].clear();
    m_fontStates[layer] = fonts;
    auto pending = m_pendingSettingBlocks.find(layer);
    if (pending != m_pendingSettingBlocks.end()) {
        m_settingBlocks[layer] = pending->second;
        m_pendingSettingBlocks.erase(pending);
    }
}

// m_musicBlock is also reset to a default block, unlike clearMusicFlag, which keeps it.
void CSaveData::clearReplayLists() {
    m_layerBlocks.clear();
    m_messageLayerBlocks.clear();
    m_fontStates.clear();
    m_settingBlocks.clear();
    m_pendingSettingBlocks.clear();
    m_musicFlag = false;
    m_musicBlock = CScriptBlock();
    m_soundBlocks.clear();
}

void CSaveData::setMusicBlock(const CScriptBlock& block) {
    m_musicBlock = block;
    m_musicFlag = true;
}

// The flag is not touched. While it is clear, writeReplayLists does not store the changed block.
void CSaveData::setMusicBlockParameter(std::string_view key, std::string_view value) {
    m_musicBlock.set(key, value);
}

void CSaveData::setSoundBlock(const std::string& channel, const CScriptBlock& block) {
    m_soundBlocks[channel] = block;
}

void CSaveData::eraseSoundBlock(const std::string& channel) {
    m_soundBlocks.erase(channel);
}

}  // namespace vantrel
