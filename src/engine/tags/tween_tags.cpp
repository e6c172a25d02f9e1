// Tags that animate layers: property tweens (`lytween`, `lytweendel`), tween
// sequences (`tweenset` ... `/tweenset`) and cell animations (`anime`); and
// the scenario's wait for a `sync` tween.
#include <cmath>
#include <memory>

#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/layer/animation_layer.h"
#include "graphics/tween/tween.h"
#include "graphics/tween/tween_queue.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {

namespace {
const char* const kNoSuchLayer = "指定されたレイヤーが見つかりません。";
const char* const kNoSuchAnimation = "指定されたアニメーションが見つかりません。";

using PropertySetter = void (IDisplayObject::*)(int);

// The display-object setter a `lytween` "param" drives; null for other names.
PropertySetter setterOfParam(std::string_view param) {
    if (param == "left") return &IDisplayObject::SetLeft;
    if (param == "top") return &IDisplayObject::SetTop;
    if (param == "alpha") return &IDisplayObject::SetAlpha;
    if (param == "xscale") return &IDisplayObject::SetXScale;
    if (param == "yscale") return &IDisplayObject::SetYScale;
    if (param == "rotate") return &IDisplayObject::SetRotate;
    return nullptr;
}

// The attribute value that gives a node's present value of `param` back
// (scales as percentages).
std::string attributeOfValue(const CVantrelLayer& node, std::string_view param) {
    if (param == "left") return std::to_string(node.GetLeft());
    if (param == "top") return std::to_string(node.GetTop());
    if (param == "alpha") return std::to_string(node.GetAlpha());
    if (param == "rotate") return std::to_string(node.GetRotate());
    const int scale = param == "xscale" ? node.GetXScale() : node.GetYScale();
    return std::to_string(std::llround(scale * 100.0 / 65536.0));
}

// A flag attribute that is on only when present and not "0".
bool flagSet(const CScriptBlock& block, std::string_view key) {
    return block.has(key) && block.get(key) != "0";
}
}  // namespace

std::function<void()> CVantrel::tweenCompletion(const CScriptBlock& block, const std::string& id) {
    std::weak_ptr<CVantrel*> self = m_self;
    // A `sync` tween needs no action: the wait watches the tween itself.
    if (flagSet(block, "sync")) return {};
    if (flagSet(block, "delete")) {
        return [self, id] {
            if (auto engine = self.lock()) (*engine)->deleteLayer(id, false);
        };
    }
    if (block.has("file") || block.has("label") || block.has("handler")) {
        return [self, record = block] {
            if (auto engine = self.lock())
                (*engine)->fireLayerEvent(ILayer::EVENT_CLICK, true, record);
        };
    }
    return {};
}

void CVantrel::tagLyTween(CScriptBlock& block, bool replay) {
    const std::string id(block.get("id"));
    VantrelLayerPtr node = findLayerForTag(id);
    if (!node) {
        layerError(2, block, "id", kNoSuchLayer);
        return;
    }
    const std::string_view param = block.get("param");
    const PropertySetter set = setterOfParam(param);
    if (!set) return;
    int from = block.getInt("from");
    int to = block.getInt("to");
    if (param == "xscale" || param == "yscale") {
        from = PercentToScale(from);
        to = PercentToScale(to);
    }
    // The setters write both pages of the node, so the tween shows at once.
    // The tween holds the node weakly: a deleted node stops its tweens when
    // it goes, and nothing may keep it alive meanwhile.
    std::weak_ptr<CVantrelLayer> target = node;
    auto setter = [target, set](int value) {
        if (auto layer = target.lock()) (static_cast<IDisplayObject&>(*layer).*set)(value);
    };
    if (!m_tweenGroup) setter(from);

    int loop = 0;
    int yoyo = 0;
    if (block.has("loop"))
        loop = block.getInt("loop");
    else if (block.has("repeat"))
        loop = block.getInt("repeat");
    else if (block.has("yoyo"))
        yoyo = block.getInt("yoyo");
    // Counts below 0 never run out; they are all the endless count.
    if (loop < 0) loop = -1;
    if (yoyo < 0) yoyo = -1;

    auto tween = std::make_unique<TTween<int>>(setter, from, to, block.getInt("msec"),
                                               EasingFromName(block.get("ease")));
    tween->SetDelay(block.getInt("delay")).SetLoop(loop).SetYoyo(yoyo);
    tween->SetCompletion(tweenCompletion(block, id));
    const bool sync = flagSet(block, "sync");

    if (m_tweenGroup) {
        m_tweenGroup->Add(std::move(tween));
        m_tweenGroupIds.insert(id);
        // The scenario waits from the end of the sequence's tags on: waiting
        // here would keep it from ever reaching `/tweenset`.
        if (sync) m_tweenGroupSync = static_cast<int>(m_tweenGroup->GetCount()) - 1;
    } else {
        const int handle = RegisterTween(std::move(tween));
        // Message layers: the handle of a "~" id goes into the stage's handle
        // set of that message layer instead.
        node->AddTween(handle);
        if (sync && !replay) waitForTween(handle, 0);
    }

    if (replay) return;
    if (loop != -1 && yoyo != -1 && !flagSet(block, "delete")) {
        // A tween that ends is saved as the property value it ends at.
        CScriptBlock prop("lyprop", block.line());
        prop.set("id", id);
        prop.set(param, loop == 0 && yoyo % 2 != 0 ? block.get("from") : block.get("to"));
        m_saveData.mergeLayerBlock(id, prop, true);
    } else {
        // An endless tween, or one that deletes its layer, runs again when
        // the records are replayed.
        m_saveData.appendLayerBlock(id, block);
    }
}

void CVantrel::tagLyTweenDel(CScriptBlock& block, bool replay) {
    const std::string id(block.get("id"));
    VantrelLayerPtr node = findLayerForTag(id);
    // Message layers: for a "~" id every tween in the stage's handle set of
    // that message layer is finished here.
    if (node) node->FinishTweens();
    if (replay) return;
    // The recorded tweens are endless ones (the others are recorded as the
    // value they end at) and ones that delete their layer (whose end has
    // just removed the records). An endless tween now stands at its final
    // value; that value is kept as a property record, or a loaded game would
    // show the layer as it was before the tween.
    if (node) {
        const CSaveData::BlockList records = m_saveData.layerBlocks(id);
        for (const CScriptBlock& record : records) {
            if (record.name() != "lytween" || !setterOfParam(record.get("param"))) continue;
            CScriptBlock prop("lyprop", block.line());
            prop.set("id", id);
            prop.set(record.get("param"), attributeOfValue(*node, record.get("param")));
            m_saveData.mergeLayerBlock(id, prop, true);
        }
    }
    m_saveData.removeLayerBlock(id, "lytween", true);
}

void CVantrel::tagTweenSet(CScriptBlock&, bool) {
    if (!m_tweenGroup) m_tweenGroup = std::make_unique<CTweenQueue>();
}

void CVantrel::tagTweenSetEnd(CScriptBlock&, bool replay) {
    if (!m_tweenGroup) return;
    const int count = static_cast<int>(m_tweenGroup->GetCount());
    const int syncAt = m_tweenGroupSync;
    const int handle = RegisterTween(std::move(m_tweenGroup));
    m_tweenGroupSync = -1;
    for (const std::string& id : m_tweenGroupIds) {
        // Message layers: "~" ids take the handle into the stage's handle set.
        if (VantrelLayerPtr node = findLayerForTag(id)) node->AddTween(handle);
    }
    m_tweenGroupIds.clear();
    // The wait ends when the `sync` tween has ended, that is, when only the
    // tweens after it are left in the sequence.
    if (syncAt >= 0 && !replay) waitForTween(handle, count - 1 - syncAt);
}

void CVantrel::discardTweenGroup() {
    m_tweenGroup.reset();
    m_tweenGroupIds.clear();
    m_tweenGroupSync = -1;
}

void CVantrel::waitForTween(int handle, int left) {
    m_caret.waitTween = handle;
    m_caret.waitTweenLeft = left;
    setStatus(kWait);
}

bool CVantrel::tweenWaitOver() const {
    // The registry removes a tween in the update in which it ends, before
    // the scenario runs, so the scenario goes on in that same frame.
    ITween* tween = FindTween(m_caret.waitTween);
    if (!tween) return true;
    if (auto* queue = dynamic_cast<CTweenQueue*>(tween))
        return queue->GetCount() <= static_cast<size_t>(m_caret.waitTweenLeft);
    // Stopped or finished from outside: it leaves the registry next update.
    if (auto* single = dynamic_cast<TTween<int>*>(tween)) return single->IsFinished();
    return false;
}

void CVantrel::tagAnime(CScriptBlock& block, bool replay) {
    const std::string id(block.get("id"));
    const std::string_view mode = block.get("mode");
    ISurfaceManager* surfaces = surfaceManager();
    LayerPtr cell;
    if (mode != "end") {
        cell = loadImageLayer(block);
        if (!cell) return;
        // The cell gives its image back when the last animation page
        // holding it lets it go.
        cell = MakeCachedCell(cell, surfaces);
        ApplyDisplayProperties(*cell, block.paramMap());
    }
    if (mode == "init") {
        auto animation = std::make_shared<CAnimationLayer>();
        animation->ResetCells(cell);
        deleteLayer(id, replay);
        m_rootLayer->Set(id, std::make_shared<CVantrelLayer>(animation, surfaces));
        if (!replay) m_saveData.resetLayerBlocks(id, block);
        return;
    }
    // Cells are added on the back page: they show from the next flip.
    VantrelLayerPtr node = m_rootLayer->GetLayer(id);
    std::shared_ptr<CAnimationLayer> animation;
    if (node && std::dynamic_pointer_cast<CAnimationLayer>(node->GetCurrentPage()))
        animation = std::dynamic_pointer_cast<CAnimationLayer>(node->GetBackPage());
    if (!animation) {
        layerError(1, block, "id", kNoSuchAnimation);
        return;
    }
    const auto time = static_cast<uint32_t>(block.getInt("time"));
    if (mode == "add")
        animation->AddCell(cell, time);
    else if (mode == "end")
        animation->AddCell(nullptr, time);
    else
        return;
    if (!replay) m_saveData.appendLayerBlock(id, block);
}

}  // namespace vantrel
