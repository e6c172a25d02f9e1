#include "platform/video_system.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "debug/log.h"

namespace vantrel {

namespace {
bool g_headless = false;
bool g_display = false;
}  // namespace

bool CVideoSystem::start(bool headless) {
    g_headless = headless;
    if (headless || g_display) return false;
    // SDL turns SIGINT and SIGTERM into a quit event; the event pump hands it
    // to the windows as a close, so Ctrl+C shuts the engine down in order.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log(1, "ディスプレイに接続できません: %s", SDL_GetError());
        return true;
    }
    // Without a display SDL falls back to drivers that show nothing; they count
    // as a display only when chosen explicitly through SDL_VIDEODRIVER.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!chosen || !*chosen) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        log(1, "ディスプレイに接続できません (表示先がありません)");
        return true;
    }
    g_display = true;
    return false;
}

void CVideoSystem::stop() {
    if (g_display) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_display = false;
    SDL_Quit();
}

bool CVideoSystem::headless() {
    return g_headless;
}
bool CVideoSystem::hasDisplay() {
    return g_display;
}

CVideoSystem::Bounds CVideoSystem::desktopBounds() {
    Bounds b;
    if (!g_display) {
        b.width = b.height = kHeadlessDesktop;
        return b;
    }
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) {
        log(1, "デスクトップの大きさを取得できません: %s", SDL_GetError());
        return b;
    }
    b.x = r.x;
    b.y = r.y;
    b.width = r.w;
    b.height = r.h;
    return b;
}

}  // namespace vantrel
