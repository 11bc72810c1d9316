#pragma once

#include <QLineEdit>
#include <QString>

// The search toolbar's text box. It keeps a stored text; while the user types, its editor
// is open and holds a text of its own. Enter stores the typed text and closes the editor,
// Tab stores it and goes on editing with everything selected; any other end of the editing
// (Escape, the focus moving on, a page switch, another application) drops what was typed.
class TdxBarEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxTextLength = 254;

    TdxBarEdit(QWidget* parent, const QString& name);

    // The editor's text while it is open (at most 254 characters), else the stored text.
    QString CurrentText() const;
    QString StoredText() const { return stored_; }
    // Changes the stored text only; an open editor keeps its own text.
    void setStoredText(const QString& text);
    bool Editing() const { return editing_; }
    // Opens the editor with the stored text, all selected, and gives it the focus; an open
    // editor keeps its text, which becomes selected. A box that does not show stays as it is.
    void FocusEditor();
    // Whether the search for the text the box shows found nothing: the box is tinted as find
    // bars are, until a search finds it or the box shows another text. An empty text is
    // never marked.
    void MarkNotFound(bool notFound);
    bool NotFound() const { return notFound_; }

signals:
    // A key was released while the editor was open (Enter and Escape excepted).
    void KeyUp(QKeyEvent* event);
    // The editor closed while the box still held the focus: the window moves it on.
    void EditorClosed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void openEditor();
    void closeEditor();
    void storeTypedText();
    void showMark();

    QString stored_;
    bool editing_ = false;
    // The click that opens the editor keeps its text all selected: it places no caret and
    // drags no selection.
    bool openedByClick_ = false;
    bool openingClickHeld_ = false;
    bool notFound_ = false;
    QString notFoundText_;
};
