#pragma once

class QCoreApplication;

// SIGTERM, SIGINT and SIGHUP (the terminal or the session closing) end the event loop instead
// of the process, so that the program ends as through "Çıkış": the window destroyed, the
// hotkey released, the tray icon removed. A signal that comes while a box's own loop runs ends
// that loop and every loop after it.

// The first thing main does: from here on such a signal is only noted, however early it comes.
void CatchTerminationSignals();

// Lets the application's event loop see the signals noted.
void QuitOnTerminationSignals(QCoreApplication* application);

// Whether such a signal has come: then the start-up goes no further than its end.
bool TerminationRequested();
