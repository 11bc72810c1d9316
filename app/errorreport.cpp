#include "errorreport.h"

#include <QMessageBox>
#include <exception>

#include "termination.h"

TZeltoApplication::TZeltoApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Zelto");
    setApplicationDisplayName("Zelto");
    // Lets Wayland desktops match the window to the installed desktop entry.
    setDesktopFileName("io.github.zelto.Zelto");
    setWindowIcon(QIcon(":/zelto/zelto.png"));
    // The program lives on in the tray while no window shows, and a box closing with the
    // window hidden must not end it: only the main window's real close does.
    setQuitOnLastWindowClosed(false);
    QuitOnTerminationSignals(this);
}

bool TZeltoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        ShowException(QString::fromUtf8(failure.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

QString TZeltoApplication::ErrorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

void TZeltoApplication::ShowException(const QString& message) {
    QMessageBox::critical(nullptr, applicationDisplayName(), ErrorReportText(message));
}
