/*
 * Words and shows error boxes, and can look up their icons beforehand.
 */
#include "ui/errorreport.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyle>

QString ErrorReportText(const QString& message) {
    // The empty test comes first because back() needs a character. "Disk full" gains a stop, since
    // "l" sorts above "."; "Done." and "Stop!" stay as they are.
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

void ShowErrorReport(const QString& message) {
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                          ErrorReportText(message));
}

void PrepareErrorReport() {
    QStyle* style = QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_MessageBoxCritical, QStyle::SP_DialogOkButton})
        style->standardIcon(icon).pixmap(size);
}
