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

void CVarTag::messageLayerWidth() {
    m_variables.setNumber(m_name, m_engine.currentProperty().width);
}

void CVarTag::messageLayerHeight() {
    m_variables.setNumber(m_name, m_engine.currentProperty().height);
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

// Backlog: until the backlog exists it keeps no pages, so the size is 0 and
// every page number is out of range. Its page count and each page's font
// states and blocks (as tag text) plug in here.
void CVarTag::backlogSize() {
    m_variables.setNumber(m_name, 0);
}

void CVarTag::backlogTags() {}

void CVarTag::storeLayer(const std::string& prefix, const CVantrelLayer& layer) {
    // The state the scenario last gave the layer: its staged page when a
    // change waits for the next flip, else the page on screen.
    const DisplayObjectPtr page = layer.GetCurrentPage();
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

// Sound: until the sound managers exist nothing plays. With them, the form
// without `id` stores the music's playing state and, per effect channel in
// ascending id order, name.i.id / .playing / .gain with the channel count in
// name.size; the form with `id` that channel's .playing and .gain.
void CVarTag::soundInfo() {
    m_variables.setNumber(target(".playing"), 0);
    if (!m_block.has("id")) m_variables.setNumber(target(".size"), 0);
}

}  // namespace vantrel
