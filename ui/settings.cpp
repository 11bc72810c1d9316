#include "ui/settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <optional>

namespace {

constexpr auto kKey = "DatabasePassword";

// The setting as written in one file, in its [General] group (or above any group): the whole
// rest of the line after "=", so a password keeps every character, ";", ",", quotes,
// backslashes and spaces at its ends included, which the INI format would take apart. A
// value in double quotes is read the INI way, escapes and all.
std::optional<QString> passwordIn(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::optional<QByteArray> value;
    bool general = true;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().startsWith('[')) {
            general = line.trimmed() == "[General]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (general && equals > 0 && line.left(equals).trimmed() == kKey)
            value = line.mid(equals + 1);
    }
    if (!value) return std::nullopt;
    if (value->size() >= 2 && value->startsWith('"') && value->endsWith('"'))
        return QSettings(path, QSettings::IniFormat).value(kKey).toString();
    return QString::fromUtf8(*value);
}

// The user's file first, then the system's.
QStringList settingsFiles() {
    QStringList files;
#ifdef _WIN32
    for (const char* folder : {"APPDATA", "ProgramData"})
        if (const QString dir = qEnvironmentVariable(folder); !dir.isEmpty())
            files << QDir::fromNativeSeparators(dir) + "/Zelto/Zelto.ini";
#else
    // XDG_CONFIG_HOME, then XDG_CONFIG_DIRS (/etc/xdg by default).
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << folder + "/Zelto/Zelto.conf";
#endif
    return files;
}

}  // namespace

QString DatabasePassword() {
    for (const QString& file : settingsFiles())
        if (const std::optional<QString> password = passwordIn(file)) return *password;
    return {};
}
