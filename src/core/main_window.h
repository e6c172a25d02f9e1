#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/game_application.h"
#include "core/game_window.h"

namespace vantrel {

class CStage;

// The engine's one window: runs the frame loop and hands frames, input and
// window events to the engine object.
//
// The engine object (CVantrel) and the input object (CInput) are not part of
// the program yet. The places where this window creates, initialises, drives
// and shuts down the engine, and hands input over, are marked "Engine:" and
// "Input:" below and in main_window.cpp; until they are filled, a run loops
// over empty frames and shuts down in order.
class CMainWindow : public CGameApplication, public CGameWindow {
  public:
    CMainWindow();
    ~CMainWindow() override;

    // Destroys the engine object first, then the native window.
    void destroy() override;

    bool createFitted(int left, int top, int clientWidth, int clientHeight,
                      const std::string& className, const std::string& title, uint32_t style,
                      int showCommand, CWindow* parent) override;

    void update() override;
    void draw() override;
    bool messageHandler(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    bool isScreenSaver() const { return m_screenSaver; }

    // The display stage, made with the native window (null before that).
    CStage* stage() const { return m_stage.get(); }
    // Frames (1 = the first) whose presented picture is written to
    // `folder`/frame-NNNNNN.png.
    void setFrameShots(const std::vector<uint64_t>& frames, const std::string& folder);

  protected:
    // The frame limit ends the run like closing the window.
    void frameLimitReached() override;
    // One wheel step for the input object: +1 up, -1 down.
    virtual void wheelStep(int direction);
    // Writes the requested frame pictures.
    void frameDone(uint64_t frame) override;

  private:
    void toggleFullScreenThroughEngine();
    void logClientSize(const char* what);
    // The software back end draws: the window keeps its size.
    bool softwareDrawing() const;
    // After a size or full-screen change the OpenGL back buffer follows.
    void followWindowSize();

    bool m_created = false;
    bool m_screenSaver = false;
    int m_mouseX = 0, m_mouseY = 0;
    // Engine: the stage belongs to the engine object once that exists; until
    // then the window owns it and drives it directly.
    std::unique_ptr<CStage> m_stage;
    std::set<uint64_t> m_shotFrames;
    std::string m_shotFolder;
};

}  // namespace vantrel
