#include "ui/customizedialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTargetRole = Qt::UserRole;

QTreeWidgetItem* checkItem(const QString& caption, bool shown, QObject* target) {
    auto* item = new QTreeWidgetItem({QString(caption).remove('&')});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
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
    for (QToolBar* bar : bars) {
        QTreeWidgetItem* barItem = checkItem(bar->windowTitle(), !bar->isHidden(), bar);
        for (QAction* action : bar->actions())
            if (!action->isSeparator())
                barItem->addChild(checkItem(action->text(), action->isVisible(), action));
        tree->addTopLevelItem(barItem);
    }
    tree->expandAll();
    connect(tree, &QTreeWidget::itemChanged, this, &TCustomizeDialog::itemChanged);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    resize(300, 320);
}

void TCustomizeDialog::itemChanged(QTreeWidgetItem* item) {
    const bool shown = item->checkState(0) == Qt::Checked;
    QObject* target = item->data(0, kTargetRole).value<QObject*>();
    if (auto* bar = qobject_cast<QToolBar*>(target)) bar->setVisible(shown);
    if (auto* action = qobject_cast<QAction*>(target)) action->setVisible(shown);
}
