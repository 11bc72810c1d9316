#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <map>
#include <optional>

#include "desktop/hotkey.h"

// Passive key grabs on the X root window, one per Lock/NumLock combination so the key
// works whatever the state of those locks.
class TX11Hotkey : public THotkey, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    TX11Hotkey();
    ~TX11Hotkey() override;

    bool registerHotkey(int id, QKeyCombination combination) override;
    void unregisterHotkey(int id) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct TGrab {
        uint8_t keycode;
        uint16_t modifiers;
    };

    bool grab(const TGrab& grab);
    void ungrab(const TGrab& grab);
    std::optional<TGrab> grabFor(QKeyCombination combination) const;
    bool isDown(uint8_t keycode) const;
    void endGrab();

    std::map<int, TGrab> grabs_;
    std::optional<int> pressed_;  // the id whose key went down, until it comes up
    // The time of a release while the server still had the key down: a repeat, or a new
    // press already made, whose event tells which.
    std::optional<uint32_t> releasedAt_;
    std::optional<uint32_t> endedAt_;  // the release that ended the last keystroke
    bool overtaken_ = false;           // the key is down for a repeat of that keystroke
};
