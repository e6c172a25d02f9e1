// Tags of the engine object: waits and interaction modes, and the engine
// commands (external modules, window, shell, files, reset).
#include <SDL.h>

#include <cstdio>
#include <memory>

#include "debug/log.h"
#include "engine/vantrel.h"
#include "file/pack_file.h"
#include "platform/game_window.h"
#include "platform/native_module.h"
#include "platform/paths.h"
#include "platform/shell_open.h"
#include "script/explode.h"

namespace vantrel {

namespace {
const char* const kBadParameter = "パラメータが不正です。";
const char* const kFileNotFound = "ファイルが見つかりません。";
const char* const kCannotCreate = "書き込み先ファイルが作成できません。";
const char* const kBootFailed =
    "ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません"
    "。";

// `allow`-style parameters: true unless the value is "0" (also when absent).
bool allowed(const CScriptBlock& block, std::string_view key) {
    return block.get(key) != "0";
}
}  // namespace

void CVantrel::tagClickWait(CScriptBlock&, bool) {
    // The "in" display tweens run on the newly printed text (none while
    // skipping, so the text shows at once).
    applyDisplayTweens(isSkipping() ? "" : "in");
    setStatus(kClickWait);
}

void CVantrel::tagStop(CScriptBlock&, bool) {
    applyDisplayTweens(isSkipping() ? "" : "in");
    setStatus(kStop);
    if (m_autoModeStopsAtStop) setAutoMode(false, false);
}

void CVantrel::tagWait(CScriptBlock& block, bool) {
    const int input = block.getInt("input");
    if (input == 2 && isSkipping()) return;
    if (block.has("se")) {
        m_caret.waitSound = true;
        m_caret.waitSoundKey = effectChannelKey(std::string(block.get("se")));
    } else if (block.has("video")) {
        m_caret.waitVideo = true;
        m_caret.waitVideoLayer = std::string(block.get("video"));
    } else {
        const int scenario = block.getInt("scenario");
        if (scenario == 1) {
            applyDisplayTweens(isSkipping() ? "" : "in");
            m_caret.waitShow = true;
        } else if (scenario == 2) {
            m_caret.waitHide = true;
        } else {
            m_caret.waitEndTime = systemTime() + static_cast<uint32_t>(block.getInt("time"));
            // 0 means "no wait end": a wait that ends at that very moment
            // ends at the next frame all the same.
            if (m_caret.waitEndTime == 0) m_caret.waitEndTime = 1;
            applyDisplayTweens(isSkipping() ? "" : "in");
        }
    }
    if (input == 1) {
        m_caret.input = true;
        setStatus(kClickWait);
    } else {
        setStatus(kWait);
    }
}

void CVantrel::tagAutoMode(CScriptBlock& block, bool) {
    CIconInfo& icon = m_autoModeIcons[m_currentMessageLayer];
    if (block.has("layer")) {
        icon.present = true;
        icon.layer = std::string(block.get("layer"));
    } else {
        icon = CIconInfo();
    }
    if (block.has("stopbyclick")) m_autoModeStopsOnClick = block.get("stopbyclick") != "0";
    if (block.has("stopbystop")) m_autoModeStopsAtStop = block.get("stopbystop") != "0";
    if (block.has("syncse")) m_autoModeChannels = splitCommas(block.get("syncse"));
    allowAutoMode(allowed(block, "allow"));
}

void CVantrel::tagSkip(CScriptBlock& block, bool) {
    allowSkip(allowed(block, "allow"));
    if (block.has("unread")) m_unreadSkipAllowed = block.get("unread") != "0";
}

void CVantrel::tagHide(CScriptBlock& block, bool) {
    m_hideAllowed = allowed(block, "allow");
    if (block.has("window")) m_hideList = splitCommas(block.get("window"));
}

// Its script ran when the file was read.
void CVantrel::tagLua(CScriptBlock&, bool) {}

// `statusbar`, `direction` and `vibrate` are accepted and ignored.
void CVantrel::tagIgnored(CScriptBlock&, bool) {}

void CVantrel::tagCallNative(CScriptBlock& block, bool) {
    std::string result, error;
    if (callNativeModule(std::string(block.get("module")), std::string(block.get("method")),
                         std::string(block.get("param")), result, error))
        diagnosticError(block, "モジュールまたは関数が見つかりません。");
    if (block.has("result")) m_variables.setString(block.get("result"), result);
}

void CVantrel::tagCaption(CScriptBlock& block, bool) {
    if (!m_window || !m_window->nativeWindow()) return;
    SDL_SetWindowTitle(m_window->nativeWindow(), logText(block.get("data")).c_str());
}

void CVantrel::tagOpenBrowser(CScriptBlock& block, bool) {
    if (openWithDesktop(std::string(block.get("url"))))
        scenarioError(block, "ブラウザを起動できません。");
}

void CVantrel::tagReset(CScriptBlock&, bool) {
    writeSystemData(true);
    if (initialise()) {
        // The boot scenario was read at start-up; it can only be gone after a
        // debug reload. Nothing is left to run.
        log(0, "%s", kBootFailed);
        setStatus(kExit);
        return;
    }
    // Transitions: the stage's crossfade of 1000 ms starts here; its tween
    // handle goes to m_transitionTween, the engine enters status 2 and the
    // tween's completion ends the transition and restores the status. Until
    // transitions exist the restarted scenario runs at once.
}

void CVantrel::tagExec(CScriptBlock& block, bool) {
    const std::string_view command = block.get("command");
    if (command == "rclick" || command == "hide" || command == "backlog") {
        bool& request = command == "rclick" ? m_requestRightClick
                        : command == "hide" ? m_requestHide
                                            : m_requestBacklog;
        request = true;
        // A timed wait that ends now lets the next frame take the request up.
        setStatus(kWait);
        m_caret.waitEndTime = systemTime();
        if (m_caret.waitEndTime == 0) m_caret.waitEndTime = 1;
    } else if (command == "automode") {
        setAutoMode(true, true);
    } else if (command == "skip") {
        setCommandSkip(!m_commandSkip, true);
    } else if (command == "fullscreen") {
        toggleFullScreen();
    } else {
        diagnosticError(block, kBadParameter);
    }
}

void CVantrel::tagFile(CScriptBlock& block, bool) {
    const std::string_view command = block.get("command");
    if (command == "copy") {
        copyFile(block);
    } else if (command == "delete") {
        std::string target(block.get("target"));
        for (char& c : target)
            if (c == '\\') c = '/';
        std::remove(target.c_str());
    } else if (command == "clear_cache") {
        CPackFile::clearCache();
    } else {
        diagnosticError(block, kBadParameter);
    }
}

void CVantrel::copyFile(const CScriptBlock& block) {
    CVantrelPackFile source;
    if (source.open(std::string(block.get("src")))) {
        scenarioError(block, kFileNotFound);
        return;
    }
    std::FILE* target = nullptr;
    if (createFileWithFolders(std::string(block.get("dst")), &target)) {
        scenarioError(block, kCannotCreate);
        return;
    }
    std::unique_ptr<char[]> piece(new char[kFileCopyPiece]);
    bool failed = false;
    for (;;) {
        const size_t n = source.read(piece.get(), kFileCopyPiece);
        if (n == 0) break;
        if (std::fwrite(piece.get(), 1, n, target) != n) {
            failed = true;
            break;
        }
    }
    if (std::fclose(target) != 0) failed = true;
    if (failed) scenarioError(block, "書き込み先ファイルに書き込めません。");
}

}  // namespace vantrel
