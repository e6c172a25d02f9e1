#pragma once

// A fixture for tag tests that need the stage: an engine inside a headless
// main window of 320 x 240 (software back end), in a game folder of its own,
// with the log captured.

#include <gtest/gtest.h>

#include <string>

#include "app/main_window.h"
#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "input/input.h"
#include "platform/video_system.h"
#include "platform/window_geometry.h"
#include "platform/window_messages.h"
#include "support/game_folder.h"

namespace vantrel::test {

class HeadlessWindowEngine : public ::testing::Test {
  protected:
    // Opens the window on the boot scenario "[stop]". Configuration keys set
    // before this call are in effect; the game is the window's size.
    void openWindow() {
        m_game.write("main.iet", "[stop]\n");
        auto& dv = CDynamicVariables::instance();
        dv.setInt("ini.Width", 320);
        dv.setInt("ini.Height", 240);
        CMessageQueue::instance().clear();
        ASSERT_FALSE(CVideoSystem::start(true));
        ASSERT_FALSE(window.createFitted(kCenterPosition, kCenterPosition, 320, 240, "Vantrel", "",
                                         mainWindowStyle(false, false), 10, nullptr));
        engine = window.engine();
        CLogSink::instance().setCapture(true);
    }
    void TearDown() override {
        CLogSink::instance().setCapture(false);
        window.destroy();
        CInput::destroy();
        CMessageQueue::instance().clear();
        CVideoSystem::stop();
    }
    std::string takeLog() { return CLogSink::instance().takeCaptured(); }

    GameFolder m_game;
    CMainWindow window;
    CVantrel* engine = nullptr;
};

}  // namespace vantrel::test
