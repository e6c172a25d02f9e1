#pragma once

namespace vantrel::test {

// Keys, buttons and pointer moves sent to the X server as if from the devices,
// through the XTest extension (libXtst, loaded at run time).
class XFakeInput {
  public:
    XFakeInput();
    ~XFakeInput();
    XFakeInput(const XFakeInput&) = delete;
    XFakeInput& operator=(const XFakeInput&) = delete;

    // The library and the extension are there.
    bool available() const;

    // `keysym` is an X key symbol (XK_Return, XK_a, ...).
    void key(unsigned long keysym, bool press);
    // X buttons: 1 left, 2 middle, 3 right.
    void button(unsigned button, bool press);
    // Moves the pointer to a screen position.
    void moveTo(int x, int y);

  private:
    struct Impl;
    Impl* m;
};

}  // namespace vantrel::test
