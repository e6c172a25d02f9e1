/*
 * Implements the engine's layer-tree node on top of the progressive layer set. Property writes
 * from scenario attributes go to the back page, which is staged until Commit, except on immediate
 * nodes, where the back page is the fore page. Attached tween handles are kept in a set that is
 * pruned on each add and emptied before they are stopped or finished. Hiding, event enabling and
 * animation checks walk the child maps recursively. The destructor hands the layer pages' surfaces
 * back to the surface cache.
 */
#include "graphics/layer/vantrel_layer.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "base/ini.h"
#include "graphics/scene_generation.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {

// Whole hundreds and the remainder are scaled apart in 64 bits, then clamped to int; 150 gives
// 1*65536 + 50*65536/100 = 98304 (0x18000), and -150 gives -98304.
int PercentToScale(int percent) {
    const long long p = percent;
    const long long scale = (p / 100) * 65536 + (p % 100) * 65536 / 100;
    if (scale > INT_MAX) return INT_MAX;
    if (scale < INT_MIN) return INT_MIN;
    return int(scale);
}

CVantrelLayer::CVantrelLayer(ISurfaceManager* surfaces) : m_surfaces(surfaces) {}

CVantrelLayer::CVantrelLayer(DisplayObjectPtr object, ISurfaceManager* surfaces)
    : CProgressiveLayerSet(std::move(object), 0), m_surfaces(surfaces) {}

CVantrelLayer::~CVantrelLayer() {
    StopTweens();
    if (!m_surfaces) return;
    // Both pages usually share one image (and mask), each acquired once.
    std::vector<ISurface*> released;
    // Surfaces are compared by raw pointer, so one surface used by both pages, or as both image
    // and mask, is released only once.
    auto release = [this, &released](const SurfacePtr& surface) {
        if (!surface) return;
        for (ISurface* s : released)
            if (s == surface.get()) return;
        released.push_back(surface.get());
        m_surfaces->Release(surface);
    };
    for (const LayerPtr& layer : m_layerPages) {
        if (!layer) continue;
        release(layer->GetImage());
        release(layer->GetMask());
    }
}

DisplayObjectPtr CVantrelLayer::Clone(bool copyState) {
    std::shared_ptr<CVantrelLayer> copy;
    // Only a non-container copied with state gets a clone of its fore page; every other case
    // starts as an empty container.
    if (copyState && m_kind != KIND_CONTAINER)
        copy = std::make_shared<CVantrelLayer>(GetForePage()->Clone(true), m_surfaces);
    else
        copy = std::make_shared<CVantrelLayer>(m_surfaces);
    // The immediate flag is copied, but the updater, tweens and hidden state are not.
    if (copyState) {
        CopyStateInto(*copy);
        copy->m_immediate = m_immediate;
    }
    return copy;
}

void CVantrelLayer::ProcessEvents(const CMatrix2D& matrix, float opacity) {
    // A hidden node passes no events to its page or its subtree.
    if (m_hidden) return;
    CProgressiveLayerSet::ProcessEvents(matrix, opacity);
}

void CVantrelLayer::ProcessDraw(const CMatrix2D& matrix, float opacity) {
    // The updater advances before the page is drawn, so the picture it produces is in this frame.
    if (m_updater) {
        m_updater->Update();
        // A playing movie changes the picture by itself: the next frame is
        // drawn to take its next picture.
        if (m_updater->IsPlaying()) ScheduleRedraw(0);
    }
    CProgressiveLayerSet::ProcessDraw(matrix, opacity);
}

DisplayObjectPtr CVantrelLayer::GetBackPage() {
    // Immediate nodes never stage, so property writes land on the drawn page without waiting for
    // Commit.
    if (m_immediate) return GetForePage();
    return CProgressiveLayerSet::GetBackPage();
}

void CVantrelLayer::SetEventEnabled(int kind, bool enabled) {
    if (m_kind != KIND_CONTAINER) {
        CProgressiveLayerSet::SetEventEnabled(kind, enabled);
        return;
    }
    // The back map is visited only when it differs from the fore map, so staged children are
    // reached too; child containers recurse through this same override.
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && m_backMap == m_foreMap) break;
        for (const auto& [name, child] : m_maps[i == 0 ? m_foreMap : m_backMap]) {
            if (auto* node = dynamic_cast<ILayer*>(child.get()))
                node->SetEventEnabled(kind, enabled);
        }
    }
}

int CVantrelLayer::FindLayer(const std::string& path, VantrelLayerPtr& out) const {
    NodePtr node;
    // On failure `out` is left unchanged; a node that exists but is not a CVantrelLayer counts as
    // not found.
    if (Find(path, node) != 0) return 1;
    auto layer = std::dynamic_pointer_cast<CVantrelLayer>(node);
    if (!layer) return 1;
    out = std::move(layer);
    return 0;
}

VantrelLayerPtr CVantrelLayer::GetLayer(const std::string& path) const {
    VantrelLayerPtr layer;
    return FindLayer(path, layer) == 0 ? layer : nullptr;
}

void CVantrelLayer::CollectLayers(const std::string& prefix, LayerMap& map,
                                  const std::string& path) const {
    VantrelLayerPtr node;
    if (FindLayer(path, node) != 0) return;
    // Each level appends its name to the prefix: path "base" with child "fg" is stored as "base"
    // and then as "base.fg".
    const std::string id = prefix + path;
    map[id] = node;
    for (const auto& [name, child] : node->GetBackChildren()) {
        // The child is looked up by name from its parent, so its own children resolve relative to
        // it; null entries are skipped.
        if (child) node->CollectLayers(id + ".", map, name);
    }
}

void ApplyDisplayProperties(IDisplayObject& object, const CVantrelLayer::Attributes& attributes) {
    IDisplayObject* page = &object;
    auto find = [&attributes](const char* key) -> const std::string* {
        auto it = attributes.find(key);
        return it == attributes.end() ? nullptr : &it->second;
    };
    auto flag = [](const std::string& value) { return value != "0"; };
    if (auto* v = find("left")) page->SetLeft(decimalValue(*v));
    if (auto* v = find("top")) page->SetTop(decimalValue(*v));
    if (auto* v = find("alpha")) page->SetAlpha(decimalValue(*v));
    if (auto* v = find("anchorx")) page->SetAnchorX(decimalValue(*v));
    if (auto* v = find("anchory")) page->SetAnchorY(decimalValue(*v));
    if (auto* v = find("rotate")) page->SetRotate(decimalValue(*v));
    if (auto* v = find("xscale")) page->SetXScale(PercentToScale(decimalValue(*v)));
    if (auto* v = find("yscale")) page->SetYScale(PercentToScale(decimalValue(*v)));
    if (auto* v = find("reversex")) page->SetReverseX(flag(*v));
    if (auto* v = find("reversey")) page->SetReverseY(flag(*v));
    if (auto* v = find("visible")) page->SetVisible(flag(*v));
    if (auto* v = find("clip")) {
        std::vector<int> items;
        size_t start = 0;
        for (;;) {
            const size_t comma = v->find(',', start);
            // substr clamps a length of npos at the end of the string, so the last item runs to
            // the end; "0,0,640,480" yields four items, and any other count leaves the clip
            // unchanged.
            items.push_back(decimalValue(v->substr(start, comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (items.size() == 4)
            page->SetClip(CRect::FromSize(items[0], items[1], items[2], items[3]));
    }
    if (auto* v = find("layermode")) {
        // An unknown mode name leaves the layer mode unchanged.
        if (*v == "normal")
            page->SetLayerMode(0);
        else if (*v == "add")
            page->SetLayerMode(1);
        else if (*v == "screen")
            page->SetLayerMode(4);
        else if (*v == "multiply")
            page->SetLayerMode(2);
    }
}

void CVantrelLayer::ApplyProperties(const Attributes& attributes) {
    // GetBackPage may stage a copy of the fore page first; a null page is skipped.
    if (const DisplayObjectPtr page = GetBackPage()) ApplyDisplayProperties(*page, attributes);
}

void CVantrelLayer::AddTween(int handle) {
    // Handle 0 is never stored.
    if (handle == 0) return;
    // Handles of tweens that have ended are dropped here, so that a layer
    // tweened again and again keeps a short set.
    std::erase_if(m_tweens, [](int h) { return !IsTweenRunning(h); });
    m_tweens.insert(handle);
}

void CVantrelLayer::StopTweens() {
    // A tween's end may attach or finish tweens of this node again.
    std::set<int> tweens;
    tweens.swap(m_tweens);
    for (int handle : tweens) StopTween(handle);
}

void CVantrelLayer::FinishTweens() {
    std::set<int> tweens;
    tweens.swap(m_tweens);
    for (int handle : tweens) FinishTween(handle);
}

bool CVantrelLayer::IsAnimating() const {
    // An invisible node reports false without looking at its tweens or children.
    if (!GetVisible()) return false;
    for (int handle : m_tweens)
        if (IsTweenRunning(handle)) return true;
    if (m_kind != KIND_CONTAINER) return false;
    // Only the staged child map is checked, recursively.
    for (const auto& [name, child] : GetBackChildren()) {
        auto* node = dynamic_cast<const CVantrelLayer*>(child.get());
        if (node && node->IsAnimating()) return true;
    }
    return false;
}

bool CVantrelLayer::IsUpdaterPlaying() const {
    return m_updater && m_updater->IsPlaying();
}

void CVantrelLayer::SetHidden(bool hidden) {
    // Returning on an unchanged state keeps a repeated hide from overwriting the saved visibility
    // with false.
    if (hidden == m_hidden) return;
    m_hidden = hidden;
    if (m_immediate) {
        if (hidden) {
            m_visibleBeforeHide = GetVisible();
            SetVisible(false);
        } else {
            SetVisible(m_visibleBeforeHide);
        }
    }
    // Both child maps are hidden, so children that are staged and not yet committed match the node
    // after Commit.
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && m_backMap == m_foreMap) break;
        for (const auto& [name, child] : m_maps[i == 0 ? m_foreMap : m_backMap]) {
            if (auto* node = dynamic_cast<CVantrelLayer*>(child.get())) node->SetHidden(hidden);
        }
    }
}

}  // namespace vantrel
