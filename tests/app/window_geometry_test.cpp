#include "platform/window_geometry.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/window.h"

namespace vantrel {
namespace {

TEST(WindowGeometry, Styles) {
    EXPECT_EQ(mainWindowStyle(false, false), 0x02CA0000u);
    EXPECT_EQ(mainWindowStyle(false, true), 0x02CF0000u);
    EXPECT_EQ(mainWindowStyle(true, false), 0x82000000u);
    EXPECT_EQ(mainWindowStyle(true, true), 0x82000000u);  // frameless wins

    EXPECT_EQ(sdlWindowFlags(mainWindowStyle(false, false)), 0u);
    EXPECT_EQ(sdlWindowFlags(mainWindowStyle(false, true)), Uint32(SDL_WINDOW_RESIZABLE));
    EXPECT_EQ(sdlWindowFlags(mainWindowStyle(true, true)), Uint32(SDL_WINDOW_BORDERLESS));
}

TEST(WindowGeometry, FitToDesktopKeepsTheAspectRatio) {
    struct Case {
        int w, h, dw, dh, fw, fh;
        FittedPlacement expected;
    } cases[] = {
        // Wide game on a 4:3 desktop: full available width, centred vertically.
        {1280, 720, 1024, 768, 16, 39, {0, 100, 1008, 567}},
        {1280, 720, 1024, 768, 0, 0, {0, 96, 1024, 576}},
        // Tall game: full available height, centred horizontally.
        {600, 800, 1024, 768, 16, 39, {238, 0, 547, 729}},
        // Same ratio as the available area: width-limited branch.
        {2000, 1000, 1000, 500, 0, 0, {0, 0, 1000, 500}},
    };
    for (const auto& c : cases) {
        FittedPlacement p = fitToDesktop(c.w, c.h, c.dw, c.dh, c.fw, c.fh);
        EXPECT_EQ(p.left, c.expected.left) << c.w << "x" << c.h;
        EXPECT_EQ(p.top, c.expected.top) << c.w << "x" << c.h;
        EXPECT_EQ(p.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.expected.height) << c.w << "x" << c.h;
    }
}

TEST(WindowGeometry, FixedAspectSizing) {
    // A 4:3 client of 800x600 with a frame of 16x39: outer 816x639 at 100,100.
    const float aspect = 800.0f / 600.0f;
    const WindowRect current{100, 100, 916, 739};
    struct Case {
        const char* what;
        int edge;
        bool heightDrivenBefore;
        WindowRect proposed;
        WindowRect expected;
        bool heightDrivenAfter;
    } cases[] = {
        {"right edge wider: bottom follows",
         WMSZ_RIGHT,
         false,
         {100, 100, 1016, 739},
         {100, 100, 1016, 814},
         false},
        {"left edge: bottom follows",
         WMSZ_LEFT,
         false,
         {0, 100, 916, 739},
         {0, 100, 916, 814},
         false},
        {"top-left corner wider: top follows",
         WMSZ_TOPLEFT,
         false,
         {0, 100, 916, 739},
         {0, 25, 916, 739},
         false},
        {"bottom edge taller: right follows",
         WMSZ_BOTTOM,
         false,
         {100, 100, 916, 839},
         {100, 100, 1049, 839},
         true},
        {"bottom-left corner taller: left follows",
         WMSZ_BOTTOMLEFT,
         false,
         {100, 100, 916, 839},
         {-33, 100, 916, 839},
         true},
        {"top edge taller: right follows",
         WMSZ_TOP,
         false,
         {100, 0, 916, 739},
         {100, 0, 1049, 739},
         true},
        // After a height-driven step, a proposal that keeps top and bottom follows the width.
        {"height-driven, then only wider",
         WMSZ_BOTTOMRIGHT,
         true,
         {100, 100, 1016, 739},
         {100, 100, 1016, 814},
         false},
        // After a height-driven step, any height change stays height-driven.
        {"height-driven, corner both ways",
         WMSZ_BOTTOMRIGHT,
         true,
         {100, 100, 1016, 839},
         {100, 100, 1049, 839},
         true},
        // Width-driven pure top edge changes nothing.
        {"width-driven top edge", WMSZ_TOP, false, {90, 0, 916, 739}, {90, 0, 916, 739}, false},
        // Height-driven pure right edge changes nothing.
        {"height-driven right edge",
         WMSZ_RIGHT,
         true,
         {100, 100, 916, 839},
         {100, 100, 916, 839},
         true},
    };
    for (const auto& c : cases) {
        WindowRect r = c.proposed;
        bool heightDriven = c.heightDrivenBefore;
        applyFixedAspect(c.edge, current, r, 16, 39, aspect, heightDriven);
        EXPECT_EQ(r, c.expected) << c.what << ": " << r.left << "," << r.top << "," << r.right
                                 << "," << r.bottom;
        EXPECT_EQ(heightDriven, c.heightDrivenAfter) << c.what;
    }
}

}  // namespace
}  // namespace vantrel
