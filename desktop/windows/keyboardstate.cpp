#include "desktop/keyboardstate.h"

#include <windows.h>

namespace {

// The toggle state of each lock key as this thread's input state has it.
class TWin32KeyboardState : public TKeyboardState {
public:
    TKeyboardLeds Leds() const override {
        return {toggled(VK_CAPITAL), toggled(VK_NUMLOCK), toggled(VK_SCROLL)};
    }

private:
    static bool toggled(int key) { return (GetKeyState(key) & 1) != 0; }
};

}  // namespace

std::unique_ptr<TKeyboardState> createKeyboardState() {
    return std::make_unique<TWin32KeyboardState>();
}
