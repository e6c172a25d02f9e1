#pragma once

#include <memory>
#include <string>

#include "script/script_block.h"

namespace vantrel {

class CHttpSocket;
class CVantrel;

// The request of the `httpget` and `httppost` tags. One request runs at a
// time, without blocking: the engine waits in its HTTP status and polls it
// once per frame. When it ends, the result code and text go to the variables
// the tag names and the tag's event target is handed to the engine.
class CVantrelHttp {
  public:
    // Result codes below zero; a finished response stores its HTTP status.
    static constexpr int kBadRequest = -1;
    static constexpr int kSendFailed = -2;
    static constexpr int kReceiveFailed = -3;
    // Suffix of the file a download is written to before it replaces its
    // target.
    static constexpr const char* kPartialSuffix = ".download";

    explicit CVantrelHttp(CVantrel& engine);
    ~CVantrelHttp();
    CVantrelHttp(const CVantrelHttp&) = delete;
    CVantrelHttp& operator=(const CVantrelHttp&) = delete;

    // Starts the request of an `httpget` or `httppost` block; dropped while
    // another request runs.
    void startRequest(const CScriptBlock& block);
    // Advances the request; true when the wait is over (no request runs, or
    // `s.http.cancel` was set, which drops the request at once).
    bool pollRequest();
    bool active() const { return m_request != nullptr; }
    // Drops the running request without storing anything.
    void release();

  private:
    bool sendGet(const std::string& target);
    bool sendPost(const std::string& target);
    void finishRequest(int code, std::string text);
    // The client's failure as a result code and text.
    void finishWithError(int code);
    // A download replaces its target only after a complete 200 response;
    // returns true when that failed.
    bool commitDownload(int status);

    CVantrel& m_engine;
    std::shared_ptr<CHttpSocket> m_request;
    CScriptBlock m_block;
    std::string m_downloadTarget;
    std::string m_downloadPartial;
};

}  // namespace vantrel
