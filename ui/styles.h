#pragma once

#include <QColor>
#include <QFont>
#include <QObject>

// One named look of a list part: background, text colour and font.
class TcxStyle : public QObject {
    Q_OBJECT
public:
    TcxStyle(QObject* repository, const QString& name, QColor color, QColor textColor,
             const QFont& font);

    QColor Color;
    QColor TextColor;
    QFont Font;
};

// The roles a list view takes its looks from; the view paints with these and nothing else.
class TcxGridTableViewStyleSheet : public QObject {
    Q_OBJECT
public:
    TcxGridTableViewStyleSheet(QObject* repository, const QString& name);

    TcxStyle* Content = nullptr;  // the list's background and row height
    TcxStyle* ContentEven = nullptr;
    TcxStyle* ContentOdd = nullptr;
    TcxStyle* Inactive = nullptr;  // the selected row while the list has no focus
    TcxStyle* Selection = nullptr;
};

// 0x00BBGGRR colour values as the window's design gives them.
QColor ColorFromBgr(unsigned bgr);
