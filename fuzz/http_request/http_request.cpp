// Fuzz target for the debug server's request parser. The first input byte
// seeds the sizes of the pieces the rest is fed in, as bytes arrive from a
// socket in packets of any size. Checks that every handed-on request is one
// the parser may accept (GET or POST, a body within its limit and of its
// declared length, Host and Origin on loopback), and that a connection that
// asked to close takes no further request.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "debugserver/http_actor.h"

namespace {

constexpr uint16_t kPort = 8080;

class Actor : public vantrel::CHttpActor {
  public:
    Actor() : CHttpActor(-1, "127.0.0.1", kPort) {}
    bool closeAsked = false;

    void onGet(const std::string& target) override { check(target, "", false); }
    void onPost(const std::string& target, const std::string& body) override {
        check(target, body, true);
    }
    void respond(const char* status, const char* body, size_t length, bool keepAlive,
                 const std::map<std::string, std::string>& extraHeaders) override {
        if (!keepAlive) closeAsked = true;
        CHttpActor::respond(status, body, length, keepAlive, extraHeaders);
    }
    using CHttpActor::respond;

  private:
    void check(const std::string& target, const std::string& body, bool post) {
        if (closeAsked) std::abort();
        if (method() != (post ? "POST" : "GET")) std::abort();
        if (target.find(' ') != std::string::npos) std::abort();
        if (body.size() > kMaxBody) std::abort();
        auto length = headers().find("content-length");
        const size_t declared = length == headers().end() ? 0 : std::stoull(length->second);
        // A GET's body is read past and dropped.
        if (post ? body.size() != declared : !body.empty()) std::abort();
        auto host = headers().find("host");
        if (host == headers().end() || !hostAllowed(host->second, kPort)) std::abort();
        auto origin = headers().find("origin");
        if (origin != headers().end() && !originAllowed(origin->second, kPort)) std::abort();
        respondOk(body.data(), body.size());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32_t seed = data[0] * 2654435761u + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t left = size - 1;
    Actor actor;
    size_t pos = 0;
    while (pos < left) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 97;
        if (piece > left - pos) piece = left - pos;
        if (actor.onReceive(bytes + pos, piece)) break;
        pos += piece;
    }
    return 0;
}
