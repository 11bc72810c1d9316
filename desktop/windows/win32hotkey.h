#pragma once

#include <QTimer>
#include <map>
#include <set>

#include "desktop/hotkey.h"

struct HWND__;

// RegisterHotKey on a message-only window of its own: WM_HOTKEY comes to that window's
// procedure on the GUI thread, in Qt's loop and in the system's modal loops alike. Registered
// for the thread instead, it would come as a thread message, which a modal loop drops and
// which Qt hands its native event filters under another name than window messages.
class TWin32Hotkey : public THotkey {
    Q_OBJECT
public:
    TWin32Hotkey();
    ~TWin32Hotkey() override;

    bool registerHotkey(int id, QKeyCombination combination) override;
    void unregisterHotkey(int id) override;
    bool keepsFocus() const override { return true; }

    // WM_HOTKEY for id: activated, unless it is the key still held.
    void onHotkey(int id);

private:
    void watchRelease();

    HWND__* window_ = nullptr;
    std::map<int, QKeyCombination> registered_;
    std::set<int> held_;  // activated, and the key not yet released
    QTimer release_;
};
