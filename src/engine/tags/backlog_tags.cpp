// The backlog's side of the engine: its settings tags, the page hand-over
// of `rp` and opening the backlog view.
#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/stage/message_layers.h"
#include "graphics/stage/stage.h"
#include "script/explode.h"
#include "text/layout/linkable_text_renderer.h"

namespace vantrel {

std::unique_ptr<CBackLog> CVantrel::makeBacklog() {
    // A clicked voice item plays its voice again; as a replay it is not
    // recorded anywhere.
    return std::make_unique<CBackLog>([this](const CScriptBlock& voice) { dispatch(voice, true); });
}

void CVantrel::tagBacklog(CScriptBlock& block, bool) {
    m_backlogAllowed = !block.has("allow") || block.get("allow") != "0";
    if (block.has("includefont")) m_backlogIncludeFont = block.get("includefont") != "0";
    if (block.has("messagelayer")) {
        m_backlogName = std::string(block.get("messagelayer"));
        CMessageLayerRegistry* layers = messageLayers();
        if (layers && !layers->find(m_backlogName)) {
            // Created like a layer chgmsg makes, in the default font; the
            // current message layer stays current.
            layers->select(m_backlogName, CMessageLayerRegistry::kKeepLayering, m_rootLayer.get());
            if (CLinkableTextRenderer* made = layers->current())
                made->setProperty(m_messages.defaultFont().get());
            layers->select(m_currentMessageLayer, CMessageLayerRegistry::kKeepLayering,
                           m_rootLayer.get());
        }
    }
    CIconInfo& icon = m_backlogIcons[m_currentMessageLayer];
    icon.present = block.has("layer");
    icon.layer = std::string(block.get("layer"));
    if (block.has("hide")) m_backlogList = splitCommas(block.get("hide"));
    if (block.has("clear") && block.get("clear") != "0") m_backlog->clear();
}

void CVantrel::tagWriteBacklog(CScriptBlock& block, bool) {
    m_writeBacklog = block.has("mode") && block.get("mode") != "0";
}

void CVantrel::recordBacklogPage(const CScriptBlock& rp) {
    const bool record = rp.has("backlog") ? rp.get("backlog") != "0" : m_writeBacklog;
    if (!record) return;
    static const FontStack kNoFonts;
    const auto fonts = m_saveData.fontStates().find(m_currentMessageLayer);
    m_backlog->addPage(fonts == m_saveData.fontStates().end() ? kNoFonts : fonts->second,
                       m_saveData.messageLayerBlocks(m_currentMessageLayer), m_backlogIncludeFont,
                       m_variables.getString("s.backlog.annotation"));
}

bool CVantrel::openBacklogView() {
    CMessageLayerRegistry* layers = messageLayers();
    CMessageLayerRegistry::CEntry* entry = layers ? layers->find(m_backlogName) : nullptr;
    return m_backlog->enterBacklog(entry ? entry->renderer : nullptr);
}

}  // namespace vantrel
