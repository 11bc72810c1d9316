#pragma once

#include <QString>
#include <QStringList>

// Where the dictionary is looked for, in this order: the user's data folder
// ($XDG_DATA_HOME/Zelto, by default ~/.local/share/Zelto), the system's data folders
// ($XDG_DATA_DIRS, each one's Zelto/), then programDir, the folder of the executable. A user
// or a distribution can so put a dictionary of its own before the one the program brings.
QStringList dictionaryFolders(const QString& programDir);

// The file of that name in the first folder that has one; in the last folder when none has.
QString findInFolders(const QStringList& folders, const QString& fileName);
