#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/connection.h"
#include "data/datasource.h"
#include "data/table.h"
#include "tests/data/dictionaryfile.h"

// The store's three components wired as the window wires them, over a file in a private
// folder, counting data-change notifications.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() {
        dbdata.setObjectName(QStringLiteral("dbdata"));
        dbdata.setConnection(&MyConnection);
        dbdata.setTableName(QStringLiteral("Zelto"));
        DataSource1.setDataSet(&dbdata);
        QObject::connect(&DataSource1, &TDataSource::DataChange, [this] { ++notifications; });
        path = dir.filePath(QStringLiteral("Zelto.Mdb"));
        configure(QString());
    }

    void configure(const QString& password) {
        MyConnection.setConnectionString(TJetConnection::runTimeConnectionString(password));
        MyConnection.setDataSource(path);
    }

    void openWith(const QStringList& headwords) {
        writeDictionary(path, entriesOf(headwords));
        dbdata.Open();
    }

    QString current() const { return dbdata.FieldByName(QStringLiteral("KELIME")); }

    QTemporaryDir dir;
    QString path;
    TJetConnection MyConnection;
    TJetTable dbdata;
    TDataSource DataSource1;
    int notifications = 0;
};
