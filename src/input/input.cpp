/*
 * Keeps one state per virtual-key code and advances it once per update through pressed, held or
 * repeat, then released and up, from the set of keys the current source reports. Every query goes
 * through queryIndex, which answers false without focus and, for the two mouse buttons, outside
 * the client area, and swaps those buttons when the source reports them exchanged. The cursor is
 * read from the source at most once between updates and mapped to game coordinates with the scale
 * and offsets from setMapping; clientFromGame runs that mapping backwards to move the cursor.
 */
#include "input/input.h"

#include <cmath>

#include "platform/virtual_key.h"

namespace vantrel {

namespace {
// Created on the first instance() call; after destroy() empties it, the next instance() builds a
// fresh object with an idle source.
std::unique_ptr<CInput>& theInstance() {
    static std::unique_ptr<CInput> input;
    return input;
}

bool isWheel(int code) {
    return code == CInput::kWheelUp || code == CInput::kWheelDown;
}

bool isReleased(CInput::KeyState s) {
    return s == CInput::kReleased;
}
bool isPressed(CInput::KeyState s) {
    return s == CInput::kPressed;
}
bool isDown(CInput::KeyState s) {
    return s == CInput::kPressed || s == CInput::kHeld || s == CInput::kRepeat;
}
bool isPush(CInput::KeyState s) {
    return s == CInput::kPressed || s == CInput::kRepeat;
}
}  // namespace

CInput& CInput::instance() {
    auto& p = theInstance();
    if (!p) p = std::make_unique<CInput>();
    return *p;
}

void CInput::destroy() {
    theInstance().reset();
}

CInput::CInput() : CInput(std::make_unique<CIdleInputSource>()) {}

CInput::CInput(std::unique_ptr<IInputSource> source) : m_source(std::move(source)) {
    if (!m_source) m_source = std::make_unique<CIdleInputSource>();
}

CInput::~CInput() = default;

void CInput::setSource(std::unique_ptr<IInputSource> source) {
    m_source = source ? std::move(source) : std::make_unique<CIdleInputSource>();
    m_mouseSampled = false;
}

// beginUpdate runs first so that a played-back source can change its held keys before they are
// read. A key goes pressed on its first held frame, then held until its press time is more than
// kRepeatDelay old, then repeat; once no longer held it spends one update released before
// returning to up. For example, a key pressed at 1000 and still held is held at 1500 and repeat at
// 1501.
void CInput::update(uint32_t time) {
    m_source->beginUpdate(*this);
    std::bitset<kKeyCount> held;
    m_source->keys(held);
    for (int code = 0; code < kKeyCount; ++code) {
        // Wheel slots are set only by wheel() and cleared only by a query that accepts them, so
        // update leaves them alone.
        if (isWheel(code)) continue;
        KeyState& s = m_states[code];
        if (held[code]) {
            if (s == kUp || s == kReleased) {
                s = kPressed;
                m_pressTimes[code] = time;
            } else if (time - m_pressTimes[code] > kRepeatDelay) {
                // The difference keeps working when the millisecond clock wraps.
                s = kRepeat;
            } else {
                s = kHeld;
            }
        } else if (s == kReleased) {
            s = kUp;
        } else if (s != kUp) {
            s = kReleased;
        }
    }
    // The next mouse query reads the cursor from the source again.
    m_mouseSampled = false;
}

void CInput::wheel(bool up) {
    m_states[up ? kWheelUp : kWheelDown] = kPressed;
}

int CInput::queryIndex(int code) {
    if (code < 0 || code >= kKeyCount) return -1;
    if (!m_source->hasFocus()) return -1;
    // Only the left and right buttons depend on the cursor; a cursor exactly at (width, height)
    // still counts as inside.
    if (code == VK_LBUTTON || code == VK_RBUTTON) {
        sampleMouse();
        int width = 0, height = 0;
        m_source->clientSize(width, height);
        if (m_clientX < 0 || m_clientY < 0 || m_clientX > width || m_clientY > height) return -1;
        if (m_source->buttonsSwapped()) return code == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
    }
    return code;
}

bool CInput::query(int code, bool (*accepted)(KeyState)) {
    int i = queryIndex(code);
    if (i < 0 || !accepted(m_states[i])) return false;
    // A wheel step answers one query only; afterwards its slot stays up until the next wheel()
    // call.
    if (isWheel(i)) m_states[i] = kUp;
    return true;
}

// Does not go through query, so it consumes nothing; a wheel slot is never in the released state.
bool CInput::released(int code) {
    int i = queryIndex(code);
    return i >= 0 && isReleased(m_states[i]);
}

bool CInput::decide(int code) {
    return query(code, isPressed);
}

bool CInput::down(int code) {
    return query(code, isDown);
}

bool CInput::push(int code) {
    return query(code, isPush);
}

void CInput::sampleMouse() {
    if (m_mouseSampled) return;
    m_source->cursor(m_clientX, m_clientY);
    mapMouse();
    m_mouseSampled = true;
}

void CInput::mapMouse() {
    // Adding 0.5 before floor rounds to the nearest pixel: with scale 0.5 and offset 10, client x
    // 13 gives 1.5, then 2.0, so game x 2.
    m_gameX = static_cast<int>(std::floor((m_clientX - m_offsetX) * m_scale + 0.5f));
    m_gameY = static_cast<int>(std::floor((m_clientY - m_offsetY) * m_scale + 0.5f));
}

int CInput::mouseX() {
    sampleMouse();
    return m_gameX;
}

int CInput::mouseY() {
    sampleMouse();
    return m_gameY;
}

int CInput::clientMouseX() {
    sampleMouse();
    return m_clientX;
}

int CInput::clientMouseY() {
    sampleMouse();
    return m_clientY;
}

void CInput::clientFromGame(int x, int y, int& clientX, int& clientY) const {
    // Divides by the scale and floors with no half-pixel bias: with scale 0.5 and offset 10, game
    // x 2 gives client x 14, which maps forward to 2 again.
    clientX = static_cast<int>(std::floor(x / m_scale + m_offsetX));
    clientY = static_cast<int>(std::floor(y / m_scale + m_offsetY));
}

void CInput::setMousePosition(int x, int y) {
    int cx = 0, cy = 0;
    clientFromGame(x, y, cx, cy);
    m_source->moveCursor(cx, cy);
}

void CInput::setMapping(float scale, float offsetX, float offsetY) {
    // A zero scale would make every position 0 and the way back undefined.
    m_scale = scale > 0.0f ? scale : 1.0f;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    // A position already sampled in this frame is mapped again, not read again.
    if (m_mouseSampled) mapMouse();
}

// Codes outside 0 to 255 read as up, with press time 0, instead of failing.
CInput::KeyState CInput::state(int code) const {
    return code >= 0 && code < kKeyCount ? m_states[code] : kUp;
}

uint32_t CInput::pressTime(int code) const {
    return code >= 0 && code < kKeyCount ? m_pressTimes[code] : 0;
}

}  // namespace vantrel
