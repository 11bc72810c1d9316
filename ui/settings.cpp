#include "ui/settings.h"

#include <QSettings>

QString DatabasePassword() {
    // The native format on Linux is the INI text of a ".conf" file (IniFormat would read
    // Zelto.ini instead).
    const QSettings settings(QSettings::UserScope, "Zelto", "Zelto");
    return settings.value("DatabasePassword").toString();
}
