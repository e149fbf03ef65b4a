// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Refreshing the translation sources from the code (the target pvo-update-translations) keeps every
// translation they hold: texts still in the code keep theirs, texts that left it stay as vanished
// entries. Runs the target's own command on copies of the sources.
#include "test_environment.h"
#include "ts_file.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Entry
{
    QString translation;
    QString type;
};

using Entries = QMap<QPair<QString, QString>, Entry>;

// (context, source) -> translation and its type ("", "unfinished", "vanished", ...).
bool readEntries(const QString& path, Entries* entries)
{
    QList<PvoTest::TsMessage> messages;
    if (!PvoTest::readTsFile(path, &messages).isEmpty())
        return false;
    for (const PvoTest::TsMessage& message : qAsConst(messages))
        entries->insert(qMakePair(message.context, message.source), { message.translation, message.type });
    return true;
}

using PvoTest::translationsSourceDir;

} // namespace

class TestUpdateTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsTranslations_data();
    void keepsTranslations();

private:
    QTemporaryDir m_dir;
    QStringList m_files;
};

void TestUpdateTranslations::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_files = QDir(translationsSourceDir()).entryList({ QStringLiteral("*.ts") }, QDir::Files, QDir::Name);
    QVERIFY(!m_files.isEmpty());

    QStringList copies;
    for (const QString& name : qAsConst(m_files)) {
        QVERIFY(QFile::copy(translationsSourceDir() + QLatin1Char('/') + name, m_dir.filePath(name)));
        copies.append(m_dir.filePath(name));
    }
    const QString error = PvoTest::runLupdate(QStringLiteral(PVO_LUPDATE_COMMAND), copies);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestUpdateTranslations::keepsTranslations_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : qAsConst(m_files))
        QTest::newRow(qPrintable(name)) << name;
}

void TestUpdateTranslations::keepsTranslations()
{
    QFETCH(QString, name);

    Entries before;
    QVERIFY(readEntries(translationsSourceDir() + QLatin1Char('/') + name, &before));
    Entries after;
    QVERIFY(readEntries(m_dir.filePath(name), &after));
    QVERIFY(!before.isEmpty());

    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it->translation.isEmpty())
            continue;
        const QString text = it.key().first + QLatin1String(": ") + it.key().second;
        QVERIFY2(after.contains(it.key()), qPrintable(QStringLiteral("dropped: ") + text));
        QCOMPARE(after.value(it.key()).translation, it->translation);
    }
}

QTEST_GUILESS_MAIN(TestUpdateTranslations)

#include "tst_update_translations.moc"
