#include "app/main_window.h"

#include <SDL.h>
#include <time.h>

#include <cstdlib>

#include "app/run_options.h"
#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/renderer_setup.h"
#include "graphics/stage/stage.h"
#include "graphics/tween/tween_registry.h"
#include "input/input.h"
#include "input/sdl_input_source.h"
#include "platform/message_box.h"
#include "platform/virtual_key.h"
#include "platform/window_geometry.h"
#include "sound/sdl/audio_device.h"

namespace vantrel {

namespace {
const char* const kDesktopTooSmall = "デスクトップ解像度が不足しているため起動できません。";

// Before the display stage reports which renderer it runs, the settings and
// the machine decide (a window for the software renderer loads no OpenGL).
bool softwareRendererSelected() {
    return SoftwareRenderChosen();
}
}  // namespace

namespace {
// Processor time of the calling thread: what a frame cost the engine,
// without the time other processes took from it on a busy machine.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}
}  // namespace

CMainWindow::CMainWindow() {
    if (const char* path = std::getenv("VANTREL_FRAME_LOG"); path && *path)
        m_frameLog.reset(std::fopen(path, "w"));
}

CMainWindow::~CMainWindow() {
    CMainWindow::destroy();
}

void CMainWindow::destroy() {
    // The sound file ends with the last frame, before the engine's sounds
    // are stopped.
    if (m_silentAudio) m_silentAudio->closeWaveOut();
    m_silentAudio.reset();
    if (m_engine) {
        if (!m_dumpVariablesFile.empty() && m_engine->dumpVariables(m_dumpVariablesFile))
            reportToConsole("変数を書き出せません: " + m_dumpVariablesFile);
        m_dumpVariablesFile.clear();
        m_engine.reset();
    }
    if (m_inputAttached) {
        // The input object outlives the window: it must not read it any more.
        CInput::instance().setSource(nullptr);
        m_inputAttached = false;
    }
    if (m_created) logClientSize("メインウィンドウを閉じます");
    m_created = false;
    CGameWindow::destroy();
    CGameApplication::destroy();
}

void CMainWindow::logClientSize(const char* what) {
    int w = m_width, h = m_height;
    if (m_native) SDL_GetWindowSize(m_native, &w, &h);
    log(3, "%s: クライアント領域 %dx%d、デスクトップ %dx%d、枠 %dx%d", what, w, h, m_desktopWidth,
        m_desktopHeight, m_frameWidth, m_frameHeight);
}

bool CMainWindow::createFitted(int left, int top, int clientWidth, int clientHeight,
                               const std::string& className, const std::string& title,
                               uint32_t style, int showCommand, CWindow* parent) {
    // OpenGL can only draw into a window made for it.
    const bool software = softwareRendererSelected();
    setOpenGl(!software);
    if (CGameWindow::createFitted(left, top, clientWidth, clientHeight, className, title, style,
                                  showCommand, parent))
        return true;
    const bool shrunk = clientWidth != 0 && clientHeight != 0 &&
                        (m_width != clientWidth || m_height != clientHeight);
    if (software && shrunk && !SoftwareRenderRequested() &&
        RendererPreferenceFromEnvironment() == RendererPreference::Automatic) {
        // The software renderer was only the faster choice, and it draws at
        // one size: a game larger than the desktop is scaled by OpenGL.
        SetOpenGlNeeded(true);
        setOpenGl(true);
        if (CGameWindow::createFitted(left, top, clientWidth, clientHeight, className, title, style,
                                      showCommand, parent))
            return true;
    }
    m_created = true;
    logClientSize("メインウィンドウを作成しました");

    auto& dv = CDynamicVariables::instance();
    m_fixedAspect = dv.getBool("ini.FixedAspectRatio");
    m_screenSaver = dv.getBool("ini.ScreenSaver");

    attachInput();

    m_engine = std::make_unique<CVantrel>(this);
    m_engine->setClock(m_virtualClock ? static_cast<IClock*>(m_virtualClock.get())
                                      : &CTimerResolution::instance());
    attachAudio();

    if (softwareDrawing()) {
        // A zero size asks for the whole desktop, which the window has; any
        // other size that the window could not get cannot be drawn unscaled.
        const bool desktopSize = clientWidth == 0 || clientHeight == 0;
        if (!desktopSize && (m_width != clientWidth || m_height != clientHeight)) {
            showMessageBox(kDesktopTooSmall, "");
            return true;
        }
        // The software renderer draws at one size only: the window cannot be resized.
        reposition(m_left, m_top, m_width, m_height, m_style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX),
                   false);
    }

    // Loading the boot scenario; its failure is this create's failure.
    if (m_engine->initialise()) return true;
    if (!m_warpFile.empty() && m_engine->jump(m_warpFile, m_warpLabel))
        reportToConsole("-warp の行き先が見つかりません。起動スクリプトから始めます: " +
                        m_warpFile + ":" + m_warpLabel);
    return false;
}

void CMainWindow::attachAudio() {
    if (m_native) {
        m_engine->setAudioDevice(openSystemAudioDevice());
        return;
    }
    // Without a window nothing is heard: sounds run on the frame clock (the
    // virtual one of headless runs), so they end on the same frame every run.
    IClock* clock =
        m_virtualClock ? static_cast<IClock*>(m_virtualClock.get()) : &CTimerResolution::instance();
    auto device =
        std::make_shared<CSilentAudioDevice>(44100, [clock] { return clock->milliseconds(); });
    if (!m_waveOutFile.empty() && device->setWaveOut(m_waveOutFile))
        reportToConsole("-wavout のファイルを作成できません: " + m_waveOutFile);
    m_silentAudio = device;
    m_engine->setAudioDevice(device);
}

CStage* CMainWindow::stage() const {
    return m_engine ? m_engine->stage() : nullptr;
}

bool CMainWindow::softwareDrawing() const {
    CStage* s = stage();
    return s ? s->IsSoftwareRenderer() : softwareRendererSelected();
}

void CMainWindow::followWindowSize() {
    if (CStage* s = stage(); s && !s->IsSoftwareRenderer()) s->ChangeDisplayMode();
}

void CMainWindow::setFrameShots(const std::vector<uint64_t>& frames, const std::string& folder) {
    m_shotFrames = std::set<uint64_t>(frames.begin(), frames.end());
    m_shotFolder = folder;
}

void CMainWindow::attachInput() {
    std::unique_ptr<IInputSource> source;
    if (m_inputScript) {
        source = std::make_unique<CScriptedInputSource>(std::move(*m_inputScript), this,
                                                        [this] { return framesRun() + 1; });
        m_inputScript.reset();
    } else if (m_native) {
        source = std::make_unique<CSdlInputSource>(m_native);
    } else {
        source = std::make_unique<CIdleInputSource>(m_width, m_height);
    }
    CInput::instance().setSource(std::move(source));
    m_inputAttached = true;
}

void CMainWindow::update() {
    m_frameStart = std::chrono::steady_clock::now();
    m_frameCpuStart = threadCpuMs();
    const uint32_t time = fps().time();
    UpdateTweens(time);
    if (!m_engine) return;
    // No input is sampled while a native dialog is open.
    if (m_engine->status() != CVantrel::kDialog)
        CInput::instance().update(time);
    else
        CInput::instance().pollSource();  // played-back input still reaches the dialog
    m_engine->update(time);
    if (m_engine->status() == CVantrel::kExit) postMessage(this, WM_DESTROY);
    fps().setNoWait(m_engine->isSkipping());
}

void CMainWindow::draw() {
    if (CStage* s = stage()) s->Render();
}

bool CMainWindow::mustDraw(uint64_t frame) {
    if (m_shotFrames.count(frame) != 0) return true;
    const CStage* s = stage();
    return s && s->HasUndrawnMoviePicture();
}

void CMainWindow::frameDone(uint64_t frame) {
    if (m_frameLog) {
        const std::chrono::duration<double, std::milli> work =
            std::chrono::steady_clock::now() - m_frameStart;
        std::fprintf(m_frameLog.get(), "%llu %.3f %d %.3f\n",
                     static_cast<unsigned long long>(frame), work.count(), fps().isLate() ? 1 : 0,
                     threadCpuMs() - m_frameCpuStart);
    }
    CStage* s = stage();
    if (!s || m_shotFrames.count(frame) == 0) return;
    s->WriteScreenPng(m_shotFolder + "/" + shotFileName(frame));
}

void CMainWindow::frameLimitReached() {
    postMessage(this, WM_DESTROY);
}

void CMainWindow::toggleFullScreenThroughEngine() {
    if (m_engine)
        m_engine->toggleFullScreen();
    else
        toggleFullScreen();
}

void CMainWindow::wheelStep(int direction) {
    CInput::instance().wheel(direction > 0);
}

bool CMainWindow::messageHandler(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (!CGameWindow::messageHandler(message, wParam, lParam, result)) return false;
    result = 0;
    switch (message) {
        case WM_DESTROY:
            if (m_engine && m_engine->status() != CVantrel::kExit) m_engine->shutdown();
            postQuitMessage(0);
            return false;
        case WM_SIZE:
            if (wParam == SIZE_RESTORED) {
                // The screen mapping follows the new size (the OpenGL back
                // buffer with it); nothing changes for the software renderer.
                followWindowSize();
            } else if (wParam == SIZE_MAXIMIZED && !m_fullScreen && !softwareDrawing()) {
                toggleFullScreenThroughEngine();
            }
            return false;
        case WM_PAINT:
            // Uncovered or shown again: the next frame is composed anew even
            // if nothing in the scene changed.
            if (CStage* s = stage()) s->Invalidate();
            return false;
        case WM_CLOSE:
            // The native window stays until the window object is destroyed.
            postMessage(this, WM_DESTROY);
            return false;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (m_screenSaver) {
                postMessage(this, WM_DESTROY);
                return false;
            }
            return true;  // on to the widgets' hooks
        case WM_SYSKEYDOWN: {
            if (m_screenSaver) postMessage(this, WM_DESTROY);
            bool alt = (lParam & kAltDownBit) != 0;
            bool repeat = (lParam & kRepeatBit) != 0;
            if (alt && wParam == VK_RETURN && !repeat)
                toggleFullScreenThroughEngine();
            else if (alt && wParam == VK_F4)
                postMessage(this, WM_DESTROY);
            return false;  // every system key stops here
        }
        case WM_MOUSEMOVE:
            if (m_screenSaver) {
                int x = lowWord(static_cast<uintptr_t>(lParam));
                int y = highWord(static_cast<uintptr_t>(lParam));
                if (m_mouseX == 0 && m_mouseY == 0) {
                    m_mouseX = x;
                    m_mouseY = y;
                } else if (x != m_mouseX || y != m_mouseY) {
                    postMessage(this, WM_DESTROY);
                }
            }
            return false;
        case WM_MOUSEWHEEL: {
            if (m_screenSaver) postMessage(this, WM_DESTROY);
            int delta = wheelDelta(wParam);
            if (delta == kWheelDelta)
                wheelStep(1);
            else if (delta == -kWheelDelta)
                wheelStep(-1);
            return false;
        }
        default:
            return true;
    }
}

}  // namespace vantrel
