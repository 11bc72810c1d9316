#pragma once

#include <optional>

// Zelto takes no arguments that change what it does. --help and --version answer as every
// program's do, before anything needs a display; anything else is a usage error (status 2).
// Returns the exit status when the program ends here, nothing when it is to start.
std::optional<int> AnswerCommandLine(int argc, char** argv);
