#pragma once

#include "desktop/foreigntext.h"

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;
typedef struct DBusConnection DBusConnection;

// Capture through the AT-SPI 2 accessibility bus. Keeps the object that last took the
// focus, from the bus's focus events, so large windows need no walk; walks the active
// window when that object is gone. Every call into another application is bounded by a
// short timeout, and none goes into this process, which cannot answer while it waits.
// Needs a GLib main loop on the GUI thread (Qt's default event dispatcher is one).
class TAtspiCapture : public TForeignText {
public:
    TAtspiCapture();
    ~TAtspiCapture() override;
    TAtspiCapture(const TAtspiCapture&) = delete;
    TAtspiCapture& operator=(const TAtspiCapture&) = delete;

    QString focusedText() override;
    void onFocusChange(TFocusChange handler) override;

private:
    bool attach();
    static void onFocusEvent(AtspiEvent* event, void* self);
    static void reportFocusChange(AtspiEvent* event, void* self);

    DBusConnection* bus_ = nullptr;
    AtspiEventListener* listener_ = nullptr;
    AtspiAccessible* lastFocused_ = nullptr;
    AtspiEventListener* changeListener_ = nullptr;
    TFocusChange focusChange_;
};
