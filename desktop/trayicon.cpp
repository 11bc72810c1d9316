#include "desktop/trayicon.h"

#include <QAction>
#include <QMenu>

TRxTrayIcon::TRxTrayIcon(QObject* owner, const QString& name, const QIcon& icon,
                         const QString& hint, QMenu* menu)
    : QSystemTrayIcon(icon, owner) {
    setObjectName(name);
    setToolTip(hint);
    setContextMenu(menu);
    connect(this, &QSystemTrayIcon::activated, this, &TRxTrayIcon::onActivated);
    watchTrayHosts();
}

void TRxTrayIcon::onActivated(ActivationReason reason) {
    if (reason != DoubleClick) return;
    QAction* entry = contextMenu() ? contextMenu()->defaultAction() : nullptr;
    if (entry && entry->isEnabled())
        entry->trigger();
    else
        emit DblClick();
}
