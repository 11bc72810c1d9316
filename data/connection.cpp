/*
 * Keeps the settings for a Jet database and turns them into opened files. The settings live either
 * in a connection string or in a bare password, and each setter clears the other form. Open checks
 * them by really opening the file and parks the result in opened_, which the next openFile hands
 * over. Changing any setting drops the parked file, so none opened with old settings is handed
 * out.
 */
#include "data/connection.h"

#include "base/error.h"
#include "data/connectionstring.h"
#include "data/jetfile.h"

namespace {

const QString kProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
const QString kProviderKey = QStringLiteral("Provider");
const QString kPasswordKey = QStringLiteral("Jet OLEDB:Database Password");

}  // namespace

TJetConnection::TJetConnection(QObject* parent) : QObject(parent) {}

// Defined here, where TJetFile is complete, as the unique_ptr member needs for deletion.
TJetConnection::~TJetConnection() = default;

QString TJetConnection::runTimeConnectionString(const QString& databasePassword) {
    return ConnectionString::build({
        {kProviderKey, kProvider},
        {QStringLiteral("User ID"), QStringLiteral("Admin")},
        {QStringLiteral("Mode"), QStringLiteral("Share Deny None")},
        {kPasswordKey, databasePassword},
        {QStringLiteral("Jet OLEDB:Engine Type"), QStringLiteral("5")},
        {QStringLiteral("Jet OLEDB:Database Locking Mode"), QStringLiteral("1")},
    });
}

void TJetConnection::setDatabasePassword(const QString& databasePassword) {
    connectionString_.reset();
    databasePassword_ = databasePassword;
    opened_.reset();
}

QString TJetConnection::ConnectionString() const {
    return connectionString_ ? *connectionString_ : runTimeConnectionString(databasePassword_);
}

void TJetConnection::setConnectionString(const QString& connectionString) {
    connectionString_ = connectionString;
    databasePassword_.clear();
    opened_.reset();
}

void TJetConnection::setDataSource(const QString& path) {
    dataSource_ = path;
    opened_.reset();
}

QString TJetConnection::dataSource() const { return dataSource_; }

std::unique_ptr<TJetFile> TJetConnection::openAfresh() const {
    QString password = databasePassword_;
    if (connectionString_) {
        // The string is parsed only now, so a malformed one throws here, not in the setter. A
        // string without a Provider entry is refused like one naming another provider.
        const auto entries = ConnectionString::parse(*connectionString_);
        if (ConnectionString::value(entries, kProviderKey)
                .compare(kProvider, Qt::CaseInsensitive) != 0)
            throw EZeltoError(QStringLiteral("Provider cannot be found"));
        password = ConnectionString::value(entries, kPasswordKey);
    }
    if (dataSource_.isEmpty()) throw EZeltoError(QStringLiteral("No database file is given"));
    return std::make_unique<TJetFile>(dataSource_, password);
}

std::unique_ptr<TJetFile> TJetConnection::openFile() {
    // Moving leaves opened_ null, so a second call opens the file again.
    return opened_ ? std::move(opened_) : openAfresh();
}

void TJetConnection::Open() {
    if (connected_) return;
    // If this throws, connected_ stays false and Open can be tried again.
    opened_ = openAfresh();
    connected_ = true;
}

void TJetConnection::Close() {
    opened_.reset();
    connected_ = false;
}

bool TJetConnection::Connected() const { return connected_; }
