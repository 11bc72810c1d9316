/*
 * Fills in named style objects, owned by the QObject passed as their repository, and unpacks
 * colour numbers.
 */
#include "ui/styles.h"

TcxStyle::TcxStyle(QObject* repository, const QString& name, QColor color, QColor textColor,
                   const QFont& font)
    : QObject(repository), Color(color), TextColor(textColor), Font(font) {
    setObjectName(name);
}

TcxGridTableViewStyleSheet::TcxGridTableViewStyleSheet(QObject* repository, const QString& name)
    : QObject(repository) {
    setObjectName(name);
}

QColor ColorFromBgr(unsigned bgr) {
    // Red is the lowest byte: 0x0000FF gives pure red.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
