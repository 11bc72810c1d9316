#pragma once

#include <memory>

#include "desktop/foreigntext.h"

// The reader of other programs' focused controls on this platform. Zelto's own controls are
// read apart (owntext.h): asking about this very process through the platform's channel
// would wait on itself.
std::unique_ptr<TForeignText> createForeignCapture();
