#pragma once

#include <QString>

// DatabasePassword from ~/.config/Zelto/Zelto.conf, falling back to the system-wide
// /etc/xdg/Zelto/Zelto.conf (where a distributor puts the password of a dictionary it
// ships); on Windows from %APPDATA%\Zelto\Zelto.ini, falling back to
// %ProgramData%\Zelto\Zelto.ini. Empty when neither sets it. Written plainly, the value is the rest
// of its line, every character kept; a value in double quotes is read as the INI format reads it.
// Zelto never writes either file.
QString DatabasePassword();
