#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "desktop/foreigntext.h"

class TAccessibilityKeeper;
typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;
typedef struct DBusConnection DBusConnection;

// Capture through the AT-SPI 2 accessibility bus. Keeps the last few objects that took the
// focus, moved their caret or became a container's active descendant, from the bus's
// events, so large windows need no walk; walks the active window when none of them has the
// focus any more. Turns the desktop's accessibility switch on once it finds the bus, and
// keeps it on. Every
// call into another application is bounded by a short timeout, and none goes into this
// process, which cannot answer while it waits. Needs a GLib main loop on the thread that
// makes and asks it (Qt's default event dispatcher is one), and only that thread.
class TAtspiCapture : public TForeignText {
public:
    // heardLimit: how many of the objects named by events are kept. Enough for the burst of
    // focus events a window sends when it is activated again after the key's grab
    // (LibreOffice: the paragraph, then its root pane); older ones have long lost the focus.
    // With none, every capture walks the active window.
    explicit TAtspiCapture(std::size_t heardLimit = 8);
    ~TAtspiCapture() override;
    TAtspiCapture(const TAtspiCapture&) = delete;
    TAtspiCapture& operator=(const TAtspiCapture&) = delete;

    QString focusedText() override;
    void onFocusChange(TFocusChange handler) override;

private:
    bool attach();
    static void onEvent(AtspiEvent* event, void* self);
    void remember(AtspiAccessible* object);
    // With a foreground process, see stillFocused.
    AtspiAccessible* heardFocus(std::optional<unsigned> foreground) const;
    static void reportFocusChange(AtspiEvent* event, void* self);
    static void onActivation(AtspiEvent* event, void* self);
    void setActivated(AtspiAccessible* window);
    void wake(AtspiAccessible* object);

    const std::size_t heardLimit_;
    DBusConnection* bus_ = nullptr;
    AtspiEventListener* listener_ = nullptr;
    std::deque<AtspiAccessible*> heard_;  // newest first, each held by a reference
    AtspiEventListener* changeListener_ = nullptr;
    TFocusChange focusChange_;
    std::unique_ptr<TAccessibilityKeeper> switch_;
    AtspiEventListener* activationListener_ = nullptr;
    // The window that reported its activation last, unless it has reported losing it since.
    AtspiAccessible* activated_ = nullptr;  // held by a reference
    std::set<std::string> woken_;           // the bus names of the applications woken
};
