// The frame loop of CGameApplication: late frames are updated but not drawn,
// except frames whose picture is written out.
#include "app/game_application.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/clock.h"
#include "platform/window_messages.h"

namespace vantrel {
namespace {

class ManualClock : public IClock {
  public:
    uint32_t now = 5000;
    uint32_t milliseconds() override { return now; }
    void sleep(uint32_t ms) override { now += ms; }
};

// Every update takes 40 ms, longer than a frame period: from the second
// frame on every frame is behind schedule.
class SlowLoop : public CGameApplication {
  public:
    SlowLoop() { m_fps.setClock(&clock); }
    void update() override {
        ++frame;
        clock.now += 40;
    }
    void draw() override { drawn.push_back(frame); }
    bool mustDraw(uint64_t f) override { return kept.count(f) != 0; }

    ManualClock clock;
    uint64_t frame = 0;
    std::vector<uint64_t> drawn;
    std::set<uint64_t> kept;
};

TEST(GameApplication, LateFramesAreDrawnOnlyWhenTheirPictureIsKept) {
    CMessageQueue::instance().clear();
    SlowLoop loop;
    loop.kept = {4, 6};
    loop.setFrameLimit(6);
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.framesRun(), 6u);
    EXPECT_EQ(loop.drawn, (std::vector<uint64_t>{1, 4, 6}));
    CMessageQueue::instance().clear();
}

}  // namespace
}  // namespace vantrel
