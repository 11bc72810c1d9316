#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "data/dictionaryfolders.h"

class QAction;
class QFileSystemWatcher;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class TAppEvents;
class TDataSource;
class TFocusReturn;
class TForeignText;
class THotkey;
class TJetConnection;
class TJetTable;
class TcxDBLabel;
class TcxDBMemo;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TcxGridLevel;
class TcxGridTableViewStyleSheet;
class TcxHyperLinkEdit;
class TcxPageControl;
class TcxStyle;
class TdxBarDockControl;
class TdxBarEdit;
class TdxBarManager;
class TdxBarStatic;
class TdxStatusBarKeyboardStatePanel;
class TRxTrayIcon;

// The one window of Zelto: the dictionary page (search and navigation toolbars, headword
// list, meaning panel, status bar) and the about page. It owns every component for the whole
// run; the handlers are named after component and event.
class TFrmZelto : public QWidget {
    Q_OBJECT
public:
    // folders: where Zelto.Mdb is looked for, in order; by default the user's and the
    // system's data folders, then the executable's own folder.
    explicit TFrmZelto(const QStringList& folders = dictionaryFolders(ProgramDir()));
    ~TFrmZelto() override;

    static QString ProgramDir();
    static constexpr auto kDictionaryFileName = "Zelto.Mdb";
    static constexpr auto kDictionaryMissing =
        "Zelto.Mdb Dosyasının Bu dosya ile aynı yerde olması gerekiyor";
    // The second line of that box, before the folders tried.
    static constexpr auto kFoldersTried = "Bakılan klasörler: ";
    static constexpr auto kHotkeyTaken = "Alt-Shift-F9 Tuş Kombinasyonu uygulanamıyor";
    static constexpr int kLookupHotkey = 1;
    // A file written over is read again once it has had no change for this long: a copy
    // over it comes in pieces.
    static constexpr int kDictionaryQuietMs = 300;
    // The longest wait after the key for the foreground application's focus to come back:
    // for one that reports nothing, as long as GTK takes; for a change known to be coming
    // (the focus reported lost to the key's grab, Qt still behind the server), long enough
    // for a busy one.
    static constexpr int kFocusReturnBoundMs = 50;
    static constexpr int kFocusLostBoundMs = 500;
    // The longest wait after the key for the focus found passing through to arrive: a busy
    // Firefox may take a second to name its page's field.
    static constexpr int kFocusPassingBoundMs = 2000;
    // After the first paint, once a first key typed at once has had its answer.
    static constexpr int kPrepareErrorReportMs = 1000;

    // Opens the search box's editor with its stored text, all selected, and focuses it; while
    // the box does not show (the about page), nothing changes.
    void FocusSearchBox();

    // Components, in the order of the window's design.
    TcxPageControl* cxPageControl1;
    QWidget* cxTabSheet1;
    QWidget* cxTabSheet2;
    TcxGrid* cxGrid1;
    TcxGridDBTableView* DGGridDBTView;
    TcxGridDBColumn* DGGridDBTViewKELIME;
    TcxGridLevel* cxGrid1Level1;
    QFrame* Panel1;
    TcxDBMemo* cxDBMemo1;
    TdxBarManager* dxBarManager1;
    TdxBarStatic* dxBarStatic1;
    QAction* dxBarButton3;
    TDataSource* DataSource1;
    QObject* cxStyleRepository1;
    TcxStyle* cxStyle1;
    TcxStyle* cxStyle2;
    TcxStyle* cxStyle3;
    TcxStyle* cxStyle4;
    TcxStyle* cxStyle5;
    TcxStyle* cxStyle6;
    TcxStyle* cxStyle7;
    TcxStyle* cxStyle8;
    TcxStyle* cxStyle9;
    TcxStyle* cxStyle10;
    TcxStyle* cxStyle11;
    TcxGridTableViewStyleSheet* GridTableViewStyleSheetMaple;
    QMenu* dxBarPopupMenu1;
    QStatusBar* dxStatusBar1;
    TdxBarDockControl* dxBarDockControl1;
    TJetTable* dbdata;
    TJetConnection* MyConnection;
    TdxBarEdit* EdtSearch;
    TcxDBLabel* cxDBLabel1;
    QSplitter* cxSplitter1;
    QFrame* Panel2;
    QLabel* cxLabel1;
    QLabel* Image1;
    QFrame* Panel3;
    QPushButton* BtnOK;
    QPlainTextEdit* Memo1;
    QAction* BtnAbout;
    QAction* BtnFirst;
    QAction* BtnPrev;
    QAction* BtnNext;
    QAction* BtnLast;
    QAction* BtnRefresh;
    TcxHyperLinkEdit* cxHyperLinkEdit1;
    QLabel* cxLabel2;

    // The two toolbars of dxBarManager1 and the status bar's panels.
    QToolBar* SearchBar;
    QToolBar* NavigationBar;
    QLabel* StatusTextPanel;
    TdxStatusBarKeyboardStatePanel* KeyboardStatePanel;

    // Desktop integration: the tray icon and its menu, the application's minimize and
    // restore, the global lookup key and the capture of another application's control.
    TRxTrayIcon* RxTrayIcon1;
    QMenu* TrayPop;
    QAction* Gster1;
    QAction* Gizle1;
    QAction* k1;
    QAction* N1;
    QAction* Yazar1;
    TAppEvents* AppEvents;
    std::unique_ptr<THotkey> Hotkey;
    std::unique_ptr<TForeignText> ForeignText;
    std::unique_ptr<TFocusReturn> FocusReturn;  // after ForeignText, which it listens to

public slots:
    void FormCreate(QObject* Sender);
    void FormActivate(QObject* Sender);
    void BtnFirstClick(QObject* Sender);
    void BtnPrevClick(QObject* Sender);
    void BtnNextClick(QObject* Sender);
    void BtnLastClick(QObject* Sender);
    void BtnRefreshClick(QObject* Sender);
    void BtnAboutClick(QObject* Sender);
    void BtnOKClick(QObject* Sender);
    void dxBarButton3Click(QObject* Sender);
    void EdtSearchKeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void DataSource1DataChange(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormHide(QObject* Sender);
    void WMHotKey(int id);
    // Asks for the text of the foreground application's focused control, and looks it up
    // when it comes; a failure to read it reaches the error report then.
    void GetForeignFocus();
    // Also what the command line's word and a later start's go through.
    void LookupForeignText(const QString& captured);
    void Gster1Click(QObject* Sender);
    void Gizle1Click(QObject* Sender);
    void k1Click(QObject* Sender);
    void RxTrayIcon1DblClick(QObject* Sender);
    // A tray host has appeared or gone.
    void RxTrayIcon1DockChanged(QObject* Sender);
    void AppEventsMinimize(QObject* Sender);
    void AppEventsRestore(QObject* Sender);
    // Every close command to the window (title bar, Alt+F4, the window menu, a taskbar's
    // close, which X11 cannot tell apart) minimizes instead while a tray runs; only "Çıkış"
    // and the end of the session close it then. Without a tray, closing ends Zelto.
    void WMSysCommand(QCloseEvent* Message);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createDataComponents();
    // The connection's settings: the password from the settings, the first dictionary file
    // found in the folders.
    void configureConnection();
    // The open-failure message, with the folders tried.
    void showDictionaryMissing();
    void createStyles();
    void createDictionaryPage();
    void createToolbars();
    void createList();
    void createMeaningPanel();
    void createStatusBar();
    void createAboutPage();
    void createTray();
    // The global key and the capture it reads the other application's control with.
    void createLookup();
    void endWithSession();
    void bringToFront();
    void bindEvents();
    void placeAtScreenCentre();
    void focusChanged(QWidget* old, QWidget* now);
    void focusWindowChanged(QWindow* window);
    void dataSetActiveChanged();
    // The dictionary's file and its folder, watched so that a file written over, or another
    // put in its place, is read again as "Güncelle" reads it, without waiting for the user.
    void watchDictionary();
    void followDictionary();
    void dictionaryChanged();

    QStringList dictionaryFolders_;
    QFileSystemWatcher* dictionaryWatcher_ = nullptr;
    QTimer* dictionaryQuiet_ = nullptr;
    QWidget* lastOtherFocus_ = nullptr;
    bool lastFocusWasCustomize_ = false;
    bool activated_ = false;
    bool shown_ = false;
    bool ending_ = false;
    bool found_ = false;  // whether the last search found a headword
};
