#include "settings.h"

#include <QSettings>

QString DatabasePassword() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Zelto", "Zelto");
    return settings.value("DatabasePassword").toString();
}
