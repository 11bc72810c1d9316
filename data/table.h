#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <future>
#include <map>
#include <memory>
#include <vector>

class EZeltoError;
class TJetConnection;
class TJetFile;
class TTextIndex;

enum class TLocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// Stands in for the ADO table: a static, read-only cursor over one table in storage order.
// Every operation but Open and Refresh throws "<name>: Cannot perform this operation on a
// closed dataset" on a closed table.
class TJetTable : public QObject {
    Q_OBJECT
public:
    explicit TJetTable(QObject* parent = nullptr);
    ~TJetTable() override;

    void setConnection(TJetConnection* connection);
    void setTableName(const QString& name);

    void Open();  // connects the connection when needed; cursor on the first row
    // Starts Open's reading of the connection's file on a thread of its own, for a caller
    // with other work meanwhile, connecting the connection when needed: the next Open takes
    // what it read, or meets its failure.
    // Close drops it; the connection's settings must not change before that Open.
    void OpenAhead();
    void Close();    // no notification
    void Refresh();  // Close, then Open again from the file on disk

    bool Active() const;
    bool Bof() const;
    bool Eof() const;

    void First();
    void Prior();
    void Next();
    void Last();
    bool Locate(const QString& fieldName, const QString& text, TLocateOptions options);

    // Grid mode: the list reads rows on demand and moves the cursor itself.
    int RecordCount() const;
    int RecNo() const;                // 0-based index of the current row, -1 when empty
    void MoveTo(int row);             // flags cleared; notifies when the row changes
    QString headword(int row) const;  // KELIME of any row, cheap
    // The list's incremental search: the first row, counting from row `from` forward and
    // wrapping round, whose KELIME begins with the text folded as Locate folds (an empty text
    // finds an empty KELIME); -1 when none. A search in the sorted index, not over the rows.
    int findHeadword(const QString& text, int from) const;

    // The current row's value of a field (names without regard to case); memos whole. Throws
    // when the file changed on disk since the table read it.
    QString FieldByName(const QString& fieldName) const;

    // Whether the file on disk is no longer the one the open table was read from: written
    // over in place, cut short, or another file put at its path. A file deleted is no change,
    // as the one open still reads whole. The table then reads no more rows from it; Refresh
    // reads the new one.
    bool FileChanged() const;

signals:
    // Fires on open and on every change of the current row or re-read; never on close or
    // on a failed open.
    void DataChange();

private:
    struct TRead;
    // Open's work on the file, which may run on any thread: the table's checks, its rows'
    // places and the headword index.
    std::unique_ptr<TRead> read(std::unique_ptr<TJetFile> file) const;
    QString named(const QString& message) const;
    EZeltoError fileChanged() const;
    void checkActive() const;
    void checkRow(int row) const;
    void checkUnchanged() const;
    // Makes the row current with the given flags and notifies.
    void setCurrent(int row, bool bof, bool eof);
    const TTextIndex* indexFor(int column);

    TJetConnection* connection_ = nullptr;
    QString tableName_;
    bool active_ = false;
    bool bof_ = true;
    bool eof_ = true;
    int current_ = -1;
    mutable QStringList values_;  // the fields of row valuesRow_, read on demand
    mutable int valuesRow_ = -1;
    std::unique_ptr<TJetFile> file_;
    std::vector<quint32> locations_;  // each row's place in the file
    int headwordColumn_ = -1;
    std::map<int, std::unique_ptr<TTextIndex>> indexes_;  // by column; the headword's at open
    std::future<std::unique_ptr<TRead>> ahead_;
};
