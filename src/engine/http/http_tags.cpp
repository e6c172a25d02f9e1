// The tags that reach web servers: httpget and httppost (one request at a
// time, polled by the frame update) and unison (a save file synchronised with
// a save-data service, inside the tag).
#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/http/save_sync.h"
#include "engine/http/vantrel_http.h"
#include "engine/vantrel.h"

namespace vantrel {

void CVantrel::tagHttp(CScriptBlock& block, bool) {
    setStatus(kHttp);
    m_variables.setNumber("s.http.cancel", 0);
    m_http->startRequest(block);
}

void CVantrel::tagUnison(CScriptBlock& block, bool) {
    SaveSyncRequest request;
    request.file = std::string(block.get("file"));
    request.server = std::string(block.get("server"));
    request.appname = std::string(block.get("appname"));
    request.id = std::string(block.get("id"));
    request.pass = std::string(block.get("pass"));
    request.saveFolder = CDynamicVariables::instance().getString("SaveDataPath");
    const std::string message = syncSaveFile(request);
    if (message.empty()) return;
    // The message names neither the service's password nor its URL.
    log(1, "%s(%d): [%s] %s", logText(m_caret.file).c_str(), block.line(),
        std::string(block.name()).c_str(), message.c_str());
    m_variables.setString("s.result", message);
}

}  // namespace vantrel
