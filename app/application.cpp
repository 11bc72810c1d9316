#include "app/application.h"

#include <exception>

#include "app/termination.h"
#include "resources/glyph.h"
#include "ui/errorreport.h"

TZeltoApplication::TZeltoApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Also the title of every box. No display name: X11 windows would append it to their
    // own titles ("Customize — Zelto").
    setApplicationName("Zelto");
    // Lets Wayland desktops match the window to the installed desktop entry.
    setDesktopFileName("io.github.zelto.Zelto");
    setWindowIcon(glyph("zelto"));
    // The program lives on in the tray while no window shows, and a box closing with the
    // window hidden must not end it: only the main window's real close does.
    setQuitOnLastWindowClosed(false);
    QuitOnTerminationSignals(this);
}

bool TZeltoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        ShowErrorReport(QString::fromUtf8(failure.what()));
    } catch (...) {
        ShowErrorReport(QString());
    }
    return false;
}
