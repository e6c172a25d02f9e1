#pragma once

#include "input/input.h"

namespace vantrel::test {

// An input source a test drives directly: held keys, focus, cursor, client size.
class FakeInputSource : public IInputSource {
  public:
    std::bitset<256> held;
    bool focus = true;
    bool swapped = false;
    int x = 10, y = 10;
    int width = 640, height = 480;
    int cursorReads = 0;

    void keys(std::bitset<256>& down) override { down = held; }
    bool hasFocus() override { return focus; }
    void cursor(int& cx, int& cy) override {
        ++cursorReads;
        cx = x;
        cy = y;
    }
    void clientSize(int& w, int& h) override {
        w = width;
        h = height;
    }
    bool buttonsSwapped() override { return swapped; }
    void moveCursor(int cx, int cy) override {
        x = cx;
        y = cy;
    }
};

// A CInput with a fake source it owns; `src` stays valid for the input's life.
struct FakeInput {
    FakeInputSource* src;
    CInput input;
    FakeInput() : src(new FakeInputSource), input(std::unique_ptr<IInputSource>(src)) {}
};

}  // namespace vantrel::test
