#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWidgetAction>

class QStyle;
class QToolBar;
class TCustomizeDialog;

// A static toolbar item: a glyph and a caption, no action.
class TdxBarStatic : public QWidgetAction {
    Q_OBJECT
public:
    TdxBarStatic(QObject* owner, const QString& name);

protected:
    QWidget* createWidget(QWidget* parent) override;
};

// Owns the toolbars' common settings and their menu: right-clicking a toolbar or its dock
// offers "&Customize...", a non-modal window that shows or hides toolbars and items for
// this run only.
class TdxBarManager : public QObject {
    Q_OBJECT
public:
    TdxBarManager(QObject* owner, const QString& name);

    QList<QToolBar*> Bars;

    void PopupBarMenu(const QPoint& globalPos);
    void ShowCustomizeDialog();
    QWidget* CustomizeDialog() const;

private:
    QPointer<TCustomizeDialog> customize_;
};

// The strip across the top of the dictionary page that holds the toolbars side by side.
class TdxBarDockControl : public QWidget {
    Q_OBJECT
public:
    TdxBarDockControl(QWidget* parent, const QString& name, TdxBarManager* manager);
    // Docks a toolbar after the others; its large buttons fit the dock's 40 pixels.
    void AddBar(QToolBar* bar);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TdxBarManager* manager_;
    QStyle* barStyle_ = nullptr;
};
