// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// pvo-wechat-auth-check as an administrator runs it: against the five stand-in services on a private
// system bus and the development online-login service, with one fault of the set-up per row.
#include "mock_service.h"
#include "online_login_service.h"
#include "stand_in_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using PvoTest::MockService;

namespace {

// Base name of the JSON files, the same for declarations and administrator files; the folder above
// it is named after the application.
const QString ConfigName = QStringLiteral("org.orvane.kal.pvo-qrcode-auth-plugin");
// The order matters: index 0 is the lock screen and index 1 the greeter, and the expected output
// lists them in this order.
const QStringList AppIds { QStringLiteral("org.orvane.kal.lock"),
                           QStringLiteral("org.orvane.kal.lightdm-orvane-greeter") };

// Makes the parent folders as needed and replaces an earlier file. The QFile is closed when it
// goes out of scope, so the content is written out before the caller starts the tool.
bool writeFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Matches a line against the pieces of an expectation that was split at "…". For "port …: does not
// resolve" the pieces are "port " and ": does not resolve"; in "port 443: does not resolve" the
// first is found, the search goes on behind it at "443", and the second is found after the number.
bool containsInOrder(const QString& line, const QStringList& parts)
{
    int from = 0;
    for (const QString& part : parts) {
        from = line.indexOf(part, from);
        if (from < 0)
            return false;
        // Moving past the match keeps the next piece from overlapping this one or matching before
        // it.
        from += part.size();
    }
    return true;
}

// What one run of the tool left behind, filled in by runCheck().
struct Run
{
    // Stays -1 when the tool did not finish or was ended by a signal; no row expects that value,
    // so such a run fails its exit code check.
    int exitCode = -1;
    QStringList lines;
    QString errors;

    QStringList problems() const { return lines.filter(QRegularExpression(QStringLiteral("^problem: "))); }
    // For a failure message, which QtTest cuts short: the findings and the summary.
    QString text() const
    {
        // value() and not at(): without any output the index is -1, and value() then gives an
        // empty string where at() would assert.
        return QStringLiteral("exit %1\n").arg(exitCode) + problems().join(QLatin1Char('\n'))
            + QStringLiteral("\n") + lines.value(lines.size() - 1) + QStringLiteral("\nstderr: ")
            + errors.left(300);
    }
};

} // namespace

// Each row runs the tool as a fresh process. A row prepares its fault through m_environment,
// m_trust, m_restart, m_stopped and the administrator files, and cleanup() puts all of these back,
// so that rows do not depend on one another.
class TestSetupCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void commandLine_data();
    void commandLine();
    void wellSetUpMachine();
    void findings_data();
    void findings();

private:
    // The default uid is the one whose account object, User1000, the expected accounts lines name.
    Run runCheck(const QStringList& arguments = { QStringLiteral("--uid"), QStringLiteral("1000") });
    QString adminPath(const QString& appId) const;
    QString declarationPath(const QString& appId) const;
    QStringList namespacePrefix() const;
    static bool makeTrustFolder(const QString& caFile, QTemporaryDir* folder);
    bool writeAddresses(const QString& qrcodeUrl, const QString& checkUrl);

    PvoTest::StandInServices m_services;
    // Made after the private bus: QtNetwork's bearer plugin connects to the system bus.
    std::unique_ptr<PvoTest::OnlineLoginService> m_online;
    // Holds the declarations, written once by initTestCase() and left alone afterwards.
    QTemporaryDir m_data;
    // Holds the administrator files, which the rows write and cleanup() removes.
    QTemporaryDir m_sysconf;
    // Handed to each run whole; the tool learns from it where the two configuration folders and
    // the private bus are.
    QProcessEnvironment m_environment;
    QTemporaryDir m_trustedFolder;
    QTemporaryDir m_otherFolder;
    QString m_trust; // the folder that stands at /etc/ssl/certs for the next run
    // The service that the current row stopped or altered, for cleanup() to restart; null if there
    // is none. The pointer does not own it, m_services does.
    MockService* m_restart = nullptr;
    // Process id of the service that the current row froze with SIGSTOP, or 0.
    qint64 m_stopped = 0;
};

// Prepares what all rows share. The services come first, since the addresses of the bus and of the
// online-login service go into the declarations and the environment; the probe comes last, since
// it needs the trust folder.
void TestSetupCheck::initTestCase()
{
    QVERIFY(m_sysconf.isValid());
    QVERIFY2(m_services.start({ MockService::Accounts, MockService::SyncHelper, MockService::SystemNetwork,
                                MockService::NetworkManager, MockService::Logind }),
             qPrintable(m_services.errorString()));
    m_online = std::make_unique<PvoTest::OnlineLoginService>();
    QVERIFY2(m_online->start(), qPrintable(m_online->errorString()));
    QVERIFY(QFileInfo::exists(QStringLiteral(PVO_CHECK_TOOL)));

    // The packaged declarations, with the development service's addresses as defaults, so that a
    // file that falls back to them still reaches a host.
    QVERIFY(m_data.isValid());
    QFile packaged(QStringLiteral(PVO_BINARY_DIR "/configs/org.orvane.kal.lock/") + ConfigName
                   + QStringLiteral(".json"));
    QVERIFY(packaged.open(QIODevice::ReadOnly));
    QByteArray declaration = packaged.readAll();
    // The defaults built into the packaged file are replaced as plain text, so the rest of the
    // declaration reaches the tool just as it is packaged.
    declaration.replace(PVO_DEFAULT_QRCODE_URL, m_online->qrcodeUrlHttps().toString().toUtf8());
    declaration.replace(PVO_DEFAULT_CHECK_RESULT_URL, m_online->checkUrl().toString().toUtf8());
    // The lock screen's declaration serves for the greeter as well, so both applications start
    // from the same defaults.
    for (const QString& appId : AppIds)
        QVERIFY(writeFile(declarationPath(appId), declaration));

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("PVO_CONFIG_DATA_DIR"), m_data.path());
    m_environment.insert(QStringLiteral("PVO_CONFIG_SYSCONF_DIR"), m_sysconf.path());
    m_environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_services.bus()->address());

    // Like the plugin's check, the tool trusts the system's folder of CAs, which Qt reads at a fixed
    // path (/etc/ssl/certs; SSL_CERT_FILE does not change it). Each run gets a mount namespace of its
    // own in which a folder with the service's CA stands there; the machine's folder is untouched.
    QVERIFY(makeTrustFolder(m_online->caPath(), &m_trustedFolder));
    // A valid folder with a CA that did not sign the service's usual certificate, for the row in
    // which the trust store lacks the right one.
    QVERIFY(makeTrustFolder(m_online->unknownCaPath(), &m_otherFolder));
    // Must be set before the probe, because namespacePrefix() puts it on the command line.
    m_trust = m_trustedFolder.path();
    // Tries the very prefix that runCheck() uses, with "true" in the tool's place, so unshare, the
    // bind mount and the final exec are all exercised. Where user namespaces are not permitted,
    // for example, the tests are skipped instead of failing row by row.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), namespacePrefix() + QStringList { QStringLiteral("true") });
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("no mount namespace for the tool's trust store: ")
                         + QString::fromLocal8Bit(probe.readAllStandardError())));
}

// Arguments for unshare, to which the caller appends the command to run. After "sh -c script" the
// shell takes the next word, m_trust, as $0 and the words after it as "$@": with the tool and
// "--uid 1000" appended, it mounts $0 and then runs the tool with these two arguments.
QStringList TestSetupCheck::namespacePrefix() const
{
    QStringList prefix;
    // Mounting needs privileges. An ordinary user gets them by becoming root inside a user
    // namespace of its own; root needs no such mapping.
    if (::geteuid() != 0)
        prefix << QStringLiteral("--map-root-user");
    // Private propagation keeps the bind mount from spreading to the machine's own mounts. The
    // exec puts the tool in the shell's place, so its exit code and any signal reach QProcess
    // directly, and the && keeps the tool from running against the machine's folder when the mount
    // fails.
    prefix << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
           << QStringLiteral("sh") << QStringLiteral("-c")
           << QStringLiteral("mount --bind \"$0\" /etc/ssl/certs && exec \"$@\"") << m_trust;
    return prefix;
}

// Makes the folder usable as a store of CAs and returns false if any step fails. QFile::copy()
// does not overwrite, so a folder can be filled only once. A missing openssl program gives a
// negative result from execute() and so counts as a failure too.
bool TestSetupCheck::makeTrustFolder(const QString& caFile, QTemporaryDir* folder)
{
    if (!folder->isValid() || !QFile::copy(caFile, folder->filePath(QStringLiteral("ca.pem"))))
        return false;
    // OpenSSL finds a CA in such a folder by the hash of its name.
    return QProcess::execute(QStringLiteral("openssl"), { QStringLiteral("rehash"), folder->path() }) == 0;
}

// Runs after each row, also after one that failed half-way, which is why the faults are undone
// here and not at the end of findings().
void TestSetupCheck::cleanup()
{
    // A frozen service must go on before the next row, which would otherwise get no answer from it
    // either.
    if (m_stopped)
        ::kill(pid_t(m_stopped), SIGCONT);
    m_stopped = 0;
    // A restart brings back a stopped service and also rids an altered one of its hanging method
    // or changed property. For the rows that only stopped the service, this stop() is the second
    // one.
    if (m_restart) {
        m_restart->stop();
        QVERIFY2(m_restart->start(), qPrintable(m_restart->errorString()));
    }
    m_restart = nullptr;
    // Rows that wrote no such file leave nothing to remove; the result of remove() is not looked
    // at for that reason.
    for (const QString& appId : AppIds)
        QFile::remove(adminPath(appId));
    // The trust folder and the bus address are reset whether or not the row changed them, so no
    // flag is needed for either.
    m_trust = m_trustedFolder.path();
    m_environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_services.bus()->address());
}

// Takes things down in the reverse order of their making: the online-login service goes while the
// private bus is still there.
void TestSetupCheck::cleanupTestCase()
{
    m_online.reset();
    m_services.stop();
}

QString TestSetupCheck::adminPath(const QString& appId) const
{
    return m_sysconf.filePath(appId + QLatin1Char('/') + ConfigName + QStringLiteral(".json"));
}

// Same layout as adminPath(), below the folder of declarations.
QString TestSetupCheck::declarationPath(const QString& appId) const
{
    return m_data.filePath(appId + QLatin1Char('/') + ConfigName + QStringLiteral(".json"));
}

// Gives both applications the same two addresses and replaces whatever their administrator files
// held. A row that wants a different file for one of them must write it after this call.
bool TestSetupCheck::writeAddresses(const QString& qrcodeUrl, const QString& checkUrl)
{
    const QJsonObject values { { QStringLiteral("qrcodeUrl"), qrcodeUrl },
                               { QStringLiteral("checkResultUrl"), checkUrl } };
    for (const QString& appId : AppIds) {
        if (!writeFile(adminPath(appId), QJsonDocument(values).toJson()))
            return false;
    }
    return true;
}

// Runs the tool inside its own mount namespace and waits for it. It checks nothing itself: a
// failure to start or to finish comes back as a Run with exit code -1 and the reason in errors, so
// the caller's QVERIFY2 can print it.
Run TestSetupCheck::runCheck(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    // Everything up to the tool's path belongs to unshare and the shell; only the given arguments
    // reach the tool.
    process.start(QStringLiteral("unshare"),
                  namespacePrefix() + QStringList { QStringLiteral(PVO_CHECK_TOOL) } + arguments);
    Run run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        // Since unshare and the shell each give way to the next program by exec, this kills the
        // tool itself and not just a wrapper. Waiting afterwards keeps the QProcess from being
        // destroyed while its child still runs.
        process.kill();
        process.waitForFinished();
        run.errors = QStringLiteral("did not finish: ") + process.errorString();
        return run;
    }
    // exitCode() means nothing after a crash, so a run that did not end normally gets -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Skipping empty parts drops the piece after the final newline; the last element is then the
    // summary line, on which the tests rely.
    run.lines
        = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Wrong usage is expected to give exit code 2, which tells it apart from 1, the code for problems
// found in the set-up.
void TestSetupCheck::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstLine"); // of stdout; empty: nothing on stdout

    QTest::newRow("--version") << QStringList { "--version" } << 0
                               << QString("pvo-wechat-auth-check " PVO_VERSION);
    QTest::newRow("--help") << QStringList { "--help" } << 0 << QString("Usage: ");
    QTest::newRow("uid not a number") << QStringList { "--uid", "alice" } << 2 << QString();
    QTest::newRow("unknown option") << QStringList { "--frobnicate" } << 2 << QString();
    QTest::newRow("stray argument") << QStringList { "now" } << 2 << QString();
}

void TestSetupCheck::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, firstLine);

    const Run run = runCheck(arguments);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.text()));
    // An empty expectation needs a branch of its own, because startsWith() is true for an empty
    // string and would accept any output. Here stdout must be silent and the message must be on
    // stderr.
    if (firstLine.isEmpty()) {
        QVERIFY2(run.lines.isEmpty(), qPrintable(run.text()));
        QVERIFY(!run.errors.isEmpty());
    } else {
        QVERIFY2(!run.lines.isEmpty() && run.lines.constFirst().startsWith(firstLine),
                 qPrintable(run.text()));
    }
}

// The faultless case, checked more closely than the rows of findings(): the value and file lines
// are compared in full and in order.
void TestSetupCheck::wellSetUpMachine()
{
    const QString qrcodeUrl = m_online->qrcodeUrlHttps().toString();
    const QString checkUrl = m_online->checkUrl().toString();
    // Writes both keys for both applications; the greeter's file is then replaced by one with
    // qrcodeUrl alone.
    QVERIFY(writeAddresses(qrcodeUrl, checkUrl));
    // The greeter's check comes from the declaration: only the lock screen's file sets it.
    QVERIFY(writeFile(adminPath(AppIds.at(1)),
                      QJsonDocument(QJsonObject { { "qrcodeUrl", qrcodeUrl } }).toJson()));

    const Run run = runCheck();
    QVERIFY2(run.exitCode == 0, qPrintable(run.text()));
    QVERIFY2(run.problems().isEmpty(), qPrintable(run.text()));
    QCOMPARE(run.lines.constLast(), QStringLiteral("all well"));

    const QString declaration
        = QStringLiteral(PVO_BINARY_DIR "/configs/%1/") + ConfigName + QStringLiteral(".json");
    const QStringList values = run.lines.filter(QRegularExpression(QStringLiteral("^value: ")));
    // The greeter's checkResultUrl has the same value as the lock screen's but names the
    // declaration as its source, which shows that the fallback works key by key. Giving the three
    // texts to one arg() call fills them in at once, so a percent sign inside an address is not
    // taken for a place marker.
    const QStringList expected {
        QStringLiteral("value: %1 qrcodeUrl = \"%2\" from %3")
            .arg(AppIds.at(0), qrcodeUrl, adminPath(AppIds.at(0))),
        QStringLiteral("value: %1 checkResultUrl = \"%2\" from %3")
            .arg(AppIds.at(0), checkUrl, adminPath(AppIds.at(0))),
        QStringLiteral("value: %1 qrcodeUrl = \"%2\" from %3")
            .arg(AppIds.at(1), qrcodeUrl, adminPath(AppIds.at(1))),
        QStringLiteral("value: %1 checkResultUrl = \"%2\" from %3")
            .arg(AppIds.at(1), checkUrl, declarationPath(AppIds.at(1))),
    };
    QCOMPARE(values, expected);
    const QStringList files = run.lines.filter(QRegularExpression(QStringLiteral("^file: ")));
    const QStringList expectedFiles {
        QStringLiteral("file: %1 declaration %2").arg(AppIds.at(0), declarationPath(AppIds.at(0))),
        QStringLiteral("file: %1 administrator %2").arg(AppIds.at(0), adminPath(AppIds.at(0))),
        QStringLiteral("file: %1 declaration %2").arg(AppIds.at(1), declarationPath(AppIds.at(1))),
        QStringLiteral("file: %1 administrator %2").arg(AppIds.at(1), adminPath(AppIds.at(1))),
    };
    QCOMPARE(files, expectedFiles);
    // Four addresses are configured, but a single handshake line is expected.
    QVERIFY2(run.lines.filter(QStringLiteral("TLS handshake completed")).size() == 1, qPrintable(run.text()));
    QCOMPARE(run.lines.filter(QRegularExpression(QStringLiteral("^ok: "))).size(), 6);
}

// The fault column is a key that findings() looks up to prepare the row. The problems must match
// the tool's problem lines in number and order, so a fault that causes an extra finding fails its
// row.
void TestSetupCheck::findings_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("arguments");
    // A part of each problem line, in order; "…" stands for any text.
    QTest::addColumn<QStringList>("problems");

    const QStringList uid1000 { "--uid", "1000" };
    // The start shared by the three property lines of the accounts service; each row adds the
    // property and what went wrong with it.
    const QString accounts = QStringLiteral(
        "accounts service (com.orvane.daemon.Accounts /com/orvane/daemon/Accounts/User1000), property ");

    QTest::newRow("broken administrator file")
        << "broken file" << uid1000
        << QStringList { "org.orvane.kal.lock/org.orvane.kal.pvo-qrcode-auth-plugin.json: line 2, column 1: "
                         "unterminated object (the packaged defaults apply)" };
    QTest::newRow("misspelt and mistyped keys")
        << "ignored keys" << uid1000
        << QStringList {
               // In key order.
               "org.orvane.kal.lock/org.orvane.kal.pvo-qrcode-auth-plugin.json: key checkResultUrl: not "
               "a string, ignored",
               "org.orvane.kal.lock/org.orvane.kal.pvo-qrcode-auth-plugin.json: key qrcodeURL: not "
               "declared, ignored"
           };
    // One line for each application, since both files hold the http address.
    QTest::newRow("http address") << "http page" << uid1000
                                  << QStringList {
                                         "org.orvane.kal.lock qrcodeUrl \"http://127.0.0.1:",
                                         "org.orvane.kal.lightdm-orvane-greeter qrcodeUrl \"http://127.0.0.1:"
                                     };
    // Both applications' files hold the faulty check address, yet one line is expected, under the
    // lock screen's name; the certificate rows below follow the same pattern. The port is only
    // known at run time, hence the "…".
    QTest::newRow("untrusted host")
        << "unknown CA" << uid1000
        << QStringList { "org.orvane.kal.lock checkResultUrl host 127.0.0.1 port …: certificate not trusted: "
                         "The issuer certificate of a locally looked up certificate could not be found" };
    QTest::newRow("certificate for another host")
        << "wrong host" << uid1000
        << QStringList { "org.orvane.kal.lock checkResultUrl host 127.0.0.1 port …: certificate not trusted: "
                         "The host name did not match any of the valid hosts for this certificate" };
    QTest::newRow("trust store without the service's CA")
        << "other trust store" << uid1000
        << QStringList { "org.orvane.kal.lock qrcodeUrl host 127.0.0.1 port …: certificate not trusted: The "
                         "issuer certificate" };
    // The .invalid domain is reserved and never resolves, so the row does not depend on the
    // machine's network. The address names no port, so the line shows 443, the default for https.
    QTest::newRow("host that does not resolve")
        << "unresolvable" << uid1000
        << QStringList {
               "org.orvane.kal.lock checkResultUrl host pvo-no-such-host.invalid port 443: does not resolve"
           };
    QTest::newRow("nothing listens") << "closed port" << uid1000
                                     << QStringList {
                                            "org.orvane.kal.lock checkResultUrl host 127.0.0.1 port 1: "
                                            "no TLS connection: Connection refused"
                                        };
    // One timeout line for each of the three properties: the service is expected to be asked for
    // each, even after the first went unanswered.
    QTest::newRow("silent accounts service")
        << "silent accounts" << uid1000
        << QStringList { accounts + "UUID: no answer within 1000 ms",
                         accounts + "Locale: no answer within 1000 ms",
                         accounts + "WechatAuthEnabled: no answer within 1000 ms" };
    QTest::newRow("accounts service absent")
        << "no accounts" << uid1000
        << QStringList { accounts + "UUID: not on the system bus", accounts + "Locale: not on the system bus",
                         accounts + "WechatAuthEnabled: not on the system bus" };
    // With an empty fault findings() leaves the set-up whole; the uid alone causes the errors, as
    // the accounts service has no object for it.
    QTest::newRow("user without an account")
        << "" << QStringList { "--uid", "4242" }
        << QStringList { "/com/orvane/daemon/Accounts/User4242), property UUID: error ",
                         "/com/orvane/daemon/Accounts/User4242), property Locale: error ",
                         "/com/orvane/daemon/Accounts/User4242), property WechatAuthEnabled: error " };
    QTest::newRow("cloud-sync helper hangs")
        << "hanging helper" << uid1000
        << QStringList {
               "cloud-sync helper (com.orvane.sync.Helper /com/orvane/sync/Helper), method YRAID: no "
               "answer within 1000 ms"
           };
    QTest::newRow("connectivity of the wrong type")
        << "connectivity string" << uid1000
        << QStringList { "property Connectivity: of type s, the plugin reads integer" };
    QTest::newRow("NetworkManager absent")
        << "no NetworkManager" << uid1000
        << QStringList {
               "NetworkManager (org.freedesktop.NetworkManager /org/freedesktop/NetworkManager), property "
               "Connectivity: not on the system bus"
           };
    QTest::newRow("logind absent") << "no logind" << uid1000
                                   << QStringList {
                                          "logind (org.freedesktop.login1 /org/freedesktop/login1), "
                                          "property PreparingForSleep: not on the system bus"
                                      };
    // Without a bus no service can be asked, and one line is expected in place of one for each
    // service.
    QTest::newRow("no system bus") << "no bus" << uid1000
                                   << QStringList { "the system bus is not reachable: " };
}

// Prepares the row's fault in two steps, addresses first and then files, services or environment,
// runs the tool once and compares its findings. Undoing the fault is left to cleanup().
void TestSetupCheck::findings()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, problems);

    QString qrcodeUrl = m_online->qrcodeUrlHttps().toString();
    QString checkUrl = m_online->checkUrl().toString();
    // The faults in this chain change only an address, so they must be chosen before the files are
    // written.
    if (fault == "http page")
        qrcodeUrl = m_online->qrcodeUrl().toString();
    else if (fault == "unknown CA")
        checkUrl = m_online->checkUrlUnknownCa().toString();
    else if (fault == "wrong host")
        checkUrl = m_online->checkUrlWrongHost().toString();
    else if (fault == "unresolvable")
        checkUrl = QStringLiteral("https://pvo-no-such-host.invalid/api/oauth/platform/local/login/check");
    else if (fault == "closed port")
        checkUrl = QStringLiteral("https://127.0.0.1:1/api/oauth/platform/local/login/check");
    QVERIFY(writeAddresses(qrcodeUrl, checkUrl));

    // This second chain comes after writeAddresses() because two of its faults replace the lock
    // screen's file, which that call would overwrite again.
    if (fault == "ignored keys") {
        // Neither key is usable here, one being misspelt and the other a number, so both addresses
        // fall back to the declaration. As that leads to the development service, no host problem
        // joins the two expected lines.
        QVERIFY(writeFile(adminPath(AppIds.at(0)),
                          "{\"qrcodeURL\": \"" + qrcodeUrl.toUtf8() + "\", \"checkResultUrl\": 443}"));
    } else if (fault == "broken file") {
        QVERIFY(writeFile(adminPath(AppIds.at(0)), "{\"qrcodeUrl\": \"" + qrcodeUrl.toUtf8() + "\",\n"));
    } else if (fault == "other trust store") {
        m_trust = m_otherFolder.path();
    } else if (fault == "silent accounts") {
        // Owns its name but answers nothing: a hung daemon.
        m_stopped = m_services.accounts()->pid();
        // A frozen process keeps its connection and its bus name, so calls to it run into the time
        // limit and are not refused at once. The id is stored before the signal is sent, for
        // cleanup() to wake the process even if this check fails.
        QCOMPARE(::kill(pid_t(m_stopped), SIGSTOP), 0);
    } else if (fault == "no accounts") {
        m_restart = m_services.accounts();
        m_restart->stop();
    } else if (fault == "hanging helper") {
        // Noted before the service is altered, so that cleanup() restarts it even when the next
        // line fails.
        m_restart = m_services.syncHelper();
        QVERIFY(m_restart->makeMethodHang("com.orvane.sync.Helper", "YRAID", "", "s", 3));
    } else if (fault == "connectivity string") {
        m_restart = m_services.systemNetwork();
        // Sends a string where the plugin reads an integer; the tool is expected to report the
        // type, "s", whatever the text.
        QVERIFY(m_restart->setDBusProperty("org.orvane.service.SystemNetwork", "Connectivity",
                                           QStringLiteral("full")));
    } else if (fault == "no NetworkManager") {
        m_restart = m_services.networkManager();
        m_restart->stop();
    } else if (fault == "no logind") {
        m_restart = m_services.logind();
        m_restart->stop();
    } else if (fault == "no bus") {
        // Nothing creates a socket at this path, so connecting to the bus fails.
        m_environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                             QStringLiteral("unix:path=") + m_sysconf.filePath(QStringLiteral("no-bus")));
    }

    const Run run = runCheck(arguments);
    // Exit code 1 stands for a completed run that found problems, unlike 2 for wrong usage and -1
    // for a run that did not finish.
    QVERIFY2(run.exitCode == 1, qPrintable(run.text()));
    const QStringList found = run.problems();
    // Must come before the loop, which uses the index of an expected problem for the found ones as
    // well.
    QVERIFY2(found.size() == problems.size(), qPrintable(run.text()));
    for (int i = 0; i < problems.size(); ++i)
        QVERIFY2(containsInOrder(found.at(i), problems.at(i).split(QStringLiteral("…"))),
                 qPrintable(problems.at(i) + QStringLiteral("\nnot in:\n") + run.text()));
    // The summary has to agree with the number of problem lines, for example "3 problem(s)" when
    // the accounts service is silent.
    QCOMPARE(run.lines.constLast(), QStringLiteral("%1 problem(s)").arg(problems.size()));
}

// The tests draw nothing, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestSetupCheck)
#include "tst_setup_check.moc"
