// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "log_capture.h"
#include "qr_auth_logging.h"
#include "webchannel_client.h"

#include <QtTest>

// The plugin's one category, and what every line of it carries.
class TestQrAuthLogging : public QObject
{
    Q_OBJECT

private slots:
    void categoryNameAndLevels()
    {
        QCOMPARE(QString::fromLatin1(PVO_QR_ATUH().categoryName()),
                 QStringLiteral("org.orvane.kal.shell.qr-auth"));
        QCOMPARE(&PVO_QR_ATUH(), &PVO_QR_ATUH());
    }

    // Quiet by default: info and warnings, debug only with a rule, which also turns it off again.
    void levelsByDefaultAndByRule()
    {
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!PVO_QR_ATUH().isDebugEnabled());
        QVERIFY(PVO_QR_ATUH().isInfoEnabled());
        QVERIFY(PVO_QR_ATUH().isWarningEnabled());
        PvoTest::LogCapture log;
        WebChannelClient client;
        client.authCallback(QVariantMap());
        QCOMPARE(log.messages(QStringLiteral("org.orvane.kal.shell.qr-auth"), QtDebugMsg), QStringList());
        QCOMPARE(log.messages(QStringLiteral("org.orvane.kal.shell.qr-auth"), QtWarningMsg),
                 QStringList { QStringLiteral("Auth state string is empty") });

        QLoggingCategory::setFilterRules(QStringLiteral("org.orvane.kal.shell.qr-auth.debug=true"));
        QVERIFY(PVO_QR_ATUH().isDebugEnabled());
        client.authCallback(QVariantMap());
        QCOMPARE(log.messages(QStringLiteral("org.orvane.kal.shell.qr-auth"), QtDebugMsg).size(), 1);
        QLoggingCategory::setFilterRules(QStringLiteral("org.orvane.kal.shell.qr-auth.debug=false"));
        QVERIFY(!PVO_QR_ATUH().isDebugEnabled());
    }

    // Release builds drop the source context unless the plugin asks to keep it.
    void linesCarryTheirSourceContext()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("org.orvane.kal.shell.qr-auth.debug=true"));
        PvoTest::LogCapture log;
        WebChannelClient client;
        client.authCallback(QVariantMap());

        // The debug line of the received map, then the warning.
        const QList<PvoTest::LogCapture::Entry> entries = log.entries();
        QCOMPARE(entries.size(), 2);
        const PvoTest::LogCapture::Entry& record = entries.constLast();
        QCOMPARE(record.category, QStringLiteral("org.orvane.kal.shell.qr-auth"));
        QCOMPARE(record.message, QStringLiteral("Auth state string is empty"));
        QVERIFY2(record.file.endsWith(QLatin1String("webchannel_client.cpp")), qPrintable(record.file));
        QVERIFY(record.line > 0);
        QVERIFY2(record.function.contains(QLatin1String("authCallback")), qPrintable(record.function));
    }
};

QTEST_GUILESS_MAIN(TestQrAuthLogging)
#include "tst_qr_auth_logging.moc"
