#include "graphics/stage/stage.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "file/file_factory.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/psd_loader.h"
#include "graphics/layer/display_container.h"
#include "graphics/memory_surface.h"
#include "graphics/renderer_setup.h"
#include "graphics/scene_generation.h"
#include "graphics/software/software_renderer.h"
#include "graphics/stage/image_predictor.h"
#include "graphics/stage/message_layers.h"
#include "graphics/stage/surface_manager.h"
#include "graphics/stage/video_player.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {

namespace {
// Keeps the OpenGL driver libraries loaded until the process ends (the
// OpenGL back end loads them, and so does presenting the software back
// buffer, which SDL does through a texture). The window system would unload
// them when the display closes at shutdown, and whatever the driver still
// holds then shows up in leak checks without a library name to attribute it to.
void KeepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
}  // namespace

CStage::CStage(SDL_Window* window, int clientWidth, int clientHeight) : m_window(window) {
    auto& dv = CDynamicVariables::instance();
    // For comparisons and measurements: every frame composed, changed or not.
    if (const char* every = std::getenv("VANTREL_COMPOSE_EVERY_FRAME"); every && *every == '1')
        m_skipUnchanged = false;
    ChooseBackEnd(clientWidth, clientHeight);

    m_gameWidth = dv.getInt("ini.Width");
    m_gameHeight = dv.getInt("ini.Height");
    if (m_gameWidth == 0) {
        m_gameWidth = m_renderer->GetWidth();
        dv.setInt("ini.Width", m_gameWidth);
    }
    if (m_gameHeight == 0) {
        m_gameHeight = m_renderer->GetHeight();
        dv.setInt("ini.Height", m_gameHeight);
    }
    m_sideCut = dv.getBool("ini.SideCut");

    m_layerFactory = m_renderer->GetLayerFactory();
    m_surfaceFactory = m_renderer->GetSurfaceFactory();
    m_fileFactory = std::make_shared<CVantrelPackFileFactory>();
    m_loaders = std::make_shared<CGraphicLoaders>(m_fileFactory);
    m_png = std::make_shared<CPng>();
    m_jpg = std::make_shared<CJpg>();
    m_psd = std::make_shared<CPsdLoader>();
    m_loaders->AddLoader(m_png);
    m_loaders->AddLoader(m_jpg);
    m_loaders->AddLoader(m_psd);
    m_surfaceManager = std::make_unique<CSurfaceManager>(m_surfaceFactory, m_loaders,
                                                         dv.getInt("ini.SurfaceCacheSize"));
    StartPrediction();

    if (m_layerFactory) {
        for (LayerPtr& bar : m_bars) {
            bar = m_layerFactory->Create();
            bar->SetVisible(false);
        }
    }
    m_messageLayerRegistry = std::make_unique<CMessageLayerRegistry>(*this);
    CreateTransitionSurfaces();
    const std::string side = dv.getString("ini.SidePicture");
    if (!side.empty()) LoadSidePicture(side);
    UpdateLayout();
}

CStage::~CStage() {
    if (m_predictor) {
        log(3, "graphics: %llu images decoded ahead of need were shown",
            static_cast<unsigned long long>(m_predictor->TakenCount()));
        m_surfaceManager->SetPredictor(nullptr);
        m_predictor.reset();
    }
    log(3, "graphics: %llu frames composed, %llu unchanged frames not composed again",
        static_cast<unsigned long long>(m_composedFrames),
        static_cast<unsigned long long>(m_skippedFrames));
}

void CStage::ChooseBackEnd(int clientWidth, int clientHeight) {
    // Without a window there is nothing for OpenGL to draw into: headless runs
    // use the software back end.
    const bool forced = SoftwareRenderChosen() || !m_window;
    m_renderer = CreateGraphicRenderer(forced, clientWidth, clientHeight);
    if (m_renderer->Init(m_window)) log(0, "graphics: no drawing back end could start");
    // OpenGL on a software rasteriser (one the machine did not reveal before
    // the window) draws slower than the software compositor: it takes over
    // unless OpenGL was asked for by name or must scale the game.
    auto* gl = dynamic_cast<CGlRenderer*>(m_renderer->GetRenderer().get());
    if (gl && IsSoftwareRasteriserName(gl->GetDeviceName().c_str()) &&
        !OpenGlKeptOnSoftwareRasteriser()) {
        log(3, "graphics: %s rasterises in software; the software renderer draws instead",
            gl->GetDeviceName().c_str());
        m_renderer = CreateGraphicRenderer(true, clientWidth, clientHeight);
        m_renderer->Init(m_window);
    }
    m_software = dynamic_cast<CSoftwareRenderer*>(m_renderer->GetRenderer().get()) != nullptr;
    if (m_window) KeepGlDriverLoaded();
}

void CStage::CreateTransitionSurfaces() {
    if (!m_surfaceFactory || m_gameWidth <= 0 || m_gameHeight <= 0) return;
    SurfacePtr target = m_surfaceFactory->Create();
    if (!target->Init(m_gameWidth, m_gameHeight, ISurface::PIXEL_24,
                      ISurface::FLAG_RENDER_TARGET) &&
        m_layerFactory) {
        m_transitionLayer = m_layerFactory->Create();
        m_transitionLayer->SetImage(target);
    }
    m_transitionMask = m_surfaceFactory->Create();
    if (m_transitionMask->Init(m_gameWidth, m_gameHeight, ISurface::PIXEL_8, 0) &&
        m_transitionMask->Init(m_gameWidth, m_gameHeight, ISurface::PIXEL_32, 0))
        m_transitionMask.reset();
    m_ruleSurface = m_surfaceFactory->Create();
    if (m_ruleSurface->Init(m_gameWidth, m_gameHeight, ISurface::PIXEL_8, 0)) m_ruleSurface.reset();
    m_screenshot = std::make_shared<CSurface>();
}

void CStage::LoadSidePicture(const std::string& name) {
    auto picture = std::make_shared<CSurface>();
    if (m_loaders->LoadFile(picture.get(), name)) {
        log(1, "サイド画像 %s を読み込めません。余白は黒になります。", name.c_str());
        return;
    }
    if (picture->GetPixelBits() == ISurface::PIXEL_8) {
        // The bars hold four bytes per pixel and the tiling copies bytes as
        // they are: a grey picture is widened to grey colour first.
        auto colour = std::make_shared<CSurface>();
        if (colour->Init(picture->GetWidth(), picture->GetHeight(), ISurface::PIXEL_24, 0)) return;
        for (int y = 0; y < picture->GetHeight(); ++y) {
            const uint8_t* in = picture->GetLine(y);
            uint8_t* out = colour->GetLine(y);
            for (int x = 0; x < picture->GetWidth(); ++x, out += 4)
                out[0] = out[1] = out[2] = in[x], out[3] = 255;
        }
        picture = colour;
    }
    m_sidePicture = picture;
}

bool CStage::RootHasChildren() const {
    if (!m_root) return false;
    auto* container = dynamic_cast<const IDisplayContainer*>(m_root.get());
    return !container || container->GetChildCount() > 0;
}

uint64_t CStage::StageSignature() const {
    // The display lists the stage keeps itself (a message layer shown or
    // hidden, a slider added) change no object of the scene.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(reinterpret_cast<uintptr_t>(m_root.get()));
    for (const auto& [id, slider] : m_sliders) mix(reinterpret_cast<uintptr_t>(slider.get()));
    for (const auto& [id, overlay] : m_overlays)
        mix(reinterpret_cast<uintptr_t>(overlay.object.get()));
    for (const auto& [name, entry] : m_messageLayers)
        mix(reinterpret_cast<uintptr_t>(entry.object.get()) ^ uint64_t(entry.hidden));
    mix(uint64_t(m_transitionState));
    return h;
}

bool CStage::NeedsRender() const {
    if (!m_skipUnchanged || !m_presented || m_clearFrames > 0) return true;
    if (m_redrawTime != kNoRedraw && uint64_t(CurrentTweenTime()) >= m_redrawTime) return true;
    if (m_transitionState != 0) return true;
    return SceneGeneration() != m_drawnGeneration || StageSignature() != m_drawnSignature;
}

void CStage::Render(bool force) {
    if (m_video && m_video->IsPlaying()) {
        // The movie covers the window: the frame after it is drawn anew. In
        // memory the back buffer keeps the last picture, so a frame without
        // a new one (a 30 fps movie at 60 frames a second) is not drawn
        // again.
        m_drawnGeneration = 0;
        if (!force && m_software && m_videoDrawn && !m_video->HasUndrawnPicture()) {
            ++m_skippedFrames;
            return;
        }
        DrawVideo();
        m_videoDrawn = m_software;
        return;
    }
    m_videoDrawn = false;
    if (!force && !NeedsRender()) {
        ++m_skippedFrames;
        return;
    }
    ++m_composedFrames;
    TakeRedrawTime();
    m_renderer->RenderStart();
    // A page whose layers cover the game area needs no clear. A transition
    // always clears: its overlay is blended anew every frame, and over the
    // last frame's picture (a page that leaves part of the area uncovered)
    // the blends would pile up.
    bool clear = !RootHasChildren() || m_transitionState != 0;
    if (m_clearFrames > 0) {
        --m_clearFrames;
        clear = true;
    }
    if (clear) m_renderer->Clear();
    if (m_root) m_root->ProcessDraw(m_stageMatrix, 255.0f);
    if (m_transitionState != 0) DrawTransition();
    for (auto& [id, slider] : m_sliders)
        if (slider) slider->ProcessDraw(m_stageMatrix, 255.0f);
    for (auto& [name, entry] : m_messageLayers)
        if (entry.object && !entry.hidden) entry.object->ProcessDraw(m_stageMatrix, 255.0f);
    for (LayerPtr& bar : m_bars)
        if (bar) bar->ProcessDraw(m_windowMatrix, 255.0f);
    for (auto& [id, overlay] : m_overlays)
        if (overlay.object)
            overlay.object->ProcessDraw(overlay.windowSpace ? m_windowMatrix : m_stageMatrix,
                                        255.0f);
    m_renderer->RenderEnd();
    if (m_window && !m_presented) KeepGlDriverLoaded();
    m_presented = true;
    m_redrawTime = TakeRedrawTime();
    m_drawnGeneration = SceneGeneration();
    m_drawnSignature = StageSignature();
}

void CStage::Update(bool events) {
    if (m_video && m_video->IsPlaying()) m_video->Update();
    if (m_transitionState != 0 || !events) return;
    if (m_root) m_root->ProcessEvents(m_stageMatrix, 255.0f);
    for (auto& [id, slider] : m_sliders)
        if (slider) slider->ProcessEvents(m_stageMatrix, 255.0f);
    for (auto& [name, entry] : m_messageLayers)
        if (entry.object && !entry.hidden) entry.object->ProcessEvents(m_stageMatrix, 255.0f);
}

void CStage::SetInputMappingListener(InputMappingListener listener) {
    m_inputListener = std::move(listener);
    NotifyInputMapping();
}

void CStage::NotifyInputMapping() {
    if (m_inputListener) m_inputListener(m_layout.inputScale, m_layout.offsetX, m_layout.offsetY);
}

}  // namespace vantrel
