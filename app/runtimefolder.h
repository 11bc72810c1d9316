#pragma once

// Without XDG_RUNTIME_DIR, Qt makes a runtime folder of its own (/tmp/runtime-<user>) while
// the application object is made, only to look into it. When the system keeps the user's
// runtime folder in its usual place (/run/user/<uid>, the user's own, mode 0700), this names
// it instead, so nothing is made; else Qt's folder is the one thing Zelto's start creates.
// Call before the application object exists.
void NameTheUsersRuntimeFolder();
