// The main window in-process on a real display: a real dictionary made by zelto-mkdict, real
// widgets, keys and clicks through Qt Test.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <functional>

#include "data/table.h"
#include "desktop/trayicon.h"
#include "tests/ui/fixture.h"
#include "ui/UntMain.h"
#include "ui/abouttext.h"
#include "ui/barmanager.h"
#include "ui/dbcontrols.h"
#include "ui/grid.h"
#include "ui/hyperlinkedit.h"
#include "ui/keyboardpanel.h"
#include "ui/pagecontrol.h"
#include "ui/searchbox.h"
#include "ui/styles.h"

namespace {

// WCAG 2 contrast ratio of two colours, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each sRGB channel, 0 to 1, is made linear and then weighted. The weights
    // add up to 1, so white gives 1 and black gives 0.
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White and
    // black give 1.05 / 0.05 = 21, two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Rows of fixtures/small.tsv in file order.
enum Row { abdest, acaba, kitap, kalem, kelebek, kedi, kel, kelime, istanbul, zaman };

}  // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test and each data row. The
// dictionary is therefore shared, while cursor position, search text and focus start afresh with a
// new window. Most helpers act through real key and mouse events, so they need the window shown
// and active, which init sees to.
class TestFrmZelto : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnFirstEntry();
    void buttonStates_data();
    void buttonStates();
    void typingSelectsFirstMatchAfterEachKey();
    void textWithoutMatchKeepsEntry();
    void keyKeepingTheEntryLeavesTheMeaningAlone();
    void longEntriesMoveNothingAndShowFromTheirStart();
    void textWithoutMatchIsMarked();
    void storedTextSurvivesPagesTypedTextDoesNot();
    void enterTabEscapeAndLengthLimit();
    void clickOpensTheEditorAllSelected();
    void listFollowsCursorAndMovesIt();
    void listIncrementalSearch_data();
    void listIncrementalSearch();
    void formActivateFocusRule();
    void hiddenSearchBoxNeverTakesTheFocus();
    void ctrlTabSwitchesPages();
    void kopyalaCopiesEntry();
    void toolbarMenuAndCustomize();
    void keyboardStatePanel();
    void fixedBackgroundsKeepTheirText();
    void keyboardStateCaptionsReadable();
    void glyphsStaySharpAtEveryScale();
    void mailLinkTarget_data();
    void mailLinkTarget();
    void mailAddressFitsItsField();
    void emptyDictionary();
    void trayIconAndMenu();
    void minimizeWithoutATrayKeepsTheWindow();
    void screenshots();

private:
    QString buttons() const;
    void click(QAction* button);
    void type(const QString& text);
    // Counted from 0, so it compares directly with the Row constants.
    int row() const { return frm_->dbdata->RecNo(); }
    void showActive();

    QTemporaryDir dir_;
    // Owned here: made by init, deleted by cleanup. A test that needs another dictionary calls
    // cleanup itself and puts a new window in its place, which the framework's cleanup then
    // deletes.
    TFrmZelto* frm_ = nullptr;
};

void TestFrmZelto::initTestCase() { Fixture::MakeDictionary(dir_.path(), Fixture::SmallTsv()); }

void TestFrmZelto::init() {
    frm_ = new TFrmZelto({dir_.path()});
    showActive();
}

void TestFrmZelto::cleanup() {
    delete frm_;
    // Tests also call this halfway through, so the pointer must not keep the address of the
    // deleted window.
    frm_ = nullptr;
}

namespace {

// Under load the window manager may let an application's activation request go by (a
// user's click it never does): ask again until the window has the focus.
bool activateUntilFocused(QWidget* window) {
    // Ten requests with up to a second of waiting after each: a window that never gets the focus
    // gives false after about ten seconds.
    for (int attempt = 0; attempt < 10; ++attempt) {
        window->activateWindow();
        if (QTest::qWaitFor(
                [window] { return QGuiApplication::focusWindow() == window->windowHandle(); },
                1000))
            return true;
    }
    return false;
}

}  // namespace

void TestFrmZelto::showActive() {
    frm_->show();
    frm_->activateWindow();
    // Focus arrives from the window system some time after the request. Keys and focus checks that
    // ran before it would depend on timing.
    QVERIFY(QTest::qWaitForWindowActive(frm_));
}

// İlk, Önceki, Sonraki, Son, Güncelle: 1 enabled, 0 disabled.
QString TestFrmZelto::buttons() const {
    // One character per button in the order of the list below, so "11001" means that Sonraki and
    // Son are off.
    QString states;
    for (const QAction* button :
         {frm_->BtnFirst, frm_->BtnPrev, frm_->BtnNext, frm_->BtnLast, frm_->BtnRefresh})
        states += button->isEnabled() ? '1' : '0';
    return states;
}

void TestFrmZelto::click(QAction* button) {
    // Clicks the button's own widget instead of triggering the action, so that the click takes a
    // user's way and a disabled button ignores it.
    QWidget* item = frm_->NavigationBar->widgetForAction(button);
    // A button hidden with its toolbar, as on the about page, fails here instead of taking a click
    // no user could make.
    QVERIFY(item && item->isVisible());
    QTest::mouseClick(item, Qt::LeftButton);
}

void TestFrmZelto::type(const QString& text) {
    // toLatin1 gives 0 for a character outside Latin-1, so the text must keep to that set. The
    // list's search test sends its İ as event text instead.
    for (const QChar c : text) QTest::keyClick(frm_->EdtSearch, c.toLatin1());
}

void TestFrmZelto::opensOnFirstEntry() {
    QCOMPARE(frm_->cxPageControl1->ActivePageIndex(), 0);
    QCOMPARE(row(), abdest);
    QCOMPARE(frm_->cxGrid1->currentIndex().row(), int(abdest));
    QCOMPARE(frm_->cxDBLabel1->text(), "abdest");
    QCOMPARE(frm_->cxDBMemo1->toPlainText(), "namaz öncesi yıkanma");
    // The cursor stands at the very start, so İlk and Önceki are off.
    QCOMPARE(buttons(), "00111");
    QCOMPARE(QApplication::focusWidget(), frm_->EdtSearch);
    QVERIFY(frm_->EdtSearch->Editing());
    QCOMPARE(frm_->windowTitle(), "Zelto");
    QCOMPARE(frm_->size(), QSize(544, 320));
    QVERIFY(!(frm_->windowFlags() & Qt::WindowMaximizeButtonHint));
}

// Standing on the first or last entry does not turn buttons off by itself. It takes a jump to that
// end or a step that finds nothing beyond it: last, prior, next arrives on zaman with "11111", and
// only one more next gives "11001".
void TestFrmZelto::buttonStates_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("states");
    QTest::addColumn<int>("row");
    QTest::newRow("just opened") << QStringList{} << "00111" << int(abdest);
    QTest::newRow("after Son") << QStringList{"last"} << "11001" << int(zaman);
    QTest::newRow("after İlk") << QStringList{"last", "first"} << "00111" << int(abdest);
    QTest::newRow("Sonraki arriving on the last")
        << QStringList{"last", "prior", "next"} << "11111" << int(zaman);
    QTest::newRow("Sonraki on the last")
        << QStringList{"last", "prior", "next", "next"} << "11001" << int(zaman);
    QTest::newRow("Önceki arriving on the first")
        << QStringList{"next", "prior"} << "11111" << int(abdest);
    QTest::newRow("Önceki on the first")
        << QStringList{"next", "prior", "prior"} << "00111" << int(abdest);
    QTest::newRow("move in the middle") << QStringList{"next", "next"} << "11111" << int(kitap);
    QTest::newRow("search") << QStringList{"type:kel"} << "11111" << int(kel);
    QTest::newRow("search landing on the first")
        << QStringList{"type:abd"} << "11111" << int(abdest);
    // The search reached abdest with all buttons on. Önceki then finds nothing before it, stays
    // there and turns the first two off.
    QTest::newRow("Önceki after a search on the first")
        << QStringList{"type:abd", "prior"} << "00111" << int(abdest);
    // Güncelle does not keep the place: from zaman, row 9, it goes back to abdest, row 0.
    QTest::newRow("Güncelle") << QStringList{"last", "refresh"} << "00111" << int(abdest);
}

void TestFrmZelto::buttonStates() {
    QFETCH(QStringList, steps);
    const QHash<QString, QAction*> moves{{"first", frm_->BtnFirst},
                                         {"prior", frm_->BtnPrev},
                                         {"next", frm_->BtnNext},
                                         {"last", frm_->BtnLast},
                                         {"refresh", frm_->BtnRefresh}};
    for (const QString& step : steps) {
        // A step is either a button's name or "type:" with the text to type after those five
        // characters. The box is focused first, so that the text goes into an open editor.
        if (step.startsWith("type:")) {
            frm_->FocusSearchBox();
            type(step.mid(5));
        } else {
            click(moves.value(step));
        }
    }
    QTEST(buttons(), "states");
    QTEST(row(), "row");
    // The list must show the same row as the data cursor, whichever way the cursor was moved.
    QTEST(frm_->cxGrid1->currentIndex().row(), "row");
}

void TestFrmZelto::typingSelectsFirstMatchAfterEachKey() {
    // The first match is the first by alphabet, not by row: "k" finds kalem (row 3) although kitap
    // is row 2, "kE" finds kedi (row 5) before kelebek (row 4), and "kel" finds the exact word.
    // The capital E shows that case does not count.
    const QList<std::pair<char, Row>> keys{{'k', kalem}, {'E', kedi}, {'l', kel}};
    for (const auto& [key, expected] : keys) {
        QTest::keyClick(frm_->EdtSearch, key);
        QCOMPARE(row(), int(expected));
        QCOMPARE(frm_->cxGrid1->currentIndex().row(), int(expected));
    }
    QCOMPARE(frm_->cxDBLabel1->text(), "kel");
    QCOMPARE(frm_->cxDBMemo1->toPlainText(), "bald");
    // A cursor key repeats the search for the unchanged text.
    click(frm_->BtnLast);
    QTest::keyClick(frm_->EdtSearch, Qt::Key_Left);
    QCOMPARE(row(), int(kel));
}

void TestFrmZelto::textWithoutMatchKeepsEntry() {
    type("kel");
    type("x");
    QCOMPARE(frm_->EdtSearch->text(), "kelx");
    QCOMPARE(row(), int(kel));
    // Erasing searches each shorter text; the empty one matches no headword.
    for (int i = 0; i < 4; ++i) QTest::keyClick(frm_->EdtSearch, Qt::Key_Backspace);
    QCOMPARE(frm_->EdtSearch->text(), "");
    // The four keys leave "kel", "ke", "k" and then nothing. "k" moved to kalem, and the empty
    // text keeps it there.
    QCOMPARE(row(), int(kalem));
}

// A key whose search stays on the entry shown sets no meaning anew: what the user selected
// in it stays selected.
void TestFrmZelto::keyKeepingTheEntryLeavesTheMeaningAlone() {
    type("ked");
    QCOMPARE(row(), int(kedi));
    // The selection serves as a probe: setting the memo's text again would clear it, even if the
    // text were the same.
    QTextCursor selection = frm_->cxDBMemo1->textCursor();
    selection.select(QTextCursor::Document);
    frm_->cxDBMemo1->setTextCursor(selection);
    type("i");
    QCOMPARE(row(), int(kedi));
    QVERIFY(frm_->cxDBMemo1->textCursor().hasSelection());
    type("x");  // no match: the entry stays as well
    QVERIFY(frm_->cxDBMemo1->textCursor().hasSelection());
    // "kedix" becomes "kedi", "ked", "ke" and "k". The first three stay on kedi; "k" moves to
    // kalem, so the meaning is set anew and the selection goes.
    for (int i = 0; i < 4; ++i) QTest::keyClick(frm_->EdtSearch, Qt::Key_Backspace);
    QCOMPARE(row(), int(kalem));
    QVERIFY(!frm_->cxDBMemo1->textCursor().hasSelection());
}

// A headword wider than the meaning panel moves neither the panel nor the list (the label
// ends it in an ellipsis, its text stays whole); a meaning longer than its box shows from
// its first line, however far the one before was scrolled.
void TestFrmZelto::longEntriesMoveNothingAndShowFromTheirStart() {
    QStringList lines, others;
    for (int line = 1; line <= 40; ++line) {
        lines << QString("satır %1").arg(line);
        others << QString("öteki %1").arg(line);
    }
    const QString headword = "kentucky boat kentucky ark kentucky flat uzun bir başlık";
    QTemporaryDir longer;
    // The TSV holds a backslash and an n between the lines of a meaning, not a line break, which
    // would end the entry. The maker turns them into real breaks, as the comparison with the lines
    // joined by '\n' shows further down.
    Fixture::MakeDictionary(longer.path(),
                            {"kısa\t" + others.join("\\n"), headword + "\t" + lines.join("\\n")});
    // The window made by init is open on the shared dictionary, so it is replaced by one on the
    // longer entries.
    cleanup();
    frm_ = new TFrmZelto({longer.path()});
    showActive();
    // Taken before the move to the long headword, to compare with afterwards.
    const int listWidth = frm_->cxGrid1->width(), panelWidth = frm_->Panel1->width();
    QScrollBar* scroll = frm_->cxDBMemo1->verticalScrollBar();
    // The range is known only once the text has been laid out. Without a box really scrolled to
    // its end, finding it at 0 later would prove nothing.
    QTRY_VERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum());

    click(frm_->BtnNext);
    QCOMPARE(frm_->cxDBLabel1->text(), headword);
    // Makes sure that the headword really is too wide for the label; otherwise the size checks
    // below would pass for any layout.
    QVERIFY(frm_->cxDBLabel1->fontMetrics().horizontalAdvance(headword) >
            frm_->cxDBLabel1->contentsRect().width());
    QTest::qWait(100);  // for the layouts' requests, were there any
    QCOMPARE(frm_->cxGrid1->width(), listWidth);
    QCOMPARE(frm_->Panel1->width(), panelWidth);
    QCOMPARE(frm_->size(), QSize(544, 320));
    QCOMPARE(frm_->cxDBMemo1->toPlainText(), lines.join('\n'));
    QCOMPARE(scroll->value(), 0);
    QCOMPARE(frm_->cxDBMemo1->textCursor().position(), 0);
}

void TestFrmZelto::textWithoutMatchIsMarked() {
    // Tinted as find bars tint a text they cannot find, readable on the desktop's palette
    // (test_frmzelto_DarkPalette runs this too), and back to the desktop's colours after.
    const QColor plain = frm_->EdtSearch->palette().color(QPalette::Base);
    // The flag and the colour must agree. The plain colour was read before anything was typed, so
    // it is the desktop's own.
    const auto marked = [this, plain] {
        const QPalette colours = frm_->EdtSearch->palette();
        return frm_->EdtSearch->NotFound() && colours.color(QPalette::Base) != plain &&
               contrast(colours.color(QPalette::Base), colours.color(QPalette::Text)) >= 4.5;
    };
    const auto unmarked = [this, plain] {
        return !frm_->EdtSearch->NotFound() &&
               frm_->EdtSearch->palette().color(QPalette::Base) == plain;
    };
    const auto key = [this](Qt::Key key) { QTest::keyClick(frm_->EdtSearch, key); };
    // One step of the sequence: what it is called when it fails, what it does, and whether the box
    // must be marked after it.
    struct TStep {
        const char* what;
        std::function<void()> act;
        bool marked;
    };
    // The steps build on each other's text, so their order matters. "kel" becomes "kelx"; Left
    // puts the caret before the x, which is why End comes before the Backspace that erases it;
    // "zz" then makes "kelzz", which Return stores.
    const TStep steps[] = {
        {"found", [&] { type("kel"); }, false},
        {"nothing found", [&] { type("x"); }, true},
        {"a cursor key searches again", [&] { key(Qt::Key_Left); }, true},
        {"found again", [&] { key(Qt::Key_End), key(Qt::Key_Backspace); }, false},
        {"stored as not found", [&] { type("zz"), key(Qt::Key_Return); }, true},
        {"the editor drops the text marked",
         [&] {
             // Opening the editor selects the stored "kelzz", so typing replaces it.
             frm_->FocusSearchBox();
             type("kediz");
             QVERIFY(marked());
             // Escape brings back "kelzz". That has no match either, but the mark belonged to the
             // text given up and goes with it.
             key(Qt::Key_Escape);
         },
         false},
        {"empty", [&] { frm_->FocusSearchBox(), key(Qt::Key_Backspace); }, false},
    };
    for (const TStep& step : steps) {
        step.act();
        QVERIFY2(step.marked ? marked() : unmarked(), step.what);
    }
    // "kediz" found kedi up to its fourth letter. After that the z, Escape and the empty text all
    // left the cursor alone.
    QCOMPARE(row(), int(kedi));
}

void TestFrmZelto::storedTextSurvivesPagesTypedTextDoesNot() {
    type("kel");
    QTest::keyClick(frm_->EdtSearch, Qt::Key_Return);
    // Return stores the text and closes the editor, and the focus leaves the box.
    QCOMPARE(frm_->EdtSearch->StoredText(), "kel");
    QVERIFY(!frm_->EdtSearch->Editing());
    QVERIFY(QApplication::focusWidget() != frm_->EdtSearch);

    click(frm_->BtnAbout);
    QCOMPARE(frm_->cxPageControl1->ActivePageIndex(), 1);
    // The navigation toolbar belongs to the dictionary page, so the way back is the page's own
    // button.
    QVERIFY(!frm_->NavigationBar->isVisible());
    QTest::mouseClick(frm_->BtnOK, Qt::LeftButton);
    QCOMPARE(frm_->cxPageControl1->ActivePageIndex(), 0);
    QCOMPARE(frm_->EdtSearch->text(), "kel");
    QCOMPARE(row(), int(kel));

    frm_->FocusSearchBox();
    QCOMPARE(frm_->EdtSearch->selectedText(), "kel");
    type("zam");
    QCOMPARE(row(), int(zaman));
    click(frm_->BtnAbout);
    // Leaving the page with the editor open drops "zam" and shows the stored "kel". The cursor
    // does not go back with it: the search for "zam" has already moved it to zaman, as checked
    // after the return.
    QCOMPARE(frm_->EdtSearch->text(), "kel");
    QCOMPARE(frm_->EdtSearch->StoredText(), "kel");
    // Enter on the about page presses "Tamam", the default button.
    QTest::keyClick(frm_->cxHyperLinkEdit1, Qt::Key_Return);
    QCOMPARE(frm_->cxPageControl1->ActivePageIndex(), 0);
    QCOMPARE(row(), int(zaman));
    QCOMPARE(frm_->EdtSearch->text(), "kel");
}

void TestFrmZelto::enterTabEscapeAndLengthLimit() {
    type("kal");
    QTest::keyClick(frm_->EdtSearch, Qt::Key_Tab);
    // Tab stores the text as Return does, but the editor stays open with everything selected, so
    // the next text typed replaces it.
    QCOMPARE(frm_->EdtSearch->StoredText(), "kal");
    QVERIFY(frm_->EdtSearch->Editing());
    QCOMPARE(QApplication::focusWidget(), frm_->EdtSearch);
    QCOMPARE(frm_->EdtSearch->selectedText(), "kal");

    type("kit");
    QCOMPARE(row(), int(kitap));
    QTest::keyClick(frm_->EdtSearch, Qt::Key_Escape);
    QVERIFY(!frm_->EdtSearch->Editing());
    QCOMPARE(frm_->EdtSearch->text(), "kal");
    QCOMPARE(row(), int(kitap));  // the search already ran; Escape runs none

    frm_->FocusSearchBox();
    const QString longText(300, 'a');
    // Inserted in one go over the selected "kal", so the limit is seen on pasted text as well as
    // on keys: of 300 characters the first 254 stay.
    frm_->EdtSearch->insert(longText);
    QCOMPARE(frm_->EdtSearch->CurrentText().size(), 254);
    // The keypad's Enter, a key code of its own in Qt, must store the text like Return.
    QTest::keyClick(frm_->EdtSearch, Qt::Key_Enter);
    QCOMPARE(frm_->EdtSearch->StoredText(), QString(254, 'a'));

    // Setting the box's text changes the stored text only; an open editor keeps its own.
    frm_->FocusSearchBox();
    type("ke");
    frm_->EdtSearch->setStoredText("kitap");
    QCOMPARE(frm_->EdtSearch->text(), "ke");
    QCOMPARE(frm_->EdtSearch->CurrentText(), "ke");
    QTest::keyClick(frm_->EdtSearch, Qt::Key_Escape);
    // Escape falls back to what is stored now, not to what was stored when the editor opened.
    QCOMPARE(frm_->EdtSearch->text(), "kitap");
    QCOMPARE(frm_->EdtSearch->CurrentText(), "kitap");
}

void TestFrmZelto::clickOpensTheEditorAllSelected() {
    TdxBarEdit* box = frm_->EdtSearch;
    type("kel");
    QTest::keyClick(box, Qt::Key_Return);
    // The box must be without the focus here, or the press below would not be the one that opens
    // the editor.
    QVERIFY(QApplication::focusWidget() != box);
    // One point near the right edge and one near the left, both at half height, so that the
    // pointer crosses the box between press and release.
    const QPoint end(box->width() - 4, box->height() / 2), start(2, box->height() / 2);

    // Opened by a click: all selected, however the pointer moves before it is let go.
    QTest::mousePress(box, Qt::LeftButton, {}, end);
    QTest::mouseMove(box, start);
    QTest::mouseRelease(box, Qt::LeftButton, {}, start);
    QCOMPARE(QApplication::focusWidget(), box);
    QVERIFY(box->Editing());
    QCOMPARE(box->selectedText(), "kel");
    type("ka");
    QCOMPARE(box->text(), "ka");
    QCOMPARE(row(), int(kalem));

    // A second click inside the open editor places the caret as usual.
    QTest::mouseClick(box, Qt::LeftButton, {}, start);
    // The editor is already open, so the click selects nothing and puts the caret before the first
    // character. The next "k" therefore lands in front of "ka".
    QCOMPARE(box->selectedText(), "");
    QCOMPARE(box->cursorPosition(), 0);
    type("k");
    QCOMPARE(box->text(), "kka");
}

void TestFrmZelto::listFollowsCursorAndMovesIt() {
    TcxGrid* list = frm_->cxGrid1;
    click(frm_->BtnLast);
    QCOMPARE(list->currentIndex().row(), int(zaman));

    const QRect rowRect = list->visualRect(list->model()->index(kitap, 0));
    // An item view takes mouse events in its viewport, and visualRect gives viewport coordinates,
    // so the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(row(), int(kitap));
    QCOMPARE(frm_->cxDBLabel1->text(), "kitap");
    QCOMPARE(buttons(), "11111");

    // The keys follow on from each other, starting on kitap. The second Up arrives on abdest with
    // all buttons on; the third cannot move and turns the first two off. End and Home jump to an
    // end and turn two off at once.
    const QList<std::tuple<Qt::Key, Row, QString>> keys{
        {Qt::Key_Up, acaba, "11111"},    {Qt::Key_Up, abdest, "11111"},
        {Qt::Key_Up, abdest, "00111"},   {Qt::Key_End, zaman, "11001"},
        {Qt::Key_Up, istanbul, "11111"}, {Qt::Key_Home, abdest, "00111"},
        {Qt::Key_Down, acaba, "11111"}};
    for (const auto& [key, expected, states] : keys) {
        QTest::keyClick(list, key);
        QCOMPARE(row(), int(expected));
        QCOMPARE(list->currentIndex().row(), int(expected));
        QCOMPARE(buttons(), states);
    }
}

// The list searches in row order from the current row, which counts itself, unlike the search box
// with its alphabetical first match. From abdest "k" gives kitap (row 2), "ke" moves on to kelebek
// (row 4) and "kel" stays there. From zaman, the last row, "a" wraps round to abdest.
void TestFrmZelto::listIncrementalSearch_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("forward from the current row")
        << int(abdest) << "kel" << QList<int>{kitap, kelebek, kelebek};
    QTest::newRow("current row counts") << int(kel) << "ke" << QList<int>{kel, kel};
    QTest::newRow("wraps to the top") << int(zaman) << "ac" << QList<int>{abdest, acaba};
    QTest::newRow("ignores case") << int(abdest) << "KİT" << QList<int>{kitap, kitap, kitap};
    QTest::newRow("no match keeps the row") << int(kalem) << "q" << QList<int>{kalem};
}

void TestFrmZelto::listIncrementalSearch() {
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(QList<int>, rows);
    // Sets the start through the data cursor; the list follows it, and its search begins at that
    // row.
    frm_->dbdata->MoveTo(start);
    frm_->cxGrid1->setFocus();
    for (int i = 0; i < typed.size(); ++i) {
        // The character travels as the event's text with no key code, since İ is beyond what a
        // keyClick with a char can carry.
        for (const auto action : {QTest::Press, QTest::Release})
            QTest::sendKeyEvent(action, frm_->cxGrid1, Qt::Key_unknown, typed.mid(i, 1), {});
        // There is one expected row for each character typed, so rows must be as long as typed.
        QCOMPARE(row(), rows[i]);
    }
}

void TestFrmZelto::formActivateFocusRule() {
    QCOMPARE(QApplication::focusWidget(), frm_->EdtSearch);
    type("ke");
    QWidget other;
    other.setWindowTitle("other application");
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Losing the activation closes the editor. "ke" was never stored, so the box falls back to its
    // stored text, which is empty in a new window.
    QVERIFY(!frm_->EdtSearch->Editing());
    QCOMPARE(frm_->EdtSearch->text(), "");

    // Back from elsewhere: not the search box but the last other control, at first the page
    // control itself.
    showActive();
    QCOMPARE(QApplication::focusWidget(), frm_->cxPageControl1);
    // The list becomes the last control focused outside the search box, so the next return must
    // come back to it and not to the page control.
    frm_->cxGrid1->setFocus();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    showActive();
    QCOMPARE(QApplication::focusWidget(), frm_->cxGrid1);

    // Back from the customization window: FormActivate focuses the search box.
    frm_->dxBarManager1->ShowCustomizeDialog();
    QWidget* customize = frm_->dxBarManager1->CustomizeDialog();
    // (A transient window counts as active with its parent: wait for the focus itself.)
    QTRY_COMPARE(QGuiApplication::focusWindow(), customize->windowHandle());
    QVERIFY(activateUntilFocused(frm_));
    // The focus widget may change a little after the window gets the focus, so it is polled.
    QTRY_COMPARE(QApplication::focusWidget(), frm_->EdtSearch);
    QVERIFY(frm_->EdtSearch->Editing());

    // Back after closing it: the same. (Where the focus goes when a window closes is the
    // window manager's choice; openbox under load sometimes leaves it nowhere.)
    frm_->cxGrid1->setFocus();
    // The customization window takes the focus first, so that the main window is activated again
    // after the close and the rule has something to act on.
    QVERIFY(activateUntilFocused(customize));
    customize->close();
    QVERIFY(activateUntilFocused(frm_));
    QTRY_COMPARE(QApplication::focusWidget(), frm_->EdtSearch);
}

void TestFrmZelto::hiddenSearchBoxNeverTakesTheFocus() {
    frm_->dxBarManager1->ShowCustomizeDialog();
    QWidget* customize = frm_->dxBarManager1->CustomizeDialog();
    QTRY_COMPARE(QGuiApplication::focusWindow(), customize->windowHandle());
    QVERIFY(activateUntilFocused(frm_));
    click(frm_->BtnAbout);
    // Remembers which control the about page gave the focus to. Everything that follows must leave
    // it there.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && focused->isVisible());

    // Neither a return from Customize nor a restore puts it into the hidden box.
    QVERIFY(activateUntilFocused(customize));
    QVERIFY(activateUntilFocused(frm_));
    // Called directly, with no sender, so the result does not depend on how a window manager
    // minimizes and restores.
    frm_->AppEventsRestore(nullptr);
    // Nothing is expected to happen, so there is no condition to wait for. The pause lets a
    // delayed focus change arrive before the check; without it the check could pass too early.
    QTest::qWait(100);
    QCOMPARE(QApplication::focusWidget(), focused);
    QVERIFY(!frm_->EdtSearch->Editing());
    // So the first Enter presses "Tamam".
    QTest::keyClick(focused, Qt::Key_Return);
    QCOMPARE(frm_->cxPageControl1->ActivePageIndex(), 0);
    customize->close();
}

void TestFrmZelto::ctrlTabSwitchesPages() {
    TcxPageControl* pages = frm_->cxPageControl1;
    // Each key is sent to a control inside the page, so it must find its way up to the page
    // control. Both directions wrap round: forwards from page 1 to 0, backwards from page 0 to 1.
    frm_->cxDBMemo1->setFocus();
    QTest::keyClick(frm_->cxDBMemo1, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages->ActivePageIndex(), 1);
    frm_->Memo1->setFocus();
    QTest::keyClick(frm_->Memo1, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages->ActivePageIndex(), 0);
    frm_->cxGrid1->setFocus();
    // Qt reports Tab with Shift as Key_Backtab, so that is the key to send with both modifiers.
    QTest::keyClick(frm_->cxGrid1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pages->ActivePageIndex(), 1);
    frm_->Memo1->setFocus();
    QTest::keyClick(frm_->Memo1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pages->ActivePageIndex(), 0);
    // The search box takes Tab itself.
    frm_->FocusSearchBox();
    QTest::keyClick(frm_->EdtSearch, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages->ActivePageIndex(), 0);
}

void TestFrmZelto::kopyalaCopiesEntry() {
    type("kel");
    QVERIFY(frm_->dxBarPopupMenu1->actions().contains(frm_->dxBarButton3));
    QCOMPARE(frm_->dxBarButton3->text(), "Kopyala");
    frm_->dxBarButton3->trigger();
    // Headword and meaning, with a line break between them.
    QCOMPARE(QGuiApplication::clipboard()->text(), "kel\nbald");
}

void TestFrmZelto::toolbarMenuAndCustomize() {
    QCOMPARE(frm_->SearchBar->windowTitle(), "Arama Araç Çubuğu");
    QCOMPARE(frm_->NavigationBar->windowTitle(), "Navigasyon Araç Çubuğu");
    QVERIFY(frm_->NavigationBar->x() > frm_->SearchBar->x());

    // A right-click on a toolbar button reaches the toolbar manager's menu.
    QWidget* button = frm_->NavigationBar->widgetForAction(frm_->BtnNext);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, button->rect().center(),
                                 button->mapToGlobal(button->rect().center()));
    // Sent to the button, so that the event has to pass from there to the toolbar manager. The
    // call must return with the menu open: a menu run in its own blocking loop would stop the test
    // here.
    QApplication::sendEvent(button, &rightClick);
    QTRY_VERIFY(QApplication::activePopupWidget());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), "&Customize...");
    menu->actions().first()->trigger();
    // Triggering an entry from code does not close the menu as a click would.
    menu->close();

    QWidget* customize = frm_->dxBarManager1->CustomizeDialog();
    QVERIFY(customize && customize->isVisible());
    QCOMPARE(customize->windowTitle(), "Customize");
    // The main window stays usable beside it; the focus tests rely on switching between the two.
    QVERIFY(!customize->isModal());
    // The buttons only: the toolbars cannot be closed, and the search box always shows.
    auto* tree = customize->findChild<QTreeWidget*>();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* navigation = tree->topLevelItem(0);
    QCOMPARE(navigation->text(0), "Navigasyon Araç Çubuğu");
    QVERIFY(!(navigation->flags() & Qt::ItemIsUserCheckable));
    QStringList buttons;
    for (int i = 0; i < navigation->childCount(); ++i) buttons << navigation->child(i)->text(0);
    QCOMPARE(buttons, QStringList({"İlk", "Önceki", "Sonraki", "Son", "Güncelle", "Hakkında"}));
    // Each change of a check mark takes effect at once, with nothing to confirm. The search box
    // and both toolbars must stay.
    for (int i = 0; i < navigation->childCount(); ++i)
        navigation->child(i)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!frm_->BtnAbout->isVisible());
    QVERIFY(!frm_->BtnFirst->isVisible());
    QVERIFY(frm_->SearchBar->isVisible() && frm_->NavigationBar->isVisible());
    QVERIFY(frm_->EdtSearch->isVisible());
    // Child 5 is Hakkında, the last of the six names compared above.
    navigation->child(5)->setCheckState(0, Qt::Checked);
    QVERIFY(frm_->BtnAbout->isVisible());
    customize->close();
}

void TestFrmZelto::keyboardStatePanel() {
    // Looked up by its present text each time, because the INS caption changes to OVR. Null when
    // no caption reads so, hence the checks for null before the colour is read.
    const auto caption = [this](const QString& text) {
        for (auto* label : frm_->KeyboardStatePanel->findChildren<QLabel*>())
            if (label->text() == text) return label;
        return static_cast<QLabel*>(nullptr);
    };
    // A key that is on has its caption in the same text colour as the panel around it; one that is
    // off has a different, dimmed colour.
    const auto isOn = [](const QLabel* label) {
        return label->palette().color(QPalette::WindowText) ==
               label->parentWidget()->palette().color(QPalette::WindowText);
    };
    QVERIFY(caption("INS") && !isOn(caption("INS")));
    QVERIFY(caption("CAPS") && !isOn(caption("CAPS")));
    QTest::keyClick(frm_->cxGrid1, Qt::Key_Insert);
    QVERIFY(caption("OVR") && isOn(caption("OVR")));
    // The second Insert goes back from overwriting to inserting.
    QTest::keyClick(frm_->cxGrid1, Qt::Key_Insert);
    QVERIFY(caption("INS"));

    // Caps Lock is a state of the whole keyboard, which an event sent to one widget cannot change,
    // so a program of the host presses the key. The panel follows later, hence the waiting check.
    QCOMPARE(Fixture::RunHostProgram("xdotool", {"key", "Caps_Lock"}), 0);
    QTRY_VERIFY(isOn(caption("CAPS")));
    // Pressed again, since the lock would outlast this test and change the keyboard for those that
    // follow.
    QCOMPARE(Fixture::RunHostProgram("xdotool", {"key", "Caps_Lock"}), 0);
    QTRY_VERIFY(!isOn(caption("CAPS")));
#ifdef _WIN32
    // Windows keeps Scroll Lock's state itself, toggled by the key.
    const QStringList scrollOn{"key", "Scroll_Lock"}, scrollOff = scrollOn;
    const QString scrollSetter = QStringLiteral("xdotool");
#else
    // X11 keeps it only as the keyboard's light.
    const QStringList scrollOn{"led", "named", "Scroll Lock"},
        scrollOff{"-led", "named", "Scroll Lock"};
    const QString scrollSetter = QStringLiteral("xset");
#endif
    QCOMPARE(Fixture::RunHostProgram(scrollSetter, scrollOn), 0);
    // Setting the X11 light sends the window no key event. The Shift keystroke gives it one, after
    // which the caption must follow.
    QTest::keyClick(frm_->cxGrid1, Qt::Key_Shift);
    QTRY_VERIFY(isOn(caption("SCRL")));
    QCOMPARE(Fixture::RunHostProgram(scrollSetter, scrollOff), 0);
    QTest::keyClick(frm_->cxGrid1, Qt::Key_Shift);
    QTRY_VERIFY(!isOn(caption("SCRL")));
}

void TestFrmZelto::fixedBackgroundsKeepTheirText() {
    // Wherever a background is fixed (set on the widget or inherited from its page), the text
    // colour is fixed with it and readable on it, whatever the desktop's palette.
    const auto fixed = [](const QPalette& colours, QPalette::ColorRole role) {
        // The resolve mask has a bit for each colour that was set rather than taken from the
        // default palette. The roles of the active group come first, so a shift by the role's
        // number finds the role in that group.
        return colours.resolveMask() & (QPalette::ResolveMask(1) << role);
    };
    const QList<std::pair<QPalette::ColorRole, QPalette::ColorRole>> pairs{
        {QPalette::Window, QPalette::WindowText}, {QPalette::Base, QPalette::Text}};
    QList<QWidget*> widgets = frm_->findChildren<QWidget*>();
    // findChildren leaves out the window itself.
    widgets << frm_;
    int fixedPairs = 0;
    for (const QWidget* widget : widgets) {
        for (const auto& [background, text] : pairs) {
            const QPalette colours = widget->palette();
            // A background that comes from the desktop brings the desktop's own text colour along,
            // so only fixed ones are checked.
            if (!fixed(colours, background)) continue;
            // Many inner widgets have no object name, so the class is added to make a failure
            // traceable.
            const QString name = widget->objectName() + " " + widget->metaObject()->className();
            QVERIFY2(fixed(colours, text), qPrintable(name));
            QVERIFY2(contrast(colours.color(background), colours.color(text)) >= 4.5,
                     qPrintable(name));
            ++fixedPairs;
        }
    }
    // If no widget had a fixed background, the loop would have checked nothing and still passed.
    QVERIFY(fixedPairs > 0);
    // Run under a dark desktop palette too (test_frmzelto_DarkPalette): it must have taken.
    if (qEnvironmentVariable("GTK_THEME").endsWith(":dark"))
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);
    // The about page's link in both its colours; the list's rows as its delegate paints them.
    const QColor page = frm_->cxTabSheet2->palette().color(QPalette::Window);
    for (const QColor& link : {TcxHyperLinkEdit::kLinkColour, TcxHyperLinkEdit::kHotColour})
        QVERIFY(contrast(page, link) >= 4.5);
    const auto* maple = frm_->GridTableViewStyleSheetMaple;
    // These colours are painted by the list's delegate and stand in no widget palette, so the loop
    // above cannot see them.
    for (const TcxStyle* look :
         {maple->Content, maple->ContentEven, maple->ContentOdd, maple->Selection, maple->Inactive})
        QVERIFY2(contrast(look->Color, look->TextColor) >= 4.5, qPrintable(look->objectName()));
}

void TestFrmZelto::keyboardStateCaptionsReadable() {
    // On the status bar's own colour: a key that is on as body text, one that is off dimmed
    // but still legible.
    const QColor bar = frm_->dxStatusBar1->palette().color(QPalette::Window);
    const QColor on = frm_->dxStatusBar1->palette().color(QPalette::WindowText);
    QVERIFY(contrast(bar, on) >= 4.5);
    const QList<QLabel*> captions = frm_->KeyboardStatePanel->findChildren<QLabel*>();
    // The number of captions is fixed, so one missing from the panel does not go unchecked by the
    // loop.
    QCOMPARE(captions.size(), 4);
    for (const QLabel* caption : captions) {
        const QColor text = caption->palette().color(QPalette::WindowText);
        // A caption is either exactly the body colour or a dimmed one. The dimmed one needs a
        // contrast of 3 with the bar to be read and of 1.5 with the body colour to be told from
        // it.
        QVERIFY2(text == on || (contrast(bar, text) >= 3 && contrast(on, text) >= 1.5),
                 qPrintable(caption->text()));
    }
    QTest::keyClick(frm_->cxGrid1, Qt::Key_Insert);  // OVR on
    // The label is the same one throughout, only its text changes, so the list taken earlier still
    // holds it as its last entry.
    QCOMPARE(captions.last()->palette().color(QPalette::WindowText), on);
    QTest::keyClick(frm_->cxGrid1, Qt::Key_Insert);
    QVERIFY(captions.last()->palette().color(QPalette::WindowText) != on);
}

void TestFrmZelto::glyphsStaySharpAtEveryScale() {
    // Drawn for each scale at its own resolution, never a small picture enlarged.
    QList<std::pair<QString, QIcon>> glyphs{{"Ara", frm_->dxBarStatic1->icon()},
                                            {"Tamam", frm_->BtnOK->icon()},
                                            {"window", frm_->windowIcon()},
                                            {"tray", frm_->RxTrayIcon1->icon()}};
    for (QAction* button : frm_->NavigationBar->actions())
        if (!button->isSeparator()) glyphs.append({button->text(), button->icon()});
    // Four named icons and the six navigation buttons. A button added to or taken from the toolbar
    // changes this number.
    QCOMPARE(glyphs.size(), 10);
    for (const auto& [name, icon] : glyphs) {
        for (const qreal scale : {1.0, 1.5, 2.0}) {
            // Asks for 16 by 16 logical pixels at the given scale: at 1.5 that is 24 by 24 real
            // ones. QIcon does not enlarge a stored picture, so one too small shows up in the size
            // check.
            const QPixmap picture = icon.pixmap(QSize(16, 16), scale);
            const QString what = QString("%1 at %2x").arg(name).arg(scale);
            QVERIFY2(picture.size() == QSize(16, 16) * scale, qPrintable(what));
            QVERIFY2(picture.devicePixelRatio() == scale, qPrintable(what));
            const QImage image = picture.toImage();
            // A picture of the right size could still be empty, so at least one pixel must not be
            // fully transparent.
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y)
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(drawn, qPrintable(what));
        }
    }
    // On this screen, at its scale, as the window shows them.
    const qreal scale = frm_->devicePixelRatioF();
    QCOMPARE(frm_->Image1->pixmap().size(), QSize(32, 32) * scale);
    QWidget* item = frm_->NavigationBar->widgetForAction(frm_->BtnNext);
    const auto* button = qobject_cast<QToolButton*>(item);
    QVERIFY(button);
    // The size comes from the button's own icon size, so the check holds whatever size the toolbar
    // uses.
    QCOMPARE(button->icon().pixmap(button->iconSize(), scale).size(), button->iconSize() * scale);
}

void TestFrmZelto::mailLinkTarget_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");
    // Blanks around the address are dropped before "mailto:" goes in front.
    QTest::newRow("address") << "  zelto@example.org "
                             << "mailto:zelto@example.org";
    QTest::newRow("already mailto") << "mailto:a@b.org"
                                    << "mailto:a@b.org";
    QTest::newRow("empty") << "   "
                           << "";
    // Only mailto counts as a scheme already present. Anything else is taken as an address, so the
    // field cannot lead to a web page.
    QTest::newRow("another scheme stays mail") << "http://x.org"
                                               << "mailto:http://x.org";
}

void TestFrmZelto::mailLinkTarget() {
    QFETCH(QString, text);
    frm_->cxHyperLinkEdit1->setText(text);
    QTEST(frm_->cxHyperLinkEdit1->LinkTarget(), "target");
}

void TestFrmZelto::mailAddressFitsItsField() {
    // Opens the about page, so that its controls are shown and laid out before they are measured.
    click(frm_->BtnAbout);
    const TcxHyperLinkEdit* link = frm_->cxHyperLinkEdit1;
    QCOMPARE(link->text(), QString(kContactAddress));
    QCOMPARE(link->width(), 121);
    // A line edit keeps 2 px of its own beside its text on either side.
    const QMargins margins = link->textMargins();
    // The room left for the text. With a contents width of 121 and no text margins it would be 121
    // - 4 = 117 px.
    const int room = link->contentsRect().width() - margins.left() - margins.right() - 2 * 2;
    const int width = QFontMetrics(link->font()).horizontalAdvance(link->text());
    // The text's width depends on the font found on the machine, so the log names the family along
    // with the numbers.
    qInfo("%s: %d px in %d px (%s)", qPrintable(link->text()), width, room,
          qPrintable(QFontInfo(link->font()).family()));
    QVERIFY2(width <= room, "the address does not fit its field");
}

void TestFrmZelto::emptyDictionary() {
    QTemporaryDir empty;
    // No lines give an empty TSV. The maker must accept it, or MakeDictionary throws.
    Fixture::MakeDictionary(empty.path(), {});
    cleanup();
    frm_ = new TFrmZelto({empty.path()});
    showActive();
    // With no entries there is nowhere to move, and only Güncelle stays on.
    QCOMPARE(buttons(), "00001");
    QCOMPARE(frm_->cxGrid1->model()->rowCount(), 0);
    QCOMPARE(frm_->cxDBLabel1->text(), "");
    type("k");
    // A search in an empty table finds nothing and must not turn the move buttons on, as a search
    // otherwise does.
    QCOMPARE(buttons(), "00001");
}

void TestFrmZelto::trayIconAndMenu() {
    // In the tray from the window's creation on, before it first shows.
    TFrmZelto hidden({dir_.path()});
    // This second window is never shown, so its icon cannot depend on show().
    QVERIFY(hidden.RxTrayIcon1->isVisible());
    TRxTrayIcon* icon = frm_->RxTrayIcon1;
    QCOMPARE(icon->toolTip(), "Zelto");
    QVERIFY(!icon->icon().isNull());
    QCOMPARE(icon->contextMenu(), frm_->TrayPop);

    QStringList entries;
    for (const QAction* entry : frm_->TrayPop->actions())
        entries << (entry->isSeparator() ? "-" : entry->text());
    QCOMPARE(entries, QStringList({"Göster...", "Gizle", "Çıkış", "-", "Zelto geliştiricileri"}));
    // The texts alone would not tell whether each entry is the action the window's own members
    // point to, so the actions are compared too, in order.
    QCOMPARE(frm_->TrayPop->actions(),
             QList<QAction*>({frm_->Gster1, frm_->Gizle1, frm_->k1, frm_->N1, frm_->Yazar1}));
    QCOMPARE(frm_->TrayPop->defaultAction(), frm_->Gster1);  // drawn bold, the double click's
    // The author line is an ordinary entry, not greyed, that does nothing.
    QVERIFY(frm_->Yazar1->isEnabled());
    frm_->Yazar1->trigger();
    // Leaves time for a hide or minimize to take effect, which would show that the entry does
    // something after all.
    QTest::qWait(100);
    QVERIFY(frm_->isVisible() && !frm_->isMinimized());
}

// Closing without a tray ends the program: test_tray_e2e_NoTray sees that from outside.
void TestFrmZelto::minimizeWithoutATrayKeepsTheWindow() {
#ifdef _WIN32
    // Ends the test here on Windows, Wine included; the rest needs a display without a tray.
    QSKIP("Windows always has its notification area");
#endif
    // A condition of the test, not a result: with a tray running, what follows would not be the
    // case meant.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    // With no tray icon to bring it back, the hide command only minimizes the window.
    frm_->Gizle1->trigger();
    QTRY_VERIFY(frm_->isMinimized());
    QVERIFY(frm_->isVisible());  // keeps its taskbar entry
    frm_->Gster1Click(nullptr);
    QTRY_VERIFY(!frm_->isMinimized());
    // Coming back also opens the search box again, as on the first showing.
    QTRY_COMPARE(QApplication::focusWidget(), frm_->EdtSearch);
}

void TestFrmZelto::screenshots() {
    type("kel");
    // The same limit as in fixedBackgroundsKeepTheirText: a window colour with a lightness under
    // 128 counts as dark.
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    const qreal scale = frm_->devicePixelRatioF();
    const QString dir = Fixture::ScreenshotDir();
    // Keeps the pictures of different runs apart: dark at scale 1.5 gives
    // "page0-dictionary-dark-1.5x.png", light at scale 1 has no suffix.
    const QString suffix =
        QString(dark ? "-dark" : "") + (scale != 1 ? QString("-%1x").arg(scale) : QString());
    QVERIFY(frm_->grab().save(dir + "/page0-dictionary" + suffix + ".png"));
    click(frm_->BtnAbout);
    QVERIFY(frm_->grab().save(dir + "/page1-about" + suffix + ".png"));
}

// Makes the QApplication first and then the test object, whose tests need it for their widgets. As
// the class with Q_OBJECT stands in a source file, the moc output has to be included after it.
QTEST_MAIN(TestFrmZelto)
#include "test_frmzelto.moc"
