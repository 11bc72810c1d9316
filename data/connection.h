#pragma once

#include <QObject>
#include <QString>
#include <memory>

class TJetFile;

// Stands in for the ADO connection with the Jet 4.0 OLE DB provider. It only ever reads:
// the file is opened read-only and shared, never locked, never created.
class TJetConnection : public QObject {
    Q_OBJECT
public:
    explicit TJetConnection(QObject* parent = nullptr);
    ~TJetConnection() override;

    // The six-entry run-time connection string for a given DatabasePassword; values that
    // need it are quoted, so no password can add or change an entry.
    static QString runTimeConnectionString(const QString& databasePassword);

    QString ConnectionString() const;
    void setConnectionString(const QString& connectionString);
    // The provider property "Data Source": the database file's path.
    void setDataSource(const QString& path);
    QString dataSource() const;

    // Connected := true. Checks the provider, the file and the database password; throws
    // EZeltoError with a plain message (never the password) on failure.
    void Open();
    void Close();
    bool Connected() const;

    // Opens the data source afresh with the connection's settings, as every table open does,
    // so a file replaced on disk is seen. Throws like Open.
    std::unique_ptr<TJetFile> openFile() const;

private:
    QString connectionString_;
    QString dataSource_;
    bool connected_ = false;
};
