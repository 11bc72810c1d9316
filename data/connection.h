#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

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

    // The run-time settings with this DatabasePassword, kept as they are: the same as
    // setConnectionString(runTimeConnectionString(databasePassword)), with no string between.
    void setDatabasePassword(const QString& databasePassword);
    // The settings as a connection string, built when asked for.
    QString ConnectionString() const;
    // Settings from a connection string, read when the connection opens: a malformed one
    // fails there.
    void setConnectionString(const QString& connectionString);
    // The provider property "Data Source": the database file's path.
    void setDataSource(const QString& path);
    QString dataSource() const;

    // Connected := true; nothing when connected already. Checks the provider, the file and
    // the database password; throws EZeltoError with a plain message (never the password) on
    // failure. The file checked is kept for the next openFile.
    void Open();
    void Close();
    bool Connected() const;

    // The data source opened with the connection's settings: the file Open checked when no
    // table has taken it yet, else the file opened afresh, as every later table open does, so
    // a file replaced on disk is seen. Throws like Open.
    std::unique_ptr<TJetFile> openFile();

private:
    std::unique_ptr<TJetFile> openAfresh() const;

    std::optional<QString> connectionString_;  // else the run-time settings
    QString databasePassword_;
    QString dataSource_;
    bool connected_ = false;
    std::unique_ptr<TJetFile> opened_;  // by Open, for the first openFile
};
