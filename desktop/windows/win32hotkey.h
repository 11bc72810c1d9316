#pragma once

#include <QAbstractNativeEventFilter>
#include <map>

#include "desktop/hotkey.h"

// RegisterHotKey on this thread's message queue: WM_HOTKEY comes as a thread message, which
// Qt's event dispatcher hands to native event filters.
class TWin32Hotkey : public THotkey, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    TWin32Hotkey();
    ~TWin32Hotkey() override;

    bool registerHotkey(int id, QKeyCombination combination) override;
    void unregisterHotkey(int id) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::map<int, QKeyCombination> registered_;
};
