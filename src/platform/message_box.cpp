/*
 * Sends user-facing messages to a native SDL box when a display is connected, and otherwise to the
 * log and to standard error.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>

#include "debug/log.h"
#include "platform/video_system.h"

namespace vantrel {

void reportToConsole(const std::string& text) {
    log(0, "%s", text.c_str());
    // Debug mode 1 already wrote the line to standard error.
    auto& sink = CLogSink::instance();
    // This is skipped in debug mode 1 so that the line does not appear twice.
    if (sink.debugMode() != 1) std::fprintf(stderr, "%s\n", text.c_str());
}

void showMessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) {
    if (CVideoSystem::hasDisplay()) {
        Uint32 flags = icon == MessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR : 0;
        // A box that cannot be shown falls through to the console path.
        if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0) return;
    }
    reportToConsole(caption.empty() ? text : caption + ": " + text);
}

}  // namespace vantrel
