/*
 * Reads the arguments once, left to right, and stops at the first that settles the outcome. Help
 * and version go to standard output with status 0, a usage error to standard error with status 2;
 * otherwise exitStatus stays unset and the caller goes on.
 */
#include "app/commandline.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr auto kUsage = "Usage: zelto [WORD | --help | --version]\n";

TCommandLine usageError(const char* argument) {
    std::fprintf(stderr, "zelto: unknown argument '%s'\n%s", argument, kUsage);
    return {2, {}};
}

}  // namespace

TCommandLine AnswerCommandLine(int argc, char** argv) {
    TCommandLine answer;
    // Only noted until the loop ends, so a later option still wins: "zelto ev --help" prints the
    // help.
    const char* word = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::printf(
                "%s"
                "A dictionary with a lookup key for every program: Alt+Shift+F9 looks up the\n"
                "text of the focused control. It reads Zelto.Mdb from the user's data folder\n"
                "($XDG_DATA_HOME/Zelto), then from $XDG_DATA_DIRS (each folder's Zelto/), then\n"
                "from its own folder.\n"
                "\n"
                "  WORD        look WORD up: in the Zelto already running in this session, which\n"
                "              comes to the front, or in a Zelto started with it\n"
                "  -h, --help  print this help and exit\n"
                "  --version   print the version and exit\n"
                "\n"
                "Started again without a word, Zelto brings its running window to the front.\n",
                kUsage);
            return {0, {}};
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::printf("zelto %s\n", ZELTO_VERSION);
            return {0, {}};
        }
        // A session manager restoring the program adds its session's name; Zelto keeps no
        // state to restore.
        if (std::strcmp(argument, "-session") == 0 && i + 1 < argc) {
            // Steps over the name, which would otherwise be taken as the word. A last "-session"
            // without a name falls through to the usage error.
            ++i;
            continue;
        }
        // A second word is refused too: "zelto ev su" reports 'su'.
        if (argument[0] == '-' || word) return usageError(argument);
        word = argument;
    }
    // A std::string must not be assigned a null pointer.
    if (word) answer.word = word;
    return answer;
}
