// Transitions and screenshots: `trans` (commit, crossfade, rule wipe), the
// crossfade of `reset`, the end of a transition, `takess` and `savess`.
#include <filesystem>
#include <memory>

#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "file/atomic_write.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/memory_surface.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/surface_manager.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {

namespace {
const char* const kRuleNotLoadable =
    "%s(%d): エクスターナルトランジション用のルール画像が読み込めません。";
const char* const kRuleNotGrey =
    "%s(%d): "
    "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";
const char* const kUnsafeName =
    "%s(%d): [savess file=\"%s\"] "
    "セーブデータフォルダの外には書き込めません。";

// A name that stays inside the save-data folder: relative, without "..".
bool staysInside(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    for (const auto& part : std::filesystem::path(name))
        if (part == "..") return false;
    return true;
}

// `file` with ".png" appended when its last path component has no extension.
std::string withPngExtension(std::string name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos &&
                              (slash == std::string::npos || dot > slash) && dot + 1 < name.size();
    if (!hasExtension) name += ".png";
    return name;
}
}  // namespace

void CVantrel::endTransition() {
    if (m_stage)
        m_stage->EndTransition();
    else
        m_rootLayer->Commit();
}

void CVantrel::startTransitionTween(std::unique_ptr<TTween<int>> tween) {
    // Only the newest transition tween may end the transition: an older one
    // still running is stopped without its completion.
    if (m_transitionTween != 0) StopTween(m_transitionTween);
    std::weak_ptr<CVantrel*> self = m_self;
    tween->SetCompletion([self] {
        auto engine = self.lock();
        if (!engine) return;
        (*engine)->m_transitionTween = 0;
        (*engine)->endTransition();
        (*engine)->restoreStatus();
    });
    m_transitionTween = RegisterTween(std::move(tween));
}

void CVantrel::startCrossfade(int milliseconds) {
    if (!m_stage || !m_stage->GetTransitionLayer()) return;
    m_stage->BeginCrossfade();
    std::weak_ptr<ILayer> overlay = m_stage->GetTransitionLayer();
    startTransitionTween(std::make_unique<TTween<int>>(
        [overlay](int alpha) {
            if (auto layer = overlay.lock()) layer->SetAlpha(alpha);
        },
        0, 255, milliseconds));
}

bool CVantrel::startRuleWipe(const CScriptBlock& block) {
    auto rule = std::make_shared<CSurface>();
    if (m_stage->GetLoaders()->LoadFile(rule.get(), std::string(block.get("rule")))) {
        log(1, kRuleNotLoadable, logText(m_caret.file).c_str(), block.line());
        return false;
    }
    if (rule->GetPixelBits() != ISurface::PIXEL_8) {
        log(1, kRuleNotGrey, logText(m_caret.file).c_str(), block.line());
        return false;
    }
    const int vague = block.getInt("vague");
    m_stage->BeginRuleWipe(rule, vague);
    CStage* stage = m_stage.get();
    std::weak_ptr<CVantrel*> self = m_self;
    startTransitionTween(std::make_unique<TTween<int>>(
        [self, stage](int progress) {
            if (self.lock()) stage->SetTransitionProgress(progress);
        },
        -vague, 255 + vague, block.getInt("time")));
    return true;
}

// Save data: `load` with a `type` parameter runs this handler with its own
// block after the slot loaded (`load` is not part of the program yet).
void CVantrel::tagTrans(CScriptBlock& block, bool) {
    const std::string_view type = block.get("type");
    if (type == "0") {
        endTransition();
        setStatus(kWait);
        m_caret.waitEndTime = systemTime();
        if (m_caret.waitEndTime == 0) m_caret.waitEndTime = 1;
        return;
    }
    if (type != "1" && type != "2") return;
    if (!m_stage || !m_stage->GetTransitionLayer()) {
        // Nothing draws a transition without a stage: the change is
        // published at once.
        endTransition();
        return;
    }
    if (type == "1")
        startCrossfade(block.getInt("time"));
    else if (!startRuleWipe(block))
        return;
    // With "input" 0 (and with 2 unless skipping) clicks do not end the
    // transition: a wait without an end time that the tween's completion
    // ends.
    const std::string_view input = block.get("input");
    m_caret.clearWait();
    if (input == "0" || (input == "2" && !isSkipping()))
        setStatus(kWait);
    else
        setStatus(kTransition);
}

void CVantrel::tagTakess(CScriptBlock&, bool) {
    if (m_stage) m_stage->TakeScreenshot();
}

void CVantrel::tagSavess(CScriptBlock& block, bool) {
    if (!m_stage) return;
    const int width = block.has("width") ? block.getInt("width") : m_stage->GetGameWidth();
    const int height = block.has("height") ? block.getInt("height") : m_stage->GetGameHeight();
    const std::vector<uint8_t> png = m_stage->EncodeScreenshot(width, height);
    if (png.empty()) return;
    const std::string file(block.get("file"));
    std::string name = file;
    for (char& c : name)
        if (c == '\\') c = '/';
    name = withPngExtension(name);
    if (!staysInside(name)) {
        log(1, kUnsafeName, logText(m_caret.file).c_str(), block.line(), logText(file).c_str());
        return;
    }
    const std::string folder = CDynamicVariables::instance().getString("SaveDataPath");
    const std::filesystem::path path =
        folder.empty() ? std::filesystem::path(name) : std::filesystem::path(folder) / name;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // A file that cannot be written is passed over without a message.
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    if (!writeFileAtomically(path.string(), bytes))
        m_stage->GetSurfaceManager().Discard(file);
}

}  // namespace vantrel
