#include "app/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {

// A signal handler may only write to a pipe; the event loop reads the other end.
int signalPipe[2] = {-1, -1};
bool terminationRequested = false;

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

}  // namespace

bool TerminationRequested() {
    // A signal during work that runs no event loop (a long open) is still in the pipe.
    char byte;
    while (signalPipe[0] >= 0 && read(signalPipe[0], &byte, 1) > 0) terminationRequested = true;
    return terminationRequested;
}

void CatchTerminationSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void QuitOnTerminationSignals(QCoreApplication* application) {
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        if (!TerminationRequested()) return;
        // Not quit(): that asks the windows first, and the main window only hides. A box
        // open before the main loop runs (the start-up's) ends with its own loop only: the
        // entry asks TerminationRequested() before it starts the main loop.
        QCoreApplication::exit(0);
    });
}
