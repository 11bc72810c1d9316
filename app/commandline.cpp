#include "app/commandline.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr auto kUsage = "Usage: zelto [--help | --version]\n";

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::printf(
                "%s"
                "A dictionary with a lookup key for every program: Alt+Shift+F9 looks up the\n"
                "text of the focused control. It reads Zelto.Mdb from its own folder.\n"
                "\n"
                "  -h, --help  print this help and exit\n"
                "  --version   print the version and exit\n",
                kUsage);
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::printf("zelto %s\n", ZELTO_VERSION);
            return 0;
        }
        // A session manager restoring the program adds its session's name; Zelto keeps no
        // state to restore.
        if (std::strcmp(argument, "-session") == 0 && i + 1 < argc) {
            ++i;
            continue;
        }
        std::fprintf(stderr, "zelto: unknown argument '%s'\n%s", argument, kUsage);
        return 2;
    }
    return std::nullopt;
}
