#pragma once

class QCoreApplication;

// SIGTERM and SIGINT end the event loop instead of the process, so that the program ends as
// through "Çıkış": the window destroyed, the hotkey released, the tray icon removed.
void QuitOnTerminationSignals(QCoreApplication* application);
