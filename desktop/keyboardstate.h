#pragma once

#include <memory>

// The lock keys' LEDs as the display server reports them.
struct TKeyboardLeds {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

class TKeyboardState {
public:
    virtual ~TKeyboardState() = default;
    virtual TKeyboardLeds Leds() const = 0;
};

// The reader for the running platform: the X keyboard extension on X11; elsewhere one that
// reports every LED off.
std::unique_ptr<TKeyboardState> createKeyboardState();
