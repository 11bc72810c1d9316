#include "desktop/focusreturn.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

#include "desktop/foreigntext.h"
#include "desktop/hotkey.h"
#include "desktop/owntext.h"

namespace {

// GTK reports a control's focus coming back in a few events, the first before its state
// says so: the lookup goes once they have stopped for this long.
constexpr qint64 kSettleMs = 5;

}  // namespace

TFocusReturn::TFocusReturn(THotkey& hotkey, TForeignText& capture, int boundMs, int lostBoundMs)
    : hotkey_(hotkey), capture_(capture), boundMs_(boundMs), lostBoundMs_(lostBoundMs) {
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, &TFocusReturn::onTimeout);
    connect(&hotkey, &THotkey::grabbed, this, [this] { forget(true); });
    capture.onFocusChange(
        [this](qint64 application, bool gained) { onFocusChange(application, gained); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (wait_.isActive() && !qtLags()) wait_.start(0);
    });
}

TFocusReturn::~TFocusReturn() { capture_.onFocusChange({}); }

void TFocusReturn::forget(bool grabbed) {
    grabbed_ = grabbed;
    focusBack_ = false;
    // Recent losses stand: the grab's may be reported before the key's press is handled, both
    // waiting for this process on a loaded machine, and a lookup that waits further
    // (awaitFurther) follows the report of its own application's return.
    std::erase_if(lost_,
                  [&](const auto& loss) { return loss.second.reported.elapsed() > lostBoundMs_; });
}

void TFocusReturn::await() {
    // The own window keeps its focus through the grab, and so does the foreground
    // application where the key moves no focus; a zero wait still leaves the bus's dispatch
    // and the key's handling before the lookup runs.
    own_ = OwnWindowFocused();
    kept_ = hotkey_.keepsFocus();
    waited_.start();
    wait_.start(own_ || kept_ ? 0 : grabbed_ && focusBack_ ? settling() : boundMs_);
}

qint64 TFocusReturn::settling() const {
    return std::max<qint64>(0, kSettleMs - sinceGain_.elapsed());
}

// Qt takes a lost focus as final only some time after the server moved it: until then its
// window would not ask the window manager to be activated, and a lookup's activation would
// be undone when Qt catches up.
bool TFocusReturn::qtLags() const { return !own_ && QGuiApplication::focusWindow(); }

void TFocusReturn::onTimeout() {
    // Where the key keeps the focus in place, no loss reported is the key's to wait out.
    if (!own_ && !kept_) {
        if (focusBack_ && settling() > 0) return wait_.start(static_cast<int>(settling()));
        const qint64 left = lostBoundMs_ - waited_.elapsed();
        const bool coming = (!focusBack_ && returnAwaited()) || qtLags();
        if (coming && left > 0) return wait_.start(static_cast<int>(left));
    }
    forget(false);
    emit settled();
}

bool TFocusReturn::awaitFurther(int boundMs) {
    const qint64 left = boundMs - waited_.elapsed();
    if (own_ || left <= 0) return false;
    focusBack_ = false;  // only a report after this reading tells
    wait_.start(static_cast<int>(left));
    return true;
}

// A program that took the focus back before the key is not coming: Chromium reports the
// loss to Zelto's window and the return, but nothing around the key's grab.
bool TFocusReturn::returnAwaited() const {
    return std::any_of(lost_.begin(), lost_.end(),
                       [](const auto& loss) { return !loss.second.returned; });
}

void TFocusReturn::onFocusChange(qint64 application, bool gained) {
    if (!gained) {
        TLoss& loss = lost_[application];
        loss.returned = false;
        loss.reported.start();
        focusBack_ = false;
        return;
    }
    const auto loss = lost_.find(application);
    if (loss == lost_.end()) return;  // older news, on its way before the grab
    loss->second.returned = true;
    focusBack_ = true;
    sinceGain_.start();
    if (wait_.isActive() && !own_) wait_.start(static_cast<int>(kSettleMs));
}
