#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debugserver/http_actor.h"

namespace vantrel {

class CVantrel;

// A connection of the debug server that answers from the engine:
//   GET /var/NAME     the variable's value, or "undefined";
//   GET /trace        the script position and the call stack, innermost first;
//   GET (other)       every variable as a JSON object;
//   POST /lua/NAME    runs the body as a Lua chunk, then calls the function NAME.
// Every answer closes the connection.
class CDebugActor : public CHttpActor {
  public:
    CDebugActor(int socket, std::string peer, CVantrel& engine, uint16_t port = 0);

    void onGet(const std::string& target) override;
    void onPost(const std::string& target, const std::string& body) override;

    // The target's segments after its leading "/", split at "/", each
    // percent-decoded; a query ("?...") is left out.
    static std::vector<std::string> segments(const std::string& target);
    // "{", then "\n\t\"NAME\": \"VALUE\"" per variable separated by ",", then
    // "\n}\n", with names and values escaped as JSON strings.
    static std::string variableDump(const std::map<std::string, std::string>& variables);

  private:
    void answer(const std::string& body);

    CVantrel& m_engine;
};

class CDebugActorFactory : public CActorFactory {
  public:
    explicit CDebugActorFactory(CVantrel& engine) : m_engine(engine) {}
    std::unique_ptr<CActor> create(int socket, const std::string& peer) override;

  private:
    CVantrel& m_engine;
};

}  // namespace vantrel
