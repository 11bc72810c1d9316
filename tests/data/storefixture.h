#pragma once

#include <gtest/gtest.h>

#include <QFile>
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

    // A new file put in the dictionary's place, as a user replaces one.
    void replaceWith(const QStringList& headwords) {
        const QString replacement = dir.filePath(QStringLiteral("new.mdb"));
        writeDictionary(replacement, entriesOf(headwords));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(replacement, path));
    }

    QString current() const { return dbdata.FieldByName(QStringLiteral("KELIME")); }

    QTemporaryDir dir;
    QString path;
    TJetConnection MyConnection;
    TJetTable dbdata;
    TDataSource DataSource1;
    int notifications = 0;
};
