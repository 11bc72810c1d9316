#pragma once

#include <QApplication>
#include <QString>

// The application object. Every exception that reaches its event loop ends in the default
// error report (ShowErrorReport); then the loop goes on.
class TZeltoApplication : public QApplication {
    Q_OBJECT
public:
    TZeltoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
