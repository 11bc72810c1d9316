/*
 * Reads the lock LEDs through Xkb on Qt's own X connection, or reports them off where there is
 * none. Only the atoms are kept; each Leds() call asks again.
 */
#include "desktop/keyboardstate.h"

#include <QGuiApplication>

// After Qt: Xlib defines macros (Bool, Status) that Qt's headers must not see.
#include <X11/XKBlib.h>

namespace {

class TX11KeyboardState : public TKeyboardState {
public:
    explicit TX11KeyboardState(Display* display)
        : display_(display),
          caps_(XInternAtom(display, "Caps Lock", False)),
          num_(XInternAtom(display, "Num Lock", False)),
          scroll_(XInternAtom(display, "Scroll Lock", False)) {}

    TKeyboardLeds Leds() const override {
        return {indicator(caps_), indicator(num_), indicator(scroll_)};
    }

private:
    bool indicator(Atom name) const {
        Bool on = False;
        // Fails when the keyboard has no indicator of that name, which then counts as off.
        if (!XkbGetNamedIndicator(display_, name, nullptr, &on, nullptr, nullptr)) return false;
        return on;
    }

    // Borrowed from Qt: not closed here, and it must outlive this reader.
    Display* display_;
    Atom caps_, num_, scroll_;
};

class TUnknownKeyboardState : public TKeyboardState {
public:
    TKeyboardLeds Leds() const override { return {}; }
};

}  // namespace

std::unique_ptr<TKeyboardState> createKeyboardState() {
    // Null without an application object or on a platform other than X11.
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display()) return std::make_unique<TX11KeyboardState>(x11->display());
    return std::make_unique<TUnknownKeyboardState>();
}
