/*
 * Opens a table by gathering its rows' places and the headword index into a TRead, on this thread
 * or ahead on another, then moving that into the members. From then on a row number means the same
 * row in `locations_`, in each index and for the cursor. Cursor moves go through setCurrent, which
 * emits DataChange. Headwords come from memory; other fields, and the index of a further column,
 * are read from the file when first needed, with its stamp compared before and after.
 */
#include "data/table.h"

#include <algorithm>

#include "base/error.h"
#include "data/connection.h"
#include "data/filestamp.h"
#include "data/jetfile.h"
#include "data/jetformat.h"
#include "data/parallel.h"
#include "data/textindex.h"

namespace {

// Past this many threads the open of a table of a million rows grew hardly shorter, by 5% or
// less a thread, for as much processor time a thread as before.
constexpr int kOpenThreadsThatPay = 8;
// Parts of the table's pages a thread of the open takes in turn: a thread slowed down by
// others on its core then holds up a quarter of its share.
constexpr int kPartsPerThread = 4;

}  // namespace

// What read() gives back, kept apart from the table's members so that a read on another thread
// writes none of them.
struct TJetTable::TRead {
    std::unique_ptr<TJetFile> file;
    std::vector<quint32> locations;
    int headwordColumn = -1;
    std::unique_ptr<TTextIndex> index;
};

TJetTable::TJetTable(QObject* parent) : QObject(parent) {}

// `ahead_`, declared last, is destroyed first and waits for a read still running, which uses
// `this` and `tableName_`.
TJetTable::~TJetTable() = default;

void TJetTable::setConnection(TJetConnection* connection) { connection_ = connection; }

void TJetTable::setTableName(const QString& name) { tableName_ = name; }

EZeltoError TJetTable::fileChanged() const {
    return EZeltoError(named(QStringLiteral("The database file changed")));
}

QString TJetTable::named(const QString& message) const {
    return objectName().isEmpty() ? message : objectName() + QStringLiteral(": ") + message;
}

void TJetTable::checkActive() const {
    if (!active_)
        throw EZeltoError(
            named(QStringLiteral("Cannot perform this operation on a closed dataset")));
}

void TJetTable::checkRow(int row) const {
    if (row < 0 || row >= RecordCount())
        throw EZeltoError(named(QStringLiteral("Record %1 does not exist").arg(row)));
}

void TJetTable::OpenAhead() {
    if (active_ || ahead_.valid() || !connection_) return;
    try {
        // Connecting checks the file, and the read takes the file checked.
        if (!connection_->Connected()) connection_->Open();
        // openFile runs in the capture, on the calling thread; only read() runs on the other. It
        // uses the table's name and objectName, so neither may change until the read has ended.
        ahead_ = std::async(std::launch::async, [this, file = connection_->openFile()]() mutable {
            return read(std::move(file));
        });
    } catch (const std::exception&) {
        // Open meets the same failure again, in its own time.
    }
}

void TJetTable::Open() {
    if (active_) return;
    // Taken first: whatever fails below, a read begun for this Open is not left for the next.
    std::future<std::unique_ptr<TRead>> ahead = std::move(ahead_);
    if (!connection_) throw EZeltoError(named(QStringLiteral("Missing connection")));
    if (!connection_->Connected()) connection_->Open();
    // get() waits for a read begun ahead and rethrows its failure here, before the members below
    // change, so a failed Open leaves the table closed.
    const auto table = ahead.valid() ? ahead.get() : read(connection_->openFile());

    file_ = std::move(table->file);
    locations_ = std::move(table->locations);
    headwordColumn_ = table->headwordColumn;
    indexes_.clear();
    // headword and findHeadword look this entry up with at(), so it must exist whenever the table
    // is active.
    indexes_.emplace(headwordColumn_, std::move(table->index));
    valuesRow_ = -1;
    current_ = locations_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = locations_.empty();
    active_ = true;
    emit DataChange();
}

std::unique_ptr<TJetTable::TRead> TJetTable::read(std::unique_ptr<TJetFile> file) const {
    file->openTable(tableName_);
    for (const QLatin1String field :
         {DictionarySchema::kKeyColumn, DictionarySchema::kHeadwordColumn,
          DictionarySchema::kMeaningColumn})
        if (file->columnIndex(field) < 0)
            throw EZeltoError(named(QStringLiteral("Field '%1' not found").arg(field)));
    const auto notText = [&](QLatin1String field) {
        return EZeltoError(named(QStringLiteral("Field '%1' is not a text field").arg(field)));
    };
    const int headword = file->columnIndex(DictionarySchema::kHeadwordColumn);
    if (!file->columns()[headword].isText) throw notText(DictionarySchema::kHeadwordColumn);
    // The meaning is shown as text: a short text or a memo.
    const TJetFile::TColumn& meaning =
        file->columns()[file->columnIndex(DictionarySchema::kMeaningColumn)];
    if (!meaning.isText && !meaning.isMemo) throw notText(DictionarySchema::kMeaningColumn);

    // Each of the scan's parts fills its own piece of the index and of the locations.
    const int threads = std::min(Parallel::cores(), kOpenThreadsThatPay);
    const int parts = threads * kPartsPerThread;
    std::vector<TTextIndex::TPart> pieces(parts);
    std::vector<Parallel::TOwnLines<std::vector<quint32>>> partLocations(parts);
    // A guess at each part's share, as rows need not fall evenly: 100,000 stated rows over 32
    // parts reserve 3126 each.
    const quint32 reserved = file->statedRowCount() / parts + 1;
    for (int part = 0; part < parts; ++part) {
        pieces[part].reserve(reserved);
        partLocations[part].value.reserve(reserved);
    }
    // Location and text are appended in the same call, and both sets of parts are joined in part
    // order below, which is what makes row numbers agree between `locations` and the index.
    file->scanText(headword, parts, threads, [&](int part, quint32 location, QStringView text) {
        partLocations[part].value.push_back(location);
        pieces[part].append(text);
    });
    std::size_t rows = 0;
    for (const auto& part : partLocations) rows += part.value.size();
    // RecordCount and the cursor count rows in an int.
    if (rows > quint32(std::numeric_limits<int>::max()))
        throw EZeltoError(named(QStringLiteral("The table is too large")));
    std::vector<quint32> locations;
    locations.reserve(rows);
    for (auto& part : partLocations) {
        locations.insert(locations.end(), part.value.begin(), part.value.end());
        part.value = {};
    }
    auto index = std::make_unique<TTextIndex>(std::move(pieces));
    // This only starts the sort on a thread of its own: headwords can be read at once, while a
    // search waits for the order.
    index->finish();
    return std::make_unique<TRead>(
        TRead{std::move(file), std::move(locations), headword, std::move(index)});
}

void TJetTable::Close() {
    // Dropping a future from std::async waits for its read to end; the result or failure is
    // discarded.
    ahead_ = {};
    active_ = false;
    bof_ = eof_ = true;
    current_ = -1;
    valuesRow_ = -1;
    values_.clear();
    indexes_.clear();
    locations_ = {};
    headwordColumn_ = -1;
    file_.reset();
}

void TJetTable::Refresh() {
    // The old rows go first, so if Open then throws, the table stays closed.
    Close();
    Open();
}

bool TJetTable::Active() const { return active_; }

bool TJetTable::Bof() const { return bof_; }

bool TJetTable::Eof() const { return eof_; }

void TJetTable::setCurrent(int row, bool bof, bool eof) {
    current_ = row;
    bof_ = bof;
    eof_ = eof;
    emit DataChange();
}

void TJetTable::First() {
    checkActive();
    const bool empty = locations_.empty();
    setCurrent(empty ? -1 : 0, true, empty);
}

void TJetTable::Last() {
    checkActive();
    const bool empty = locations_.empty();
    // With no rows this gives -1, the value for no current row.
    setCurrent(RecordCount() - 1, empty, true);
}

// Bof is set by trying to pass the first row, not by reaching it: from row 1, one call gives row 0
// with Bof clear, a second stays on row 0 and sets Bof, a third does nothing. Next treats the last
// row and Eof likewise.
void TJetTable::Prior() {
    checkActive();
    if (bof_) return;
    if (current_ > 0)
        setCurrent(current_ - 1, false, false);
    else
        setCurrent(current_, true, false);
}

void TJetTable::Next() {
    checkActive();
    if (eof_) return;
    if (current_ + 1 < RecordCount())
        setCurrent(current_ + 1, false, false);
    else
        setCurrent(current_, false, true);
}

const TTextIndex* TJetTable::indexFor(int column) {
    if (auto it = indexes_.find(column); it != indexes_.end()) return it->second.get();
    auto index = std::make_unique<TTextIndex>();
    index->reserve(quint32(locations_.size()));
    std::size_t row = 0;
    checkUnchanged();
    file_->scanText(column, [&](quint32 location, QStringView text) {
        // An extra row, or one at another place than at open, would put the index out of step with
        // `locations_`.
        if (row >= locations_.size() || locations_[row++] != location) throw fileChanged();
        index->append(text);
    });
    checkUnchanged();
    index->finish();
    // Stored only when complete, so after a scan that threw the next search starts afresh.
    return indexes_.emplace(column, std::move(index)).first->second.get();
}

// A miss leaves the cursor alone and emits nothing. A closed table throws, as checkActive stands
// outside the try; a changed file met in indexFor counts as a miss.
bool TJetTable::Locate(const QString& fieldName, const QString& text, TLocateOptions options) {
    checkActive();
    int row = -1;
    try {
        const int column = file_->columnIndex(fieldName);
        if (column < 0 || !file_->columns()[column].isText) return false;
        row = indexFor(column)->find(text, options.testFlag(TLocateOption::PartialKey),
                                     !options.testFlag(TLocateOption::CaseInsensitive));
    } catch (const EZeltoError&) {
        return false;  // a search that cannot run finds nothing
    }
    if (row < 0) return false;
    setCurrent(row, false, false);
    return true;
}

int TJetTable::RecordCount() const {
    checkActive();
    return int(locations_.size());
}

int TJetTable::RecNo() const {
    checkActive();
    return current_;
}

void TJetTable::MoveTo(int row) {
    checkActive();
    checkRow(row);
    if (row == current_) {
        bof_ = eof_ = false;
        return;
    }
    setCurrent(row, false, false);
}

QString TJetTable::headword(int row) const {
    checkActive();
    checkRow(row);
    return indexes_.at(headwordColumn_)->text(row);
}

int TJetTable::findHeadword(const QString& text, int from) const {
    checkActive();
    return indexes_.at(headwordColumn_)->findFrom(text, from);
}

QString TJetTable::FieldByName(const QString& fieldName) const {
    checkActive();
    const int column = file_->columnIndex(fieldName);
    if (column < 0) throw EZeltoError(named(QStringLiteral("Field '%1' not found").arg(fieldName)));
    if (current_ < 0) return QString();
    if (column == headwordColumn_) return headword(current_);
    // The rest of the row, memos above all, is read only when asked for.
    if (valuesRow_ != current_) {
        checkUnchanged();
        QStringList values = file_->readRow(locations_[current_]);
        // Changed while it was read: the values may mix the old file and the new.
        checkUnchanged();
        // Stored only after the second check, so a throw leaves the earlier row's values and
        // `valuesRow_` still matching.
        values_ = std::move(values);
        valuesRow_ = current_;
    }
    return values_.value(column);
}

bool TJetTable::FileChanged() const {
    if (!active_) return false;
    const TFileStamp now = TFileStamp::of(file_->path());
    return now.exists && now != file_->stamp();
}

void TJetTable::checkUnchanged() const {
    if (FileChanged()) throw fileChanged();
}
