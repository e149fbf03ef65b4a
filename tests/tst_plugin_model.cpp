// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The process-wide plugin model: its first values and the configuration app id of every app type.
#include "plugin_model.h"

#include <QThread>
#include <QtTest>

#include <limits>
#include <memory>

#include <unistd.h>

class TestPluginModel : public QObject
{
    Q_OBJECT

private slots:
    void freshModel();
    void appIdForAppType_data();
    void appIdForAppType();
};

// This runs first: nothing in this process has touched the model before. Before init() and in the
// preview the model stands for the lock screen, the process's own user id and no user name.
void TestPluginModel::freshModel()
{
    PluginModel* fromWorker = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&fromWorker] {
        fromWorker = &PluginModel::ref();
    }));
    worker->start();
    QVERIFY(worker->wait(10000));

    PluginModel& model = PluginModel::ref();
    QCOMPARE(fromWorker, &model);
    QCOMPARE(model.currentUser, QString());
    QCOMPARE(model.uid, getuid());
    QCOMPARE(model.appType, 2);
    QCOMPARE(model.getZConfigAppId(), QStringLiteral("org.orvane.kal.lock"));
}

void TestPluginModel::appIdForAppType_data()
{
    QTest::addColumn<int>("appType");
    QTest::addColumn<QString>("appId");

    const QString lock = QStringLiteral("org.orvane.kal.lock");
    const QString greeter = QStringLiteral("org.orvane.kal.lightdm-orvane-greeter");
    QTest::newRow("lock screen") << 2 << lock;
    QTest::newRow("greeter") << 1 << greeter;
    QTest::newRow("0") << 0 << greeter;
    QTest::newRow("3") << 3 << greeter;
    QTest::newRow("-2") << -2 << greeter;
    QTest::newRow("largest int") << std::numeric_limits<int>::max() << greeter;
    QTest::newRow("smallest int") << std::numeric_limits<int>::min() << greeter;
}

void TestPluginModel::appIdForAppType()
{
    QFETCH(int, appType);
    QFETCH(QString, appId);

    PluginModel& model = PluginModel::ref();
    model.appType = appType;
    QCOMPARE(model.getZConfigAppId(), appId);
}

QTEST_GUILESS_MAIN(TestPluginModel)
#include "tst_plugin_model.moc"
