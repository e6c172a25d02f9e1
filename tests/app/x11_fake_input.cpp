/*
 * XFakeInput is built on libXtst, loaded at run time with dlopen, with its functions looked up by
 * name, so the tests link without XTest and can skip when it is absent. The constructor fills Impl
 * with its own display connection and the function pointers. key, button and moveTo call those
 * pointers directly, so callers check available() first. Each call syncs, so the server has taken
 * the event before the call returns.
 */
#include "x11_fake_input.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace vantrel::test {

struct XFakeInput::Impl {
    using KeyFn = int (*)(Display*, unsigned, Bool, unsigned long);
    using ButtonFn = int (*)(Display*, unsigned, Bool, unsigned long);
    using MotionFn = int (*)(Display*, int, int, int, unsigned long);
    using QueryFn = Bool (*)(Display*, int*, int*, int*, int*);
    void* lib = nullptr;
    Display* display = nullptr;
    KeyFn key = nullptr;
    ButtonFn button = nullptr;
    MotionFn motion = nullptr;
    bool extension = false;
};

XFakeInput::XFakeInput() : m(new Impl) {
    // If the library cannot be loaded, every pointer stays null and available() reports false.
    m->lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!m->lib) return;
    m->key = reinterpret_cast<Impl::KeyFn>(dlsym(m->lib, "XTestFakeKeyEvent"));
    m->button = reinterpret_cast<Impl::ButtonFn>(dlsym(m->lib, "XTestFakeButtonEvent"));
    m->motion = reinterpret_cast<Impl::MotionFn>(dlsym(m->lib, "XTestFakeMotionEvent"));
    auto query = reinterpret_cast<Impl::QueryFn>(dlsym(m->lib, "XTestQueryExtension"));
    m->display = XOpenDisplay(nullptr);
    int a, b, c, d;
    // The extension is queried on this connection; a failed open or a missing query symbol leaves
    // the flag false.
    m->extension = m->display && query && query(m->display, &a, &b, &c, &d);
}

XFakeInput::~XFakeInput() {
    if (m->display) XCloseDisplay(m->display);
    if (m->lib) dlclose(m->lib);
    delete m;
}

bool XFakeInput::available() const {
    return m->extension && m->key && m->button && m->motion;
}

void XFakeInput::key(unsigned long keysym, bool press) {
    // XTest takes key codes, so the symbol is mapped to this server's code first.
    m->key(m->display, XKeysymToKeycode(m->display, keysym), press, 0);
    XSync(m->display, False);
}

void XFakeInput::button(unsigned button, bool press) {
    m->button(m->display, button, press, 0);
    XSync(m->display, False);
}

void XFakeInput::moveTo(int x, int y) {
    // Screen -1 means the screen the pointer is currently on.
    m->motion(m->display, -1, x, y, 0);
    XSync(m->display, False);
}

}  // namespace vantrel::test
