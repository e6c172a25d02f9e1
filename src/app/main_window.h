#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "input/input_script.h"
#include "platform/game_window.h"

namespace vantrel {

class CSilentAudioDevice;
class CStage;
class CVantrel;

// The engine's one window: runs the frame loop and hands frames, input and
// window events to the engine object.
//
// The window owns the engine object (CVantrel): it creates and initialises it
// at the end of window creation, runs one engine frame per frame, and shuts
// it down when the window is destroyed. It points the process-wide input
// object (CInput) at itself when it is created, samples it every frame and
// hands it the wheel steps.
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
    CVantrel* engine() const { return m_engine.get(); }
    // When the window is destroyed, the engine's variables are written to
    // this file ("" writes nothing).
    void setDumpVariablesFile(std::string path) { m_dumpVariablesFile = std::move(path); }
    // Where the scenario starts once the engine is initialised (-warp; an
    // empty file: the boot scenario's start); set before the window is created.
    void setWarp(std::string file, std::string label) {
        m_warpFile = std::move(file);
        m_warpLabel = std::move(label);
    }

    // A headless run also writes the mixed sound to this WAVE file ("":
    // none); set before the window is created.
    void setWaveOutFile(std::string path) { m_waveOutFile = std::move(path); }

    // The engine's display stage (null before the engine exists).
    CStage* stage() const;
    // Frames (1 = the first) whose presented picture is written to
    // `folder`/frame-NNNNNN.png.
    void setFrameShots(const std::vector<uint64_t>& frames, const std::string& folder);
    // Input played back instead of the devices (the -input option); set
    // before the window is created.
    void setInputScript(CInputScript script) {
        m_inputScript = std::make_unique<CInputScript>(std::move(script));
    }

  protected:
    // The frame limit ends the run like closing the window.
    void frameLimitReached() override;
    // One wheel step for the input object: +1 up, -1 down.
    virtual void wheelStep(int direction);
    // Writes the requested frame pictures.
    void frameDone(uint64_t frame) override;
    // A frame listed in -shot is drawn even when late: otherwise its picture
    // would be that of an earlier frame. So is a full-window movie's new
    // picture: a late frame would drop it.
    bool mustDraw(uint64_t frame) override;

  private:
    void toggleFullScreenThroughEngine();
    void attachInput();
    // The engine's sound output: the sound card for a real window, else a
    // silent device on the frame clock (writing -wavout).
    void attachAudio();
    void logClientSize(const char* what);
    // The software back end draws: the window keeps its size.
    bool softwareDrawing() const;
    // After a size or full-screen change the OpenGL back buffer follows.
    void followWindowSize();

    std::unique_ptr<CVantrel> m_engine;
    std::string m_dumpVariablesFile;
    std::string m_warpFile;
    std::string m_warpLabel;
    std::string m_waveOutFile;
    // The silent output of a window without a screen (null otherwise).
    std::shared_ptr<CSilentAudioDevice> m_silentAudio;
    bool m_created = false;
    bool m_screenSaver = false;
    bool m_inputAttached = false;
    std::unique_ptr<CInputScript> m_inputScript;
    int m_mouseX = 0, m_mouseY = 0;
    std::set<uint64_t> m_shotFrames;
    std::string m_shotFolder;
    // VANTREL_FRAME_LOG names a file that gets one line per frame: its
    // number, the milliseconds its update and drawing took, 1 when the
    // limiter found it late (0 otherwise), and the processor time of the
    // main thread in that frame (ms). For measurements.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_frameLog{nullptr, &std::fclose};
    std::chrono::steady_clock::time_point m_frameStart;
    double m_frameCpuStart = 0;
};

}  // namespace vantrel
