// Tags of the message layers themselves: choosing the current layer, links,
// line-break and indentation settings and the click-wait glyph; and the
// engine's access to the stage's message-layer registry.
#include <string>

#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/stage/message_layers.h"
#include "graphics/stage/stage.h"
#include "text/layout/linkable_text_renderer.h"
#include "text/message/character_lists.h"

namespace vantrel {

namespace {
const char* const kLayerChanged = "%s(%d): [%s] メッセージレイヤーが %s に変更されました。";
const char* const kChgMsgPairMissing =
    "%s(%d): [%s] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは %s です。";
}  // namespace

int CVantrel::nextRandom() {
    return std::uniform_int_distribution<int>(0, 65535)(m_random);
}

CMessageLayerRegistry* CVantrel::messageLayers() const {
    return m_stage ? &m_stage->GetMessageLayerRegistry() : nullptr;
}

CLinkableTextRenderer* CVantrel::currentText() const {
    CMessageLayerRegistry* layers = messageLayers();
    return layers ? layers->current() : nullptr;
}

void CVantrel::selectMessageLayer(const std::string& id, int layering) {
    if (CMessageLayerRegistry* layers = messageLayers())
        layers->select(id, layering, m_rootLayer.get());
    m_currentMessageLayer = id;
}

void CVantrel::resetMessageLayers() {
    if (CMessageLayerRegistry* layers = messageLayers()) {
        layers->clear();
        layers->setCharset(m_charset);
    }
    selectMessageLayer(kDefaultBacklogName, CMessageLayerRegistry::kUnlayered);
    selectMessageLayer("", CMessageLayerRegistry::kUnlayered);
}

void CVantrel::tagChgMsg(CScriptBlock& block, bool replay) {
    if (block.get("stack") != "0") m_messageLayerHistory.push_back(m_currentMessageLayer);
    const std::string id =
        block.has("id") ? std::string(block.get("id")) : std::to_string(nextRandom());
    int layering = CMessageLayerRegistry::kKeepLayering;
    if (block.has("layered"))
        layering = block.get("layered") == "0" ? CMessageLayerRegistry::kUnlayered
                                               : CMessageLayerRegistry::kLayered;
    selectMessageLayer(id, layering);
    if (!m_messages.hasFontStack(id)) {
        const CFontProperty initial = m_messages.defaultFont();
        setCurrentProperty(initial.get());
        FontStack& stack = m_messages.fontStack(id);
        stack.assign(1, initial);
        // The layer's first page begins with it.
        if (!replay) m_saveData.setFontStates(id, stack);
    }
    m_variables.setString("s.current_message_layer", id);
    log(3, kLayerChanged, logText(m_caret.file).c_str(), block.line(),
        logText(block.flatText()).c_str(), logText(id).c_str());
}

void CVantrel::tagEndChgMsg(CScriptBlock& block, bool) {
    if (m_messageLayerHistory.empty()) {
        log(3, kChgMsgPairMissing, logText(m_caret.file).c_str(), block.line(),
            logText(block.flatText()).c_str(), logText(m_currentMessageLayer).c_str());
        return;
    }
    const std::string id = std::move(m_messageLayerHistory.back());
    m_messageLayerHistory.pop_back();
    selectMessageLayer(id, CMessageLayerRegistry::kKeepLayering);
    m_variables.setString("s.current_message_layer", id);
    log(3, kLayerChanged, logText(m_caret.file).c_str(), block.line(),
        logText(block.flatText()).c_str(), logText(id).c_str());
}

void CVantrel::tagLink(CScriptBlock& block, bool replay) {
    // The handler record: like a seton tag, a label without a file names
    // the current scenario file.
    CScriptBlock record = block;
    if (record.has("label") && !record.has("file")) record.set("file", m_caret.file);
    if (CLinkableTextRenderer* text = currentText()) text->beginLink(record);
    // The page keeps the record with its file: a loaded slot replays the
    // page while the position is wherever the game was saved (a key
    // handler's macro, the right-click file), and a bare label would then
    // name that file instead of the one the link came from.
    if (!replay) recordPageBlock(record);
}

void CVantrel::tagEndLink(CScriptBlock& block, bool replay) {
    if (CLinkableTextRenderer* text = currentText()) text->endLink();
    if (!replay) recordPageBlock(block);
}

// linkreset and linkenable.
void CVantrel::tagLinkEnable(CScriptBlock&, bool) {
    if (CLinkableTextRenderer* text = currentText()) text->enableLinks();
}

void CVantrel::tagLinkDisable(CScriptBlock&, bool) {
    if (CLinkableTextRenderer* text = currentText()) text->disableLinks();
}

void CVantrel::tagProhibit(CScriptBlock& block, bool replay) {
    if (CLinkableTextRenderer* text = currentText())
        text->setProhibit(splitCharacters(block.get("head"), m_charset),
                          splitCharacters(block.get("foot"), m_charset));
    if (replay) return;
    recordPageBlock(block);
    m_saveData.setPendingSettingBlock(m_currentMessageLayer, block);
}

void CVantrel::tagIndent(CScriptBlock& block, bool replay) {
    if (CLinkableTextRenderer* text = currentText())
        text->setIndent(characterPairs(block.get("pair"), m_charset),
                        block.has("nest") && block.get("nest") != "0");
    if (replay) return;
    recordPageBlock(block);
    m_saveData.setPendingSettingBlock(m_currentMessageLayer, block);
}

void CVantrel::tagGlyph(CScriptBlock& block, bool) {
    CGlyphInfo& glyph = m_glyphs[m_currentMessageLayer];
    glyph.glyphSet = block.has("layer");
    glyph.layer = std::string(block.get("layer"));
    glyph.x = block.getInt("left");
    glyph.y = block.getInt("top");
    if (block.has("rplayer")) {
        glyph.pageGlyphSet = true;
        glyph.pageLayer = std::string(block.get("rplayer"));
        glyph.pageX = block.getInt("rpleft");
        glyph.pageY = block.getInt("rptop");
    } else {
        glyph.pageGlyphSet = glyph.glyphSet;
        glyph.pageLayer = glyph.layer;
        glyph.pageX = glyph.x;
        glyph.pageY = glyph.y;
    }
    glyph.homing = block.has("homing") && block.get("homing") != "0";
    // Each glyph stays hidden until a wait shows it.
    for (const std::string* name : {&glyph.layer, &glyph.pageLayer})
        if (!name->empty()) setLayerVisible(*name, false);
}

}  // namespace vantrel
