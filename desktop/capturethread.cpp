/*
 * Runs a capture on a worker thread by posting lambdas to worker_, and posts answers and focus
 * reports back through gui_. Queued calls run in posting order, so the capture is made before a
 * request reaches it.
 */
#include "desktop/capturethread.h"

#include <utility>

TCaptureThread::TCaptureThread(TFactory make) : worker_(new QObject) {
    worker_->moveToThread(&thread_);
    thread_.setObjectName("capture");
    thread_.start();
    QMetaObject::invokeMethod(
        worker_,
        [this, make = std::move(make)] {
            capture_ = make();
            capture_->onFocusChange([this](qint64 application, bool gained) {
                QMetaObject::invokeMethod(
                    &gui_,
                    [this, application, gained] {
                        if (focusChange_) focusChange_(application, gained);
                    },
                    Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

TCaptureThread::~TCaptureThread() {
    // Destroys the capture on its own thread, behind calls already queued. It must precede quit():
    // with the event loop gone, this blocking call would never return.
    QMetaObject::invokeMethod(
        worker_, [this] { capture_.reset(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete worker_;
}

void TCaptureThread::request(TForeignText::TDone done) {
    const quint64 id = ++latest_;
    QMetaObject::invokeMethod(
        worker_,
        [this, id, done = std::move(done)]() mutable {
            if (id != latest_) return;  // a newer one waits behind
            const TCaptureResult result =
                TCaptureResult::of([this] { return capture_->focusedText(); });
            QMetaObject::invokeMethod(
                &gui_,
                [this, id, done = std::move(done), result] {
                    // Checked again, since latest_ may have risen during the read: answer 1 is
                    // dropped once latest_ is 2.
                    if (id == latest_) done(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

QString TCaptureThread::focusedText() {
    TCaptureResult result;
    QMetaObject::invokeMethod(
        worker_, [&] { result = TCaptureResult::of([this] { return capture_->focusedText(); }); },
        Qt::BlockingQueuedConnection);
    // Rethrows on the calling thread what the capture threw on the worker.
    return result.text();
}
