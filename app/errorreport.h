#pragma once

#include <QApplication>
#include <QString>

// The application object. Every exception that reaches its event loop ends in the default
// error report: the message, with a full stop added when it ends in a character above ".",
// in an error box captioned "Zelto"; then the loop goes on.
class TZeltoApplication : public QApplication {
    Q_OBJECT
public:
    TZeltoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    static QString ErrorReportText(const QString& message);
    static void ShowException(const QString& message);
};
