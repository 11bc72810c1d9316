// The lookup key end to end: build/bin/zelto beside a small dictionary, foreign GTK and Qt
// applications in front, real Alt+Shift+F9 keystrokes (XTest), on a private display with
// openbox, a tray, a session bus and the accessibility bus. Zelto's state is read over the
// accessibility bus and from the X server.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/foreigntext.h"
#include "tests/desktop/otherclient.h"  // after Qt: Xlib's macros would break Qt's headers
#include "tests/ui/fixture.h"
#include "tests/ui/zeltoprocess.h"
#include "ui/UntMain.h"

using E2E::run;

namespace {

// The main window after a lookup of the entry with this headword and meaning.
QJsonObject lookedUp(const QString& box, const QString& headword, const QString& meaning) {
    return {{"active", true},  {"focus", "search box"}, {"box", box},
            {"selected", box}, {"headword", headword},  {"meaning", meaning}};
}

}  // namespace

class TestLookupEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void looksUpTheForeignFocusedControl_data();
    void looksUpTheForeignFocusedControl();
    void insideTheOwnSearchBoxSearchesAgain();
    void quickSuccessiveLookupsReadTheProgramInFront();
    void aHeldKeyLooksUpOnceOnItsRelease();
    void fromTheAboutPageTheResultShows();
    void fromTheTrayTheWindowComesBack();
    void aSecondStartShowsTheRunningCopy();
    void aWordStartsZeltoOnIt();
    void aKeyHeldByAnotherProgramIsReported();
    void captureFailuresReachTheErrorReport_data();
    void captureFailuresReachTheErrorReport();

private:
    QString startZelto(const QProcessEnvironment& environment = {});
    void expectInFront(const QString& window);

    QTemporaryDir programDir_;
    E2E::TClickPoints points_;
    TZeltoProcess zelto_;
};

void TestLookupEndToEnd::initTestCase() {
    E2E::startAccessibilityBus();
    TZeltoProcess::installProgram(programDir_.path());
    Fixture::MakeDictionary(programDir_.path(), Fixture::SmallTsv());
    points_ = E2E::clickPoints(programDir_.path());
}

void TestLookupEndToEnd::cleanup() { zelto_.kill(); }

QString TestLookupEndToEnd::startZelto(const QProcessEnvironment& environment) {
    zelto_.start(programDir_.path(), environment);
    const QString window = zelto_.waitForWindow(false);
    // Settled in front, so that a target started next stays in front of it.
    for (int i = 0; i < 100 && E2E::activeWindow() != window; ++i) QTest::qWait(50);
    return window;
}

void TestLookupEndToEnd::expectInFront(const QString& window) {
    QTRY_COMPARE(E2E::activeWindow(), window);
    QVERIFY(E2E::clientList().contains(window));
}

void TestLookupEndToEnd::looksUpTheForeignFocusedControl_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("expected");
    // Each case starts on the last entry, "zaman", chosen with "Son".
    QTest::newRow("GTK entry") << "entry"
                               << "Kitap" << lookedUp("kitap", "kitap", "book");
    QTest::newRow("lowered as Turkish is")
        << "entry"
        << "İSTANBUL" << lookedUp("istanbul", "İstanbul", "Istanbul");
    QTest::newRow("without the punctuation around")
        << "entry"
        << " (Kitap), " << lookedUp("kitap", "kitap", "book");
    QTest::newRow("a name's suffix: the name")
        << "entry"
        << "Kalem'den" << lookedUp("kalem", "kalem", "pencil");
    QTest::newRow("a suffix after a typographic apostrophe")
        << "entry"
        << "KEDİ’NİN" << lookedUp("kedi", "kedi", "cat");
    QTest::newRow("empty control keeps the entry") << "entry"
                                                   << "" << lookedUp("", "zaman", "time");
    QTest::newRow("button: its caption") << "button"
                                         << "Kalem" << lookedUp("kalem", "kalem", "pencil");
    QTest::newRow("GTK entry focused again late")
        << "late"
        << "Kalem" << lookedUp("kalem", "kalem", "pencil");
    QTest::newRow("Qt line edit with accessibility on")
        << "qt"
        << "KELEBEK" << lookedUp("kelebek", "kelebek", "butterfly");
}

void TestLookupEndToEnd::looksUpTheForeignFocusedControl() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QJsonObject, expected);
    const QString window = startZelto();
    QVERIFY(!window.isEmpty());
    zelto_.clickAt(window, points_.last);
    QCOMPARE(zelto_.waitForState({{"headword", "zaman"}})["headword"], "zaman");

    TForeignTarget target(kind, text);
    QVERIFY(target.ready());
    QVERIFY(E2E::activeWindow() != window);
    E2E::pressLookupKey();
    QCOMPARE(zelto_.waitForState(expected), expected);
    expectInFront(window);
    zelto_.expectNoDialogFor(300);
}

void TestLookupEndToEnd::insideTheOwnSearchBoxSearchesAgain() {
    const QString window = startZelto();
    QVERIFY(!window.isEmpty());
    zelto_.clickAt(window, points_.searchBox);
    run("xdotool", {"type", "Kel"});
    QJsonObject typed = lookedUp("Kel", "kel", "bald");
    typed["selected"] = "";
    QCOMPARE(zelto_.waitForState(typed), typed);

    // The open editor keeps what was typed; the search runs on it again, all of it selected.
    E2E::pressLookupKey();
    QJsonObject again = typed;
    again["selected"] = "Kel";
    QCOMPARE(zelto_.waitForState(again), again);
    expectInFront(window);
    zelto_.expectNoDialogFor(300);
}

void TestLookupEndToEnd::quickSuccessiveLookupsReadTheProgramInFront() {
    const QString window = startZelto();
    QVERIFY(!window.isEmpty());
    // Each new target comes up in front of the ones before, which stay open: the key follows
    // at once, before the last lookup's focus changes have all been reported.
    std::vector<std::unique_ptr<TForeignTarget>> targets;
    const std::pair<QString, QString> entries[] = {
        {"kitap", "book"}, {"kalem", "pencil"}, {"kedi", "cat"}, {"kelime", "word"}};
    for (const auto& [text, meaning] : entries) {
        targets.push_back(std::make_unique<TForeignTarget>("entry", text));
        QVERIFY(targets.back()->ready());
        E2E::pressLookupKey();
        const QJsonObject expected = lookedUp(text, text, meaning);
        QCOMPARE(zelto_.waitForState(expected), expected);
        expectInFront(window);
    }
    zelto_.expectNoDialogFor(300);
}

void TestLookupEndToEnd::aHeldKeyLooksUpOnceOnItsRelease() {
    const QString window = startZelto();
    QVERIFY(!window.isEmpty());
    zelto_.clickAt(window, points_.last);
    QCOMPARE(zelto_.waitForState({{"headword", "zaman"}})["headword"], "zaman");
    TForeignTarget target("entry", "Kitap");
    QVERIFY(target.ready());

    // Held past the server's repeat delay, the key repeats as releases and presses; the
    // target keeps losing its focus to the grab all that time.
    run("xdotool", {"keydown", "alt+shift+F9"});
    QTest::qWait(1500);
    const QJsonObject held = zelto_.state();
    run("xdotool", {"keyup", "alt+shift+F9"});  // before any check can end the case
    QCOMPARE(held["box"], "");
    QCOMPARE(held["active"], false);
    const QJsonObject expected = lookedUp("kitap", "kitap", "book");
    QCOMPARE(zelto_.waitForState(expected), expected);
    expectInFront(window);
    zelto_.expectNoDialogFor(300);
}

void TestLookupEndToEnd::fromTheAboutPageTheResultShows() {
    const QString window = startZelto();
    QVERIFY(!window.isEmpty());
    zelto_.clickAt(window, points_.about);
    QTRY_COMPARE(zelto_.state()["focus"], "push button");  // "Tamam"

    TForeignTarget target("entry", "kedi");
    QVERIFY(target.ready());
    E2E::pressLookupKey();
    const QJsonObject expected = lookedUp("kedi", "kedi", "cat");
    QCOMPARE(zelto_.waitForState(expected), expected);
    expectInFront(window);
    // The keys go to the box that shows: typing searches on.
    run("xdotool", {"type", "--delay", "50", "zam"});
    QCOMPARE(zelto_.waitForState({{"headword", "zaman"}})["box"], "zam");
}

void TestLookupEndToEnd::fromTheTrayTheWindowComesBack() {
    const QString window = startZelto();
    QVERIFY(!window.isEmpty());
    run("wmctrl", {"-i", "-c", window});
    QTRY_VERIFY(!E2E::clientList().contains(window));

    TForeignTarget target("entry", "kedi");
    QVERIFY(target.ready());
    E2E::pressLookupKey();
    const QJsonObject expected = lookedUp("kedi", "kedi", "cat");
    QCOMPARE(zelto_.waitForState(expected), expected);
    expectInFront(window);
    QCOMPARE(E2E::wmState(window), "Normal");
}

void TestLookupEndToEnd::aSecondStartShowsTheRunningCopy() {
    const QString window = startZelto();
    QVERIFY(!window.isEmpty());
    run("wmctrl", {"-i", "-c", window});
    QTRY_VERIFY(!E2E::clientList().contains(window));
    QTRY_VERIFY(zelto_.state().isEmpty());  // hidden as Zelto sees it too

    // Without a word: the running copy comes back in front; the second start shows nothing
    // of its own and ends.
    TZeltoProcess second;
    second.start(programDir_.path());
    QVERIFY(second.endsWithSuccess());
    expectInFront(window);
    QCOMPARE(zelto_.waitForState({{"focus", "search box"}})["focus"], "search box");
    QCOMPARE(zelto_.windows(), QStringList{window});

    // With a word, from behind another program: looked up as the lookup key would.
    TForeignTarget target("entry", "");
    QVERIFY(target.ready());
    QTRY_VERIFY(E2E::activeWindow() != window);
    QTRY_VERIFY(!zelto_.state()["active"].toBool());  // Zelto knows it is behind
    second.start(programDir_.path(), {}, {"KeDi"});
    QVERIFY(second.endsWithSuccess());
    const QJsonObject expected = lookedUp("kedi", "kedi", "cat");
    QCOMPARE(zelto_.waitForState(expected), expected);
    expectInFront(window);
}

void TestLookupEndToEnd::aWordStartsZeltoOnIt() {
    zelto_.start(programDir_.path(), {}, {"KALEM"});
    const QString window = zelto_.waitForWindow(false);
    QVERIFY(!window.isEmpty());
    const QJsonObject expected = lookedUp("kalem", "kalem", "pencil");
    QCOMPARE(zelto_.waitForState(expected), expected);
    expectInFront(window);
}

void TestLookupEndToEnd::aKeyHeldByAnotherProgramIsReported() {
    TOtherClient holder;
    QVERIFY(holder.grabAllLockVariants());
    zelto_.start(programDir_.path());
    const QString box = zelto_.waitForWindow(true);
    QVERIFY(!box.isEmpty());
    QVERIFY(zelto_.dialogText(box).split('\n').contains(TFrmZelto::kHotkeyTaken));
    run("xdotool", {"windowactivate", "--sync", box});
    run("xdotool", {"key", "Return"});
    QVERIFY(!zelto_.waitForWindow(false).isEmpty());
    zelto_.expectNoDialogFor(300);
}

void TestLookupEndToEnd::captureFailuresReachTheErrorReport_data() {
    QTest::addColumn<QString>("atspiBus");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fromTheTray");
    // Without a bus no one reads the box either: then only its being there, titled "Zelto",
    // is checked here (the capture's own tests check the message).
    QTest::newRow("no accessibility bus") << "unix:path=/nonexistent/zelto-a11y"
                                          << "entry" << QString() << false;
    QTest::newRow("nothing focused") << ""
                                     << "nofocus" << ForeignTextMessage::NoFocusedControl << false;
    QTest::newRow("nothing focused, from the tray")
        << ""
        << "nofocus" << ForeignTextMessage::NoFocusedControl << true;
}

void TestLookupEndToEnd::captureFailuresReachTheErrorReport() {
    QFETCH(QString, atspiBus);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, fromTheTray);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!atspiBus.isEmpty()) env.insert("AT_SPI_BUS_ADDRESS", atspiBus);
    const QString window = startZelto(env);
    QVERIFY(!window.isEmpty());
    if (fromTheTray) {
        run("wmctrl", {"-i", "-c", window});
        QTRY_VERIFY(!E2E::clientList().contains(window));
    }
    {
        TForeignTarget target(kind, "Kitap");
        QVERIFY(target.ready());
        E2E::pressLookupKey();
        const QString box = zelto_.waitForWindow(true);
        QVERIFY2(!box.isEmpty(), QJsonDocument(zelto_.state()).toJson().constData());
        QCOMPARE(E2E::run("xdotool", {"getwindowname", box}), "Zelto");
        if (!message.isEmpty())
            QCOMPARE(zelto_.dialogText(box).split('\n'),
                     QStringList({"Zelto", message + '.', "OK"}));
        run("xdotool", {"windowactivate", "--sync", box});
        run("xdotool", {"key", "Return"});
        QTRY_VERIFY(!zelto_.windows().contains(box));
        zelto_.expectNoDialogFor(300);
    }
    // Still running, where it was, and usable: its list's menu copies the entry clicked.
    QCOMPARE(zelto_.process().state(), QProcess::Running);
    QCOMPARE(E2E::wmState(window), fromTheTray ? "" : "Normal");
    if (fromTheTray) return;
    run("xdotool", {"windowactivate", "--sync", window});
    QTRY_COMPARE(E2E::activeWindow(), window);
    QCOMPARE(zelto_.copiedEntry(window, points_), "abdest\nnamaz öncesi yıkanma");
}

QTEST_MAIN(TestLookupEndToEnd)
#include "test_lookup_e2e.moc"
