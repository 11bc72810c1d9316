#include "app/termination.h"

#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

namespace {

std::atomic<bool> terminationRequested = false;
QCoreApplication* running = nullptr;

// Runs on a thread of its own that the system starts for the event (Ctrl+C, Ctrl+Break, the
// console closed, logging off): the event loop is told through a queued call.
BOOL WINAPI onConsoleEvent(DWORD) {
    terminationRequested = true;
    if (running)
        QMetaObject::invokeMethod(
            running, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    return TRUE;
}

}  // namespace

bool TerminationRequested() { return terminationRequested; }

void CatchTerminationSignals() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void QuitOnTerminationSignals(QCoreApplication* application) {
    running = application;
    // An event noted before the loop could hear of it.
    if (terminationRequested)
        QMetaObject::invokeMethod(
            application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
