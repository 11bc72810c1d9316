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

QString TJetConnection::ConnectionString() const { return connectionString_; }

void TJetConnection::setConnectionString(const QString& connectionString) {
    connectionString_ = connectionString;
}

void TJetConnection::setDataSource(const QString& path) { dataSource_ = path; }

QString TJetConnection::dataSource() const { return dataSource_; }

std::unique_ptr<TJetFile> TJetConnection::openFile() const {
    const auto entries = ConnectionString::parse(connectionString_);
    if (ConnectionString::value(entries, kProviderKey).compare(kProvider, Qt::CaseInsensitive) != 0)
        throw EZeltoError(QStringLiteral("Provider cannot be found"));
    if (dataSource_.isEmpty()) throw EZeltoError(QStringLiteral("No database file is given"));
    return std::make_unique<TJetFile>(dataSource_, ConnectionString::value(entries, kPasswordKey));
}

void TJetConnection::Open() {
    openFile();
    connected_ = true;
}

void TJetConnection::Close() { connected_ = false; }

bool TJetConnection::Connected() const { return connected_; }
