#include "app/runtimefolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

void NameTheUsersRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const QByteArray folder = "/run/user/" + QByteArray::number(geteuid());
    struct stat info = {};
    // Qt takes a folder only when it is the user's and no one else's; one that is not would
    // make it change the mode or complain.
    if (stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid() || (info.st_mode & 07777) != 0700)
        return;
    qputenv("XDG_RUNTIME_DIR", folder);
}
