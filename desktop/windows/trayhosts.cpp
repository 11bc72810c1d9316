#include "desktop/trayicon.h"

// The taskbar's notification area is part of the shell and always there: nothing comes or
// goes to watch.
void TRxTrayIcon::watchTrayHosts() {}
