// vantrel-debugger: the debugger end of the engine's debugger channel. It
// creates the channel, prints every piece of log text the engine sends (debug
// mode 2) on standard output as it comes, and ends when the engine says
// "EXIT" or on Ctrl-C.
//   vantrel-debugger [--channel NAME] [--size BYTES] [--reply-delay MS]
// NAME defaults to VANTREL_DEBUG_CHANNEL, else "Vantrel_Debug"; the engine
// must be started after the debugger, with the same channel name.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "debugserver/process_communication.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

class CDebugger : public vantrel::CProcessCommunication {
  public:
    CDebugger(const std::string& name, size_t size, int replyDelayMs)
        : CProcessCommunication(name, size), m_replyDelayMs(replyDelayMs) {}
    bool exitSeen() const { return m_exit; }

  protected:
    void onRequest(uint8_t* bytes, size_t& length) override {
        // The text ends at its terminating NUL.
        const char* text = reinterpret_cast<const char*>(bytes);
        const size_t n = strnlen(text, length);
        if (std::string(text, n) == "EXIT") {
            m_exit = true;
        } else {
            std::fwrite(text, 1, n, stdout);
            std::fflush(stdout);
        }
        // Holding the reply back lets the engine queue what it logs meanwhile.
        if (m_replyDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_replyDelayMs));
        length = 0;  // the engine does not read the reply
    }

  private:
    int m_replyDelayMs;
    bool m_exit = false;
};

int usage() {
    std::fprintf(stderr,
                 "usage: vantrel-debugger [--channel NAME] [--size BYTES] [--reply-delay MS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* fromEnvironment = std::getenv("VANTREL_DEBUG_CHANNEL");
    std::string name = fromEnvironment && *fromEnvironment ? fromEnvironment : "Vantrel_Debug";
    size_t size = 1 << 16;
    int replyDelayMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--channel") {
            name = argv[++i];
        } else if (arg == "--size") {
            size = std::strtoul(argv[++i], nullptr, 10);
            if (size < 16 || size > (64u << 20)) return usage();
        } else if (arg == "--reply-delay") {
            replyDelayMs = std::atoi(argv[++i]);
        } else {
            return usage();
        }
    }
    if (name.empty() || name.find('/') != std::string::npos) return usage();

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    CDebugger debugger(name, size, replyDelayMs);
    if (!debugger.valid()) {
        std::fprintf(stderr, "vantrel-debugger: cannot create the channel %s: %s\n", name.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::fprintf(stderr, "vantrel-debugger: waiting for the engine on channel %s\n", name.c_str());
    while (!g_stop && !debugger.exitSeen()) debugger.serve(100);
    return debugger.exitSeen() ? 0 : 130;
}
