#pragma once

#include <QString>

// DatabasePassword from ~/.config/Zelto/Zelto.conf, falling back to the system-wide
// /etc/xdg/Zelto/Zelto.conf (where a distributor puts the password of a dictionary it
// ships); empty when neither sets it. Zelto never writes either file.
QString DatabasePassword();
