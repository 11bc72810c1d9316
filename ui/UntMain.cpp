/*
 * Runs the main window of a dictionary program: a headword list with the meaning beside it, an
 * about page, a tray icon and a global lookup key. The constructor makes the data components,
 * starts reading the dictionary, builds the pages around them and opens the table in FormCreate.
 * Typed text and words captured from other applications both go through EdtSearchKeyUp, which
 * moves dbdata; the controls follow through DataSource1. The file watch and the refresh button
 * share one reload, BtnRefreshClick. With a tray docked, closing only hides the window, unless
 * k1Click has set ending_ first.
 */
#include "ui/UntMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include "data/connection.h"
#include "data/datasource.h"
#include "data/jetformat.h"
#include "data/table.h"
#include "desktop/appevents.h"
#include "desktop/bringtofront.h"
#include "desktop/focusreturn.h"
#include "desktop/foreigntext.h"
#include "desktop/hotkey.h"
#include "desktop/lookuptext.h"
#include "desktop/trayicon.h"
#include "resources/glyph.h"
#include "ui/abouttext.h"
#include "ui/barmanager.h"
#include "ui/dbcontrols.h"
#include "ui/errorreport.h"
#include "ui/grid.h"
#include "ui/gridview.h"
#include "ui/hyperlinkedit.h"
#include "ui/keyboardpanel.h"
#include "ui/messagebox.h"
#include "ui/pagecontrol.h"
#include "ui/searchbox.h"
#include "ui/settings.h"
#include "ui/styles.h"

namespace {

// 11458790 is 0xAED8E6: blue 0xAE, green 0xD8, red 0xE6. The values must go through ColorFromBgr,
// as QColor's own integer form would swap red and blue.
constexpr unsigned kMapleLight = 11458790;  // 0x00BBGGRR, as the design gives them
constexpr unsigned kMapleCream = 14150898;
constexpr unsigned kMapleDark = 4630214;

// Sizes in points grow with the screen's logical resolution; pixelFont below is for text that has
// to keep to a given number of pixels.
QFont designFont(const QString& family, int pointSize, bool bold = false) {
    QFont font(family, pointSize);
    font.setBold(bold);
    return font;
}

QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// A fixed background always comes with its text colour: on a desktop palette's own text
// colour (light on a dark desktop) it could not be read.
void setColours(QWidget* widget, QPalette::ColorRole background, const QColor& colour,
                const QColor& text) {
    QPalette colours = widget->palette();
    colours.setColor(background, colour);
    // Only two cases are told apart: Window pairs with WindowText, and whatever else is passed
    // pairs with Text, which suits the Base of edit controls.
    colours.setColor(background == QPalette::Window ? QPalette::WindowText : QPalette::Text, text);
    widget->setPalette(colours);
    // A plain child widget does not paint its Window colour by itself. Edit controls paint their
    // Base on their own and need no filling.
    widget->setAutoFillBackground(background == QPalette::Window);
}

QAction* largeButton(QObject* owner, const QString& name, const QString& caption,
                     const QString& picture) {
    auto* button = new QAction(glyph(picture), caption, owner);
    button->setObjectName(name);
    button->setToolTip(caption);
    return button;
}

}  // namespace

// The order of the steps is binding: the data components come before the controls bound to them,
// the styles before the list that uses them, and every control before bindEvents. FormCreate is
// last because it opens the table and moves the focus.
TFrmZelto::TFrmZelto(const QStringList& folders) : dictionaryFolders_(folders) {
    setObjectName("FrmZelto");
    setWindowTitle("Zelto");
    setWindowIcon(glyph("zelto"));
    // CustomizeWindowHint turns off the default decorations, so the window gets only the parts
    // named here. The maximize button is left out, and changeEvent undoes maximizing that comes
    // another way.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(pixelFont("MS Sans Serif", 11));

    createDataComponents();
    // Makes the watcher and its timer before FormCreate, whose followDictionary adds paths to
    // them.
    watchDictionary();
    // The dictionary is read while the rest of the window is made.
    try {
        configureConnection();
        dbdata->OpenAhead();
    } catch (const std::exception&) {
        // FormCreate meets it again and says so.
    }
    createTray();
    createLookup();
    endWithSession();
    createStyles();
    cxPageControl1 = new TcxPageControl(this, "cxPageControl1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxPageControl1);
    createDictionaryPage();
    createAboutPage();
    cxPageControl1->setActivePageIndex(0);
    // Connected before FormCreate opens the table, so that the first DataChange already sets the
    // navigation buttons.
    bindEvents();
    placeAtScreenCentre();

    FormCreate(this);
}

TFrmZelto::~TFrmZelto() {
    // Releases the lookup key while Hotkey still exists; the members are destroyed only after this
    // body.
    FormHide(this);
    // QWidget's destructor still hides the window, which moves the focus and closes the
    // search box's editor; what is left of the window then is no TFrmZelto to handle that.
    disconnect(EdtSearch, nullptr, this, nullptr);
    // The application object outlives the window. This drops the focus connections of bindEvents
    // and also the session-end one made in endWithSession.
    disconnect(qApp, nullptr, this, nullptr);
}

// Needs the application object: without one, applicationFilePath() has no path to give.
QString TFrmZelto::ProgramDir() {
    return QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
}

void TFrmZelto::createTray() {
    TrayPop = new QMenu(this);
    TrayPop->setObjectName("TrayPop");
    const auto entry = [this](const char* name, const QString& caption) {
        QAction* item = TrayPop->addAction(caption);
        item->setObjectName(name);
        return item;
    };
    Gster1 = entry("Gster1", "Göster...");
    Gizle1 = entry("Gizle1", "Gizle");
    k1 = entry("k1", "Çıkış");
    N1 = TrayPop->addSeparator();
    N1->setObjectName("N1");
    Yazar1 = entry("Yazar1", kAuthor);  // the author line: no action
    TrayPop->setDefaultAction(Gster1);
    connect(Gster1, &QAction::triggered, this, Reported([this] { Gster1Click(Gster1); }));
    connect(Gizle1, &QAction::triggered, this, Reported([this] { Gizle1Click(Gizle1); }));
    connect(k1, &QAction::triggered, this, Reported([this] { k1Click(k1); }));

    RxTrayIcon1 = new TRxTrayIcon(this, "RxTrayIcon1", glyph("zelto"), "Zelto", TrayPop);
    connect(RxTrayIcon1, &TRxTrayIcon::DblClick, this,
            Reported([this] { RxTrayIcon1DblClick(RxTrayIcon1); }));
    connect(RxTrayIcon1, &TRxTrayIcon::DockChanged, this,
            Reported([this] { RxTrayIcon1DockChanged(RxTrayIcon1); }));
    // Shown only after its signals are connected, so a DockChanged raised while the icon appears
    // reaches its handler.
    RxTrayIcon1->show();

    // Hiding and showing are done in the two handlers below. Other methods ask AppEvents to
    // minimize or restore, which keeps the tray check in one place.
    AppEvents = new TAppEvents(this);
    connect(AppEvents, &TAppEvents::OnMinimize, this,
            Reported([this] { AppEventsMinimize(AppEvents); }));
    connect(AppEvents, &TAppEvents::OnRestore, this,
            Reported([this] { AppEventsRestore(AppEvents); }));
}

// Sets up the chain of a lookup: the key leads to WMHotKey, which waits on FocusReturn; once that
// has settled, GetForeignFocus asks for the text and LookupForeignText searches for it.
// FocusReturn is built from the other two objects and so has to come after them.
void TFrmZelto::createLookup() {
    Hotkey = createHotkey();
    ForeignText = createForeignText();
    FocusReturn = std::make_unique<TFocusReturn>(*Hotkey, *ForeignText, kFocusReturnBoundMs,
                                                 kFocusLostBoundMs);
    connect(Hotkey.get(), &THotkey::activated, this, [this](int id) { WMHotKey(id); });
    connect(FocusReturn.get(), &TFocusReturn::settled, this, [this] { GetForeignFocus(); });
    // A refusal may arrive here later as well as in the result of registerHotkey in FormShow; both
    // show the same box.
    connect(Hotkey.get(), &THotkey::registrationFailed, this, [](int id) {
        if (id == kLookupHotkey) ShowMessageBox(kHotkeyTaken);
    });
}

// k1Click sets ending_ before it closes, so WMSysCommand accepts the close even with a tray
// docked.
void TFrmZelto::endWithSession() {
    // The end of the session ends the program as "Çıkış" does, rather than being refused
    // by a window that only hides.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { k1Click(qApp); });
}

// Only wires the objects together: the table reads through the connection, and the controls see
// the table through DataSource1. The file and password are still unset until configureConnection.
void TFrmZelto::createDataComponents() {
    MyConnection = new TJetConnection(this);
    MyConnection->setObjectName("MyConnection");
    dbdata = new TJetTable(this);
    dbdata->setObjectName("dbdata");
    dbdata->setConnection(MyConnection);
    dbdata->setTableName(DictionarySchema::kTable);
    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName("DataSource1");
    DataSource1->setDataSet(dbdata);
}

void TFrmZelto::createStyles() {
    // A plain QObject serves as owner: the styles and the style sheet are its children and are
    // deleted with it.
    cxStyleRepository1 = new QObject(this);
    cxStyleRepository1->setObjectName("cxStyleRepository1");
    const QFont verdana = designFont("Verdana", 8);
    const QColor light = ColorFromBgr(kMapleLight);
    const QColor cream = ColorFromBgr(kMapleCream);
    const QColor dark = ColorFromBgr(kMapleDark);
    const QColor maroon(0x80, 0, 0);
    const auto style = [&](const char* name, QColor color, QColor text) {
        return new TcxStyle(cxStyleRepository1, name, color, text, verdana);
    };
    // The design's eleven styles. The list paints with five; 4, 5, 6, 7, 9 and 10 styled its
    // footer, group rows, group-by box, header, indicator and preview, parts this list does
    // not have, and are kept only as the design lists them.
    cxStyle1 = style("cxStyle1", Qt::white, Qt::black);
    cxStyle2 = style("cxStyle2", light, Qt::black);
    cxStyle3 = style("cxStyle3", cream, Qt::black);
    cxStyle4 = style("cxStyle4", light, Qt::black);
    cxStyle5 = style("cxStyle5", dark, cream);
    cxStyle6 = style("cxStyle6", Qt::black, Qt::white);
    cxStyle7 = style("cxStyle7", light, Qt::black);
    cxStyle8 = style("cxStyle8", dark, Qt::black);
    cxStyle9 = style("cxStyle9", light, Qt::black);
    cxStyle10 = style("cxStyle10", Qt::white, maroon);
    cxStyle11 = style("cxStyle11", dark, Qt::black);

    auto* maple =
        new TcxGridTableViewStyleSheet(cxStyleRepository1, "GridTableViewStyleSheetMaple");
    maple->Content = cxStyle1;
    maple->ContentEven = cxStyle2;
    maple->ContentOdd = cxStyle3;
    maple->Inactive = cxStyle8;
    maple->Selection = cxStyle11;
    // createList hands this sheet to the view, so createStyles has to run before
    // createDictionaryPage.
    GridTableViewStyleSheetMaple = maple;
}

void TFrmZelto::createDictionaryPage() {
    // Made without a parent; the page control takes it over in addWidget below. The toolbars, list
    // and meaning panel are then built with this page as their parent, so it must exist first.
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName("cxTabSheet1");
    cxTabSheet1->setWindowTitle("Uygulama");
    cxPageControl1->addWidget(cxTabSheet1);
    auto* layout = new QVBoxLayout(cxTabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    createToolbars();
    layout->addWidget(dxBarDockControl1);

    cxSplitter1 = new QSplitter(Qt::Horizontal, cxTabSheet1);
    cxSplitter1->setObjectName("cxSplitter1");
    cxSplitter1->setHandleWidth(8);
    // Neither pane can be dragged down to nothing, which would leave the list or the meaning out
    // of sight.
    cxSplitter1->setChildrenCollapsible(false);
    createList();
    createMeaningPanel();
    cxSplitter1->addWidget(cxGrid1);
    cxSplitter1->addWidget(Panel1);
    // Width gained by enlarging the window goes to the list; the meaning panel keeps its own until
    // the handle is moved.
    cxSplitter1->setStretchFactor(0, 1);
    cxSplitter1->setStretchFactor(1, 0);
    // 327 and 217 add up to 544, the width placeAtScreenCentre gives the window. QSplitter fits
    // the pair to the space really left beside the 8-pixel handle.
    cxSplitter1->setSizes({327, 217});
    layout->addWidget(cxSplitter1, 1);

    createStatusBar();
    layout->addWidget(dxStatusBar1);
    setTabOrder(cxGrid1, cxDBMemo1);
}

void TFrmZelto::createToolbars() {
    dxBarManager1 = new TdxBarManager(this, "dxBarManager1");
    dxBarDockControl1 = new TdxBarDockControl(cxTabSheet1, "dxBarDockControl1", dxBarManager1);
    dxBarDockControl1->setFixedHeight(40);

    dxBarStatic1 = new TdxBarStatic(this, "dxBarStatic1");
    dxBarStatic1->setIcon(glyph("ara"));
    dxBarStatic1->setText("Ara");
    dxBarStatic1->setToolTip("Ara");
    // Has no parent yet: the toolbar's addWidget below takes ownership of it.
    EdtSearch = new TdxBarEdit(nullptr, "EdtSearch");
    EdtSearch->setToolTip("New Item");
    EdtSearch->setFixedWidth(156);
    // Tab passes the box by. Besides a click, the way into it is FocusSearchBox, which opens its
    // editor.
    EdtSearch->setFocusPolicy(Qt::ClickFocus);

    SearchBar = new QToolBar("Arama Araç Çubuğu");
    SearchBar->setObjectName("SearchBar");
    SearchBar->addAction(dxBarStatic1);
    // The text goes to the action that addWidget returns, not into the search box itself.
    SearchBar->addWidget(EdtSearch)->setText("New Item");

    BtnFirst = largeButton(this, "BtnFirst", "İlk", "ilk");
    BtnPrev = largeButton(this, "BtnPrev", "Önceki", "onceki");
    BtnNext = largeButton(this, "BtnNext", "Sonraki", "sonraki");
    BtnLast = largeButton(this, "BtnLast", "Son", "son");
    BtnRefresh = largeButton(this, "BtnRefresh", "Güncelle", "guncelle");
    BtnAbout = largeButton(this, "BtnAbout", "Hakkında", "hakkinda");
    NavigationBar = new QToolBar("Navigasyon Araç Çubuğu");
    NavigationBar->setObjectName("NavigationBar");
    NavigationBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    NavigationBar->addActions({BtnFirst, BtnPrev, BtnNext, BtnLast, BtnRefresh});
    NavigationBar->addSeparator();
    NavigationBar->addAction(BtnAbout);

    for (QToolBar* bar : {SearchBar, NavigationBar}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize({16, 16});
        dxBarDockControl1->AddBar(bar);
    }
}

void TFrmZelto::createList() {
    DGGridDBTView = new TcxGridDBTableView(this, "DGGridDBTView");
    DGGridDBTView->setDataSource(DataSource1);
    DGGridDBTView->setStyles(GridTableViewStyleSheetMaple);
    DGGridDBTViewKELIME = new TcxGridDBColumn(DGGridDBTView, "DGGridDBTViewKELIME");
    DGGridDBTViewKELIME->FieldName = DictionarySchema::kHeadwordColumn;
    // For searching, only being sorted at all counts: EdtSearchKeyUp looks in each column whose
    // order is not soNone.
    DGGridDBTViewKELIME->SortOrder = TcxDataSortOrder::soDescending;
    // Must never be empty, since EdtSearchKeyUp falls back on the first column when none is
    // sorted.
    DGGridDBTView->Columns = {DGGridDBTViewKELIME};
    cxGrid1Level1 = new TcxGridLevel(this, "cxGrid1Level1");
    cxGrid1Level1->GridView = DGGridDBTView;

    cxGrid1 = new TcxGrid(cxTabSheet1, "cxGrid1");
    cxGrid1->setLevel(cxGrid1Level1);
    dxBarPopupMenu1 = new QMenu(this);
    dxBarPopupMenu1->setObjectName("dxBarPopupMenu1");
    // Gets its handler later, in bindEvents, together with the toolbar's buttons.
    dxBarButton3 = dxBarPopupMenu1->addAction("Kopyala");
    dxBarButton3->setObjectName("dxBarButton3");
    dxBarButton3->setToolTip("Kopyala");
    cxGrid1->setPopupMenu(dxBarPopupMenu1);
}

void TFrmZelto::createMeaningPanel() {
    Panel1 = new QFrame(cxTabSheet1);
    Panel1->setObjectName("Panel1");
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 1, 1, 1);
    layout->setSpacing(1);
    cxDBLabel1 = new TcxDBLabel(Panel1, "cxDBLabel1");
    // Label and memo are bound to the same source as the list, so all three show the same current
    // row without code here to keep them in step.
    cxDBLabel1->setDataBinding(DataSource1, DictionarySchema::kHeadwordColumn);
    cxDBLabel1->setAlignment(Qt::AlignCenter);
    cxDBLabel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    cxDBLabel1->setFont(designFont("Verdana", 8, true));
    cxDBLabel1->setFixedHeight(21);
    cxDBMemo1 = new TcxDBMemo(Panel1, "cxDBMemo1");
    cxDBMemo1->setDataBinding(DataSource1, DictionarySchema::kMeaningColumn);
    layout->addWidget(cxDBLabel1);
    layout->addWidget(cxDBMemo1, 1);
}

void TFrmZelto::createStatusBar() {
    dxStatusBar1 = new QStatusBar(cxTabSheet1);
    dxStatusBar1->setObjectName("dxStatusBar1");
    dxStatusBar1->setFont(pixelFont("Verdana", 9));
    dxStatusBar1->setFixedHeight(20);
    dxStatusBar1->setSizeGripEnabled(true);
    StatusTextPanel = new QLabel("Zelto", dxStatusBar1);
    KeyboardStatePanel = new TdxStatusBarKeyboardStatePanel(dxStatusBar1);
    dxStatusBar1->addWidget(StatusTextPanel, 1);
    // Permanent widgets sit at the right end and stay visible while a temporary message covers the
    // ordinary ones.
    dxStatusBar1->addPermanentWidget(KeyboardStatePanel);
}

void TFrmZelto::createAboutPage() {
    const QColor pageColour = ColorFromBgr(kMapleLight);
    const QFont verdana = designFont("Verdana", 8);
    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName("cxTabSheet2");
    cxTabSheet2->setWindowTitle("Program Hakkında");
    setColours(cxTabSheet2, QPalette::Window, pageColour, Qt::black);
    cxPageControl1->addWidget(cxTabSheet2);
    auto* layout = new QVBoxLayout(cxTabSheet2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = new QFrame(cxTabSheet2);
    Panel2->setObjectName("Panel2");
    Panel2->setFixedHeight(41);
    auto* top = new QHBoxLayout(Panel2);
    top->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(Panel2);
    Image1->setObjectName("Image1");
    // Asking with the window's pixel ratio gives a picture of 32 logical pixels that stays sharp
    // on a scaled display: at a ratio of 2 it holds up to 64 by 64 device pixels.
    Image1->setPixmap(glyph("zelto").pixmap(QSize(32, 32), devicePixelRatioF()));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFixedSize(32, 41);
    cxLabel1 = new QLabel("Zelto", Panel2);
    cxLabel1->setObjectName("cxLabel1");
    cxLabel1->setAlignment(Qt::AlignCenter);
    cxLabel1->setFont(designFont("Tahoma", 10, true));
    top->addWidget(Image1);
    top->addWidget(cxLabel1, 1);

    Memo1 = new QPlainTextEdit(cxTabSheet2);
    Memo1->setObjectName("Memo1");
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of being taken by the text, which would trap
    // keyboard users in it.
    Memo1->setTabChangesFocus(true);
    setColours(Memo1, QPalette::Base, ColorFromBgr(kMapleCream), Qt::black);
    Memo1->setPlainText(AboutLines().join('\n'));

    Panel3 = new QFrame(cxTabSheet2);
    Panel3->setObjectName("Panel3");
    Panel3->setFixedHeight(41);
    auto* bottom = new QHBoxLayout(Panel3);
    bottom->setContentsMargins(8, 5, 14, 8);
    bottom->setSpacing(7);
    cxLabel2 = new QLabel("Öneri ve istekleriniz için:", Panel3);
    cxLabel2->setObjectName("cxLabel2");
    cxLabel2->setFont(verdana);
    cxLabel2->setFixedSize(137, 17);
    cxHyperLinkEdit1 = new TcxHyperLinkEdit(Panel3, "cxHyperLinkEdit1");
    cxHyperLinkEdit1->setText(kContactAddress);
    QFont link = verdana;
    link.setUnderline(true);
    cxHyperLinkEdit1->setFont(link);
    cxHyperLinkEdit1->setFixedSize(121, 17);
    // Given the page's own background, so the edit looks like a line of text on the page and not
    // like an entry field.
    setColours(cxHyperLinkEdit1, QPalette::Base, pageColour, TcxHyperLinkEdit::kLinkColour);
    BtnOK = new QPushButton(glyph("tamam"), "Tamam", Panel3);
    BtnOK->setObjectName("BtnOK");
    BtnOK->setFixedSize(89, 28);
    // Qt lets a default button answer Enter only inside a QDialog. In this window the property
    // gives the look, and keyPressEvent does the pressing.
    BtnOK->setDefault(true);
    bottom->addWidget(cxLabel2);
    bottom->addWidget(cxHyperLinkEdit1);
    bottom->addStretch(1);
    bottom->addWidget(BtnOK);

    layout->addWidget(Panel2);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Panel3);
    // Tab runs from the button to the link and then to the text, against the order in which they
    // stand on the page.
    setTabOrder(BtnOK, cxHyperLinkEdit1);
    setTabOrder(cxHyperLinkEdit1, Memo1);
}

void TFrmZelto::bindEvents() {
    // The inner lambda copies button and handler, as it is called long after bindEvents has
    // returned. The button is passed on as the handler's sender.
    const auto click = [this](QAction* button, void (TFrmZelto::*handler)(QObject*)) {
        connect(button, &QAction::triggered, this,
                Reported([this, button, handler] { (this->*handler)(button); }));
    };
    click(BtnFirst, &TFrmZelto::BtnFirstClick);
    click(BtnPrev, &TFrmZelto::BtnPrevClick);
    click(BtnNext, &TFrmZelto::BtnNextClick);
    click(BtnLast, &TFrmZelto::BtnLastClick);
    click(BtnRefresh, &TFrmZelto::BtnRefreshClick);
    click(BtnAbout, &TFrmZelto::BtnAboutClick);
    click(dxBarButton3, &TFrmZelto::dxBarButton3Click);
    connect(BtnOK, &QPushButton::clicked, this, Reported([this] { BtnOKClick(BtnOK); }));
    connect(EdtSearch, &TdxBarEdit::KeyUp, this, Reported([this](QKeyEvent* key) {
                EdtSearchKeyUp(EdtSearch, key->key(), key->modifiers());
            }));
    connect(DataSource1, &TDataSource::DataChange, this,
            Reported([this] { DataSource1DataChange(DataSource1); }));

    connect(EdtSearch, &TdxBarEdit::EditorClosed, this, [this] {
        QWidget* target = lastOtherFocus_;
        // isVisibleTo(this) asks whether the control would show if the window did. A control on
        // the page not in front fails this, and the page control gets the focus instead; a window
        // hidden in the tray does not change the answer.
        if (!target || !target->isVisibleTo(this)) target = cxPageControl1;
        target->setFocus(Qt::OtherFocusReason);
    });
    connect(qApp, &QApplication::focusChanged, this, &TFrmZelto::focusChanged);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TFrmZelto::focusWindowChanged);
}

// Called from the constructor, where the frame's size may still count as zero, and again at the
// first expose, which also sets the size anew.
void TFrmZelto::placeAtScreenCentre() {
    resize(544, 320);
    // The frame is centred, title bar and borders included. Their size is known only once
    // the window manager has framed the window: the first expose places it again.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // move() places the outer frame, hence the outer size. With a 30-pixel title bar and 4-pixel
    // borders the frame is 552 by 354; on a free area of 1920 by 1040 it goes to (684, 343) from
    // the area's corner.
    move(screen.topLeft() +
         QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
}

bool TFrmZelto::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        // Only the first expose counts. Left in place, the filter would move the window back to
        // the centre each time it was uncovered.
        watched->removeEventFilter(this);
        placeAtScreenCentre();
        QTimer::singleShot(kPrepareErrorReportMs, this, &PrepareErrorReport);
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmZelto::focusChanged(QWidget*, QWidget* now) {
    // Remembers where the focus should go when the search box closes its editor, so the box itself
    // is left out, and so are controls of other windows. A null widget, as when the program loses
    // the focus, keeps the last one.
    if (now && now != EdtSearch && now->window() == this) lastOtherFocus_ = now;
}

void TFrmZelto::focusWindowChanged(QWindow* window) {
    if (!window) return;  // another application: FormActivate is not for coming back from it
    // True for the window's first focus and on coming back from the customize dialog. Returning
    // from another application or a message box leaves the focus where the user had it.
    if (window == windowHandle() && (!activated_ || lastFocusWasCustomize_)) {
        activated_ = true;
        FormActivate(this);
    }
    // Noted only after the test above, which needs the state from the previous change. The early
    // return for a null window keeps it too: going from the dialog to another application and then
    // to this window still counts as coming from the dialog.
    const QWidget* customize = dxBarManager1->CustomizeDialog();
    lastFocusWasCustomize_ = customize && window == customize->windowHandle();
}

void TFrmZelto::FocusSearchBox() { EdtSearch->FocusEditor(); }

void TFrmZelto::FormCreate(QObject*) {
    try {
        TcxGrid::NoDataToDisplayText = QString();
        // Connected already when the read begun ahead could open the file.
        MyConnection->Open();
        dbdata->Open();
        // Reached only with the table open. A dictionary that could not be opened is not watched
        // from here; the refresh button looks for it again.
        followDictionary();
        cxPageControl1->setActivePageIndex(0);
        FocusSearchBox();
    } catch (const std::exception&) {
        showDictionaryMissing();
    }
}

void TFrmZelto::showDictionaryMissing() {
    QStringList folders;
    for (const QString& folder : dictionaryFolders_) folders << QDir::toNativeSeparators(folder);
    ShowMessageBox(QString(kDictionaryMissing) + '\n' + kFoldersTried + folders.join(", "));
}

// Opens nothing itself; that is left to OpenAhead and FormCreate. BtnRefreshClick searches the
// folders again but keeps the password set here.
void TFrmZelto::configureConnection() {
    MyConnection->setDatabasePassword(DatabasePassword());
    MyConnection->setDataSource(findInFolders(dictionaryFolders_, kDictionaryFileName));
}

void TFrmZelto::FormActivate(QObject*) { FocusSearchBox(); }

void TFrmZelto::BtnFirstClick(QObject*) { dbdata->First(); }
void TFrmZelto::BtnPrevClick(QObject*) { dbdata->Prior(); }
void TFrmZelto::BtnNextClick(QObject*) { dbdata->Next(); }
void TFrmZelto::BtnLastClick(QObject*) { dbdata->Last(); }

void TFrmZelto::BtnRefreshClick(QObject*) {
    // The failure is remembered and reported last, so that the controls are brought up to date
    // whether or not the reload worked.
    bool failed = false;
    try {
        // A file put into one of the folders since counts too.
        MyConnection->setDataSource(findInFolders(dictionaryFolders_, kDictionaryFileName));
        dbdata->Refresh();
        followDictionary();
    } catch (const std::exception&) {
        failed = true;
    }
    // Before the box: its loop repaints the list, which must not read a closed table.
    dataSetActiveChanged();
    if (failed) showDictionaryMissing();
}

// Signals from the watch only start a timer, and the reload waits for its timeout. A file being
// copied in signals many times, and reading it at the first signal could meet half a file.
void TFrmZelto::watchDictionary() {
    dictionaryWatcher_ = new QFileSystemWatcher(this);
    dictionaryQuiet_ = new QTimer(this);
    dictionaryQuiet_->setSingleShot(true);
    dictionaryQuiet_->setInterval(kDictionaryQuietMs);
    // start() on a running timer begins the interval again. Changes at 0, 200 and 400 ms thus lead
    // to one timeout, counted from the last, as long as the interval is longer than 200 ms.
    const auto changing = [this] { dictionaryQuiet_->start(); };
    connect(dictionaryWatcher_, &QFileSystemWatcher::fileChanged, this, changing);
    connect(dictionaryWatcher_, &QFileSystemWatcher::directoryChanged, this, changing);
    connect(dictionaryQuiet_, &QTimer::timeout, this, Reported([this] { dictionaryChanged(); }));
}

void TFrmZelto::followDictionary() {
    // A file deleted or renamed over drops out of the watch; the folder's sees the next one.
    const QFileInfo file(MyConnection->dataSource());
    // May be called any number of times: paths already watched are skipped, and one that does not
    // exist at the moment is left for a later call.
    const QStringList watched = dictionaryWatcher_->files() + dictionaryWatcher_->directories();
    for (const QString& path : {file.absoluteFilePath(), file.absolutePath()})
        if (!watched.contains(path) && QFileInfo::exists(path)) dictionaryWatcher_->addPath(path);
}

// Watches again first, since the change may have been a replacement that ended the watch on the
// file. The folder also signals for files that are not the dictionary; FileChanged keeps those
// from causing a reload.
void TFrmZelto::dictionaryChanged() {
    followDictionary();
    if (dbdata->FileChanged()) BtnRefreshClick(BtnRefresh);
}

// A reload can leave the table open on other data or closed, so the list and both bound controls
// are told directly.
void TFrmZelto::dataSetActiveChanged() {
    DGGridDBTView->DataSetActiveChanged();
    cxDBLabel1->DataSetChanged();
    cxDBMemo1->DataSetChanged();
}

void TFrmZelto::BtnAboutClick(QObject*) { cxPageControl1->setActivePageIndex(1); }
void TFrmZelto::BtnOKClick(QObject*) { cxPageControl1->setActivePageIndex(0); }

void TFrmZelto::dxBarButton3Click(QObject*) {
    QGuiApplication::clipboard()->setText(dbdata->FieldByName(DictionarySchema::kHeadwordColumn) +
                                          '\n' +
                                          dbdata->FieldByName(DictionarySchema::kMeaningColumn));
}

// The arguments are not used: the text is read from the box. LookupForeignText relies on this when
// it calls with null and zero, and on found_ being set by the time the call returns.
void TFrmZelto::EdtSearchKeyUp(QObject*, int, Qt::KeyboardModifiers) {
    const TLocateOptions options = TLocateOption::CaseInsensitive | TLocateOption::PartialKey;
    bool searched = false;
    found_ = false;
    for (const TcxGridDBColumn* column : DGGridDBTView->Columns) {
        if (column->SortOrder == TcxDataSortOrder::soNone) continue;
        searched = true;
        // The |= runs Locate for each sorted column even after a hit, where || would stop at the
        // first; found_ ends up true if one of them matched.
        found_ |= dbdata->Locate(column->FieldName, EdtSearch->CurrentText(), options);
    }
    if (!searched)
        found_ = dbdata->Locate(DGGridDBTView->Columns.first()->FieldName, EdtSearch->CurrentText(),
                                options);
    EdtSearch->MarkNotFound(!found_);
}

void TFrmZelto::DataSource1DataChange(QObject*) {
    // Where the file's watch sees nothing (some network shares), moving finds the change.
    if (dbdata->FileChanged()) dictionaryQuiet_->start();
    // Each button set once to where it ends: one set off and on again repaints for nothing.
    const bool bof = dbdata->Bof(), eof = dbdata->Eof();
    BtnFirst->setEnabled(!bof);
    BtnPrev->setEnabled(!bof);
    BtnNext->setEnabled(!eof);
    BtnLast->setEnabled(!eof);
    // Stays on in every state, as it is how the user gets a missing or changed dictionary loaded.
    BtnRefresh->setEnabled(true);
}

void TFrmZelto::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The show event of the window's design: once, when it first shows; coming back from
    // the tray is a restore.
    if (!shown_) {
        shown_ = true;
        // The native window exists by the time of the show event, which it may not in the
        // constructor. eventFilter waits on it for the first expose and then removes itself.
        windowHandle()->installEventFilter(this);
        FormShow(this);
    }
}

void TFrmZelto::closeEvent(QCloseEvent* event) { WMSysCommand(event); }

void TFrmZelto::FormShow(QObject*) {
    // showEvent calls this once, so Alt+Shift+F9 is claimed a single time and stays claimed while
    // the window is hidden in the tray. A refusal is reported and the program goes on without the
    // key.
    if (!Hotkey->registerHotkey(kLookupHotkey,
                                QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F9)))
        ShowMessageBox(kHotkeyTaken);
    FocusSearchBox();
}

// Called from the destructor, not when the window goes to the tray: the lookup key has to work
// just then.
void TFrmZelto::FormHide(QObject*) { Hotkey->unregisterHotkey(kLookupHotkey); }

void TFrmZelto::WMHotKey(int id) {
    // The foreground application gets its focus back a moment after the key's grab ends.
    if (id == kLookupHotkey) FocusReturn->await();
}

// The answer comes through the callback. awaitFurther is asked only when the capture failed in
// passing; if it agrees to wait, this answer is dropped, and the next settled signal starts a new
// request.
void TFrmZelto::GetForeignFocus() {
    // The window goes on meanwhile; a key pressed again before the answer asks anew.
    ForeignText->requestFocusedText(Reported([this](const TCaptureResult& captured) {
        // The application is still handing its focus back: what holds it has nothing to read.
        if (captured.failedWith(TCaptureFailure::FocusInPassing) &&
            FocusReturn->awaitFurther(kFocusPassingBoundMs))
            return;
        // Also reached when the capture failed for another reason or the further wait was refused.
        // The text is then searched as it is, and the window still comes forward.
        LookupForeignText(captured.text());
    }));
}

void TFrmZelto::LookupForeignText(const QString& captured) {
    const QString word = LookupText::asWord(captured);
    // The search reads its text from the box, so the word has to be stored there before
    // EdtSearchKeyUp is called.
    EdtSearch->setStoredText(word);
    EdtSearchKeyUp(nullptr, 0, {});
    // A suffix written after a name (Ankara'da) begins no headword: the name is looked up.
    if (const QString stem = LookupText::stemOf(word); !found_ && !stem.isEmpty()) {
        // For Ankara'da, a first search without a match is followed by one for Ankara. The box
        // keeps the stem even if that is not found either; with an empty stem it keeps the whole
        // word, marked as not found.
        EdtSearch->setStoredText(stem);
        EdtSearchKeyUp(nullptr, 0, {});
    }
    // The result shows only on the dictionary page.
    cxPageControl1->setActivePageIndex(0);
    bringToFront();
    FocusSearchBox();
    // For a window hidden in the tray this is the step that shows it: AppEventsRestore calls
    // show() and focuses the search box again.
    AppEvents->Restore();
}

void TFrmZelto::bringToFront() {
    if (isMinimized()) showNormal();
    bringWindowToFront(this);
}

void TFrmZelto::Gster1Click(QObject*) {
    AppEvents->Restore();
    bringToFront();
}

// Goes through AppEvents instead of calling hide(), so that AppEventsMinimize can keep the taskbar
// entry where there is no tray.
void TFrmZelto::Gizle1Click(QObject*) { AppEvents->Minimize(); }

void TFrmZelto::k1Click(QObject*) {
    // Must be set before close(), which runs closeEvent before it returns. Otherwise a docked tray
    // would turn the exit into a minimize.
    ending_ = true;
    close();
}

void TFrmZelto::RxTrayIcon1DblClick(QObject*) {
    Gster1Click(RxTrayIcon1);
    AppEvents->Restore();
}

// Only a window that is both minimized and hidden needs help. showMinimized() gives it a taskbar
// entry without opening it over the user's work.
void TFrmZelto::RxTrayIcon1DockChanged(QObject*) {
    // The tray the window was hidden into has gone: the taskbar is the way back now.
    if (!TRxTrayIcon::Docked() && AppEvents->Minimized() && !isVisible()) showMinimized();
}

void TFrmZelto::AppEventsMinimize(QObject*) {
    // Without a tray the taskbar entry is the only way back: the window stays minimized.
    if (TRxTrayIcon::Docked()) hide();
}

void TFrmZelto::AppEventsRestore(QObject*) {
    show();
    FocusSearchBox();
}

void TFrmZelto::WMSysCommand(QCloseEvent* Message) {
    // Without a tray a hidden window could only come back through the lookup key.
    if (!ending_ && TRxTrayIcon::Docked()) {
        // Ignoring the event keeps the window from closing; Minimize() then has it hidden by
        // AppEventsMinimize.
        Message->ignore();
        AppEvents->Minimize();
        return;
    }
    Message->accept();
    // Ends the event loop itself, so the exit does not depend on Qt's rule about the last window
    // closed.
    QCoreApplication::exit(0);
}

// The correction is queued because the state change is still being delivered at this point. It
// clears the maximized bit alone and leaves the other state bits as they are.
void TFrmZelto::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // No maximize button, and no maximizing by other means either (a window manager may
    // still offer it, e.g. on a title bar double-click).
    if (event->type() == QEvent::WindowStateChange && isMaximized())
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Qt::WindowMaximized); },
            Qt::QueuedConnection);
}

void TFrmZelto::keyPressEvent(QKeyEvent* event) {
    // "Tamam" is the window's default button: Enter that no control took presses it.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only on the about page, where the button can be seen. On the dictionary page Enter goes on
    // to the base class, so it does not press a button out of sight.
    if (enter && cxPageControl1->currentWidget() == cxTabSheet2) {
        BtnOK->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
