// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The login view read by a screen reader through the real stack: the plugin in the shell's process with
// Qt's AT-SPI bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), at-spi2-core's accessibility bus on the
// test's session bus, and a separate reader process (tests/atspi/atspi_reader.py, python3-pyatspi) that
// finds the view by name and its parts by role, as a screen reader does. In English and in Simplified
// Chinese: the view with the QR code on screen, a failure with the refresh button, the button pressed
// through its action and the new cycle's title, and the text changes of the hint lines as events.
#include "accessibility_bus.h"
#include "login_flow_host.h"
#include "mock_service.h"
#include "online_login_service.h"
#include "test_environment.h"
#include "translation_texts.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTranslator>
#include <QtTest>

using PvoTest::LoginFlowHost;

namespace {

constexpr unsigned int ChineseUid = 1001;
const QString ChineseUser = QStringLiteral("zhangwei");

QString readerScript()
{
    return PvoTest::sourceDir() + QStringLiteral("/tests/atspi/atspi_reader.py");
}

} // namespace

class TestHostAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenReader_data();
    void screenReader();

private:
    QJsonObject ask(const QString& command, int timeoutMs = 20000);
    QJsonObject readView();
    bool waitForEvent(const QString& type, const QString& text, int timeoutMs = 10000);

    LoginFlowHost m_host;
    QProcess m_reader;
    QJsonArray m_events;
};

void TestHostAccessibility::initTestCase()
{
    // The private system bus first: nothing may reach the system bus before it.
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    PvoTest::AccessibilityBus* bus = PvoTest::accessibilityBus();
    QVERIFY(bus);
    QVERIFY2(bus->startAccessibilityBus(), qPrintable(bus->errorString()));
    QVERIFY(m_host.accounts()->setUser(ChineseUid, QStringLiteral("zh_CN.UTF-8"),
                                       QLatin1String(PvoTest::MockDefaults::uuid), true));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());

    m_reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_reader.start(QStringLiteral("/usr/bin/python3"),
                   { readerScript(), QString::number(QCoreApplication::applicationPid()) });
    QVERIFY2(m_reader.waitForStarted(10000), qPrintable(m_reader.errorString()));
    // The reader's first line: it found this process in the registry.
    const QJsonObject hello = ask(QString(), 30000);
    QVERIFY2(hello.value(QStringLiteral("ok")).toBool(), QJsonDocument(hello).toJson().constData());
}

void TestHostAccessibility::cleanupTestCase()
{
    if (m_reader.state() != QProcess::NotRunning) {
        ask(QStringLiteral("quit"), 5000);
        if (!m_reader.waitForFinished(5000))
            m_reader.kill();
        m_reader.waitForFinished(3000);
    }
    m_host.destroyPlugin();
}

// Writes one command (none: only reads the next line) and waits, with the event loop running so that
// this process answers the reader's calls, for the reader's answer.
QJsonObject TestHostAccessibility::ask(const QString& command, int timeoutMs)
{
    if (!command.isEmpty())
        m_reader.write(command.toUtf8() + '\n');
    const bool answered = QTest::qWaitFor(
        [this] {
            return m_reader.canReadLine() || m_reader.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (!answered || !m_reader.canReadLine())
        return QJsonObject { { QStringLiteral("ok"), false }, { QStringLiteral("error"), "no answer" } };
    return QJsonDocument::fromJson(m_reader.readLine()).object();
}

QJsonObject TestHostAccessibility::readView()
{
    return ask(QStringLiteral("read"));
}

bool TestHostAccessibility::waitForEvent(const QString& type, const QString& text, int timeoutMs)
{
    return QTest::qWaitFor(
        [this, &type, &text] {
            const QJsonArray events = ask(QStringLiteral("events")).value(QStringLiteral("events")).toArray();
            for (const QJsonValue& event : events)
                m_events.append(event);
            for (const QJsonValue& event : qAsConst(m_events)) {
                const QJsonObject object = event.toObject();
                if (object.value(QStringLiteral("type")).toString() == type
                    && object.value(QStringLiteral("text")).toString() == text)
                    return true;
            }
            QTest::qWait(50);
            return false;
        },
        timeoutMs);
}

void TestHostAccessibility::screenReader_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("English") << QString();
    QTest::newRow("Simplified Chinese") << QStringLiteral("zh_CN");
}

void TestHostAccessibility::screenReader()
{
    QFETCH(QString, locale);

    QTranslator translator;
    if (!locale.isEmpty())
        QVERIFY(translator.load(QStringLiteral("pvo-wechat-auth-plugin_") + locale,
                                PvoTest::buildTranslationsDir()));
    const auto translated = [&translator](const char* context, const QString& source) {
        const QString text = translator.translate(context, source.toUtf8().constData());
        return text.isEmpty() ? source : text;
    };
    const QString scanTitle = translated(PvoTest::HintContext, PvoTest::Hint::scanQrCode());
    const QString failureTitle = translated(PvoTest::HintContext, PvoTest::Hint::verifyFailed());
    const QString qrName = translated(PvoTest::AccessibleContext, PvoTest::qrAreaName());
    const QString buttonName = translated(PvoTest::AccessibleContext, PvoTest::refreshButtonName());
    if (!locale.isEmpty()) {
        QVERIFY(scanTitle != PvoTest::Hint::scanQrCode());
        m_host.changeUser(ChineseUser, ChineseUid);
    }
    QVERIFY(m_host.service()->reset());
    QVERIFY(m_host.showFreshPage(15000, scanTitle));

    // The QR code on screen.
    QJsonObject view = readView();
    QVERIFY2(view.value(QStringLiteral("ok")).toBool(), QJsonDocument(view).toJson().constData());
    const QJsonObject content = view.value(QStringLiteral("view")).toObject();
    QCOMPARE(content.value(QStringLiteral("name")).toString(), QStringLiteral("PvoQrAuthWidget"));
    QCOMPARE(content.value(QStringLiteral("description")).toString(), scanTitle);
    QVERIFY(!content.value(QStringLiteral("states")).toArray().contains(QStringLiteral("busy")));
    QJsonObject qr = view.value(QStringLiteral("qr")).toObject();
    QCOMPARE(qr.value(QStringLiteral("name")).toString(), qrName);
    QCOMPARE(qr.value(QStringLiteral("description")).toString(), scanTitle);
    QStringList labels;
    for (const QJsonValue& label : view.value(QStringLiteral("labels")).toArray())
        labels.append(label.toObject().value(QStringLiteral("name")).toString());
    // The title, and the tip line, which has no text for this hint.
    QCOMPARE(labels, (QStringList { scanTitle, QString() }));
    QCOMPARE(view.value(QStringLiteral("button")).toObject().value(QStringLiteral("actions")).toArray(),
             QJsonArray());

    // A failure: its title, and the refresh button by its name with its action.
    ask(QStringLiteral("events"));
    m_events = QJsonArray();
    QVERIFY(m_host.service()->pressPhoneButton(m_host.lastPageState(), QStringLiteral("server-error")));
    QVERIFY(m_host.waitForTitle(failureTitle));
    view = readView();
    QCOMPARE(view.value(QStringLiteral("view")).toObject().value(QStringLiteral("description")).toString(),
             failureTitle);
    QCOMPARE(view.value(QStringLiteral("qr")).toObject().value(QStringLiteral("description")).toString(),
             failureTitle);
    const QJsonObject button = view.value(QStringLiteral("button")).toObject();
    QCOMPARE(button.value(QStringLiteral("role")).toString(), QStringLiteral("push button"));
    QCOMPARE(button.value(QStringLiteral("name")).toString(), buttonName);
    QCOMPARE(button.value(QStringLiteral("actions")).toArray(), QJsonArray { QStringLiteral("Press") });
    QVERIFY(!button.value(QStringLiteral("states")).toArray().contains(QStringLiteral("focusable")));
    // The title's change reached the reader as events.
    QVERIFY2(waitForEvent(QStringLiteral("object:text-changed:insert"), failureTitle),
             QJsonDocument(m_events).toJson().constData());

    // Pressed by its action: a new page (slow to arrive, so that the view is read while it waits for it:
    // busy), and the new cycle's titles.
    PvoTest::PageModeOptions slow;
    slow.ms = 3000;
    QVERIFY(m_host.service()->setPageMode(PvoTest::PageMode::Slow, 1, slow));
    const int loads = m_host.pageLoadCount();
    const QJsonObject pressed = ask(QStringLiteral("press"));
    QVERIFY2(pressed.value(QStringLiteral("ok")).toBool(), QJsonDocument(pressed).toJson().constData());
    const QString gettingTitle = translated(PvoTest::HintContext, PvoTest::Hint::gettingQrCode());
    QVERIFY(m_host.waitForTitle(gettingTitle));
    const QJsonObject waiting = readView().value(QStringLiteral("view")).toObject();
    QCOMPARE(waiting.value(QStringLiteral("description")).toString(), gettingTitle);
    QVERIFY2(waiting.value(QStringLiteral("states")).toArray().contains(QStringLiteral("busy")),
             QJsonDocument(waiting).toJson().constData());
    QVERIFY(m_host.waitForPageLoads(loads + 1));
    QVERIFY(m_host.waitForQrCode(15000, scanTitle));
    QVERIFY2(waitForEvent(QStringLiteral("object:text-changed:insert"), gettingTitle),
             QJsonDocument(m_events).toJson().constData());
    QVERIFY(waitForEvent(QStringLiteral("object:text-changed:insert"), scanTitle));
    view = readView();
    QCOMPARE(view.value(QStringLiteral("view")).toObject().value(QStringLiteral("description")).toString(),
             scanTitle);
    QCOMPARE(view.value(QStringLiteral("button")).toObject().value(QStringLiteral("actions")).toArray(),
             QJsonArray());

    // The one hint with a tip: the view is described by both lines, and the tip reaches the reader.
    const QString networkTitle = translated(PvoTest::HintContext, PvoTest::Hint::networkFailure());
    const QString networkTip = translated(PvoTest::HintContext, PvoTest::Hint::networkFailureTip());
    QVERIFY(m_host.networkManager()->setConnectivity(1));
    QVERIFY(m_host.waitForTitle(networkTitle));
    view = readView();
    QCOMPARE(view.value(QStringLiteral("view")).toObject().value(QStringLiteral("description")).toString(),
             networkTitle + QLatin1Char('\n') + networkTip);
    labels.clear();
    for (const QJsonValue& label : view.value(QStringLiteral("labels")).toArray())
        labels.append(label.toObject().value(QStringLiteral("name")).toString());
    QCOMPARE(labels, (QStringList { networkTitle, networkTip }));
    QVERIFY2(waitForEvent(QStringLiteral("object:text-changed:insert"), networkTip),
             QJsonDocument(m_events).toJson().constData());
    QVERIFY(m_host.networkManager()->setConnectivity(4));
    QVERIFY(m_host.waitForQrCode(15000, scanTitle));
}

PVO_ACCESSIBILITY_TEST_MAIN(TestHostAccessibility)
#include "tst_host_accessibility.moc"
