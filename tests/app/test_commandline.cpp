// The programs' command lines, as a shell runs them: --help and --version answer without a
// display, one word is let through to be looked up, anything else is a usage error, and
// Zelto without a display says in one line what it needs.
#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct TRun {
    const char* name;
    const char* program;
    QStringList arguments;
    const char* display;  // DISPLAY, or nullptr for none
    int status;
    QString out;  // the whole of standard output, or its first line when firstLineOnly
    QString err;
    bool firstLineOnly = false;
};

void PrintTo(const TRun& run, std::ostream* os) { *os << run.name; }

const QString kUsage = "Usage: zelto [WORD | --help | --version]\n";
const QString kNoSession =
    "zelto: needs a graphical session; no X11 or Wayland display could be opened\n";

class CommandLineTest : public testing::TestWithParam<TRun> {};

TEST_P(CommandLineTest, AnswersAndEndsWithItsStatus) {
    const TRun& run = GetParam();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    if (run.display) env.insert("DISPLAY", run.display);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString(ZELTO_BIN_DIR "/") + run.program, run.arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);  // no abort
    EXPECT_EQ(process.exitCode(), run.status);
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (run.firstLineOnly) out = out.section('\n', 0, 0) + '\n';
    EXPECT_EQ(out.toStdString(), run.out.toStdString());
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()).toStdString(),
              run.err.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineTest,
    testing::Values(
        TRun{"help", "zelto", {"--help"}, nullptr, 0, kUsage, "", true},
        TRun{"short_help", "zelto", {"-h"}, nullptr, 0, kUsage, "", true},
        TRun{"version", "zelto", {"--version"}, nullptr, 0, "zelto " ZELTO_VERSION "\n", ""},
        TRun{"help_first_wins", "zelto", {"--help", "extra"}, nullptr, 0, kUsage, "", true},
        TRun{"unknown_option",
             "zelto",
             {"--verbose"},
             nullptr,
             2,
             "",
             "zelto: unknown argument '--verbose'\n" + kUsage},
        TRun{"a_word", "zelto", {"kitap"}, nullptr, 1, "", kNoSession},
        TRun{"a_word_then_help", "zelto", {"kitap", "--help"}, nullptr, 0, kUsage, "", true},
        TRun{"two_words",
             "zelto",
             {"kitap", "kalem"},
             nullptr,
             2,
             "",
             "zelto: unknown argument 'kalem'\n" + kUsage},
        TRun{"qt_option",
             "zelto",
             {"-platform", "offscreen"},
             nullptr,
             2,
             "",
             "zelto: unknown argument '-platform'\n" + kUsage},
        TRun{"no_display", "zelto", {}, nullptr, 1, "", kNoSession},
        // what a session manager adds when it restores the program: let through to start
        TRun{"session_restore", "zelto", {"-session", "1a2b_3c"}, nullptr, 1, "", kNoSession},
        TRun{"display_not_there", "zelto", {}, ":4242", 1, "", kNoSession},
        TRun{"maker_version",
             "zelto-mkdict",
             {"--version"},
             nullptr,
             0,
             "zelto-mkdict " ZELTO_VERSION "\n",
             ""}),
    [](const testing::TestParamInfo<TRun>& info) { return std::string(info.param.name); });

}  // namespace
