#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphic_renderer.h"
#include "graphics/layer/display_object.h"
#include "graphics/layer/layer.h"
#include "graphics/matrix2d.h"
#include "graphics/scene_generation.h"
#include "graphics/stage/letterbox.h"
#include "graphics/surface.h"

struct SDL_Window;

namespace vantrel {

class CFileFactory;
class CGraphicLoaders;
class CImagePredictor;
class CJpg;
class CMessageLayerRegistry;
class CPng;
class CPsdLoader;
class CSurfaceManager;
class IVideoPlayer;

// The display stage: chooses the drawing back end when it is built, owns the
// image loaders and the named-surface cache, holds the root of the layer tree
// and the extra display roots drawn above it, gives them their event pass once
// per frame and draws one frame with the game area letterboxed in the window.
class CStage {
  public:
    // An extra display root of the message-layer registry.
    struct CMessageLayerEntry {
        DisplayObjectPtr object;
        bool hidden = false;
    };
    using SliderMap = std::map<std::string, DisplayObjectPtr>;
    // What the engine draws in place of the system's own controls (a text
    // field, a dialog): over everything else, bars included, with the stage
    // matrix (game coordinates) or the window matrix (client coordinates).
    struct COverlayEntry {
        DisplayObjectPtr object;
        bool windowSpace = false;
    };
    using OverlayMap = std::map<std::string, COverlayEntry>;
    using MessageLayerMap = std::map<std::string, CMessageLayerEntry>;
    // Receives the client-to-game mapping: game = (client - offset) * scale.
    using InputMappingListener = std::function<void(float scale, float offsetX, float offsetY)>;

    // Frames that clear the back buffer even when layers cover it.
    static constexpr int kInitialClearFrames = 2;

    // Builds the stage for `window` (null: a headless run, drawn in memory at
    // clientWidth x clientHeight by the software back end). Reads ini.Width,
    // ini.Height (0: the back-buffer size, written back), ini.SideCut,
    // ini.SidePicture, ini.SurfaceCacheSize and the software switches.
    CStage(SDL_Window* window, int clientWidth, int clientHeight);
    ~CStage();
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    // Draws one frame: the movie's picture while one plays; else clear (the first
    // frames, or when the root is empty), the root, the transition overlay,
    // the sliders, the shown message layers, the bars, the overlays; then
    // presents.
    // A frame in which nothing visible changed since the last one drawn is
    // not composed again (the last picture stays presented and in the back
    // buffer) unless `force` is set or skipping is turned off.
    void Render(bool force = false);
    // Whether the next Render would compose a frame.
    bool NeedsRender() const;
    // The window lost its picture (uncovered): the next frame is drawn.
    void Invalidate() {
        m_drawnGeneration = 0;
        m_videoDrawn = false;
    }
    // Skipping unchanged frames (on by default).
    void SetSkipUnchangedFrames(bool on) { m_skipUnchanged = on; }
    // Frames composed and frames skipped as unchanged so far.
    uint64_t GetComposedFrames() const { return m_composedFrames; }
    uint64_t GetSkippedFrames() const { return m_skippedFrames; }
    // The stage advance, every frame even when the frame is not drawn: the
    // movie's end check, then (unless a transition runs or `events` is
    // false, as while a modal dialog is open) the event pass of the root, the
    // sliders and the shown message layers.
    void Update(bool events = true);
    // Letterbox: the stage matrix, bars, side picture and input mapping for
    // the current back-buffer size.
    void UpdateLayout();
    // After a window size change or full-screen toggle: the OpenGL back
    // buffer follows the window, a running transition is captured again and
    // the layout is redone. Does nothing with the software back end (its
    // window cannot change size). True on failure.
    bool ChangeDisplayMode();
    // Writes the back buffer as presented (window resolution, bars included)
    // to `path` as an RGB PNG. True on failure (logged).
    bool WriteScreenPng(const std::string& path);

    const std::shared_ptr<CGraphicRenderer>& GetRenderer() const { return m_renderer; }
    const std::shared_ptr<ILayerFactory>& GetLayerFactory() const { return m_layerFactory; }
    const std::shared_ptr<ISurfaceFactory>& GetSurfaceFactory() const { return m_surfaceFactory; }
    const std::shared_ptr<CFileFactory>& GetFileFactory() const { return m_fileFactory; }
    const std::shared_ptr<CGraphicLoaders>& GetLoaders() const { return m_loaders; }
    CPng& GetPng() const { return *m_png; }
    CJpg& GetJpg() const { return *m_jpg; }
    CSurfaceManager& GetSurfaceManager() const { return *m_surfaceManager; }
    // Images decoded ahead of need (stage_prediction.cpp). The predictor
    // runs when ini.PredictCacheSize is above 0 and VANTREL_PREDICT is not
    // "0"; null otherwise.
    CImagePredictor* GetPredictor() const { return m_predictor.get(); }
    // The images the scenario is expected to show next, nearest first;
    // those in use or cached are left out.
    void PredictImages(const std::vector<std::string>& names);
    // The predictor's main-thread work of one frame.
    void PumpPrediction();
    bool IsSoftwareRenderer() const { return m_software; }
    SDL_Window* GetWindow() const { return m_window; }

    // The root of the layer tree. Drawn with the stage matrix; while it has
    // no children (see IDisplayContainer) every frame starts cleared.
    const DisplayObjectPtr& GetRootLayer() const { return m_root; }
    void SetRootLayer(DisplayObjectPtr root) { m_root = std::move(root); }
    SliderMap& GetSliders() { return m_sliders; }
    OverlayMap& GetOverlays() { return m_overlays; }
    // What the stage draws of the message layers (kept by the registry).
    MessageLayerMap& GetMessageLayers() { return m_messageLayers; }
    // The message layers by id, with the current one.
    CMessageLayerRegistry& GetMessageLayerRegistry() { return *m_messageLayerRegistry; }
    // The full-window movie player; it makes pictures the size of the back
    // buffer (OpenGL: at most that size).
    void SetVideoPlayer(std::shared_ptr<IVideoPlayer> player);
    const std::shared_ptr<IVideoPlayer>& GetVideoPlayer() const { return m_video; }
    // A full-window movie plays and has a picture no frame has drawn yet:
    // the frame loop draws it even in a late frame, as the movie's own
    // window would show it.
    bool HasUndrawnMoviePicture() const;

    int GetGameWidth() const { return m_gameWidth; }
    int GetGameHeight() const { return m_gameHeight; }
    bool GetSideCut() const { return m_sideCut; }
    // Letterbox results: the game-to-window scale and the window position of
    // the game's top-left corner.
    float GetScreenScale() const { return m_layout.scale; }
    float GetOffsetX() const { return m_layout.offsetX; }
    float GetOffsetY() const { return m_layout.offsetY; }
    // Client-to-game scale for the input object.
    float GetInputScale() const { return m_layout.inputScale; }
    const CLetterbox& GetLayout() const { return m_layout; }
    const CMatrix2D& GetStageMatrix() const { return m_stageMatrix; }
    const CMatrix2D& GetWindowMatrix() const { return m_windowMatrix; }
    // Called with the input mapping now and after every layout.
    void SetInputMappingListener(InputMappingListener listener);
    int GetClearFrames() const { return m_clearFrames; }

    const LayerPtr& GetBarLayer(int index) const { return m_bars[index & 1]; }
    const SurfacePtr& GetBarSurface() const { return m_barSurface; }
    const SurfacePtr& GetSidePicture() const { return m_sidePicture; }

    // Transition state: 0 none, 1 crossfade, 2 rule wipe. While it is not 0
    // the event pass is skipped and the transition layer is drawn over the root.
    int GetTransitionState() const { return m_transitionState; }
    void SetTransitionState(int state) { m_transitionState = state; }
    int GetTransitionProgress() const { return m_transitionProgress; }
    void SetTransitionProgress(int progress) { m_transitionProgress = progress; }
    int GetTransitionVague() const { return m_transitionVague; }
    void SetTransitionVague(int vague) { m_transitionVague = vague; }
    bool GetNeedCapture() const { return m_needCapture; }
    void SetNeedCapture(bool need) { m_needCapture = need; }
    // Ends a running transition at once and publishes the staged pages: the
    // wipe's mask is taken off the overlay, the state becomes 0, the next
    // transition captures anew and the root commits.
    void EndTransition();
    // Starts a crossfade: state 1, the overlay's opacity 0. Whoever starts it
    // raises the overlay's opacity to 255 (SetAlpha of the transition layer)
    // and calls EndTransition at the end.
    void BeginCrossfade();
    // Starts a rule wipe with the grey image `rule`: a rule of the game's
    // size becomes the rule surface, any other size is tiled into it; state
    // 2, progress -vague. Whoever starts it moves the progress from -vague to
    // 255 + vague and calls EndTransition at the end.
    void BeginRuleWipe(const SurfacePtr& rule, int vague);
    // `takess`: the presented picture (window resolution, bars included)
    // becomes the screenshot.
    void TakeScreenshot();
    // The game area of the screenshot scaled to width x height as a PNG
    // (an empty buffer without a screenshot or for a size below 1).
    std::vector<uint8_t> EncodeScreenshot(int width, int height);
    const LayerPtr& GetTransitionLayer() const { return m_transitionLayer; }
    const SurfacePtr& GetTransitionMask() const { return m_transitionMask; }
    const SurfacePtr& GetRuleSurface() const { return m_ruleSurface; }
    const SurfacePtr& GetScreenshot() const { return m_screenshot; }

  private:
    void ChooseBackEnd(int clientWidth, int clientHeight);
    void CreateTransitionSurfaces();
    void LoadSidePicture(const std::string& name);
    void PlaceBars();
    bool RootHasChildren() const;
    void NotifyInputMapping();
    // The transition's part of a frame: capture, wipe mask, overlay.
    void DrawTransition();
    // A frame of the full-window movie: its picture stretched over the
    // whole back buffer (black until the first picture).
    void DrawVideo();
    void StartPrediction();

    SDL_Window* m_window;
    bool m_software = false;
    std::shared_ptr<CGraphicRenderer> m_renderer;
    std::shared_ptr<ILayerFactory> m_layerFactory;
    std::shared_ptr<ISurfaceFactory> m_surfaceFactory;
    std::shared_ptr<CFileFactory> m_fileFactory;
    std::shared_ptr<CPng> m_png;
    std::shared_ptr<CJpg> m_jpg;
    std::shared_ptr<CPsdLoader> m_psd;
    std::shared_ptr<CGraphicLoaders> m_loaders;
    std::unique_ptr<CSurfaceManager> m_surfaceManager;
    // Stopped before the cache it feeds goes.
    std::unique_ptr<CImagePredictor> m_predictor;
    DisplayObjectPtr m_root;
    SliderMap m_sliders;
    OverlayMap m_overlays;
    MessageLayerMap m_messageLayers;
    std::unique_ptr<CMessageLayerRegistry> m_messageLayerRegistry;
    std::shared_ptr<IVideoPlayer> m_video;
    LayerPtr m_videoLayer;

    int m_gameWidth = 0;
    int m_gameHeight = 0;
    bool m_sideCut = false;
    CLetterbox m_layout;
    CMatrix2D m_windowMatrix;
    CMatrix2D m_stageMatrix;
    InputMappingListener m_inputListener;
    LayerPtr m_bars[2];
    SurfacePtr m_barSurface;
    SurfacePtr m_sidePicture;
    int m_clearFrames = kInitialClearFrames;
    bool m_presented = false;  // a frame has been shown
    // The back buffer holds the movie's current picture (software back end).
    bool m_videoDrawn = false;
    // What the last composed frame showed: the scene generation after it,
    // the stage's own display lists, and the earliest frame time at which
    // content changing with the clock alone needs drawing again.
    uint64_t StageSignature() const;
    bool m_skipUnchanged = true;
    uint64_t m_drawnGeneration = 0;
    uint64_t m_drawnSignature = 0;
    uint64_t m_redrawTime = kNoRedraw;  // frame time asked for by timed content
    uint64_t m_composedFrames = 0;
    uint64_t m_skippedFrames = 0;

    int m_transitionState = 0;
    int m_transitionProgress = 0;
    int m_transitionVague = 0;
    bool m_needCapture = true;
    LayerPtr m_transitionLayer;
    SurfacePtr m_transitionMask;
    SurfacePtr m_ruleSurface;
    SurfacePtr m_screenshot;
};

}  // namespace vantrel
