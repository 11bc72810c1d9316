/*
 * Types letters into an X window and records when, and over how much area, the server reports
 * damage. The constructor registers for damage before starting the thread that runs watch(), while
 * type() sends keys from the caller's thread. Results and the stop request cross between the
 * threads through atomics.
 */
#include "bench/ui/x11keys.h"

#include <poll.h>

#include <chrono>

// Xlib's macros break Qt's headers: after them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace {

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Two connections of their own: the keys go from this thread, the damage is read on the
// watcher's, and Xlib wants a connection kept to one thread.
TX11Keys::TX11Keys(unsigned long window)
    : keys_(XOpenDisplay(nullptr)), damage_(XOpenDisplay(nullptr)) {
    int event, error, major, minor;
    if (!keys_ || !damage_ || !XTestQueryExtension(keys_, &event, &error, &major, &minor) ||
        !XDamageQueryExtension(damage_, &damageEvent_, &error))
        return;
    // Raw rectangles are reported one by one without a subtract request, so overlapping ones count
    // repeatedly. XSync makes the server take the registration before any key is sent.
    XDamageCreate(damage_, window, XDamageReportRawRectangles);
    XSync(damage_, False);
    valid_ = true;
    watcher_ = std::thread([this] { watch(); });
}

TX11Keys::~TX11Keys() {
    // Joined before closing, because watch() uses damage_ until it returns.
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
    if (keys_) XCloseDisplay(keys_);
    if (damage_) XCloseDisplay(damage_);
}

void TX11Keys::watch() {
    pollfd ready{ConnectionNumber(damage_), POLLIN, 0};
    while (!stop_) {
        // The time-out bounds the wait for stop_; XPending also finds events Xlib has already
        // queued, which poll cannot see.
        poll(&ready, 1, 20);
        while (XPending(damage_)) {
            XEvent event;
            XNextEvent(damage_, &event);
            if (event.type != damageEvent_ + XDamageNotify) continue;
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            damagedPixels_ += quint64(notify.area.width) * notify.area.height;
            lastDamageNs_ = steadyNs();
        }
    }
}

qint64 TX11Keys::type(QChar letter) {
    const char name[] = {char(letter.toLatin1()), 0};
    const KeySym symbol = XStringToKeysym(name);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(keys_, symbol);
    if (code == 0) return -1;
    // Read before sending, so the measured time includes delivery.
    const qint64 pressed = steadyNs();
    XTestFakeKeyEvent(keys_, code, True, CurrentTime);
    XTestFakeKeyEvent(keys_, code, False, CurrentTime);
    XFlush(keys_);
    return pressed;
}
