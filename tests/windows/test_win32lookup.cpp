// The lookup key of the Windows build under Wine: the window in this process beside a small
// dictionary, Wine's notepad and wordpad and a plain Win32 program in front, typed into and
// looked up with real keys (xdotool on the test display). What the window shows is read from
// it; what is in front, from Windows and from the X window manager Wine's windows live under.
#include <windows.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "desktop/hotkey.h"
#include "tests/ui/fixture.h"
#include "ui/UntMain.h"
#include "ui/dbcontrols.h"
#include "ui/searchbox.h"

namespace {

using TKeys = QList<QStringList>;  // xdotool's arguments, one call each

// Wine's wordpad.exe on the path starts this one and ends.
const QString kWordpad = QStringLiteral("C:/Program Files/Windows NT/Accessories/wordpad.exe");
const QString kControls = QStringLiteral(ZELTO_BIN_DIR "/zelto-test-controls.exe");
// What a control that gives nothing gives: the failure the user reads.
const QString kRefused = QStringLiteral("Ekran metni yakalanamadı.");
// This machine's /tmp, as this process and the Linux programs it starts both name it.
const QString kHostTemp = QStringLiteral("/tmp/zelto-win32lookup-%1").arg(GetCurrentProcessId());

// Runs a shell command line on this machine (xdotool, xprop) and waits for its end; gives
// what it wrote. Wine starts a Linux program without waiting for it: its end is a file.
QString onHost(const QString& commandLine) {
    const QString done = kHostTemp + ".done", output = kHostTemp + ".out";
    QFile::remove("Z:" + done);
    Fixture::RunHostProgram(
        "sh", {"-c", QStringLiteral("(%1) >%2 2>&1; touch %3").arg(commandLine, output, done)});
    QDeadlineTimer ended(20000);
    while (!QFile::exists("Z:" + done) && !ended.hasExpired()) QTest::qWait(20);
    QFile file("Z:" + output);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

void xdotool(QStringList arguments) {
    for (QString& argument : arguments) argument = "'" + argument.replace("'", "'\\''") + "'";
    onHost("xdotool " + arguments.join(' '));
}

DWORD processOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

// The X window Wine shows a top-level window in, and the one the window manager made active.
quintptr xWindowOf(HWND window) { return quintptr(GetPropW(window, L"__wine_x11_whole_window")); }
quintptr activeXWindow() {
    const QString reply = onHost("xprop -root _NET_ACTIVE_WINDOW");
    return reply.section('#', 1).trimmed().toULongLong(nullptr, 16);
}

// A Windows program of the test holding the focus.
class TProgram {
public:
    TProgram(const QString& program, const QString& argument) {
        process_.start(program, argument.isEmpty() ? QStringList{} : QStringList{argument});
    }
    ~TProgram() {
        process_.kill();
        process_.waitForFinished();
    }
    // In front with a text control focused, for Windows and for the X server: typed keys
    // reach it.
    bool inFront() {
        return process_.waitForStarted() &&
               QTest::qWaitFor(
                   [this] {
                       const HWND window = GetForegroundWindow();
                       GUITHREADINFO thread{};
                       thread.cbSize = sizeof(thread);
                       wchar_t name[64] = {};
                       return processOf(window) == process_.processId() &&
                              GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr),
                                               &thread) &&
                              GetClassNameW(thread.hwndFocus, name, std::size(name)) &&
                              QString::fromWCharArray(name).contains("edit", Qt::CaseInsensitive) &&
                              activeXWindow() == xWindowOf(window);
                   },
                   20000);
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

}  // namespace

class TestWin32Lookup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void looksUpTheProgramInFront_data();
    void looksUpTheProgramInFront();
    void aHeldKeyLooksUpOnce();
    void aKeyHeldByAnotherProgramIsReported();
    void theKeyIsReleasedWhenZeltoEnds();

private:
    void showZelto();
    void expectInFront();

    QTemporaryDir dir_;
    TFrmZelto* frm_ = nullptr;
    // The texts of the message boxes shown, each closed once read.
    QStringList boxes_;
    QTimer boxWatch_;
};

void TestWin32Lookup::initTestCase() {
    Fixture::MakeDictionary(dir_.path(), Fixture::SmallTsv());
    connect(&boxWatch_, &QTimer::timeout, this, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes_ << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    boxWatch_.start(50);
}

void TestWin32Lookup::init() { boxes_.clear(); }

void TestWin32Lookup::cleanup() {
    delete frm_;
    frm_ = nullptr;
}

// Shown on its last entry, "zaman", the hotkey registered.
void TestWin32Lookup::showZelto() {
    frm_ = new TFrmZelto({dir_.path()});
    frm_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frm_));
    frm_->BtnLast->trigger();
    QCOMPARE(frm_->cxDBLabel1->text(), "zaman");
}

void TestWin32Lookup::expectInFront() {
    QTRY_COMPARE(processOf(GetForegroundWindow()), GetCurrentProcessId());
    QTRY_COMPARE_WITH_TIMEOUT(activeXWindow(), xWindowOf(HWND(frm_->winId())), 5000);
}

void TestWin32Lookup::looksUpTheProgramInFront_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<TKeys>("keys");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QStringList>("messages");
    const auto type = [](const QString& text) {
        return QStringList{"type", "--delay", "20", text};
    };
    QTest::newRow("notepad: its text")
        << "notepad.exe" << QString() << TKeys{type("Kitap")} << "kitap"
        << "kitap" << QStringList();
    QTest::newRow("notepad: lowered as Turkish is")
        << "notepad.exe" << QString() << TKeys{type("İSTANBUL")} << "istanbul"
        << "İstanbul" << QStringList();
    QTest::newRow("notepad: the word at the caret")
        << "notepad.exe" << QString()
        << TKeys{type("bir kedi var"), QStringList{"key", "Left", "Left", "Left", "Left", "Left"}}
        << "kedi"
        << "kedi" << QStringList();
    QTest::newRow("notepad: the selection")
        << "notepad.exe" << QString()
        << TKeys{type("kitap kalem"), QStringList{"key", "shift+ctrl+Left"}} << "kalem"
        << "kalem" << QStringList();
    QTest::newRow("wordpad") << kWordpad << QString() << TKeys{type("Kelebek")} << "kelebek"
                             << "kelebek" << QStringList();
    QTest::newRow("edit: a name's suffix")
        << kControls << "edit" << TKeys{type("Kalem'den")} << "kalem"
        << "kalem" << QStringList();
    QTest::newRow("multi-line edit: the word before the caret")
        << kControls << "multiline"
        << TKeys{type("bir"), QStringList{"key", "Return"}, type("kedi")} << "kedi"
        << "kedi" << QStringList();
    QTest::newRow("rich edit: the selection")
        << kControls << "richedit"
        << TKeys{type("bir kelime"), QStringList{"key", "shift+ctrl+Left"}} << "kelime"
        << "kelime" << QStringList();
    // Nothing of it reaches the box; the entry stays.
    QTest::newRow("password edit: never read")
        << kControls << "password" << TKeys{type("kedi")} << ""
        << "zaman" << QStringList{kRefused};
}

void TestWin32Lookup::looksUpTheProgramInFront() {
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(TKeys, keys);
    QFETCH(QString, box);
    QFETCH(QString, headword);
    QFETCH(QStringList, messages);
    showZelto();
    TProgram target(program, argument);
    QVERIFY(target.inFront());
    for (const QStringList& key : keys) xdotool(key);
    xdotool({"key", "alt+shift+F9"});
    if (messages.isEmpty()) {
        QTRY_COMPARE(frm_->EdtSearch->StoredText(), box);
        QTRY_COMPARE(frm_->cxDBLabel1->text(), headword);
        expectInFront();
    } else {
        QTRY_COMPARE(boxes_, messages);
        QCOMPARE(frm_->EdtSearch->StoredText(), box);
        QCOMPARE(frm_->cxDBLabel1->text(), headword);
    }
    QTest::qWait(300);
    QCOMPARE(boxes_, messages);
}

// Held past the display's repeat delay, the key repeats; Wine sends each repeat as WM_HOTKEY.
void TestWin32Lookup::aHeldKeyLooksUpOnce() {
    showZelto();
    QSignalSpy lookups(frm_->Hotkey.get(), &THotkey::activated);
    TProgram target("notepad.exe", {});
    QVERIFY(target.inFront());
    xdotool({"type", "kedi"});
    onHost("xdotool keydown alt+shift+F9; sleep 1.5; xdotool keyup F9 shift alt");
    QTRY_COMPARE(frm_->cxDBLabel1->text(), "kedi");
    QCOMPARE(lookups.count(), 1);
    // Released, it looks up again.
    xdotool({"key", "alt+shift+F9"});
    QTRY_COMPARE(lookups.count(), 2);
}

void TestWin32Lookup::aKeyHeldByAnotherProgramIsReported() {
    TProgram holder(kControls, "hotkey");
    QVERIFY(holder.inFront());
    showZelto();
    QTRY_COMPARE(boxes_, QStringList{TFrmZelto::kHotkeyTaken});
    // The program keeps the key: a press is its, not Zelto's.
    QSignalSpy lookups(frm_->Hotkey.get(), &THotkey::activated);
    TProgram target("notepad.exe", {});
    QVERIFY(target.inFront());
    xdotool({"key", "alt+shift+F9"});
    QTest::qWait(500);
    QCOMPARE(lookups.count(), 0);
}

// Another program can have the key once the window has gone, not before.
void TestWin32Lookup::theKeyIsReleasedWhenZeltoEnds() {
    showZelto();
    {
        TProgram refused(kControls, "hotkey");
        QVERIFY(refused.process().waitForFinished(20000));
        QCOMPARE(refused.process().exitCode(), 2);
    }
    delete frm_;
    frm_ = nullptr;
    TProgram holder(kControls, "hotkey");
    QVERIFY(holder.inFront());
    QCOMPARE(holder.process().state(), QProcess::Running);
}

QTEST_MAIN(TestWin32Lookup)
#include "test_win32lookup.moc"
