// Tags of the layer tree: creating, deleting and changing layers, their
// mouse events, pixel edits and publishing the staged changes; and the layer
// events' way into the scenario.
#include <cstring>

#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/renderer.h"
#include "graphics/stage/message_layers.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/surface_manager.h"
#include "graphics/surface_manager_interface.h"
#include "input/input.h"
#include "platform/virtual_key.h"

namespace vantrel {

namespace {
const char* const kNotLoadable = "指定されたファイルは見つからないか、非対応形式です。";
const char* const kNoSuchLayer = "指定されたレイヤーが見つかりません。";
const char* const kNoSurface = "このレイヤーにはサーフェイスがありません。";
const char* const kNotAddressable =
    "このレイヤーはピクセル操作できません。lycタグで useclickablethreshold を 1 "
    "にしないとピクセル操作できません。";
const char* const kIdMissing = "idパラメータが必要です。";

// The event kind of a `lyevent` type, -1 when unknown.
int eventKindOfType(std::string_view type) {
    // The index returned is compared with ILayer::EVENT_CLICK and EVENT_ROLLOVER elsewhere, so the
    // order of these names has to match those constants. ILayer::kEventTypeCount bounds the loop,
    // so it must not exceed the six names here.
    static const char* const kTypes[] = {"click",  "rollover", "rollout",
                                         "dragin", "drag",     "dragout"};
    for (int i = 0; i < ILayer::kEventTypeCount; ++i)
        if (type == kTypes[i]) return i;
    return -1;
}

// Clicks and rollovers penetrate only when asked to; the other kinds always do.
bool penetrates(int kind, const CScriptBlock& block) {
    // Example: a click whose block has no `penetration`, or has penetration="0", returns false.
    // fireLayerEvent then lets only the first such click through until m_layerClickTaken is
    // cleared.
    if (kind != ILayer::EVENT_CLICK && kind != ILayer::EVENT_ROLLOVER) return true;
    return block.has("penetration") && block.get("penetration") != "0";
}

// Only nodes of KIND_LAYER get their event switched on again by lyevent init and reset. Other
// kinds keep whatever enabled state they had.
bool isGraphic(const CProgressiveDisplayObjectSet& node) {
    return node.GetKind() == CProgressiveDisplayObjectSet::KIND_LAYER;
}

// The mouse as the layers see it: the engine's input object, in game-screen
// coordinates, with the left button.
class CEngineLayerInput : public ILayerInput {
  public:
    // Holds a reference, not a copy, so the key config it is built from (the engine's m_keyConfig
    // in attachLayerInput) must outlive the adapter.
    explicit CEngineLayerInput(CKeyConfig& keys) : m_keys(keys) {}
    int GetMouseX() override { return m_keys.input().mouseX(); }
    int GetMouseY() override { return m_keys.input().mouseY(); }
    bool IsLeftPressed() override { return m_keys.input().decide(VK_LBUTTON); }
    bool IsLeftDown() override { return m_keys.input().down(VK_LBUTTON); }

  private:
    CKeyConfig& m_keys;
};
}  // namespace

// Builds the adapter over m_keyConfig and hands it to SetLayerInput. m_layerInput keeps the
// engine's own reference, which detachLayerInput compares against.
void CVantrel::attachLayerInput() {
    m_layerInput = std::make_shared<CEngineLayerInput>(m_keyConfig);
    SetLayerInput(m_layerInput);
}

void CVantrel::detachLayerInput() {
    // The installed input is cleared only while it is still this engine's adapter, so an input
    // installed later by other code stays in place.
    if (GetLayerInput() == m_layerInput) SetLayerInput(nullptr);
    m_layerInput.reset();
}

void CVantrel::layerError(int level, const CScriptBlock& block, const char* attribute,
                          const char* message) const {
    log(level, "%s(%d): [%s %s=\"%s\"] %s", logText(m_caret.file).c_str(), block.line(),
        logText(block.name()).c_str(), attribute, logText(block.get(attribute)).c_str(), message);
}

void CVantrel::resetLayerTree() {
    // A fresh empty root built on the current surface manager, which is null when there is no
    // stage. The stage is pointed at it only when one exists.
    m_rootLayer = std::make_shared<CVantrelLayer>(surfaceManager());
    if (m_stage) m_stage->SetRootLayer(m_rootLayer);
}

ILayerFactory* CVantrel::layerFactory() const {
    // Null without a stage, as is surfaceManager(); loadImageLayer checks both.
    return m_stage ? m_stage->GetLayerFactory().get() : nullptr;
}

ISurfaceManager* CVantrel::surfaceManager() const {
    return m_stage ? &m_stage->GetSurfaceManager() : nullptr;
}

void CVantrel::processLayerEvents() {
    // The stage runs the pass (root, sliders, message layers) and skips it
    // while a transition is drawn. An engine without a window has no stage:
    // its tree gets the same pass in game coordinates.
    if (m_stage) {
        // The dialog is modal: while it is open the input is not sampled, and
        // a press seen before it opened must not click or drag underneath.
        m_stage->Update(m_caret.status != kDialog);
        return;
    }
    // In the stageless pass the root starts from a default-constructed CMatrix2D and 255.0f.
    if (m_caret.status != kTransition && m_rootLayer)
        m_rootLayer->ProcessEvents(CMatrix2D(), 255.0f);
}

void CVantrel::fireLayerEvent(int kind, bool penetration, const CScriptBlock& record) {
    // Non-penetrating clicks share one flag and non-penetrating rollovers another, so only the
    // first handler to fire claims each kind. Penetrating events and the other kinds always reach
    // fireHandlerRecordWhenPossible.
    if (!penetration && (kind == ILayer::EVENT_CLICK || kind == ILayer::EVENT_ROLLOVER)) {
        bool& taken = kind == ILayer::EVENT_CLICK ? m_layerClickTaken : m_layerRolloverTaken;
        if (taken) return;
        taken = true;
    }
    fireHandlerRecordWhenPossible(record);
}

ILayer::EventHandler CVantrel::layerEventHandler(int kind, bool penetration,
                                                 const CScriptBlock& block) {
    // The block is copied into the lambda, so the handler keeps the tag's parameters after the
    // block is gone. It also captures `this`, so the engine must outlive the layer's handler.
    return [this, kind, penetration, record = block] { fireLayerEvent(kind, penetration, record); };
}

void CVantrel::deleteLayer(const std::string& id, bool replay) {
    // The subtree is collected before Set(id, nullptr) removes it, so the names of every removed
    // layer are still known when their records are erased. During replay the records are left
    // alone because they are what is being replayed.
    CVantrelLayer::LayerMap removed;
    m_rootLayer->CollectLayers(id, removed);
    m_rootLayer->Set(id, nullptr);
    if (replay) return;
    for (const auto& [name, node] : removed) m_saveData.eraseLayerBlocks(name);
}

LayerPtr CVantrel::loadImageLayer(const CScriptBlock& block) {
    ISurfaceManager* surfaces = surfaceManager();
    ILayerFactory* factory = layerFactory();
    SurfacePtr image = surfaces ? surfaces->Acquire(std::string(block.get("file"))) : nullptr;
    // Each failure path releases whatever was acquired before it, so no surface stays held when
    // null is returned.
    if (!image) {
        layerError(1, block, "file", kNotLoadable);
        return nullptr;
    }
    SurfacePtr mask;
    if (block.has("mask")) {
        mask = surfaces->Acquire(std::string(block.get("mask")));
        // A mask is accepted only as an 8-bit surface; any other pixel depth counts as not
        // loadable.
        if (!mask || mask->GetPixelBits() != ISurface::PIXEL_8) {
            layerError(1, block, "mask", kNotLoadable);
            surfaces->Release(mask);
            surfaces->Release(image);
            return nullptr;
        }
    }
    LayerPtr layer = factory ? factory->Create() : nullptr;
    if (!layer) {
        surfaces->Release(mask);
        surfaces->Release(image);
        return nullptr;
    }
    layer->SetImage(image);
    if (mask) layer->SetMask(mask);
    // The anchor is centred with integer division. A 640x480 image gets anchor (320, 240); a width
    // of 101 gives 50.
    layer->SetAnchorX(layer->GetWidth() / 2);
    layer->SetAnchorY(layer->GetHeight() / 2);
    return layer;
}

void CVantrel::tagLyc(CScriptBlock& block, bool replay) {
    const std::string id(block.get("id"));
    // The image is loaded before the old layer is deleted, so a failed load leaves the existing
    // layer and its records untouched.
    LayerPtr layer = loadImageLayer(block);
    if (!layer) return;
    deleteLayer(id, replay);
    m_rootLayer->Set(id, std::make_shared<CVantrelLayer>(layer, surfaceManager()));
    // The saved records for this id restart from this block, so later lyprop and lyevent blocks
    // are appended onto a fresh base.
    if (!replay) m_saveData.resetLayerBlocks(id, block);
}

void CVantrel::tagLyDel(CScriptBlock& block, bool replay) {
    const std::string id(block.get("id"));
    if (id.empty()) {
        // Nothing sensible to delete: every layer would lose its records
        // while none left the tree.
        diagnosticError(block, kIdMissing);
        return;
    }
    deleteLayer(id, replay);
    if (m_stage) m_stage->GetSurfaceManager().LogStatistics();
}

VantrelLayerPtr CVantrel::findLayerForTag(const std::string& id) const {
    // The tree is searched first, so a tree layer actually named "!" or "~x" wins. Otherwise "!"
    // is the root, and "~msg" is the message layer registered as "msg".
    if (VantrelLayerPtr node = m_rootLayer->GetLayer(id)) return node;
    if (id == "!") return m_rootLayer;
    if (!id.empty() && id[0] == '~') {
        if (CMessageLayerRegistry* layers = messageLayers())
            if (const CMessageLayerRegistry::CEntry* entry = layers->find(id.substr(1)))
                return entry->layer;
    }
    return nullptr;
}

void CVantrel::tagLyProp(CScriptBlock& block, bool replay) {
    const std::string id(block.get("id"));
    // A message layer ("~" id) takes the properties and the record as well.
    VantrelLayerPtr node = findLayerForTag(id);
    if (!node) {
        layerError(2, block, "id", kNoSuchLayer);
        return;
    }
    node->ApplyProperties(block.paramMap());
    if (block.has("clickablethreshold"))
        node->SetClickableThreshold(block.getInt("clickablethreshold"));
    if (block.has("draggable")) node->SetDraggable(block.get("draggable") != "0");
    // Nothing is recorded during replay, since replay is re-running those very records.
    if (!replay) m_saveData.mergeLayerBlock(id, block, true);
}

void CVantrel::tagLyEvent(CScriptBlock& block, bool replay) {
    const std::string id(block.get("id"));
    VantrelLayerPtr node = m_rootLayer->GetLayer(id);
    // An unknown id, type or mode returns without recording anything. Only a mode that changed the
    // node is appended to the save records.
    if (!node) return;
    const int kind = eventKindOfType(block.get("type"));
    if (kind < 0) return;
    const std::string_view mode = block.get("mode");
    if (mode == "init") {
        node->SetEventHandler(kind, layerEventHandler(kind, penetrates(kind, block), block));
        if (isGraphic(*node)) node->SetEventEnabled(kind, true);
    } else if (mode == "reset") {
        // Reset removes the handler but still enables a graphic node's event, exactly as init
        // does.
        node->SetEventHandler(kind, nullptr);
        if (isGraphic(*node)) node->SetEventEnabled(kind, true);
    } else if (mode == "enable" || mode == "disable") {
        node->SetEventEnabled(kind, mode == "enable");
    } else {
        return;
    }
    if (!replay) m_saveData.appendLayerBlock(id, block);
}

// Seton and delon names reuse the lyevent type names. eventName turns "setonclick" into "click",
// which gives 0, the first entry of kTypes.
int CVantrel::layerEventKind(std::string_view event) {
    return eventKindOfType(event);
}

// Needs an `id` naming a layer in the tree, and does nothing otherwise. Unlike lyevent init, it
// installs the handler without enabling the event.
void CVantrel::setOnLayer(int kind, const CScriptBlock& record, bool replay) {
    if (!record.has("id")) return;
    const std::string id(record.get("id"));
    VantrelLayerPtr node = m_rootLayer->GetLayer(id);
    if (!node) return;
    node->SetEventHandler(kind, layerEventHandler(kind, penetrates(kind, record), record));
    if (!replay) m_saveData.appendLayerBlock(id, record);
}

void CVantrel::delOnLayer(int kind, const CScriptBlock& record, bool replay) {
    if (!record.has("id")) return;
    const std::string id(record.get("id"));
    VantrelLayerPtr node = m_rootLayer->GetLayer(id);
    if (!node) return;
    node->SetEventHandler(kind, nullptr);
    if (!replay) m_saveData.appendLayerBlock(id, record);
}

void CVantrel::tagLyDrag(CScriptBlock& block, bool) {
    VantrelLayerPtr node = m_rootLayer->GetLayer(std::string(block.get("id")));
    if (!node) {
        layerError(2, block, "id", kNoSuchLayer);
        return;
    }
    // The drag is not recorded, so replay does not start it again.
    node->BeginDrag();
}

void CVantrel::tagLyEdit(CScriptBlock& block, bool replay) {
    const std::string id(block.get("id"));
    VantrelLayerPtr node = m_rootLayer->GetLayer(id);
    if (!node) {
        layerError(2, block, "id", kNoSuchLayer);
        return;
    }
    const SurfacePtr image = node->GetImage();
    if (!image) {
        layerError(2, block, "id", kNoSurface);
        return;
    }
    // Every path after Lock reaches the Unlock below, including the not-addressable case. A null
    // first line is taken to mean the pixels cannot be reached.
    image->Lock();
    if (!image->GetLine(0)) {
        layerError(2, block, "id", kNotAddressable);
    } else if (block.get("mode") == "negative") {
        // Colour bytes only; the fourth byte (alpha) stays.
        if (image->GetBytesPerPixel() == 4) {
            for (int y = 0; y < image->GetHeight(); ++y) {
                uint8_t* p = image->GetLine(y);
                for (int x = 0; x < image->GetWidth(); ++x, p += 4) {
                    // Each colour byte becomes its complement: 200 becomes 55, and 0 becomes 255.
                    p[0] = uint8_t(255 - p[0]);
                    p[1] = uint8_t(255 - p[1]);
                    p[2] = uint8_t(255 - p[2]);
                }
            }
        }
        // Recorded even when the surface is not 4 bytes per pixel and nothing changed. Modes other
        // than "negative" change nothing and are not recorded.
        if (!replay) m_saveData.appendLayerBlock(id, block);
    }
    image->Unlock();
}

void CVantrel::tagFlip(CScriptBlock&, bool) {
    // A running transition ends first (its tween's completion ends it and
    // restores the status); then the staged pages are published.
    if (m_transitionTween != 0 || m_caret.status == kTransition) leaveTransition();
    // endTransition runs on every flip, whether or not a transition was running, and publishes the
    // staged pages.
    endTransition();
}

}  // namespace vantrel
