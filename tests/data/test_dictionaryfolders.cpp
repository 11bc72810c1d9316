// Where the dictionary is looked for: the XDG data folders as the environment sets them, then
// the program's folder; the first folder holding the file wins.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/dictionaryfolders.h"

namespace {

struct TFolders {
    const char* name;
    const char* dataHome;  // nullptr: unset
    const char* dataDirs;
    QStringList expected;
};

void PrintTo(const TFolders& folders, std::ostream* os) { *os << folders.name; }

class DictionaryFoldersTest : public testing::TestWithParam<TFolders> {};

TEST_P(DictionaryFoldersTest, UserThenSystemThenProgram) {
    const TFolders& folders = GetParam();
    const QString home = QDir::homePath();
    const auto set = [](const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    set("XDG_DATA_HOME", folders.dataHome);
    set("XDG_DATA_DIRS", folders.dataDirs);
    QStringList expected;
    for (const QString& folder : folders.expected)
        expected << (folder.startsWith('~') ? home + folder.mid(1) : folder);
    EXPECT_EQ(dictionaryFolders("/opt/zelto"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, DictionaryFoldersTest,
    testing::Values(TFolders{"set",
                             "/home/u/data",
                             "/srv/a:/srv/b",
                             {"/home/u/data/Zelto", "/srv/a/Zelto", "/srv/b/Zelto", "/opt/zelto"}},
                    TFolders{"unset",
                             nullptr,
                             nullptr,
                             {"~/.local/share/Zelto", "/usr/local/share/Zelto", "/usr/share/Zelto",
                              "/opt/zelto"}},
                    // a relative folder is none, as the XDG rules say (the user's falls back to its
                    // default); a repeat counts once
                    TFolders{"relative_and_repeated",
                             "data",
                             "/srv/a:relative:/srv/a:/opt",
                             {"~/.local/share/Zelto", "/srv/a/Zelto", "/opt/Zelto", "/opt/zelto"}}),
    [](const testing::TestParamInfo<TFolders>& info) { return std::string(info.param.name); });

TEST(FindInFoldersTest, FirstFolderHoldingTheFileElseTheLast) {
    QTemporaryDir root;
    const QStringList folders{root.filePath("user"), root.filePath("system"),
                              root.filePath("program")};
    for (const QString& folder : folders) ASSERT_TRUE(QDir().mkpath(folder));
    const auto place = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    EXPECT_EQ(findInFolders(folders, "Zelto.Mdb"), root.filePath("program/Zelto.Mdb"));
    ASSERT_TRUE(place(root.filePath("system/Zelto.Mdb")));
    ASSERT_TRUE(place(root.filePath("program/Zelto.Mdb")));
    EXPECT_EQ(findInFolders(folders, "Zelto.Mdb"), root.filePath("system/Zelto.Mdb"));
    // A folder of that name is no dictionary.
    ASSERT_TRUE(QDir().mkpath(root.filePath("user/Zelto.Mdb")));
    EXPECT_EQ(findInFolders(folders, "Zelto.Mdb"), root.filePath("system/Zelto.Mdb"));
}

}  // namespace
