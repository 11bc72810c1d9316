// DatabasePassword as a user writes it by hand into Zelto.conf (Zelto.ini on Windows): whatever
// characters the password holds, it reads back exactly and opens its dictionary, made with that
// password by the maker.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/connection.h"
#include "tests/ui/fixture.h"
#include "ui/settings.h"

namespace {

// Writes one settings line into a fresh user or system-wide directory, points the environment
// there, and compares what DatabasePassword() returns with the password the dictionary was made
// with. The same value must then open that dictionary through a real connection, and a wrong one
// must not. The cases at the end supply the line as raw bytes and the password expected from it.
struct TPasswordCase {
    const char* name;
    QByteArray line;   // as written in the file, after "[General]"
    QString password;  // the dictionary's
    bool systemWide = false;
};

// Found by GoogleTest through the namespace of the type; failures then show the case's name
// instead of its raw bytes.
void PrintTo(const TPasswordCase& c, std::ostream* os) { *os << c.name; }

class DatabasePasswordTest : public testing::TestWithParam<TPasswordCase> {};

// Creates the parent directories first, since opening a file for writing does not. A failed
// ASSERT_TRUE returns from this helper only, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST_P(DatabasePasswordTest, ReadsBackExactlyAndOpensTheDictionary) {
    const TPasswordCase& c = GetParam();
    QTemporaryDir user, system, program;
#ifdef _WIN32
    qputenv("APPDATA", QDir::toNativeSeparators(user.path()).toUtf8());
    qputenv("ProgramData", QDir::toNativeSeparators(system.path()).toUtf8());
    const QString file = "Zelto/Zelto.ini";
#else
    // Both locations are redirected before the first read, so settings on the machine running the
    // tests cannot supply the password.
    qputenv("XDG_CONFIG_HOME", user.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", system.path().toUtf8());
    const QString file = "Zelto/Zelto.conf";
#endif
    writeFile((c.systemWide ? system : user).filePath(file),
              "; Zelto's settings\n[General]\n" + c.line + "\n");
    Fixture::MakeDictionary(program.path(), Fixture::SmallTsv(), c.password);

    EXPECT_EQ(DatabasePassword().toStdString(), c.password.toStdString());
    // Each call has its own connection, destroyed on return or when Open() throws, so the second
    // attempt cannot reuse the first one's.
    const auto open = [&](const QString& password) {
        TJetConnection connection;
        connection.setConnectionString(TJetConnection::runTimeConnectionString(password));
        connection.setDataSource(program.filePath("Zelto.Mdb"));
        connection.Open();
    };
    EXPECT_NO_THROW(open(DatabasePassword()));
    EXPECT_ANY_THROW(open("wrong"));  // the dictionary is protected
}

// Quotes are dropped and escapes resolved only when the value is quoted at both ends: "t\"r\\k"
// gives t"r\k, while "yarim keeps its quote and ters\egik\n its backslashes.
INSTANTIATE_TEST_SUITE_P(
    ByHand, DatabasePasswordTest,
    testing::Values(
        TPasswordCase{"semicolon", "DatabasePassword=gizli;anahtar", "gizli;anahtar"},
        TPasswordCase{"comma", "DatabasePassword=bir,iki", "bir,iki"},
        TPasswordCase{"double_quotes", R"(DatabasePassword=o "dedi")", R"(o "dedi")"},
        TPasswordCase{"leading_quote", R"(DatabasePassword="yarim)", R"("yarim)"},
        TPasswordCase{"backslash", R"(DatabasePassword=ters\egik\n)", R"(ters\egik\n)"},
        TPasswordCase{"spaces_at_the_ends", "DatabasePassword=  iki uc  ", "  iki uc  "},
        TPasswordCase{"all_at_once", R"(DatabasePassword= a;b,c"d\e )", R"( a;b,c"d\e )"},
        TPasswordCase{"turkish_letters", "DatabasePassword=şifreİğ", "şifreİğ"},
        TPasswordCase{"windows_line_end", "DatabasePassword=satir\r", "satir"},
        TPasswordCase{"quoted", R"(DatabasePassword="a;b, c")", "a;b, c"},
        TPasswordCase{"quoted_with_escapes", R"(DatabasePassword="t\"r\\k")", R"(t"r\k)"},
        TPasswordCase{"system_wide", "DatabasePassword=sis;tem ", "sis;tem ", true}),
    [](const testing::TestParamInfo<TPasswordCase>& info) { return std::string(info.param.name); });

}  // namespace
