#include "data/dictionaryfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList dictionaryFolders(const QString& programDir) {
    QStringList folders;
    for (QString data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        // A relative folder is no folder under the XDG rules, and would make the dictionary
        // depend on the working directory: the user's falls back to its default.
        if (QDir::isRelativePath(data)) data = QDir::home().filePath(".local/share");
        folders << QDir(data).filePath("Zelto");
    }
    folders << programDir;
    folders.removeDuplicates();
    return folders;
}

QString findInFolders(const QStringList& folders, const QString& fileName) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile()) return path;
    }
    return folders.isEmpty() ? fileName : QDir(folders.last()).filePath(fileName);
}
