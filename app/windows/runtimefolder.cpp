#include "app/runtimefolder.h"

// Qt on Windows keeps its runtime files in the user's own profile, which is always there:
// nothing to name.
void NameTheUsersRuntimeFolder() {}
