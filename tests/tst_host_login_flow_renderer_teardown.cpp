// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The shell destroys the plugin at the worst moments of a hostile or broken page: while the page asks
// for a dialog, while a permission request is pending, right after its renderer was killed, while
// the reload after the renderer's termination waits, and inside its own authentication callback, where
// it also flushes deferred deletions. Nothing crashes (this also runs under the sanitizers), nothing of
// the plugin runs afterwards, and the shell hears of no login but the one it was called for.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "shell_guard.h"
#include "test_environment.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using PvoTest::LogCapture;
using PvoTest::LoginFlowHost;
using PvoTest::ShellGuard;

class TestHostLoginFlowRendererTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void destroyedAt_data();
    void destroyedAt();

private:
    QJsonArray reports(const QString& what);

    LoginFlowHost m_host;
};

void TestHostLoginFlowRendererTeardown::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    // Every row loads a plugin object of its own.
    m_host.destroyPlugin();
}

QJsonArray TestHostLoginFlowRendererTeardown::reports(const QString& what)
{
    QJsonArray found;
    const QJsonArray all = m_host.service()
                               ->control("GET", QStringLiteral("reports"))
                               .value(QStringLiteral("reports"))
                               .toArray();
    for (const QJsonValue& report : all) {
        if (report.toObject().value(QStringLiteral("what")).toString() == what)
            found.append(report);
    }
    return found;
}

void TestHostLoginFlowRendererTeardown::destroyedAt_data()
{
    QTest::addColumn<QString>("moment");

    QTest::newRow("a dialog requested") << "dialog";
    QTest::newRow("a permission pending") << "permission";
    QTest::newRow("the renderer just killed") << "killed";
    QTest::newRow("the reload after the termination pending") << "terminated";
    QTest::newRow("inside the authentication callback") << "callback";
}

void TestHostLoginFlowRendererTeardown::destroyedAt()
{
    QFETCH(QString, moment);

    QVERIFY2(m_host.reloadPlugin(), qPrintable(m_host.errorString()));
    m_host.clearAuthCalls();
    QPointer<QObject> root = m_host.pluginObject();
    QVERIFY(root);
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QPointer<QWidget> content = m_host.content();
    QVERIFY(content);
    ShellGuard shell(m_host.window());
    // The page has reported: its code is on screen.
    QVERIFY(m_host.waitForQrCodeOrRefresh());

    const auto act = [this](const QString& name) {
        bool ok = false;
        m_host.service()->control("POST", QStringLiteral("act"), { { QStringLiteral("act"), name } }, &ok);
        return ok;
    };
    if (moment == QLatin1String("callback")) {
        // The shell tears its login view down from the callback and runs what was left for deletion.
        connect(
            &m_host.shell(), &ShellStandIn::authenticated, this,
            [this, &content] {
                content->hide();
                m_host.destroyPlugin();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            },
            Qt::DirectConnection);
        QVERIFY(m_host.service()->confirm(m_host.lastPageState()).ok);
        QTRY_COMPARE_WITH_TIMEOUT(m_host.authCalls().size(), 1, 15000);
        disconnect(&m_host.shell(), &ShellStandIn::authenticated, this, nullptr);
        QVERIFY(root.isNull());
        QVERIFY(content.isNull());
        m_host.log().clear();
        QTest::qWait(3000);
        for (const LogCapture::Entry& entry : m_host.log().entries()) {
            if (entry.category == LoginFlowHost::pluginCategory())
                QFAIL(qPrintable(QStringLiteral("logged after the plugin was destroyed: ") + entry.message));
        }
        QCOMPARE(m_host.authCalls().size(), 1);
        QCOMPARE(m_host.authCalls().first(), m_host.loginOf(QStringLiteral("alice")));
        QVERIFY2(shell.strayWindows().isEmpty(), qPrintable(shell.strayWindows().join(QLatin1String(", "))));
        return;
    }
    if (moment == QLatin1String("dialog")) {
        QVERIFY(act(QStringLiteral("alert")));
        // The page goes on only once the dialog is gone.
        QVERIFY(QTest::qWaitFor(
            [this] {
                return !reports(QStringLiteral("alert")).isEmpty();
            },
            10000));
        QVERIFY(m_host.hasLine(QtInfoMsg, QStringLiteral("JavaScript alert dismissed, origin: "),
                               LogCapture::Match::Prefix));
    } else if (moment == QLatin1String("permission")) {
        QVERIFY(act(QStringLiteral("geolocation")));
        QVERIFY(QTest::qWaitFor(
            [this] {
                return !reports(QStringLiteral("geolocation")).isEmpty();
            },
            10000));
    } else {
        const qint64 pid = ShellGuard::renderProcessPid(content);
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        if (moment == QLatin1String("terminated")) {
            // The dead page's code goes at once.
            QVERIFY(QTest::qWaitFor(
                [this] {
                    return m_host.title() == PvoTest::Hint::gettingQrCode()
                        && m_host.look() == LoginFlowHost::Look::Spinner;
                },
                10000));
        }
    }

    // The shell takes its content back and destroys the plugin.
    content->hide();
    m_host.log().clear();
    m_host.destroyPlugin();
    QVERIFY(root.isNull());
    QVERIFY(content.isNull());

    // Past the reload delays.
    QTest::qWait(3000);
    for (const LogCapture::Entry& entry : m_host.log().entries()) {
        if (entry.category == LoginFlowHost::pluginCategory())
            QFAIL(qPrintable(QStringLiteral("logged after the plugin was destroyed: ") + entry.message));
    }
    QVERIFY(m_host.authCalls().isEmpty());
    QVERIFY2(shell.strayWindows().isEmpty(), qPrintable(shell.strayWindows().join(QLatin1String(", "))));
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowRendererTeardown)
#include "tst_host_login_flow_renderer_teardown.moc"
