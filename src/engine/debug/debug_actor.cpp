/*
 * Answers the debug server's HTTP requests from the engine's state. segments splits and
 * percent-decodes the target, onGet and onPost choose a reply from its first segments, and every
 * reply goes out through answer as a 200 response. Variable dumps are built by variableDump with
 * appendEscaped, while POST /lua hands the body to the engine's Lua state.
 */
#include "engine/debug/debug_actor.h"

#include <cstdio>

#include "engine/lua/clua.h"
#include "engine/vantrel.h"

namespace vantrel {

namespace {

// Gives the value of one hex digit in either case, or -1 for any other character, which lets
// percentDecoded leave malformed escapes as they are.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it: "a%20b" gives "a b", while "%zz" or
        // a trailing "%4" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void appendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
}

}  // namespace

CDebugActor::CDebugActor(int socket, std::string peer, CVantrel& engine, uint16_t port)
    : CHttpActor(socket, std::move(peer), port), m_engine(engine) {}

std::vector<std::string> CDebugActor::segments(const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        // Each slash yields a segment, so "/var/a%20b?x=1" gives ["var", "a b"], "/" gives [""],
        // and a trailing slash adds an empty last segment; the result is never empty.
        out.push_back(percentDecoded(path.substr(start, slash - start)));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

std::string CDebugActor::variableDump(const std::map<std::string, std::string>& variables) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : variables) {
        if (!first) out += ',';
        first = false;
        out += "\n\t\"";
        appendEscaped(out, name);
        out += "\": \"";
        appendEscaped(out, value);
        out += '"';
    }
    out += "\n}\n";
    return out;
}

void CDebugActor::answer(const std::string& body) {
    respond("200 OK", body.data(), body.size(), false);
}

void CDebugActor::onGet(const std::string& target) {
    const std::vector<std::string> parts = segments(target);
    // parts always holds at least one element, so parts[0] is valid even for "/"; a bare "/var"
    // has no name and falls through to the full dump.
    if (parts.size() >= 2 && parts[0] == "var") {
        CVantrelVariables& variables = m_engine.variables();
        answer(variables.findVariable(parts[1]) ? variables.getString(parts[1]) : "undefined");
        return;
    }
    if (parts[0] == "trace") {
        answer(m_engine.traceText());
        return;
    }
    std::map<std::string, std::string> variables;
    m_engine.variables().exportVariables(variables);
    answer(variableDump(variables));
}

void CDebugActor::onPost(const std::string& target, const std::string& body) {
    const std::vector<std::string> parts = segments(target);
    if (parts[0] != "lua") {
        answer("");
        return;
    }
    if (body.empty()) {
        answer("Invalid POST body.");
        return;
    }
    if (parts.size() < 2 || parts[1].empty()) {
        answer("");
        return;
    }
    CLua& lua = m_engine.lua();
    // A true result from doString or callFunction takes the error path; callFunction is not
    // reached when the chunk itself fails.
    if (lua.doString(body) || lua.callFunction(parts[1], CScriptBlock())) {
        answer(lua.lastErrorFromLua() ? m_engine.logText(lua.lastError()) : lua.lastError());
        return;
    }
    answer("");
}

std::unique_ptr<CActor> CDebugActorFactory::create(int socket, const std::string& peer) {
    return std::make_unique<CDebugActor>(socket, peer, m_engine);
}

}  // namespace vantrel
