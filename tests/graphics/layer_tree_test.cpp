// The layer tree: pages and child maps, key order of siblings, property
// attributes, hit tests and the per-frame event pass of image layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/layer/layer.h"
#include "graphics/layer/layer_input.h"
#include "graphics/layer/vantrel_layer.h"
#include "graphics/memory_surface.h"
#include "graphics/tween/tween.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {
namespace {

using Trace = std::vector<std::string>;

// A leaf that writes its name into a trace when it is drawn or gets events.
class TracedObject : public CDisplayObject {
  public:
    // Both traces are borrowed pointers owned by Tree, so they must outlive every TracedObject and
    // every clone of one.
    TracedObject(std::string name, Trace* draws, Trace* events)
        : m_name(std::move(name)), m_draws(draws), m_events(events) {}
    // With copyState the copy constructor also carries the recorded world matrix and opacity;
    // without it a fresh object is made. Either way the clone keeps the same name and writes into
    // the same two traces.
    DisplayObjectPtr Clone(bool copyState) override {
        if (copyState) return std::make_shared<TracedObject>(*this);
        return std::make_shared<TracedObject>(m_name, m_draws, m_events);
    }
    // Keeps the matrix and opacity it was drawn with, so a test can check what a parent container
    // passed down.
    void Draw(const CMatrix2D& m, float opacity, int) override {
        m_draws->push_back(m_name);
        world = m;
        lastOpacity = opacity;
    }
    // The using-declaration keeps the base class's other ProcessEvents overloads visible; without
    // it this override would hide them.
    void ProcessEvents(const CMatrix2D&, float, int) override { m_events->push_back(m_name); }
    using CDisplayObject::ProcessEvents;
    CMatrix2D world;
    float lastOpacity = 0;

  private:
    std::string m_name;
    Trace* m_draws;
    Trace* m_events;
};

// Every node that add makes wraps a TracedObject in a CVantrelLayer with no surface manager, and
// all of them share these two traces.
struct Tree {
    Trace draws, events;
    std::shared_ptr<CVantrelLayer> root = std::make_shared<CVantrelLayer>();

    std::shared_ptr<TracedObject> add(const std::string& path, const std::string& name = "") {
        // With no name given, the trace shows the full path, such as "a.b".
        auto object = std::make_shared<TracedObject>(name.empty() ? path : name, &draws, &events);
        // Set only stages the node: drawn() stays empty until root->Commit(), while drawnBack()
        // already shows it.
        root->Set(path, std::make_shared<CVantrelLayer>(object, nullptr));
        return object;
    }
    // Each helper clears its trace first, so the result holds only the order of this one pass,
    // drawn from the identity matrix at opacity 255.
    Trace drawn() {
        draws.clear();
        root->ProcessDraw(CMatrix2D(), 255);
        return draws;
    }
    Trace eventOrder() {
        events.clear();
        root->ProcessEvents(CMatrix2D(), 255);
        return events;
    }
    Trace drawnBack() {
        draws.clear();
        root->ProcessBackDraw(CMatrix2D(), 255);
        return draws;
    }
};

TEST(LayerTree, SiblingsDrawInByteOrderAndTakeEventsTopFirst) {
    Tree t;
    // The last name is three bytes, each above 0x7F, so it sorts after every ASCII name.
    for (const char* name : {"2", "10", "1", "b", "B", "\xE3\x81\x82"}) t.add(name);
    t.root->Commit();
    // Plain byte order, not numeric order: "1" < "10" < "2", and "B" (0x42) comes before "b"
    // (0x62). Events run the same list in reverse, so the sibling drawn last is asked first.
    EXPECT_EQ(t.drawn(), (Trace{"1", "10", "2", "B", "b", "\xE3\x81\x82"}));
    EXPECT_EQ(t.eventOrder(), (Trace{"\xE3\x81\x82", "b", "B", "2", "10", "1"}));
}

TEST(LayerTree, ChangesAreStagedUntilCommit) {
    Tree t;
    t.add("bg");
    EXPECT_TRUE(t.drawn().empty());  // created, not yet shown
    EXPECT_EQ(t.drawnBack(), Trace{"bg"});
    ASSERT_TRUE(t.root->Get("bg"));  // found through the back map
    t.root->Commit();
    EXPECT_EQ(t.drawn(), Trace{"bg"});

    // A null node stages a removal: the fore map keeps drawing "bg" until Commit, though Get
    // already reports it gone.
    t.root->Set("bg", nullptr);  // removal is staged too
    EXPECT_EQ(t.drawn(), Trace{"bg"});
    EXPECT_FALSE(t.root->Get("bg"));
    t.root->Commit();
    EXPECT_TRUE(t.drawn().empty());
    EXPECT_FALSE(t.root->HasStagedChildren());
}

TEST(LayerTree, PropertiesGoToOneBackPageSettersToBoth) {
    Tree t;
    auto shown = t.add("a");
    t.root->Commit();
    VantrelLayerPtr a = t.root->GetLayer("a");
    ASSERT_TRUE(a);

    // The first property change copies the fore page into a staged page; later changes go into
    // that same copy.
    a->ApplyProperties({{"left", "10"}});
    const DisplayObjectPtr staged = a->GetCurrentPage();
    EXPECT_NE(staged, a->GetForePage());
    // An alpha of 300 ends up as 255 on the staged page.
    a->ApplyProperties({{"top", "20"}, {"alpha", "300"}});
    EXPECT_EQ(a->GetCurrentPage(), staged);  // the second change does not copy again
    EXPECT_EQ(a->GetLeft(), 0);              // still the fore page
    EXPECT_EQ(staged->GetLeft(), 10);
    EXPECT_EQ(staged->GetTop(), 20);
    EXPECT_EQ(staged->GetAlpha(), 255);

    a->SetAnchorX(7);  // a setter (as tweens use) acts on both pages at once
    EXPECT_EQ(a->GetAnchorX(), 7);
    EXPECT_EQ(staged->GetAnchorX(), 7);

    t.root->Commit();
    // Commit makes the staged page the fore page and leaves nothing staged.
    EXPECT_EQ(a->GetForePage(), staged);
    EXPECT_FALSE(a->HasStagedPage());
    EXPECT_EQ(a->GetLeft(), 10);
    EXPECT_EQ(a->GetTop(), 20);
}

TEST(LayerTree, PathsThroughMissingContainersMakeThem) {
    Tree t;
    auto leaf = t.add("a.b", "b");
    VantrelLayerPtr a = t.root->GetLayer("a");
    ASSERT_TRUE(a);
    // Setting "a.b" with no "a" made "a" as a container first.
    EXPECT_EQ(a->GetKind(), CProgressiveDisplayObjectSet::KIND_CONTAINER);
    EXPECT_TRUE(t.root->GetLayer("a.b"));
    a->ApplyProperties({{"left", "100"}, {"top", "5"}, {"alpha", "128"}});
    t.root->Commit();
    EXPECT_EQ(t.drawn(), Trace{"b"});
    // The world matrix b receives carries a's translation, and its opacity carries a's alpha of
    // 128.
    EXPECT_FLOAT_EQ(leaf->world.tx, 100);  // the container's properties reach b
    EXPECT_FLOAT_EQ(leaf->world.ty, 5);
    EXPECT_NEAR(leaf->lastOpacity, 128, 1e-3);

    // Nothing goes through a node that is not a container; removing a path
    // whose container is missing makes nothing.
    t.add("a.b.c", "c");
    // "b" holds an object, not a container, so the node for "c" is never made.
    EXPECT_FALSE(t.root->Get("a.b.c"));
    t.root->Set("x.y", nullptr);
    EXPECT_FALSE(t.root->Get("x"));
    EXPECT_EQ(t.root->Get("a.b")->GetKind(), CProgressiveDisplayObjectSet::KIND_OBJECT);
}

TEST(LayerTree, ZeroScaleSkipsTheSubtree) {
    Tree t;
    t.add("a.b", "b");
    t.root->Commit();
    VantrelLayerPtr a = t.root->GetLayer("a");
    // Percentages become 16.16 fixed point: 150 gives 150 * 65536 / 100 = 98304 = 0x18000, and -50
    // gives -0x8000.
    a->ApplyProperties({{"xscale", "150"}, {"yscale", "-50"}});
    EXPECT_EQ(a->GetCurrentPage()->GetXScale(), 0x18000);
    EXPECT_EQ(a->GetCurrentPage()->GetYScale(), -0x8000);
    // 101 * 65536 / 100 = 66191.36, and the fraction is dropped: 65536 + 655.
    EXPECT_EQ(PercentToScale(101), 0x10000 + 655);
    // A zero scale skips the whole subtree for drawing and for events alike.
    a->SetXScale(0);
    EXPECT_TRUE(t.drawn().empty());
    EXPECT_TRUE(t.eventOrder().empty());
    a->SetXScale(0x10000);
    a->SetAlpha(0);  // transparent: events but no drawing
    EXPECT_TRUE(t.drawn().empty());
    EXPECT_EQ(t.eventOrder(), Trace{"b"});
}

TEST(LayerTree, PropertyAttributes) {
    // A lone node with no surface manager; Commit below moves its staged properties to the fore
    // page that the getters read.
    CVantrelLayer node(std::make_shared<CDisplayObject>(), nullptr);
    node.ApplyProperties({{"anchorx", "3"},
                          {"anchory", "-4"},
                          {"rotate", "370"},
                          {"reversex", "1"},
                          {"reversey", "0"},
                          {"visible", "0"},
                          {"clip", "1,2,30,40"},
                          {"layermode", "screen"}});
    node.Commit();
    EXPECT_EQ(node.GetAnchorX(), 3);
    EXPECT_EQ(node.GetAnchorY(), -4);
    // 370 comes back as 10, while -30 further down stays -30.
    EXPECT_EQ(node.GetRotate(), 10);
    EXPECT_TRUE(node.GetReverseX());
    EXPECT_FALSE(node.GetReverseY());
    EXPECT_FALSE(node.GetVisible());
    EXPECT_EQ(node.GetClip(), CRect::FromSize(1, 2, 30, 40));
    EXPECT_EQ(node.GetLayerMode(), 4);
    // Three clip items, or an unknown mode, change nothing.
    node.ApplyProperties({{"clip", "5,5,5"}, {"layermode", "overlay"}, {"rotate", "-30"}});
    node.Commit();
    EXPECT_EQ(node.GetClip(), CRect::FromSize(1, 2, 30, 40));
    EXPECT_EQ(node.GetLayerMode(), 4);
    EXPECT_EQ(node.GetRotate(), -30);
    // An empty "visible" value makes the node visible again.
    node.ApplyProperties({{"layermode", "multiply"}, {"visible", ""}});
    node.Commit();
    EXPECT_EQ(node.GetLayerMode(), 2);
    EXPECT_TRUE(node.GetVisible());
}

TEST(LayerTree, CollectLayersAndImmediateNodes) {
    Tree t;
    t.add("a.b");
    t.add("a.c.d");
    t.add("ab");
    CVantrelLayer::LayerMap found;
    // "a" matches whole path segments: "a" and its descendants, in map order, but not the sibling
    // "ab".
    t.root->CollectLayers("a", found);
    std::vector<std::string> ids;
    for (const auto& [id, node] : found) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "a.b", "a.c", "a.c.d"}));
    found.clear();
    t.root->CollectLayers("zz", found);
    EXPECT_TRUE(found.empty());

    VantrelLayerPtr node = t.root->GetLayer("ab");
    // An immediate node writes properties straight to its fore page and stages no copy.
    node->SetImmediate(true);
    node->ApplyProperties({{"left", "9"}});
    EXPECT_EQ(node->GetLeft(), 9);  // nothing staged
    EXPECT_FALSE(node->HasStagedPage());
}

// Counts acquisitions per surface like the surface cache does.
class CountingSurfaces : public ISurfaceManager {
  public:
    // Each call makes a new surface and counts it under its own pointer; Release counts down. At
    // zero every acquisition of that surface has been given back.
    SurfacePtr Acquire(const std::string&) override {
        auto s = std::make_shared<CSurface>();
        s->Init(4, 4, ISurface::PIXEL_32, 0);
        ++uses[s.get()];
        return s;
    }
    void Release(const SurfacePtr& s) override { --uses[s.get()]; }
    std::map<const ISurface*, int> uses;
};

TEST(LayerTree, DroppedNodesGiveTheirImagesBackOnceAndStopTheirTweens) {
    CountingSurfaces surfaces;
    auto root = std::make_shared<CVantrelLayer>(&surfaces);
    SurfacePtr image = surfaces.Acquire("x");
    SurfacePtr mask = surfaces.Acquire("m");
    auto layer = std::make_shared<CLayer>(nullptr);
    layer->SetImage(image);
    layer->SetMask(mask);
    auto node = std::make_shared<CVantrelLayer>(layer, &surfaces);
    root->Set("x", node);
    root->Commit();
    // The staged copy shares the same image pointer, so both pages hold one image between them.
    node->ApplyProperties({{"left", "1"}});  // a second page sharing the image
    EXPECT_EQ(node->GetBackLayer()->GetImage(), image);
    int value = 0;
    const int handle =
        RegisterTween(std::make_unique<TTween<int>>([&value](int v) { value = v; }, 0, 100, 1000));
    node->AddTween(handle);
    EXPECT_TRUE(node->IsAnimating());
    // From here the node lives only in the root's maps.
    node.reset();
    root->Set("x", nullptr);
    EXPECT_EQ(surfaces.uses[image.get()], 1);  // the fore map still holds it
    root->Commit();
    // Two pages held the image, yet it was released once, and the mask with it.
    EXPECT_EQ(surfaces.uses[image.get()], 0);
    EXPECT_EQ(surfaces.uses[mask.get()], 0);
    // The dropped node's tween no longer counts as running after the next update.
    UpdateTweens(10);
    EXPECT_FALSE(IsTweenRunning(handle));
}

// Mouse state set by the test.
class TestInput : public ILayerInput {
  public:
    int GetMouseX() override { return x; }
    int GetMouseY() override { return y; }
    bool IsLeftPressed() override { return pressed; }
    bool IsLeftDown() override { return down; }
    // Plain fields that the tests set directly; each getter returns one of them.
    int x = 0, y = 0;
    bool pressed = false, down = false;
};

struct EventScene {
    std::shared_ptr<TestInput> input = std::make_shared<TestInput>();
    std::shared_ptr<CLayer> layer = std::make_shared<CLayer>(nullptr);
    Trace fired;

    EventScene() {
        // 4 x 2 image at (10, 20); the pixel (1, 0) is fully transparent.
        auto s = std::make_shared<CSurface>();
        s->Init(4, 2, ISurface::PIXEL_32, 0);
        s->Fill(0xFF00FF00);
        // Alpha is the top byte, so pixel (1, 0) has alpha 0 while the rest have 0xFF.
        reinterpret_cast<uint32_t*>(s->GetLine(0))[1] = 0x0000FF00;
        layer->SetImage(s);
        layer->SetLeft(10);
        layer->SetTop(20);
        // This input belongs to this layer alone, unlike the shared one set with SetLayerInput.
        layer->SetInput(input);
        // HitTest reads the world matrix placed by the last ProcessEvents, so it must run once
        // before any hit test.
        layer->ProcessEvents(CMatrix2D(), 255);  // places the world matrix
    }
    void on(int kind, const char* name) {
        // The handler captures this and a string literal, so it is valid only while this
        // EventScene lives.
        layer->SetEventHandler(kind, [this, name] { fired.push_back(name); });
    }
    // One frame with the mouse at (x, y).
    Trace frame(int x, int y, bool pressed = false, bool down = false) {
        input->x = x;
        input->y = y;
        input->pressed = pressed;
        // A press always counts as held too, as on real input.
        input->down = down || pressed;
        fired.clear();
        layer->ProcessEvents(CMatrix2D(), 255);
        return fired;
    }
};

TEST(LayerEvents, HitTestAndClickableThreshold) {
    EventScene s;
    // HitTest reads the pointer from the input straight away; no frame is needed.
    auto at = [&s](int x, int y) {
        s.input->x = x;
        s.input->y = y;
        return s.layer->HitTest();
    };
    // The 4 x 2 image at (10, 20) covers x 10..13 and y 20..21.
    EXPECT_TRUE(at(10, 20));
    EXPECT_TRUE(at(13, 21));
    EXPECT_FALSE(at(9, 20));  // the column left of the layer stays outside
    EXPECT_FALSE(at(10, 19));
    EXPECT_FALSE(at(14, 20));
    EXPECT_TRUE(at(11, 20));  // transparent, threshold 0
    s.layer->SetClickableThreshold(1);
    // With threshold 1, the hole at x 11 (alpha 0) stops hitting, while x 12 (alpha 255) still
    // hits.
    EXPECT_FALSE(at(11, 20));
    EXPECT_TRUE(at(12, 20));
    // Source column 2 now lands at x 10; x 12 maps to column 4, past the clip's width of 2.
    s.layer->SetClip(CRect::FromSize(2, 0, 2, 2));  // the clip starts past the hole
    // Replaced here so the new clip is taken into the placement that HitTest reads.
    s.layer->ProcessEvents(CMatrix2D(), 255);
    EXPECT_TRUE(at(10, 20));
    EXPECT_FALSE(at(12, 20));
    // Under a turned parent the hit follows the world matrix.
    s.layer->SetClip(CRect());
    // Passing a parent matrix replaces the placement, so the old spot at (10, 20) no longer hits.
    s.layer->ProcessEvents(CMatrix2D(0, -1, 100, 1, 0, 0), 255);  // 90 degrees about (100, 0)
    EXPECT_TRUE(at(100 - 21, 10));
    EXPECT_FALSE(at(10, 20));
}

TEST(LayerEvents, ClickRolloverRolloutAndEnableFlags) {
    EventScene s;
    s.on(ILayer::EVENT_CLICK, "click");
    s.on(ILayer::EVENT_ROLLOVER, "over");
    s.on(ILayer::EVENT_ROLLOUT, "out");
    EXPECT_TRUE(s.frame(0, 0).empty());
    // Rollover fires on the frame the pointer enters, not again while it stays.
    EXPECT_EQ(s.frame(11, 21), Trace{"over"});
    EXPECT_TRUE(s.frame(12, 21).empty());  // once per entry
    // A click fires on the press frame only; holding the button in later frames fires nothing.
    EXPECT_EQ(s.frame(12, 21, true), Trace{"click"});
    EXPECT_TRUE(s.frame(12, 21, false, true).empty());  // held: no second click
    EXPECT_EQ(s.frame(50, 50), Trace{"out"});
    EXPECT_TRUE(s.frame(50, 50).empty());
    EXPECT_TRUE(s.frame(50, 50, true).empty());  // a click elsewhere

    s.layer->SetEventEnabled(ILayer::EVENT_CLICK, false);
    // The pointer comes back from (50, 50), so rollover fires, but the disabled click does not.
    EXPECT_EQ(s.frame(12, 21, true), Trace{"over"});
    EXPECT_TRUE(s.layer->GetEventHandler(ILayer::EVENT_CLICK));  // kept while disabled
    s.layer->SetEventEnabled(ILayer::EVENT_CLICK, true);
    // Still inside from the last frame, so only the click fires.
    EXPECT_EQ(s.frame(12, 21, true), Trace{"click"});
}

TEST(LayerEvents, RolloutHandlerTakesThePointerAsItFinds) {
    EventScene s;
    s.input->x = 11;
    s.input->y = 21;
    // The handler is set with no frame between, yet the layer already counts as hovered.
    s.on(ILayer::EVENT_ROLLOUT, "out");  // the pointer rests on the layer
    EXPECT_TRUE(s.layer->IsHovered());
    EXPECT_EQ(s.frame(0, 0), Trace{"out"});

    s.layer->SetVisible(false);
    EXPECT_TRUE(s.frame(11, 21).empty());  // invisible: no events
    s.layer->SetVisible(true);             // shown under the pointer
    // Shown again under the pointer: nothing fires here, but the later frame at (0, 0) still fires
    // rollout.
    EXPECT_TRUE(s.frame(11, 21).empty());
    EXPECT_EQ(s.frame(0, 0), Trace{"out"});
}

TEST(LayerEvents, DragMovesTheLayerAndFiresNoClick) {
    EventScene s;
    s.layer->SetDraggable(true);
    s.on(ILayer::EVENT_CLICK, "click");
    s.on(ILayer::EVENT_DRAGIN, "in");
    s.on(ILayer::EVENT_DRAG, "drag");
    s.on(ILayer::EVENT_DRAGOUT, "out");
    // A press outside the layer starts no drag, even when the pointer moves onto it while held.
    EXPECT_TRUE(s.frame(5, 5, true).empty());  // pressed beside the layer
    EXPECT_EQ(s.frame(11, 21, true), Trace{"in"});
    EXPECT_TRUE(s.layer->IsDragging());
    // The grab offset stays: the pointer moved by (20, 5) from (11, 21), so the layer goes from
    // (10, 20) to (30, 25).
    EXPECT_EQ(s.frame(31, 26, false, true), Trace{"drag"});
    EXPECT_EQ(s.layer->GetLeft(), 30);
    EXPECT_EQ(s.layer->GetTop(), 25);
    EXPECT_TRUE(s.layer->HitTest());  // the new place counts at once
    // Releasing ends the drag with dragout, moves the layer one last time to x 40, and fires no
    // click.
    EXPECT_EQ(s.frame(41, 26), Trace{"out"});
    EXPECT_EQ(s.layer->GetLeft(), 40);
    EXPECT_FALSE(s.layer->IsDragging());
    EXPECT_TRUE(s.frame(60, 60).empty());

    // lydrag's BeginDrag does nothing on a layer that is not draggable.
    s.layer->SetDraggable(false);
    s.layer->BeginDrag();
    EXPECT_FALSE(s.layer->IsDragging());
}

TEST(LayerEvents, NodesPassHandlersToBothPagesAndHiddenTreesTakeNone) {
    auto input = std::make_shared<TestInput>();
    // A layer with no input of its own reads this shared input; it is reset to null at the end.
    SetLayerInput(input);
    auto root = std::make_shared<CVantrelLayer>();
    Trace fired;
    auto make = [&](const char* name) {
        auto layer = std::make_shared<CLayer>(nullptr);
        auto s = std::make_shared<CSurface>();
        s->Init(10, 10, ISurface::PIXEL_32, 0);
        layer->SetImage(s);
        auto node = std::make_shared<CVantrelLayer>(layer, nullptr);
        root->Set(name, node);
        return node;
    };
    auto lower = make("g.1");
    auto upper = make("g.2");
    root->Commit();
    // Upper now has a staged page; handlers set after this must reach both its pages.
    upper->ApplyProperties({{"left", "5"}});  // staged page
    for (auto& node : {lower, upper}) {
        std::string name = node == lower ? "lower" : "upper";
        node->SetEventHandler(ILayer::EVENT_CLICK, [&fired, name] { fired.push_back(name); });
    }
    EXPECT_TRUE(upper->GetBackLayer()->GetEventHandler(ILayer::EVENT_CLICK));
    input->x = input->y = 3;
    input->pressed = input->down = true;
    // Both 10 x 10 images sit at the origin, since the left of 5 is not committed, so (3, 3) hits
    // both; the upper sibling g.2 is asked first.
    root->ProcessEvents(CMatrix2D(), 255);
    EXPECT_EQ(fired, (Trace{"upper", "lower"}));  // top first; the engine gates the rest

    fired.clear();
    // Disabling on the container reaches its children's staged pages as well.
    root->GetLayer("g")->SetEventEnabled(ILayer::EVENT_CLICK, false);
    EXPECT_FALSE(upper->GetBackLayer()->IsEventEnabled(ILayer::EVENT_CLICK));
    root->ProcessEvents(CMatrix2D(), 255);
    EXPECT_TRUE(fired.empty());
    root->GetLayer("g")->SetEventEnabled(ILayer::EVENT_CLICK, true);
    // A hidden root passes no events to anything under it.
    root->SetHidden(true);
    root->ProcessEvents(CMatrix2D(), 255);
    EXPECT_TRUE(fired.empty());
    root->SetHidden(false);
    root->ProcessEvents(CMatrix2D(), 255);
    EXPECT_EQ(fired.size(), 2u);
    SetLayerInput(nullptr);
}

}  // namespace
}  // namespace vantrel
