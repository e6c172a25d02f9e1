#include "save/save_data.h"

#include <algorithm>

namespace vantrel {

const CSaveData::BlockList& CSaveData::layerBlocks(const std::string& id) const {
    static const BlockList kNone;
    auto it = m_layerBlocks.find(id);
    return it == m_layerBlocks.end() ? kNone : it->second;
}

void CSaveData::resetLayerBlocks(const std::string& id, const CScriptBlock& block) {
    m_layerBlocks[id].assign(1, block);
}

void CSaveData::appendLayerBlock(const std::string& id, const CScriptBlock& block) {
    m_layerBlocks[id].push_back(block);
}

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

void CSaveData::startNextPage(const std::string& layer, const FontStack& fonts) {
    m_messageLayerBlocks[layer].clear();
    m_fontStates[layer] = fonts;
    auto pending = m_pendingSettingBlocks.find(layer);
    if (pending != m_pendingSettingBlocks.end()) {
        m_settingBlocks[layer] = pending->second;
        m_pendingSettingBlocks.erase(pending);
    }
}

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
