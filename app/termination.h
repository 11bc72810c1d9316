#pragma once

class QCoreApplication;

// SIGTERM and SIGINT (on Windows, a console's Ctrl+C, Ctrl+Break and close) end the event
// loop instead of the process, so that the program ends as through "Çıkış": the window
// destroyed, the hotkey released, the tray icon removed. A signal that comes while a box's
// own loop runs ends that loop and every loop after it.
void QuitOnTerminationSignals(QCoreApplication* application);

// Whether such a signal has come: then the start-up goes no further than its end.
bool TerminationRequested();
