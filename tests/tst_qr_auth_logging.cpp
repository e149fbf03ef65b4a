#include "qr_auth_logging.h"
#include "webchannel_client.h"

#include <QtTest>

namespace {

struct Record
{
    QString category;
    QString file;
    int line = 0;
    QString function;
    QString message;
};

QList<Record> s_records;
QtMessageHandler s_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    s_records.append({ QString::fromUtf8(context.category), QString::fromUtf8(context.file), context.line,
                       QString::fromUtf8(context.function), message });
    s_previousHandler(type, context, message);
}

} // namespace

// The plugin's one category, and what every line of it carries.
class TestQrAuthLogging : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        s_records.clear();
        s_previousHandler = qInstallMessageHandler(recordMessage);
    }

    void cleanup() { qInstallMessageHandler(s_previousHandler); }

    void categoryNameAndLevels()
    {
        QCOMPARE(QString::fromLatin1(PVO_QR_ATUH().categoryName()),
                 QStringLiteral("org.orvane.kal.shell.qr-auth"));
        QVERIFY(PVO_QR_ATUH().isDebugEnabled());
        QVERIFY(PVO_QR_ATUH().isInfoEnabled());
        QVERIFY(PVO_QR_ATUH().isWarningEnabled());
        QCOMPARE(&PVO_QR_ATUH(), &PVO_QR_ATUH());
    }

    // Release builds drop the source context unless the plugin asks to keep it.
    void linesCarryTheirSourceContext()
    {
        WebChannelClient client;
        client.authCallback(QVariantMap());

        // The debug line of the received map, then the warning.
        QCOMPARE(s_records.size(), 2);
        const Record& record = s_records.constLast();
        QCOMPARE(record.category, QStringLiteral("org.orvane.kal.shell.qr-auth"));
        QCOMPARE(record.message, QStringLiteral("Auth state string is empty"));
        QVERIFY2(record.file.endsWith(QLatin1String("webchannel_client.cpp")), qPrintable(record.file));
        QVERIFY(record.line > 0);
        QVERIFY2(record.function.contains(QLatin1String("authCallback")), qPrintable(record.function));
    }
};

QTEST_GUILESS_MAIN(TestQrAuthLogging)
#include "tst_qr_auth_logging.moc"
