/*
 * Double-buffers a tree of display objects, so that changes can be staged and then shown all at
 * once. Each node keeps two page slots and two child maps chosen by fore and back indices. Drawing
 * and event passes use the fore side, while Set, Find and GetBackPage work on the back side,
 * copying the fore page or map into the other slot on the first write. Commit first commits the
 * back children, then makes the back page and map the fore ones, dropping the old page and
 * clearing the old map. A container's page is a CPropertyHolder that carries the container's own
 * properties and hands passes back to its owner's children. CProgressiveLayerSet adds a
 * layer-typed view of the pages.
 */
#include "graphics/layer/progressive_set.h"

#include "graphics/scene_generation.h"

namespace vantrel {

namespace {
// "a.b.c" -> "a" and "b.c"; hasRest tells whether there was a dot.
void splitPath(const std::string& path, std::string& first, std::string& rest, bool& hasRest) {
    // Only the first dot splits: "a." gives "a", an empty rest and hasRest true, and a path
    // without a dot gives the whole path with hasRest false.
    const size_t dot = path.find('.');
    hasRest = dot != std::string::npos;
    first = hasRest ? path.substr(0, dot) : path;
    rest = hasRest ? path.substr(dot + 1) : std::string();
}
}  // namespace

// ---------------------------------------------------------------------------
// CPropertyHolder

DisplayObjectPtr CProgressiveDisplayObjectSet::CPropertyHolder::Clone(bool copyState) {
    // A copy made with state still points at the original owner; CopyStateInto repoints it through
    // SetOwner.
    if (copyState) return std::make_shared<CPropertyHolder>(*this);
    return std::make_shared<CPropertyHolder>(m_owner);
}

void CProgressiveDisplayObjectSet::CPropertyHolder::ProcessEvents(const CMatrix2D& matrix,
                                                                  float opacity, int) {
    // The holder's world matrix and opacity become the parent matrix and opacity of every child,
    // so the container's own properties apply to all of them. A holder without an owner passes
    // nothing on.
    if (m_owner) m_owner->ProcessChildrenEvents(matrix, opacity);
}

void CProgressiveDisplayObjectSet::CPropertyHolder::Draw(const CMatrix2D& matrix, float opacity,
                                                         int) {
    if (m_owner) m_owner->ProcessChildrenDraw(matrix, opacity);
}

// ---------------------------------------------------------------------------
// CProgressiveDisplayObjectSet

CProgressiveDisplayObjectSet::CProgressiveDisplayObjectSet()
    : CProgressiveDisplayObjectSet(KIND_CONTAINER, nullptr) {}

CProgressiveDisplayObjectSet::CProgressiveDisplayObjectSet(DisplayObjectPtr object)
    : CProgressiveDisplayObjectSet(KIND_OBJECT, std::move(object)) {}

CProgressiveDisplayObjectSet::CProgressiveDisplayObjectSet(int kind, DisplayObjectPtr page)
    : m_kind(kind) {
    // A node always has a fore page; a container's is its property holder.
    if (!page) page = std::make_shared<CPropertyHolder>(this);
    m_pages[0] = std::move(page);
}

// Without state the result is an empty container, whatever this node's kind. With state, an object
// node clones its fore page, a container starts with a fresh holder, and CopyStateInto adds the
// rest.
DisplayObjectPtr CProgressiveDisplayObjectSet::Clone(bool copyState) {
    if (!copyState) return std::make_shared<CProgressiveDisplayObjectSet>();
    std::shared_ptr<CProgressiveDisplayObjectSet> copy;
    if (m_kind == KIND_CONTAINER)
        copy = std::make_shared<CProgressiveDisplayObjectSet>();
    else
        copy = std::make_shared<CProgressiveDisplayObjectSet>(GetForePage()->Clone(true));
    CopyStateInto(*copy);
    return copy;
}

// A container's holder is cloned with its properties and repointed at the copy; if the cast fails,
// the copy keeps the fresh holder made by its constructor. The child map is taken from
// GetBackChildren into slot 0.
void CProgressiveDisplayObjectSet::CopyStateInto(CProgressiveDisplayObjectSet& copy) const {
    if (m_kind == KIND_CONTAINER) {
        auto holder = std::dynamic_pointer_cast<CPropertyHolder>(GetForePage()->Clone(true));
        if (holder) {
            holder->SetOwner(&copy);
            copy.m_pages[0] = std::move(holder);
        }
    }
    copy.m_maps[0] = GetBackChildren();
}

void CProgressiveDisplayObjectSet::ProcessEvents(const CMatrix2D& matrix, float opacity) {
    m_pages[m_forePage]->ProcessEvents(matrix, opacity);
}

void CProgressiveDisplayObjectSet::ProcessDraw(const CMatrix2D& matrix, float opacity) {
    m_pages[m_forePage]->ProcessDraw(matrix, opacity);
}

void CProgressiveDisplayObjectSet::ProcessBackEvents(const CMatrix2D& matrix, float opacity) {
    // Set only for the duration of the call, so that the holder's callback into
    // ProcessChildrenEvents reads the back map and recurses through the back variants.
    m_backPass = true;
    m_pages[m_backPage]->ProcessEvents(matrix, opacity);
    m_backPass = false;
}

void CProgressiveDisplayObjectSet::ProcessBackDraw(const CMatrix2D& matrix, float opacity) {
    m_backPass = true;
    m_pages[m_backPage]->ProcessDraw(matrix, opacity);
    m_backPass = false;
}

// Walks the map in reverse key order, so the child drawn last is offered the mouse first.
void CProgressiveDisplayObjectSet::ProcessChildrenEvents(const CMatrix2D& matrix, float opacity) {
    // The top-most child (the last key) first.
    const ChildMap& children = m_backPass ? m_maps[m_backMap] : m_maps[m_foreMap];
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CProgressiveDisplayObjectSet* child = it->second.get();
        if (!child) continue;
        if (m_backPass)
            child->ProcessBackEvents(matrix, opacity);
        else
            child->ProcessEvents(matrix, opacity);
    }
}

void CProgressiveDisplayObjectSet::ProcessChildrenDraw(const CMatrix2D& matrix, float opacity) {
    // Later keys are drawn over earlier ones.
    const ChildMap& children = m_backPass ? m_maps[m_backMap] : m_maps[m_foreMap];
    for (const auto& [name, child] : children) {
        if (!child) continue;
        if (m_backPass)
            child->ProcessBackDraw(matrix, opacity);
        else
            child->ProcessDraw(matrix, opacity);
    }
}

void CProgressiveDisplayObjectSet::SetLeft(int value) {
    WritePages([value](IDisplayObject& page) { page.SetLeft(value); });
}

void CProgressiveDisplayObjectSet::SetTop(int value) {
    WritePages([value](IDisplayObject& page) { page.SetTop(value); });
}

void CProgressiveDisplayObjectSet::SetAlpha(int value) {
    WritePages([value](IDisplayObject& page) { page.SetAlpha(value); });
}

void CProgressiveDisplayObjectSet::SetAnchorX(int value) {
    WritePages([value](IDisplayObject& page) { page.SetAnchorX(value); });
}

void CProgressiveDisplayObjectSet::SetAnchorY(int value) {
    WritePages([value](IDisplayObject& page) { page.SetAnchorY(value); });
}

void CProgressiveDisplayObjectSet::SetXScale(int value) {
    WritePages([value](IDisplayObject& page) { page.SetXScale(value); });
}

void CProgressiveDisplayObjectSet::SetYScale(int value) {
    WritePages([value](IDisplayObject& page) { page.SetYScale(value); });
}

void CProgressiveDisplayObjectSet::SetRotate(int value) {
    WritePages([value](IDisplayObject& page) { page.SetRotate(value); });
}

void CProgressiveDisplayObjectSet::SetReverseX(bool value) {
    WritePages([value](IDisplayObject& page) { page.SetReverseX(value); });
}

void CProgressiveDisplayObjectSet::SetReverseY(bool value) {
    WritePages([value](IDisplayObject& page) { page.SetReverseY(value); });
}

void CProgressiveDisplayObjectSet::SetClip(const CRect& rect) {
    WritePages([&rect](IDisplayObject& page) { page.SetClip(rect); });
}

void CProgressiveDisplayObjectSet::SetLayerMode(int value) {
    WritePages([value](IDisplayObject& page) { page.SetLayerMode(value); });
}

void CProgressiveDisplayObjectSet::SetVisible(bool value) {
    WritePages([value](IDisplayObject& page) { page.SetVisible(value); });
}

// Searches the back map at every level, so nodes staged by Set are found before Commit. Returns 0
// and fills out on success. Returns 1, leaving out untouched, when a part is missing or null, or
// when a part before the last is not a container: "a.b" with "a" an object node gives 1.
int CProgressiveDisplayObjectSet::Find(const std::string& path, NodePtr& out) const {
    std::string first, rest;
    bool hasRest;
    splitPath(path, first, rest, hasRest);
    const ChildMap& children = m_maps[m_backMap];
    auto it = children.find(first);
    if (it == children.end() || !it->second) return 1;
    if (!hasRest) {
        out = it->second;
        return 0;
    }
    if (it->second->GetKind() != KIND_CONTAINER) return 1;
    return it->second->Find(rest, out);
}

CProgressiveDisplayObjectSet::NodePtr CProgressiveDisplayObjectSet::Get(
    const std::string& path) const {
    NodePtr node;
    return Find(path, node) == 0 ? node : nullptr;
}

// The first call after a commit clones the fore page into slot 1 - fore; later calls return that
// same back page until Commit, so writes pile up on one copy.
DisplayObjectPtr CProgressiveDisplayObjectSet::GetBackPage() {
    if (m_forePage == m_backPage) {
        m_backPage = 1 - m_forePage;
        StagePage();
    }
    return m_pages[m_backPage];
}

void CProgressiveDisplayObjectSet::StagePage() {
    // A cloned container holder keeps this set as its owner, so the back page still passes on to
    // this set's children.
    m_pages[m_backPage] = m_pages[m_forePage]->Clone(true);
}

void CProgressiveDisplayObjectSet::CopyOnWriteChildren() {
    // Copies the map once per commit cycle; later calls before Commit do nothing. The child nodes
    // are shared by both maps, not cloned.
    if (m_foreMap != m_backMap) return;
    m_backMap = 1 - m_foreMap;
    m_maps[m_backMap] = m_maps[m_foreMap];
}

// A plain name writes into the back map after the copy-on-write: a node replaces any entry of that
// name, and null removes it. A dotted path goes into existing containers and creates missing ones
// on the way, unless node is null, in which case a missing path removes nothing. An existing part
// that is not a container ends the write silently.
void CProgressiveDisplayObjectSet::Set(const std::string& path, NodePtr node) {
    std::string first, rest;
    bool hasRest;
    splitPath(path, first, rest, hasRest);
    if (!hasRest) {
        MarkSceneChanged();
        CopyOnWriteChildren();
        if (node)
            m_maps[m_backMap][first] = std::move(node);
        else
            m_maps[m_backMap].erase(first);
        return;
    }
    NodePtr child;
    auto it = m_maps[m_backMap].find(first);
    if (it != m_maps[m_backMap].end() && it->second) {
        if (it->second->GetKind() != KIND_CONTAINER) return;
        child = it->second;
    } else {
        if (!node) return;
        // Clone(false) gives an empty container of this set's own class, so a CProgressiveLayerSet
        // creates CProgressiveLayerSet containers.
        child = std::dynamic_pointer_cast<CProgressiveDisplayObjectSet>(Clone(false));
        if (!child) return;
        CopyOnWriteChildren();
        m_maps[m_backMap][first] = child;
    }
    // A change inside an existing child stays in that child's back side; this node's map is copied
    // only when an entry at its own level is added, replaced or removed.
    child->Set(rest, std::move(node));
}

void CProgressiveDisplayObjectSet::Commit() {
    // Commits the children found in the back map, so children just added are included. A node
    // whose page and map were not staged marks no scene change.
    for (const auto& [name, child] : m_maps[m_backMap])
        if (child) child->Commit();
    if (m_forePage != m_backPage) {
        MarkSceneChanged();
        // The old fore page is released before the index switches, leaving a single page until the
        // next GetBackPage.
        DropPage(m_forePage);
        m_forePage = m_backPage;
    }
    if (m_foreMap != m_backMap) {
        MarkSceneChanged();
        // Clearing drops the old map's references to its children, so removed nodes are not kept
        // alive by it.
        m_maps[m_foreMap].clear();
        m_foreMap = m_backMap;
    }
}

void CProgressiveDisplayObjectSet::DropPage(int slot) {
    m_pages[slot].reset();
}

// ---------------------------------------------------------------------------
// CProgressiveLayerSet

CProgressiveLayerSet::CProgressiveLayerSet() = default;

// The kind follows the object: null makes a container with a holder page, an ILayer makes a layer
// node, and anything else an object node. m_layerPages[0] stays null unless the object is a layer.
CProgressiveLayerSet::CProgressiveLayerSet(DisplayObjectPtr object, int)
    : CProgressiveDisplayObjectSet(
          !object ? KIND_CONTAINER
                  : (std::dynamic_pointer_cast<ILayer>(object) ? KIND_LAYER : KIND_OBJECT),
          object) {
    m_layerPages[0] = std::dynamic_pointer_cast<ILayer>(object);
}

CProgressiveLayerSet::CProgressiveLayerSet(LayerPtr layer)
    : CProgressiveDisplayObjectSet(KIND_LAYER, layer) {
    m_layerPages[0] = std::move(layer);
}

DisplayObjectPtr CProgressiveLayerSet::Clone(bool copyState) {
    std::shared_ptr<CProgressiveLayerSet> copy;
    // Only a layer node with a fore layer is rebuilt around a clone of its page; otherwise, or if
    // the clone is not an ILayer, an empty container is made first.
    if (copyState && m_kind == KIND_LAYER && GetForeLayer()) {
        if (auto layer = std::dynamic_pointer_cast<ILayer>(GetForePage()->Clone(true)))
            copy = std::make_shared<CProgressiveLayerSet>(std::move(layer));
    }
    if (!copy) copy.reset(new CProgressiveLayerSet());
    if (copyState) CopyStateInto(*copy);
    return copy;
}

void CProgressiveLayerSet::StagePage() {
    CProgressiveDisplayObjectSet::StagePage();
    // Keeps m_layerPages in step with m_pages: the back layer slot points at the same cloned
    // object, or is null when the clone is not a layer.
    m_layerPages[m_backPage] = std::dynamic_pointer_cast<ILayer>(m_pages[m_backPage]);
}

void CProgressiveLayerSet::DropPage(int slot) {
    CProgressiveDisplayObjectSet::DropPage(slot);
    // Clears the layer view together with the page, so that neither slot keeps the dropped object
    // alive.
    m_layerPages[slot].reset();
}

SurfacePtr CProgressiveLayerSet::GetImage() const {
    // Getters read only the fore layer; a node without one reports a null image, threshold 0, not
    // draggable, and no handler.
    const LayerPtr& layer = GetForeLayer();
    return layer ? layer->GetImage() : nullptr;
}

SurfacePtr CProgressiveLayerSet::GetMask() const {
    const LayerPtr& layer = GetForeLayer();
    return layer ? layer->GetMask() : nullptr;
}

int CProgressiveLayerSet::GetClickableThreshold() const {
    const LayerPtr& layer = GetForeLayer();
    return layer ? layer->GetClickableThreshold() : 0;
}

bool CProgressiveLayerSet::GetDraggable() const {
    const LayerPtr& layer = GetForeLayer();
    return layer && layer->GetDraggable();
}

ILayer::EventHandler CProgressiveLayerSet::GetEventHandler(int kind) const {
    const LayerPtr& layer = GetForeLayer();
    return layer ? layer->GetEventHandler(kind) : EventHandler();
}

bool CProgressiveLayerSet::IsEventEnabled(int kind) const {
    const LayerPtr& layer = GetForeLayer();
    return layer && layer->IsEventEnabled(kind);
}

void CProgressiveLayerSet::SetImage(SurfacePtr surface) {
    WriteLayers([&surface](ILayer& layer) { layer.SetImage(surface); });
}

void CProgressiveLayerSet::SetMask(SurfacePtr surface) {
    WriteLayers([&surface](ILayer& layer) { layer.SetMask(surface); });
}

void CProgressiveLayerSet::SetClickableThreshold(int value) {
    WriteLayers([value](ILayer& layer) { layer.SetClickableThreshold(value); });
}

void CProgressiveLayerSet::SetDraggable(bool value) {
    WriteLayers([value](ILayer& layer) { layer.SetDraggable(value); });
}

void CProgressiveLayerSet::SetEventHandler(int kind, EventHandler handler) {
    // The handler is captured by reference, and each layer's SetEventHandler receives its own copy
    // because it takes the handler by value.
    WriteLayers([kind, &handler](ILayer& layer) { layer.SetEventHandler(kind, handler); });
}

void CProgressiveLayerSet::SetEventEnabled(int kind, bool enabled) {
    WriteLayers([kind, enabled](ILayer& layer) { layer.SetEventEnabled(kind, enabled); });
}

// Unlike the setters, this goes only to the fore layer; a node without a fore layer ignores it.
void CProgressiveLayerSet::BeginDrag() {
    // The drag moves what is shown.
    if (const LayerPtr& layer = GetForeLayer()) layer->BeginDrag();
}

}  // namespace vantrel
