#pragma once

#include <QList>
#include <QWidget>

class QToolBar;
class QTreeWidgetItem;

// "Customize": the toolbars' buttons with a check box each; unchecking hides the button
// until it is checked again or the program ends. Nothing is stored.
class TCustomizeDialog : public QWidget {
    Q_OBJECT
public:
    TCustomizeDialog(QWidget* owner, const QList<QToolBar*>& bars);

private:
    void itemChanged(QTreeWidgetItem* item);
};
