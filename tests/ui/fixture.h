#pragma once

#include <QString>
#include <QStringList>

// Test dictionaries made with the real maker (zelto-mkdict) from a TSV.
namespace Fixture {

// Writes dir/Zelto.Mdb from the TSV lines (headword TAB meaning); empty password unless given.
void MakeDictionary(const QString& dir, const QStringList& tsvLines, const QString& password = {});
// The small dictionary in fixtures/small.tsv, in its file order.
QStringList SmallTsv();
// build*/screenshots, created when missing.
QString ScreenshotDir();
// Runs a program of this machine's own (xdotool, xset) and gives its exit status. Under Wine
// it is started as the Linux program it is, and its status does not come back: 0 once
// started, so the caller waits for the effect.
int RunHostProgram(const QString& name, const QStringList& arguments);

}  // namespace Fixture
