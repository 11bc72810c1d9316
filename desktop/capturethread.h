#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "desktop/foreigntext.h"

// A capture made, asked and ended on a thread of its own, where its calls into other
// applications wait and its bus's events are handled (the thread's GLib main context): the
// window keeps painting and taking keys while an application is slow to answer. Asked from
// the GUI thread only; what it reports comes back there.
class TCaptureThread {
public:
    using TFactory = std::function<std::unique_ptr<TForeignText>()>;

    explicit TCaptureThread(TFactory make);
    ~TCaptureThread();
    TCaptureThread(const TCaptureThread&) = delete;
    TCaptureThread& operator=(const TCaptureThread&) = delete;

    // As TForeignText's: the newest request is the one answered.
    void request(TForeignText::TDone done);
    // No request still pending is answered.
    void supersede() { ++latest_; }
    // Waits for the capture's answer.
    QString focusedText();
    void onFocusChange(TForeignText::TFocusChange handler) { focusChange_ = std::move(handler); }

private:
    QThread thread_;
    QObject* worker_;                        // lives on thread_
    QObject gui_;                            // receives on the GUI thread
    std::unique_ptr<TForeignText> capture_;  // made, used and ended on thread_
    std::atomic<quint64> latest_{0};
    TForeignText::TFocusChange focusChange_;
};
