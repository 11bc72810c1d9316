#pragma once

#include <optional>
#include <string>

// What the command line asks. --help and --version answer as every program's do, before
// anything needs a display; one word that is no option is to be looked up (`zelto WORD`, as
// desktop dictionaries take it); anything else is a usage error (status 2).
struct TCommandLine {
    std::optional<int> exitStatus;  // the program ends here with it
    std::string word;               // empty when none was given
};

TCommandLine AnswerCommandLine(int argc, char** argv);
