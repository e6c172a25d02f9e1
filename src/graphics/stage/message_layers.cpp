/*
 * Builds and tracks the message layers. select creates an entry on first use (three fonts, a
 * renderer given the registry's charset and link action, and an immediate wrapping node), moves
 * its node into or out of the layer tree, republishes it in the stage's draw list and makes it
 * current. clear erases every id from that draw list before emptying the map.
 */
#include "graphics/stage/message_layers.h"

#include "graphics/stage/stage.h"
#include "graphics/stage/surface_manager.h"
#include "text/fontconfig_font.h"
#include "text/freetype_font.h"
#include "text/rendered_font.h"

namespace vantrel {

CMessageLayerRegistry::CEntry CMessageLayerRegistry::create() {
    CFontRenderer::FontList fonts;
    fonts.push_back(std::make_shared<CFreeTypeFont>(m_stage.GetFileFactory()));
    fonts.push_back(
        std::make_shared<CRenderedFont>(m_stage.GetLoaders(), m_stage.GetFileFactory()));
    fonts.push_back(std::make_shared<CFontconfigFont>());
    auto fontRenderer =
        std::make_shared<CFontRenderer>(std::move(fonts), m_stage.GetSurfaceFactory());
    CEntry entry;
    entry.renderer = std::make_shared<CLinkableTextRenderer>(
        fontRenderer, m_stage.GetLayerFactory(), m_stage.GetSurfaceFactory());
    // The charset is applied only here, at creation: setCharset leaves existing renderers alone.
    entry.renderer->setCharset(m_charset);
    entry.renderer->setLinkAction(m_linkAction);
    entry.layer = std::make_shared<CVantrelLayer>(entry.renderer, &m_stage.GetSurfaceManager());
    entry.layer->SetImmediate(true);
    return entry;
}

CMessageLayerRegistry::CEntry& CMessageLayerRegistry::select(const std::string& id, int layering,
                                                             CVantrelLayer* root) {
    auto it = m_entries.find(id);
    // create runs only for a new id; an existing entry keeps its renderer and node.
    if (it == m_entries.end()) it = m_entries.emplace(id, create()).first;
    CEntry& entry = it->second;
    // kKeepLayering keeps the entry's own state (false for a new entry); any other value except
    // kUnlayered counts as layered.
    const bool layered = layering == kKeepLayering ? entry.layered : layering != kUnlayered;
    if (root) {
        // The node is removed first and set again if it stays layered; with a null root the tree
        // is left untouched, though the layered flag still changes.
        if (entry.layered) root->Set(id, nullptr);
        if (layered) root->Set(id, entry.layer);
    }
    entry.layered = layered;
    publish(id, entry);
    m_currentId = id;
    m_current = entry.renderer.get();
    return entry;
}

void CMessageLayerRegistry::clear() {
    for (const auto& [id, entry] : m_entries) m_stage.GetMessageLayers().erase(id);
    m_entries.clear();
    m_currentId.clear();
    m_current = nullptr;
}

CMessageLayerRegistry::CEntry* CMessageLayerRegistry::find(const std::string& id) {
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

void CMessageLayerRegistry::setCharset(int code) {
    m_charset = code;
}

void CMessageLayerRegistry::setLinkAction(CLinkableTextRenderer::LinkAction action) {
    m_linkAction = std::move(action);
    // Unlike the charset, the link action also reaches renderers that already exist.
    for (auto& [id, entry] : m_entries) entry.renderer->setLinkAction(m_linkAction);
}

void CMessageLayerRegistry::publish(const std::string& id, const CEntry& entry) {
    // A layered renderer is drawn by its node in the tree, not by the stage.
    m_stage.GetMessageLayers()[id] = {entry.renderer, entry.layered};
}

}  // namespace vantrel
