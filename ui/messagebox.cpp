/*
 * Shows a text in a message box and returns once it is closed.
 */
#include "ui/messagebox.h"

#include <QGuiApplication>
#include <QMessageBox>

void ShowMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.exec();
}
