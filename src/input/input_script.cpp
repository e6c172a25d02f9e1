/*
 * Turns the text of an input script into a frame-sorted list of events and plays that list back
 * through CScriptedInputSource. Parsing splits each line into words, reads the frame and
 * dispatches on the event word; text and edit lines are cut from the raw line so that their
 * spacing survives. At each update the source first releases the buttons of the previous update's
 * clicks, then applies every event whose frame has come, keeping its own held-key set and cursor,
 * which CInput reads through keys() and cursor(), and posting matching window messages.
 */
#include "input/input_script.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ime_context.h"
#include "platform/virtual_key.h"
#include "platform/window.h"

namespace vantrel {

namespace {
// Accepts only a whole base-10 word within [low, high]: trailing characters, an overflow reported
// through errno, or a value out of range each fail, so "12x" fails, and so does "300" where the
// bound is 255.
bool readInteger(const std::string& word, long long low, long long high, long long& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(word.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && value >= low && value <= high;
}

// Reads the arguments of one event; false when they do not fit it.
bool readArguments(const std::string& name, const std::vector<std::string>& args,
                   CInputScript::Event& e) {
    using Event = CInputScript::Event;
    long long a = 0, b = 0;
    if (name == "move" || name == "click" || name == "rclick") {
        // X and Y must each lie within half the int range on either side.
        if (args.size() != 2 || !readInteger(args[0], INT_MIN / 2, INT_MAX / 2, a) ||
            !readInteger(args[1], INT_MIN / 2, INT_MAX / 2, b))
            return false;
        e.kind = name == "move" ? Event::Move : name == "click" ? Event::Click : Event::RightClick;
    } else if (name == "down" || name == "up") {
        // The wheel codes are steps, not keys that are held.
        if (args.size() != 1 || !readInteger(args[0], 1, 255, a) || a == CInput::kWheelUp ||
            a == CInput::kWheelDown)
            return false;
        e.kind = name == "down" ? Event::Down : Event::Up;
    } else if (name == "wheel") {
        if (args.size() != 1 || (args[0] != "up" && args[0] != "down")) return false;
        e.kind = args[0] == "up" ? Event::WheelUp : Event::WheelDown;
    } else if (name == "quit") {
        if (!args.empty()) return false;
        e.kind = Event::Quit;
    } else {
        return false;
    }
    // Events that take no numbers leave a and b at 0; each branch bounded its integers, so both
    // fit an int.
    e.a = static_cast<int>(a);
    e.b = static_cast<int>(b);
    return true;
}

// The text of a "text" or "edit" line: everything after the event word and
// one space, kept as written (an "edit" line's last word is its cursor).
bool readText(const std::string& line, const std::string& name, CInputScript::Event& e) {
    // The frame word passed readInteger and holds no letters, so the first match is the event word
    // itself.
    size_t at = line.find(name);
    std::string rest = line.substr(at + name.size());
    // Only one separator is dropped: "5 text  hi" types " hi", with the leading space kept.
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
    if (name == "text") {
        if (rest.empty()) return false;
        e.kind = CInputScript::Event::Text;
        e.text = rest;
        return true;
    }
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    size_t space = rest.find_last_of(" \t");
    std::string cursor = space == std::string::npos ? rest : rest.substr(space + 1);
    long long value = 0;
    if (!readInteger(cursor, 0, INT_MAX, value)) return false;
    e.kind = CInputScript::Event::Edit;
    e.text = space == std::string::npos ? "" : rest.substr(0, space);
    e.a = static_cast<int>(value);
    return true;
}
}  // namespace

void CInputScript::parse(const std::string& text, const std::string& name,
                         std::vector<std::string>& problems) {
    m_events.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // The line number is counted before this check, so problems name the file's own line even
        // after skipped lines.
        if (w.empty() || w[0][0] == '#') continue;
        Event e;
        long long frame = 0;
        // A line needs at least a frame and an event word; the frame may be any non-negative
        // value.
        bool ok = w.size() >= 2 && readInteger(w[0], 0, LLONG_MAX, frame);
        if (ok) {
            e.frame = static_cast<uint64_t>(frame);
            if (w[1] == "text" || w[1] == "edit")
                ok = readText(line, w[1], e);
            else
                ok = readArguments(w[1], std::vector<std::string>(w.begin() + 2, w.end()), e);
        }
        if (!ok) {
            // Each bad line is reported with the name, its line number and its raw text, and
            // parsing continues with the next one.
            problems.push_back(name + "(" + std::to_string(number) +
                               "): 入力スクリプトの行を読めません: " + line);
            continue;
        }
        m_events.push_back(e);
    }
    // stable_sort keeps lines of the same frame in file order, so beginUpdate applies them in the
    // order written. Events from an earlier parse were cleared at the start.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const Event& x, const Event& y) { return x.frame < y.frame; });
}

// True only when the file cannot be opened; bad lines are reported but still return false. Binary
// mode keeps the '\r' of CRLF lines, which parse strips.
bool CInputScript::load(const std::string& path, std::vector<std::string>& problems) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems.push_back("入力スクリプトを開けません: " + path);
        return true;
    }
    std::ostringstream text;
    text << in.rdbuf();
    parse(text.str(), path, problems);
    return false;
}

CScriptedInputSource::CScriptedInputSource(CInputScript script, CWindow* window,
                                           std::function<uint64_t()> currentFrame)
    : m_script(std::move(script)), m_window(window), m_currentFrame(std::move(currentFrame)) {}

// Without a window, messages are dropped.
void CScriptedInputSource::post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (m_window) postMessage(m_window, message, wParam, lParam);
}

// Last update's clicks are released first, so a click's button is held for one update: the down
// message and held bit in its frame, the up message and cleared bit at the next update.
void CScriptedInputSource::beginUpdate(CInput& input) {
    if (m_releaseNext.test(VK_LBUTTON)) post(WM_LBUTTONUP, 0, makeLParam(m_x, m_y));
    if (m_releaseNext.test(VK_RBUTTON)) post(WM_RBUTTONUP, 0, makeLParam(m_x, m_y));
    m_down &= ~m_releaseNext;
    m_releaseNext.reset();
    // Without a frame callback the frame is 0, so only events of frame 0 are played.
    uint64_t frame = m_currentFrame ? m_currentFrame() : 0;
    const auto& events = m_script.events();
    // m_next only advances, so each event is applied once; events of frames that passed without an
    // update are all applied at the next one.
    for (; m_next < events.size() && events[m_next].frame <= frame; ++m_next) {
        const auto& e = events[m_next];
        switch (e.kind) {
            case CInputScript::Event::Move:
            case CInputScript::Event::Click:
            case CInputScript::Event::RightClick:
                // Script positions are game-screen positions, converted with the input's current
                // mapping and kept as this source's cursor.
                input.clientFromGame(e.a, e.b, m_x, m_y);
                post(WM_MOUSEMOVE, 0, makeLParam(m_x, m_y));
                if (e.kind != CInputScript::Event::Move) {
                    const bool left = e.kind == CInputScript::Event::Click;
                    size_t button = left ? VK_LBUTTON : VK_RBUTTON;
                    m_down.set(button);
                    // Set in m_down so that keys() reports the button held in this update, and
                    // marked to be released at the next one.
                    m_releaseNext.set(button);
                    post(left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, makeLParam(m_x, m_y));
                }
                break;
            case CInputScript::Event::Down:
                // beginUpdate runs before CInput reads the keys, so this bit is seen in this same
                // update.
                m_down.set(static_cast<size_t>(e.a));
                postKey(e.a, true);
                break;
            case CInputScript::Event::Up:
                m_down.reset(static_cast<size_t>(e.a));
                postKey(e.a, false);
                break;
            case CInputScript::Event::Text:
                // Text and edit events go to the window's input-method context and do not touch
                // the key states.
                CImeContext::instance().commit(m_window, e.text);
                break;
            case CInputScript::Event::Edit:
                CImeContext::instance().compose(m_window, e.text, e.a);
                break;
            case CInputScript::Event::WheelUp:
                // Wheel steps go straight into the input's wheel slots, not through window
                // messages.
                input.wheel(true);
                break;
            case CInputScript::Event::WheelDown:
                input.wheel(false);
                break;
            case CInputScript::Event::Quit:
                if (m_window) postMessage(m_window, WM_CLOSE);
                break;
        }
    }
}

// Mouse-button codes become button messages at the current cursor. Other keys become key messages
// with a repeat count of 1; Alt held in the script, or F10, makes them system key messages with
// the Alt bit set. Backspace, tab, return and escape going down also post WM_CHAR with their own
// code, since those control characters equal their virtual-key codes.
void CScriptedInputSource::postKey(int code, bool down) {
    if (code == VK_LBUTTON || code == VK_RBUTTON || code == VK_MBUTTON) {
        uint32_t message = code == VK_LBUTTON   ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                           : code == VK_RBUTTON ? (down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                                                : (down ? WM_MBUTTONDOWN : WM_MBUTTONUP);
        post(message, 0, makeLParam(m_x, m_y));
        return;
    }
    const bool alt = m_down.test(VK_MENU);
    const bool system = alt || code == VK_F10;
    const intptr_t flags = 1 | (alt ? kAltDownBit : 0);
    post(down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP),
         static_cast<uintptr_t>(code), flags);
    if (down && !system &&
        (code == VK_BACK || code == VK_TAB || code == VK_RETURN || code == VK_ESCAPE))
        post(WM_CHAR, static_cast<uintptr_t>(code), flags);
}

// Without a window the size is 0 by 0, so mouse-button queries answer true only while the cursor
// is at (0, 0).
void CScriptedInputSource::clientSize(int& width, int& height) {
    width = height = 0;
    if (m_window) m_window->currentClientSize(width, height);
}

}  // namespace vantrel
