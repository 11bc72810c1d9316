/*
 * Shows the toolbars as a tree, with a check box for each ordinary button, and applies a change at
 * once. Each button's row carries a pointer to its action, which itemChanged reads back to set the
 * visibility. The pointers are bare, so the actions must outlive the dialog.
 */
#include "ui/customizedialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int kTargetRole = Qt::UserRole;

QTreeWidgetItem* checkItem(const QString& caption, bool shown, QObject* target) {
    // The mnemonic marker is dropped, so "&Customize" would be listed as "Customize".
    auto* item = new QTreeWidgetItem({QString(caption).remove('&')});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
    // Stored as QObject*, the exact type itemChanged asks the variant for.
    item->setData(0, kTargetRole, QVariant::fromValue(target));
    return item;
}

}  // namespace

TCustomizeDialog::TCustomizeDialog(QWidget* owner, const QList<QToolBar*>& bars)
    : QWidget(owner, Qt::Window) {
    setWindowTitle("Customize");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    // The toolbars cannot be closed: only their buttons can be hidden, never the search box.
    for (QToolBar* bar : bars) {
        auto* barItem = new QTreeWidgetItem({bar->windowTitle()});
        // Not user-checkable, so a toolbar's row serves only as a heading.
        barItem->setFlags(Qt::ItemIsEnabled);
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && !qobject_cast<QWidgetAction*>(action))
                barItem->addChild(checkItem(action->text(), action->isVisible(), action));
        // A toolbar with nothing to hide gets no row; its item never joined the tree, which would
        // have owned it, so it is deleted here.
        if (barItem->childCount() > 0)
            tree->addTopLevelItem(barItem);
        else
            delete barItem;
    }
    tree->expandAll();
    connect(tree, &QTreeWidget::itemChanged, this, &TCustomizeDialog::itemChanged);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives as rejected; closing then also deletes
    // the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    resize(300, 320);
}

void TCustomizeDialog::itemChanged(QTreeWidgetItem* item) {
    const bool shown = item->checkState(0) == Qt::Checked;
    QObject* target = item->data(0, kTargetRole).value<QObject*>();
    // Visibility belongs to the action, so the button changes wherever that action is shown.
    if (auto* action = qobject_cast<QAction*>(target)) action->setVisible(shown);
}
