// The `var` tag's functions that read the clock and the engine's state:
// screen, window, message layers, backlog, layer tree and sound.
#include <cstdint>
#include <ctime>

#include "base/dynamic_variables.h"
#include "engine/tags/var_tag.h"
#include "engine/vantrel.h"
#include "graphics/stage/stage.h"
#include "platform/game_window.h"
#include "script/explode.h"
#include "sound/sound_manager.h"
#include "text/layout/linkable_text_renderer.h"
#include "text/message/font_parameters.h"

namespace vantrel {

void CVarTag::date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    m_variables.setNumber(target(".year"), local.tm_year + 1900);
    m_variables.setNumber(target(".month"), local.tm_mon + 1);
    m_variables.setNumber(target(".day"), local.tm_mday);
    m_variables.setNumber(target(".hour"), local.tm_hour);
    m_variables.setNumber(target(".minute"), local.tm_min);
    m_variables.setNumber(target(".second"), local.tm_sec);
}

void CVarTag::unixTime() {
    m_variables.setNumber(m_name, static_cast<int32_t>(std::time(nullptr)));
}

// Game scripts test for this value; it is "windows" on every platform.
void CVarTag::os() {
    m_variables.setString(m_name, "windows");
}

void CVarTag::screenWidth() {
    const CStage* stage = m_engine.stage();
    m_variables.setNumber(
        m_name, stage ? stage->GetGameWidth() : CDynamicVariables::instance().getInt("ini.Width"));
}

void CVarTag::screenHeight() {
    const CStage* stage = m_engine.stage();
    m_variables.setNumber(m_name, stage ? stage->GetGameHeight()
                                        : CDynamicVariables::instance().getInt("ini.Height"));
}

void CVarTag::fullScreen() {
    const CGameWindow* window = m_engine.m_window;
    m_variables.setNumber(m_name, window && window->isFullScreen() ? 1 : 0);
}

// The size of the text laid out on the current message layer's page: its
// widest line and the height of all its lines (0 x 0 for an empty page).
void CVarTag::messageLayerWidth() {
    const CLinkableTextRenderer* text = m_engine.currentText();
    m_variables.setNumber(m_name, text ? text->getMaxLineWidth() : 0);
}

void CVarTag::messageLayerHeight() {
    const CLinkableTextRenderer* text = m_engine.currentText();
    m_variables.setNumber(m_name, text ? text->getTextHeight() : 0);
}

void CVarTag::messageTags() {
    const std::string id(m_block.get("id"));
    const CSaveData& save = m_engine.saveData();
    auto page = save.messageLayerBlocks().find(id);
    if (page == save.messageLayerBlocks().end()) return;
    std::vector<std::string> items;
    if (flag("allfont")) {
        auto fonts = save.fontStates().find(id);
        if (fonts != save.fontStates().end())
            for (const CFontProperty& font : fonts->second)
                items.push_back(fontPropertyText(font.get()));
    }
    for (const CScriptBlock& block : page->second) items.push_back(tagText(block, charset()));
    storeArray(items);
}

void CVarTag::backlogSize() {
    m_variables.setNumber(m_name, static_cast<int32_t>(m_engine.backlog().size()));
}

// Page 0 is the oldest page kept; with `allfont` the page's font states come
// first.
void CVarTag::backlogTags() {
    const CBackLog& backlog = m_engine.backlog();
    const int page = m_block.getInt("page");
    if (page < 0 || static_cast<size_t>(page) >= backlog.size()) return;
    std::vector<std::string> items;
    if (flag("allfont"))
        for (const CFontProperty& font : backlog.pageFonts()[page])
            items.push_back(fontPropertyText(font.get()));
    for (const CScriptBlock& block : backlog.pageBlocks()[page])
        items.push_back(tagText(block, charset()));
    storeArray(items);
}

void CVarTag::storeLayer(const std::string& prefix, const CVantrelLayer& layer) {
    // The page on screen: a change staged for the next flip shows after it.
    const DisplayObjectPtr page = layer.GetForePage();
    if (!page) return;
    const std::string base = m_name + prefix;
    auto set = [&](const char* key, int32_t value) { m_variables.setNumber(base + key, value); };
    set(".left", page->GetLeft());
    set(".top", page->GetTop());
    set(".width", page->GetWidth());
    set(".height", page->GetHeight());
    set(".alpha", page->GetAlpha());
    // Scales are kept as 16.16 fixed point; rounded to whole percent they
    // read back exactly what lyprop set.
    set(".xscale", ScaleToPercent(page->GetXScale()));
    set(".yscale", ScaleToPercent(page->GetYScale()));
    set(".rotate", page->GetRotate());
    set(".layermode", page->GetLayerMode());
    set(".visible", page->GetVisible() ? 1 : 0);
}

void CVarTag::layerInfo() {
    if (m_block.has("id")) {
        if (VantrelLayerPtr layer = m_engine.findLayerForTag(std::string(m_block.get("id"))))
            storeLayer("", *layer);
        return;
    }
    const VantrelLayerPtr& root = m_engine.rootLayer();
    CVantrelLayer::LayerMap layers;
    for (const auto& [name, child] : root->GetBackChildren())
        if (child) root->CollectLayers(std::string(), layers, name);
    m_variables.setNumber(target(".size"), static_cast<int32_t>(layers.size()));
    const bool byId = m_block.get("style") == "map";
    int index = 0;
    for (const auto& [id, layer] : layers) {
        const std::string key = "." + (byId ? id : std::to_string(index++));
        m_variables.setString(m_name + key + ".id", id);
        storeLayer(key, *layer);
    }
}

// Without `id`: the music's playing state and, per effect channel in
// ascending id order, name.i.id / .playing / .gain with the channel count in
// name.size. With `id`: that channel's .playing and .gain (only .playing,
// 0, when there is no such channel).
void CVarTag::soundInfo() {
    const CSoundManager& effects = *m_engine.m_effects;
    const auto& channels = m_engine.m_effectChannels;
    if (m_block.has("id")) {
        auto it = channels.find(std::string(m_block.get("id")));
        if (it == channels.end()) {
            m_variables.setNumber(target(".playing"), 0);
            return;
        }
        m_variables.setNumber(target(".playing"), effects.isPlaying(it->second) ? 1 : 0);
        m_variables.setNumber(target(".gain"), effects.getVolume(it->second));
        return;
    }
    m_variables.setNumber(target(".playing"),
                          m_engine.m_music->isPlaying(m_engine.m_musicKey) ? 1 : 0);
    m_variables.setNumber(target(".size"), static_cast<int32_t>(channels.size()));
    int index = 0;
    for (const auto& [channel, key] : channels) {
        const std::string item = "." + std::to_string(index++);
        m_variables.setString(target(item + ".id"), channel);
        m_variables.setNumber(target(item + ".playing"), effects.isPlaying(key) ? 1 : 0);
        m_variables.setNumber(target(item + ".gain"), effects.getVolume(key));
    }
}

}  // namespace vantrel
