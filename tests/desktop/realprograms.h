#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Real Debian programs as the foreign application of a lookup, on the private display.
// Each starts with a home of its own (no settings of an earlier run) and counts as ready
// once its window is the active one; it ends, with every process it started, with the
// handle. Input reaches it as a user's does: keys and clicks through XTest (xdotool).
class TRealProgram {
public:
    // windowName: a pattern of the title of its main window.
    TRealProgram(const QString& program, const QStringList& arguments, const QString& windowName,
                 const QStringList& environment = {});
    ~TRealProgram();
    TRealProgram(const TRealProgram&) = delete;
    TRealProgram& operator=(const TRealProgram&) = delete;

    bool ready() const { return !window_.isEmpty(); }
    QString window() const { return window_; }
    QString home() const { return home_.path(); }

    // xdotool key names, pressed one after another.
    void keys(const QStringList& names) const;
    void type(const QString& text) const;
    // A double click of the first button, in the window's own coordinates.
    void doubleClick(QPoint at) const;

private:
    QTemporaryDir home_;
    QProcess process_;
    QString window_;
};

using TRealProgramPtr = std::unique_ptr<TRealProgram>;

// A plain text file's content, written for a program to open.
QString writeTextFile(const QString& dir, const QString& name, const QByteArray& content);

// Mousepad (GTK 3, GtkSourceView) with the file open, the caret at its start.
TRealProgramPtr startMousepad(const QString& file);
// xfce4-terminal (VTE, GTK 3) without menu or tool bar, its shell showing shown on the first
// line and then the prompt "$ " (no other text: the prompt holds no word).
TRealProgramPtr startXfce4Terminal(const QString& shown);
// xterm (no accessibility) in the "fixed" font (6 by 13 pixels), its shell as above.
TRealProgramPtr startXterm(const QString& shown);
// LibreOffice Writer through its GTK 3 back end with the file open.
TRealProgramPtr startLibreOfficeWriter(const QString& file);
