#pragma once

#include "desktop/hotkey.h"

// For sessions whose global keys we cannot reach: every registration fails honestly.
class TUnavailableHotkey : public THotkey {
public:
    bool registerHotkey(int, QKeyCombination) override { return false; }
    void unregisterHotkey(int) override {}
};
