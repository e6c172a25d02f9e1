#pragma once

#include <map>
#include <memory>
#include <string>

#include "graphics/layer/vantrel_layer.h"
#include "text/layout/linkable_text_renderer.h"

namespace vantrel {

class CStage;

// The message layers by id: each a text renderer with fonts of its own,
// either drawn by the stage above every layer or, when layered, wrapped in a
// node of the layer tree under the same id. Exactly one is current.
//
// Every entry keeps one wrapping node (immediate, so what is applied to it
// reaches the renderer at once) whether or not it is layered: layer tags
// that name a message layer with a leading "~" address that node, and its
// tweens stay with it when the layered state changes.
class CMessageLayerRegistry {
  public:
    struct CEntry {
        std::shared_ptr<CLinkableTextRenderer> renderer;
        bool layered = false;
        VantrelLayerPtr layer;
    };
    using EntryMap = std::map<std::string, CEntry>;
    // How select treats the layered state.
    enum Layering { kKeepLayering = -1, kUnlayered = 0, kLayered = 1 };

    explicit CMessageLayerRegistry(CStage& stage) : m_stage(stage) {}
    CMessageLayerRegistry(const CMessageLayerRegistry&) = delete;
    CMessageLayerRegistry& operator=(const CMessageLayerRegistry&) = delete;

    // Makes the entry `id` current, creating it (unlayered unless asked)
    // when it does not exist. A changed layering moves the wrapping node into
    // or out of the layer tree `root` (staged there like any other change).
    CEntry& select(const std::string& id, int layering, CVantrelLayer* root);
    // Drops every entry (the layer tree they were in is being replaced).
    void clear();

    CEntry* find(const std::string& id);
    const EntryMap& entries() const { return m_entries; }
    const std::string& currentId() const { return m_currentId; }
    // The current renderer (null before the first select).
    CLinkableTextRenderer* current() const { return m_current; }

    // The character set given to the renderers made from now on.
    void setCharset(int code);
    // What a click on a link of any message layer runs.
    void setLinkAction(CLinkableTextRenderer::LinkAction action);

  private:
    CEntry create();
    // Keeps the stage's draw list in step with the entry.
    void publish(const std::string& id, const CEntry& entry);

    CStage& m_stage;
    EntryMap m_entries;
    std::string m_currentId;
    CLinkableTextRenderer* m_current = nullptr;
    int m_charset = 0;
    CLinkableTextRenderer::LinkAction m_linkAction;
};

}  // namespace vantrel
