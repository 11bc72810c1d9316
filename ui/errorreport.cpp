#include "ui/errorreport.h"

#include <QApplication>
#include <QMessageBox>

QString ErrorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

void ShowErrorReport(const QString& message) {
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                          ErrorReportText(message));
}
