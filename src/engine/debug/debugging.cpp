// The engine's side of the debugging aids: the debug server on the port of
// ini.DebugServer, the channel that hands the log to a debugger process, and
// the script position as the debug server shows it.
#include <cstdio>
#include <cstdlib>

#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "debugserver/process_communication.h"
#include "debugserver/server_socket.h"
#include "engine/debug/debug_actor.h"
#include "engine/vantrel.h"

namespace vantrel {

namespace {

// Time the end of the program waits for the debugger to take the last text.
constexpr int kDebuggerFlushMs = 1000;
// The port range of ini.DebugServer (registered ports below the dynamic ones).
constexpr unsigned kFirstDebugPort = 1024;
constexpr unsigned kEndDebugPort = 0xC000;
// A debugger started after the game is found within this many frames.
constexpr int kDebuggerRetryFrames = 60;

}  // namespace

void CVantrel::startDebugServer() {
    const auto port =
        static_cast<uint16_t>(CDynamicVariables::instance().getInt("ini.DebugServer"));
    if (port < kFirstDebugPort || port >= kEndDebugPort) return;
    m_debugServer =
        std::make_unique<CServerSocket>(std::make_unique<CDebugActorFactory>(*this), port);
    m_debugServer->poll();
    if (!m_debugServer->listening())
        log(1, "デバッグサーバーをポート%uで開けません。", static_cast<unsigned>(port));
}

void CVantrel::openDebugger(bool quiet) {
    if (m_debugger) return;
    m_debuggerRetry = kDebuggerRetryFrames;
    const char* name = std::getenv("VANTREL_DEBUG_CHANNEL");
    m_debugger =
        std::make_unique<CProcessCommunication>(name && *name ? name : kDebuggerChannel, 0);
    // Mode 2 keeps this line for the channel; without one it goes to
    // standard error with the rest of the log.
    if (!m_debugger->valid() && !quiet)
        log(0, "%s", "デバッガーが起動していません。ログは標準エラー出力に書きます。");
}

void CVantrel::closeDebugger(bool exiting) {
    if (!m_debugger) return;
    if (CLogSink::instance().debugMode() == 2) sendToDebugger(CLogSink::instance().takePending());
    // "EXIT" with its terminating NUL.
    if (exiting) m_debugger->send("EXIT", 5);
    m_debugger->flush(kDebuggerFlushMs);
    m_debugger.reset();
}

void CVantrel::sendToDebugger(const std::string& text) {
    if (text.empty()) return;
    if (!m_debugger || !m_debugger->valid()) {
        // Without a debugger the text would be lost: it goes to standard error.
        std::fwrite(text.data(), 1, text.size(), stderr);
        return;
    }
    // Each message is a piece of the text and its terminating NUL.
    const size_t piece = m_debugger->capacity() - 1;
    for (size_t at = 0; at < text.size(); at += piece) {
        std::string message = text.substr(at, piece);
        message += '\0';
        m_debugger->send(message.data(), message.size());
    }
}

void CVantrel::pollDebugging() {
    if (CLogSink::instance().debugMode() == 2) {
        if (!m_debugger) openDebugger();
        if (!m_debugger->valid() && --m_debuggerRetry <= 0) {
            m_debugger.reset();
            openDebugger(true);
        }
        sendToDebugger(CLogSink::instance().takePending());
    }
    if (m_debugger) m_debugger->poll();
    if (m_debugServer) m_debugServer->poll();
}

int CVantrel::blockLine(const std::string& file, unsigned index) const {
    const auto blocks = m_scenarios.blocks(file);
    if (!blocks || index >= blocks->size()) return 0;
    return (*blocks)[index].line();
}

std::string CVantrel::traceText() const {
    std::string out;
    auto add = [&](const CCaret& position) {
        // The index is that of the next block; the one being run is before it.
        const int line = position.index > 0 ? blockLine(position.file, position.index - 1) : 0;
        out += logText(position.file) + "(" + std::to_string(line) + "): \n";
    };
    add(m_caret);
    for (auto it = m_callStack.rbegin(); it != m_callStack.rend(); ++it) add(*it);
    return out;
}

}  // namespace vantrel
