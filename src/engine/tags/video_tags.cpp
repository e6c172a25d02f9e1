// The `video` tag: full-window movies through the stage's movie player, and
// movie layers that play an `.mja` movie in a layer of the layer tree.
#include "debug/log.h"
#include "engine/vantrel.h"
#include "file/disk_path.h"
#include "file/file.h"
#include "file/file_factory.h"
#include "graphics/renderer.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/video_player.h"
#include "graphics/video/mja.h"
#include "video/movie_player.h"

namespace vantrel {

namespace {
const char* const kMovieNotFound = "指定されたファイルは見つかりません。";
const char* const kMovieNotSupported = "指定されたファイルは非対応形式です。";
}  // namespace

void CVantrel::tagVideo(CScriptBlock& block, bool replay) {
    if (block.has("id")) {
        playMovieLayer(block, replay);
        return;
    }
    setStatus(kVideo);
    if (IVideoPlayer* player = videoPlayer()) {
        // A plain file of the game folder, found as other game files are
        // (letter case, Shift_JIS names).
        const std::string name(block.get("file"));
        const std::string disk = findOnDisk(name);
        player->Play(disk.empty() ? toDiskSeparators(name) : disk);
    }
    m_videoSkipMode = block.has("skip") ? block.getInt("skip") : 1;
}

IVideoPlayer* CVantrel::videoPlayer() {
    if (!m_stage) return nullptr;
    // Made on first use, on the audio device the sounds play on now (a new
    // device makes a new player).
    if (!m_stage->GetVideoPlayer() || m_videoAudioDevice != m_audioDevice.get()) {
        CMoviePlayerSetup setup;
        setup.surfaces = m_stage->GetSurfaceFactory();
        setup.audio = m_audioDevice;
        std::weak_ptr<CVantrel*> self = m_self;
        setup.clock = [self] {
            auto engine = self.lock();
            return engine ? (*engine)->systemTime() : 0u;
        };
        // The movie's sound is music: it follows the music volume.
        setup.volume = [self] {
            auto engine = self.lock();
            return engine ? (*engine)->m_variables.getNumber("s.bgmvol") : 1000;
        };
        // Without a window the movie follows the frame clock exactly, so
        // headless runs show the same pictures on the same frames.
        setup.lockstep = m_stage->GetWindow() == nullptr;
        m_stage->SetVideoPlayer(CreateMoviePlayer(std::move(setup)));
        m_videoAudioDevice = m_audioDevice.get();
    }
    return m_stage->GetVideoPlayer().get();
}

void CVantrel::playMovieLayer(CScriptBlock& block, bool replay) {
    const std::string id(block.get("id"));
    const std::string name(block.get("file"));
    std::shared_ptr<CFile> file = CVantrelPackFileFactory().create();
    if (file->open(name) && file->open(name + ".mja")) {
        layerError(1, block, "file", kMovieNotFound);
        return;
    }
    ILayerFactory* layers = layerFactory();
    if (!m_stage || !layers) return;
    auto movie = std::make_shared<CMja>();
    SurfacePtr surface = m_stage->GetSurfaceFactory()->Create();
    const bool loop = block.has("loop") && block.get("loop") != "0";
    if (movie->Open(surface, file, loop)) {
        layerError(1, block, "file", kMovieNotSupported);
        return;
    }
    LayerPtr layer = layers->Create();
    if (!layer) return;
    layer->SetImage(surface);
    // Rotation and scaling act about the centre of frame 0.
    layer->SetAnchorX(layer->GetWidth() / 2);
    layer->SetAnchorY(layer->GetHeight() / 2);
    deleteLayer(id, replay);
    auto node = std::make_shared<CVantrelLayer>(layer, surfaceManager());
    node->SetUpdater(movie);
    m_rootLayer->Set(id, node);
    // A loaded game makes the layer again, and the movie starts from frame 0.
    if (!replay) m_saveData.resetLayerBlocks(id, block);
}

}  // namespace vantrel
