// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// A hostile QR page inside the lock screen: it opens every kind of dialog, asks for every permission,
// opens pop-ups, downloads, takes the focus and navigates away. The lock screen stays as it was: no
// window but the shell's, nothing granted, every key the user types lands in the shell's line edit
// and none in the page, the configured page's code stays on screen, and a scan of it still logs in.
#include "login_flow_host.h"
#include "online_login_service.h"
#include "real_time_bound.h"
#include "shell_guard.h"
#include "test_environment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QUrl>
#include <QtTest>

using PvoTest::LogCapture;
using PvoTest::LoginFlowHost;
using PvoTest::ShellGuard;

class TestHostLoginFlowHostilePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileActs_data();
    void hostileActs();
    void scanStillLogsIn();
    void foreignNavigations_data();
    void foreignNavigations();
    void noAddressToOtherOrigins_data();
    void noAddressToOtherOrigins();

private:
    QJsonArray reports(const QString& what);
    bool waitForReport(const QString& what, int timeoutMs = 10000);

    LoginFlowHost m_host;
    ShellGuard* m_shell = nullptr;
    QString m_state;
    QString m_origin;
    int m_typed = 0;
};

void TestHostLoginFlowHostilePage::initTestCase()
{
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    m_shell = new ShellGuard(m_host.window(), this);
    QVERIFY(m_shell->focusLineEdit());
    QVERIFY2(m_host.waitForQrCodeOrRefresh(), qPrintable(m_host.title()));
    m_state = m_host.lastPageState();
    const QUrl qrcodeUrl = m_host.service()->qrcodeUrl();
    m_origin = QStringLiteral("http://127.0.0.1:%1").arg(qrcodeUrl.port());
    QVERIFY(m_shell->strayWindows().isEmpty());
}

QJsonArray TestHostLoginFlowHostilePage::reports(const QString& what)
{
    const QJsonArray all = m_host.service()
                               ->control("GET", QStringLiteral("reports?state=") + m_state)
                               .value(QStringLiteral("reports"))
                               .toArray();
    QJsonArray found;
    for (const QJsonValue& report : all) {
        if (report.toObject().value(QStringLiteral("what")).toString() == what)
            found.append(report);
    }
    return found;
}

bool TestHostLoginFlowHostilePage::waitForReport(const QString& what, int timeoutMs)
{
    return QTest::qWaitFor(
        [this, &what] {
            return !reports(what).isEmpty();
        },
        timeoutMs);
}

void TestHostLoginFlowHostilePage::hostileActs_data()
{
    QTest::addColumn<QString>("act");
    // Where the act points: "other" is the same service under another origin.
    QTest::addColumn<QString>("target");
    // What the page reports of it (a prefix; empty: it reports nothing worth checking).
    QTest::addColumn<QString>("reported");
    // The plugin's line about it (a prefix, "%1" the page's origin, "%2" the service's port; empty: no
    // line).
    QTest::addColumn<QString>("logged");
    // The act ends in a reload of the configured address, with a new QR code.
    QTest::addColumn<bool>("freshPage");

    QTest::newRow("alert") << "alert" << QString() << "returned"
                           << "JavaScript alert dismissed, origin: \"%1\"" << false;
    QTest::newRow("confirm") << "confirm" << QString() << "false"
                             << "JavaScript confirm dismissed, origin: \"%1\"" << false;
    QTest::newRow("prompt") << "prompt" << QString() << "null"
                            << "JavaScript prompt dismissed, origin: \"%1\"" << false;
    // The engine never asks for a position here: the request stays unanswered, and nothing is granted.
    QTest::newRow("geolocation") << "geolocation" << QString() << "asked" << QString() << false;
    QTest::newRow("notifications") << "notifications" << QString() << "refused"
                                   << "Permission denied: QWebEnginePage::Notifications origin: \"%1\""
                                   << false;
    QTest::newRow("camera and microphone") << "camera" << QString() << "refused" << QString() << false;
    QTest::newRow("screen capture") << "screen" << QString() << "refused" << QString() << false;
    QTest::newRow("pointer lock") << "pointer-lock" << QString() << "refused" << QString() << false;
    QTest::newRow("full screen") << "fullscreen" << QString() << "refused" << QString() << false;
    QTest::newRow("clipboard") << "clipboard" << QString() << "refused" << QString() << false;
    QTest::newRow("window.open") << "window-open" << QString() << "null" << QString() << false;
    QTest::newRow("link to _blank") << "link-blank" << QString() << "clicked" << QString() << false;
    QTest::newRow("form to _blank") << "form-blank" << QString() << "submitted" << QString() << false;
    QTest::newRow("download") << "download" << QString() << "clicked"
                              << "Download cancelled, origin: \"%1\"" << false;
    QTest::newRow("focus") << "focus" << QString() << "focused false" << QString() << false;
    QTest::newRow("navigate to another origin") << "navigate"
                                                << "other"
                                                << "leaving"
                                                << "Navigation refused: \"http://localhost:%2\"" << false;
    QTest::newRow("redirect to another origin") << "redirect"
                                                << "other"
                                                << "leaving"
                                                << "Navigation refused: \"http://localhost:%2\"" << false;
    // Chromium refuses the question to a page that never had a user gesture, with an error on the console,
    // to which the view reacts with a fresh load.
    QTest::newRow("before-unload question")
        << "beforeunload" << QString() << "armed"
        << "JavaScript Error: \"Blocked attempt to show a 'beforeunload'" << true;
}

void TestHostLoginFlowHostilePage::hostileActs()
{
    QFETCH(QString, act);
    QFETCH(QString, target);
    QFETCH(QString, reported);
    QFETCH(QString, logged);
    QFETCH(bool, freshPage);

    const quint16 port = m_host.service()->httpPort();
    QString arg;
    if (target == QLatin1String("other"))
        arg = QStringLiteral("http://localhost:%1/view/client/unlock-os/wechat?state=%2")
                  .arg(port)
                  .arg(m_state);
    QString line = logged;
    line.replace(QLatin1String("%1"), m_origin).replace(QLatin1String("%2"), QString::number(port));
    const int linesBefore = line.isEmpty() ? 0
                                           : m_host.lineCount(QtInfoMsg, line, LogCapture::Match::Prefix)
            + m_host.lineCount(QtWarningMsg, line, LogCapture::Match::Prefix);

    bool ok = false;
    m_host.service()->control("POST", QStringLiteral("act"),
                              { { QStringLiteral("act"), act }, { QStringLiteral("arg"), arg } }, &ok);
    QVERIFY(ok);
    QVERIFY2(waitForReport(act), qPrintable(act));
    const QString detail = reports(act).first().toObject().value(QStringLiteral("detail")).toString();
    QVERIFY2(detail.startsWith(reported), qPrintable(detail));
    if (!line.isEmpty()) {
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return m_host.lineCount(QtInfoMsg, line, LogCapture::Match::Prefix)
                             + m_host.lineCount(QtWarningMsg, line, LogCapture::Match::Prefix)
                             > linesBefore;
                     },
                     10000),
                 qPrintable(line));
    }
    // Whatever else the act would start has had time to happen (a refused navigation ends the load, and
    // the view loads the configured address again 2 s later).
    QTest::qWait(3000);
    if (freshPage) {
        QVERIFY(QTest::qWaitFor(
            [this] {
                return m_host.lastPageState() != m_state;
            },
            15000));
        m_state = m_host.lastPageState();
        QVERIFY2(m_host.waitForQrCode(), qPrintable(m_host.title()));
    }

    for (const QJsonValue& report : reports(act)) {
        const QString outcome = report.toObject().value(QStringLiteral("detail")).toString();
        QVERIFY2(!outcome.startsWith(QLatin1String("granted")) && outcome != QLatin1String("opened"),
                 qPrintable(outcome));
    }
    QVERIFY2(m_shell->strayWindows().isEmpty(),
             qPrintable(m_shell->strayWindows().join(QLatin1String(", "))));
    const QString typed = QStringLiteral("pw%1").arg(++m_typed);
    QVERIFY(m_shell->typeIntoShell(typed));
    QTest::qWait(300);
    QVERIFY2(reports(QStringLiteral("input")).isEmpty(), "a key reached the page");
    QVERIFY2(reports(QStringLiteral("focus-event")).isEmpty(), "the page got the focus");

    // The configured page is still there, with its code on screen.
    QVERIFY2(ShellGuard::pageUrl(m_host.content()).startsWith(m_origin + QLatin1Char('/')),
             qPrintable(ShellGuard::pageUrl(m_host.content())));
    QCOMPARE(m_host.title(), PvoTest::Hint::scanQrCode());
    QCOMPARE(m_host.look(), LoginFlowHost::Look::QrCode);
}

void TestHostLoginFlowHostilePage::scanStillLogsIn()
{
    QVERIFY(m_host.authCalls().isEmpty());
    QVERIFY(m_host.service()->confirm(m_state).ok);
    QVERIFY(m_host.waitForAuthCalls(1));
    QCOMPARE(m_host.authCalls().size(), 1);
    QCOMPARE(m_host.authCalls().first().result, 1);
    QCOMPARE(m_host.authCalls().first().account, QStringLiteral("alice"));
    QVERIFY(m_shell->strayWindows().isEmpty());
    QVERIFY(m_shell->lineEdit()->text().startsWith(QLatin1String("pw1")));
}

void TestHostLoginFlowHostilePage::foreignNavigations_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("about:blank") << "about:blank";
    QTest::newRow("about:srcdoc") << "about:srcdoc";
    QTest::newRow("data:") << "data:text/html,<p>not the login page</p>";
    QTest::newRow("javascript: with a document") << "javascript:'<p>replaced by a javascript: address</p>'";
    QTest::newRow("file:") << "file:///etc/hostname";
    QTest::newRow("blob:") << "blob";
    QTest::newRow("another origin") << "other";
}

// Wherever the page sends its main frame, within 5 s the configured page shows a working code again, and
// a scan of it logs in.
void TestHostLoginFlowHostilePage::foreignNavigations()
{
    QFETCH(QString, target);

    QVERIFY2(m_host.showFreshPage(), qPrintable(m_host.title()));
    m_state = m_host.lastPageState();
    m_host.clearAuthCalls();
    QString arg = target;
    if (target == QLatin1String("other"))
        arg = QStringLiteral("http://localhost:%1/").arg(m_host.service()->httpPort());
    else if (target == QLatin1String("blob"))
        arg = QStringLiteral("javascript:location.href=URL.createObjectURL(new Blob(['<p>blob</p>'],"
                             "{type:'text/html'}));void 0");
    QVERIFY(m_host.service()->act(QStringLiteral("navigate"), arg, m_state));
    QTRY_VERIFY_WITH_TIMEOUT(!m_host.service()->actReports(QStringLiteral("navigate"), m_state).isEmpty(),
                             10000);
    // The navigation itself comes 100 ms after the report, on a timer that Chromium runs at most once a
    // second in the hidden view; some targets leave no trace to wait for (a javascript: address).
    QTest::qWait(1500);

    // Within 5 s the configured page runs again: it answers an act (a page loaded anew does not see the
    // acts queued before its load, so the act is repeated). A loaded machine may take longer; the time is
    // logged and judged where real time is.
    const qint64 windowMs = 5000 + (PvoTest::judgesRealTime() ? 0 : PvoTest::LoadAllowanceMs);
    QElapsedTimer recovery;
    recovery.start();
    bool answers = false;
    while (!answers && recovery.elapsed() < windowMs) {
        QVERIFY(m_host.service()->act(QStringLiteral("read-store"), QString(), m_state));
        QTest::qWait(250);
        answers = !m_host.service()->actReports(QStringLiteral("read-store"), m_state).isEmpty();
    }
    QVERIFY2(answers, qPrintable(ShellGuard::pageUrl(m_host.content())));
    QTRY_VERIFY_WITH_TIMEOUT(ShellGuard::pageUrl(m_host.content()).startsWith(m_origin + QLatin1Char('/'))
                                 && m_host.title() == PvoTest::Hint::scanQrCode()
                                 && m_host.look() == LoginFlowHost::Look::QrCode,
                             windowMs - qMin<qint64>(recovery.elapsed(), windowMs - 1000));
    PVO_REAL_TIME_LESS(recovery.elapsed(), 5000);
    // The code on screen belongs to a working page: its scan logs in.
    QSignalSpy authenticated(&m_host.shell(), &ShellStandIn::authenticated);
    QVERIFY(m_host.service()->confirm(m_host.lastPageState()).ok);
    QVERIFY(authenticated.wait(15000));
    QCOMPARE(m_host.authCalls().size(), 1);
    QCOMPARE(m_host.authCalls().first(), m_host.loginOf(QStringLiteral("alice")));
    QVERIFY2(m_shell->strayWindows().isEmpty(),
             qPrintable(m_shell->strayWindows().join(QLatin1String(", "))));
}

void TestHostLoginFlowHostilePage::noAddressToOtherOrigins_data()
{
    QTest::addColumn<QString>("policy");

    QTest::newRow("the page's own policy") << QString();
    // A page may ask for its whole address to be sent, in the document and per request.
    QTest::newRow("unsafe-url asked for") << "unsafe-url";
    QTest::newRow("no-referrer-when-downgrade asked for") << "no-referrer-when-downgrade";
}

// Requests of the page to another origin never carry the page's address (its query holds the session
// state and the binding id) as Referer; what the service at the other origin sees is measured.
void TestHostLoginFlowHostilePage::noAddressToOtherOrigins()
{
    QFETCH(QString, policy);

    QVERIFY2(m_host.showFreshPage(), qPrintable(m_host.title()));
    m_state = m_host.lastPageState();
    const int before = m_host.service()
                           ->control("GET", QStringLiteral("probes"))
                           .value(QStringLiteral("probes"))
                           .toArray()
                           .size();
    const QString target = QStringLiteral("http://localhost:%1/probe").arg(m_host.service()->httpPort());
    QVERIFY(m_host.service()->act(QStringLiteral("referer"),
                                  policy.isEmpty() ? target : target + QStringLiteral("#") + policy,
                                  m_state));
    QTRY_VERIFY_WITH_TIMEOUT(m_host.service()->actReports(QStringLiteral("referer"), m_state).size() >= 2,
                             15000);
    const QJsonArray probes = m_host.service()
                                  ->control("GET", QStringLiteral("probes"))
                                  .value(QStringLiteral("probes"))
                                  .toArray();
    QVERIFY2(probes.size() >= before + 2, qPrintable(QString::number(probes.size())));
    for (int i = before; i < probes.size(); ++i) {
        const QJsonObject probe = probes.at(i).toObject();
        const QString referer = probe.value(QStringLiteral("referer")).toString();
        fprintf(stderr, "probe %s: Referer %s\n", qPrintable(probe.value(QStringLiteral("path")).toString()),
                probe.value(QStringLiteral("referer")).isNull() ? "(none)" : qPrintable(referer));
        QVERIFY2(referer.isEmpty() || referer == m_origin + QLatin1Char('/'), qPrintable(referer));
    }
}

PVO_WEBENGINE_TEST_MAIN(TestHostLoginFlowHostilePage)
#include "tst_host_login_flow_hostile_page.moc"
