// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "constants.h"
#include "http_request.h"
#include "local_http_server.h"
#include "log_capture.h"
#include "online_login_service.h"
#include "plugin_model.h"
#include "real_time_bound.h"
#include "zconfig_helper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using PvoTest::LogCapture;

namespace {

const QString PluginCategory = QStringLiteral("org.orvane.kal.shell.qr-auth");
const QString DefaultCategory = QStringLiteral("default");
const QString CheckPath = QStringLiteral("/api/oauth/platform/local/login/check");

constexpr int ServerAbnormal = 6;
constexpr int VerifyFailed = 11;
constexpr int NoSignal = -1;
constexpr int Success = 0;

// A recheck key that occurs in no text of the plugin or the service: any log
// line that holds it leaks the key.
const QString Key = QStringLiteral("rk-7Qx2vZ9pLw4mN8sT");
const QString State = QStringLiteral("Ab3dE5gH7jK9mN1pQ3sT5vW7yZ9bC1dF");

// One log line as "<category> <level>: <message>", with the plugin's category
// shortened to "qr" and Qt's default category to "default".
QString lineText(const QString& category, QtMsgType type, const QString& message)
{
    static const char* const levels[] = { "debug", "warning", "critical", "fatal", "info" };
    const QString shortCategory = category == PluginCategory ? QStringLiteral("qr") : category;
    return QStringLiteral("%1 %2: %3").arg(shortCategory, QLatin1String(levels[type]), message);
}

QString qr(QtMsgType type, const QString& message)
{
    return lineText(PluginCategory, type, message);
}

QString def(QtMsgType type, const QString& message)
{
    return lineText(DefaultCategory, type, message);
}

// The lines of the plugin's category and the default category, in order.
QStringList checkLines(const LogCapture& capture)
{
    QStringList lines;
    const QList<LogCapture::Entry> entries = capture.entries();
    for (const LogCapture::Entry& entry : entries) {
        if (entry.category == PluginCategory || entry.category == DefaultCategory)
            lines << lineText(entry.category, entry.type, entry.message);
    }
    return lines;
}

// Compares line by line; an expected line that ends in "*" needs only to start with the rest.
bool linesMatch(const QStringList& actual, const QStringList& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (int i = 0; i < expected.size(); ++i) {
        const QString& want = expected.at(i);
        const bool ok = want.endsWith(QLatin1Char('*')) ? actual.at(i).startsWith(want.chopped(1))
                                                        : actual.at(i) == want;
        if (!ok)
            return false;
    }
    return true;
}

// The checker's log lines, whose texts are fixed. %URL% stands for the check address.
namespace Lines {

QString request(const QString& url, const QString& state)
{
    const QString body = QStringLiteral(R"({\"key\":\"<hidden>\",\"state\":\"%1\"})").arg(state);
    return qr(QtInfoMsg,
              QStringLiteral(R"(Check login result, url: "%1" , request body: "%2")").arg(url, body));
}

QString status(int status)
{
    return qr(QtWarningMsg, QStringLiteral("status code= %1").arg(status));
}

// The reply's body as the debug stream quotes a string.
QString body(const QByteArray& body)
{
    QString quoted = QString::fromUtf8(body);
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return qr(QtDebugMsg, QStringLiteral("Check result: \"%1\"").arg(quoted));
}

QString success()
{
    return qr(QtInfoMsg, QStringLiteral("Check login result success"));
}

QString refused(int code, const char* msg)
{
    return qr(QtWarningMsg,
              QStringLiteral(R"(Check login result failed, code:  %1 , msg: "%2")")
                  .arg(code)
                  .arg(QLatin1String(msg)));
}

QString noCode()
{
    return qr(QtWarningMsg, QStringLiteral("Check login result, data format error, no code"));
}

QString noResult()
{
    return qr(QtWarningMsg, QStringLiteral("Check login result, data format error, no result"));
}

// An empty body or a status other than 200, in the default category.
QString unusableReply(int status)
{
    return def(
        QtWarningMsg,
        QStringLiteral("ERROR, get request server info failed, status code:  %1 , type: ").arg(status));
}

QString notAnObject(const char* parseError)
{
    return def(QtWarningMsg,
               QStringLiteral(R"(ERROR, invalid reply data, parse json error:  "%1" , type: )")
                   .arg(QLatin1String(parseError)));
}

QString serverReplied(const char* reason)
{
    return qr(QtWarningMsg,
              QStringLiteral(R"(Send request failed:  "Error transferring %URL% - server replied: %1")")
                  .arg(QLatin1String(reason)));
}

// A request that got no reply; failure is the start of the network stack's error text.
QString sendFailed(const QString& failure)
{
    return qr(QtWarningMsg, QStringLiteral("Send request failed:  \"%1*").arg(failure));
}

// The checker refuses to send: an input is empty (the key masked), or there is no address.
QString emptyInput(const QString& state, const char* maskedKey)
{
    return qr(QtWarningMsg,
              QStringLiteral(
                  R"(Check login result, sessionState or key is empty,  session state: "%1" , key: "%2")")
                  .arg(state, QLatin1String(maskedKey)));
}

QString noAddress()
{
    return qr(QtWarningMsg, QStringLiteral("Check url is empty"));
}

} // namespace Lines

bool writeJson(const QString& path, const QJsonObject& object)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(QJsonDocument(object).toJson()) > 0;
}

QString configuredCheckUrl()
{
    return ZConfigHelper::instance()
        ->getConfig(PluginModel::ref().getZConfigAppId(), PvoConstants::ConfigName, "",
                    PvoConstants::CheckResultUrlKey, QString(PvoConstants::DefaultCheckResultUrl))
        .toString();
}

qint64 statusValue(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// AddressSanitizer's quarantine holds freed memory back on purpose, so resident
// memory grows with every allocation there and says nothing about leaks.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ResidentMemoryIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ResidentMemoryIsMeaningful = false;
#else
constexpr bool ResidentMemoryIsMeaningful = true;
#endif
#else
constexpr bool ResidentMemoryIsMeaningful = true;
#endif

} // namespace

class TestHttpRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void metaObjectInterface();
    void postsCompactBody_data();
    void postsCompactBody();
    void replyShapes_data();
    void replyShapes();
    void failedRequests_data();
    void failedRequests();
    void emptyInputsSendNothing_data();
    void emptyInputsSendNothing();
    void undeclaredKeyUsesBuiltInAddress();
    void issuedKeyIsConfirmedOnce();
    void silentServerTimesOut();
    void checksAreReleased();
    void receiverMayDestroyTheChecker_data();
    void receiverMayDestroyTheChecker();
    void onePendingCheckPerPage_data();
    void onePendingCheckPerPage();
    void checksInFlightAreBounded();

private:
    bool configureCheckUrl(const QString& url);
    void runCheck(HttpRequest& request, const QString& state, const QString& key, int timeoutMs = 20000);
    void verifyOutcome(int expected);

    QTemporaryDir m_configDir;
    std::unique_ptr<PvoTest::OnlineLoginService> m_service;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<QSignalSpy> m_success;
    std::unique_ptr<QSignalSpy> m_failed;
    QString m_checkUrl;
};

void TestHttpRequest::initTestCase()
{
    // The checks read debug lines, which the category writes only with a rule.
    QLoggingCategory::setFilterRules(QStringLiteral("org.orvane.kal.shell.qr-auth.debug=true"));
    QVERIFY(m_configDir.isValid());
    const QString dataRoot = m_configDir.filePath(QStringLiteral("data"));
    const QString sysconfRoot = m_configDir.filePath(QStringLiteral("sysconf"));
    const QString fileName = QString(PvoConstants::ConfigName) + QStringLiteral(".json");
    const QJsonObject stringKey { { QStringLiteral("type"), QStringLiteral("string") },
                                  { QStringLiteral("default"),
                                    QStringLiteral("https://127.0.0.1:1/declared") } };
    // The lock screen declares both keys; the greeter declares only the page address.
    QVERIFY(writeJson(dataRoot + QLatin1Char('/') + PvoConstants::LockAppId + QLatin1Char('/') + fileName,
                      { { QStringLiteral("keys"),
                          QJsonObject { { PvoConstants::QrcodeUrlKey, stringKey },
                                        { PvoConstants::CheckResultUrlKey, stringKey } } } }));
    QVERIFY(
        writeJson(dataRoot + QLatin1Char('/') + PvoConstants::GreeterAppId + QLatin1Char('/') + fileName,
                  { { QStringLiteral("keys"), QJsonObject { { PvoConstants::QrcodeUrlKey, stringKey } } } }));

    m_service = std::make_unique<PvoTest::OnlineLoginService>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    QVERIFY(m_service->trustCaForQt());
    m_checkUrl = m_service->checkUrl().toString();
    QCOMPARE(QUrl(m_checkUrl).path(), CheckPath);
    QCOMPARE(QUrl(m_checkUrl).host(), QStringLiteral("127.0.0.1"));

    // The administrator names the service for both; the greeter's value is not
    // declared, so it must not be used.
    const QJsonObject values { { PvoConstants::CheckResultUrlKey, m_checkUrl } };
    QVERIFY(writeJson(sysconfRoot + QLatin1Char('/') + PvoConstants::LockAppId + QLatin1Char('/') + fileName,
                      values));
    QVERIFY(writeJson(
        sysconfRoot + QLatin1Char('/') + PvoConstants::GreeterAppId + QLatin1Char('/') + fileName, values));

    qputenv("PVO_CONFIG_DATA_DIR", QFile::encodeName(dataRoot));
    qputenv("PVO_CONFIG_SYSCONF_DIR", QFile::encodeName(sysconfRoot));
    QCOMPARE(configuredCheckUrl(), m_checkUrl);
}

void TestHttpRequest::init()
{
    PluginModel::ref().appType = PluginModel::Lock;
    QVERIFY(m_service->reset());
    QVERIFY(configureCheckUrl(m_checkUrl));
    m_log = std::make_unique<LogCapture>();
}

void TestHttpRequest::cleanup()
{
    if (QTest::currentTestFailed() && m_log)
        fprintf(stderr, "---- log ----\n%s---- end ----\n", qPrintable(m_log->dump()));
    m_success.reset();
    m_failed.reset();
    m_log.reset();
    if (m_service && !m_service->releaseHangs())
        qWarning("could not release held connections");
}

void TestHttpRequest::cleanupTestCase()
{
    m_service.reset();
}

// Writes the administrator's value for the lock screen and waits until the
// configuration reports it, however the configuration notices the change.
bool TestHttpRequest::configureCheckUrl(const QString& url)
{
    const QString path = m_configDir.filePath(
        QStringLiteral("sysconf/%1/%2.json").arg(PvoConstants::LockAppId, PvoConstants::ConfigName));
    if (!writeJson(path, { { PvoConstants::CheckResultUrlKey, url } }))
        return false;
    QDeadlineTimer deadline(5000);
    while (configuredCheckUrl() != url) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Starts one check and waits until it has ended: a signal came and the
// check's reply is gone, so that no second signal can follow.
void TestHttpRequest::runCheck(HttpRequest& request, const QString& state, const QString& key, int timeoutMs)
{
    m_success = std::make_unique<QSignalSpy>(&request, &HttpRequest::loginSuccess);
    m_failed = std::make_unique<QSignalSpy>(&request, &HttpRequest::loginFailed);
    QVERIFY(request.checkAuthResult(state, key));
    QTRY_VERIFY_WITH_TIMEOUT(m_success->count() + m_failed->count() > 0, timeoutMs);
    QTRY_COMPARE(request.findChildren<QNetworkReply*>().size(), 0);
    // The one manager that every check shares.
    QVERIFY(request.findChildren<QNetworkAccessManager*>().size() <= 1);
    QVERIFY(request.children().size() <= 1);
}

// Exactly one signal: loginSuccess() for Success, else loginFailed(expected).
void TestHttpRequest::verifyOutcome(int expected)
{
    QCOMPARE(m_success->count() + m_failed->count(), 1);
    if (expected == Success) {
        QCOMPARE(m_success->count(), 1);
    } else {
        QCOMPARE(m_failed->count(), 1);
        QCOMPARE(m_failed->at(0).at(0).toInt(), expected);
    }
}

// Neighbours connect to these by signature, so names, order and access are part of the interface.
void TestHttpRequest::metaObjectInterface()
{
    HttpRequest request;
    const QMetaObject* meta = request.metaObject();
    QCOMPARE(meta->className(), "HttpRequest");

    QList<QByteArray> signalSignatures;
    QList<QByteArray> slotSignatures;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            signalSignatures << method.methodSignature();
        if (method.methodType() == QMetaMethod::Slot) {
            slotSignatures << method.methodSignature();
            QCOMPARE(method.access(), QMetaMethod::Private);
        }
    }
    QCOMPARE(signalSignatures, (QList<QByteArray> { "loginSuccess()", "loginFailed(int)" }));
    QCOMPARE(slotSignatures, QList<QByteArray> { "requestFinished(QNetworkReply*)" });
    QCOMPARE(meta->propertyCount(), meta->propertyOffset());
    QVERIFY(QMetaType::type("QNetworkReply*") != QMetaType::UnknownType);
}

void TestHttpRequest::postsCompactBody_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("plain")
        << State << Key
        << QByteArray(R"({"key":"rk-7Qx2vZ9pLw4mN8sT","state":"Ab3dE5gH7jK9mN1pQ3sT5vW7yZ9bC1dF"})");
    QTest::newRow("escaped characters") << QStringLiteral("S") << QStringLiteral("a\"b\\c/d\x01")
                                        << QByteArray(R"({"key":"a\"b\\c/d\u0001","state":"S"})");
    QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("S") << QStringLiteral("ключ-密钥")
                                        << QByteArray(u8R"({"key":"ключ-密钥","state":"S"})");
}

void TestHttpRequest::postsCompactBody()
{
    QFETCH(QString, state);
    QFETCH(QString, key);
    QFETCH(QByteArray, body);

    HttpRequest request;
    runCheck(request, state, key);
    if (QTest::currentTestFailed())
        return;
    // The service does not know the key: a valid answer that refuses the login.
    verifyOutcome(VerifyFailed);

    const QList<PvoTest::CheckRequest> sent = m_service->checkRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).listener, QStringLiteral("https"));
    QCOMPARE(sent.at(0).method, QByteArray("POST"));
    QCOMPARE(sent.at(0).path, CheckPath);
    QCOMPARE(sent.at(0).contentType, QByteArray("application/json"));
    QCOMPARE(sent.at(0).body, body);
    QVERIFY2(!m_log->anyContains(key), qPrintable(m_log->dump()));
}

void TestHttpRequest::replyShapes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("verdict"); // the checker's last line for this reply (see Lines)

    // clang-format off
    QTest::newRow("result true")
        << 200 << QByteArray(R"({"result":true,"code":0,"msg":"ok"})") << Success << Lines::success();
    QTest::newRow("result false with code and msg")
        << 200 << QByteArray(R"({"result":false,"code":5,"msg":"key expired"})") << VerifyFailed
        << Lines::refused(5, "key expired");
    QTest::newRow("result false, code not integral, msg not a string")
        << 200 << QByteArray(R"({"result":false,"code":"5","msg":7})") << VerifyFailed << Lines::refused(0, "");
    QTest::newRow("result the string true")
        << 200 << QByteArray(R"({"result":"true"})") << VerifyFailed << Lines::noCode();
    QTest::newRow("result the number 1")
        << 200 << QByteArray(R"({"result":1})") << VerifyFailed << Lines::noCode();
    QTest::newRow("no result")
        << 200 << QByteArray(R"({"code":0,"msg":"ok"})") << VerifyFailed << Lines::noResult();
    QTest::newRow("empty object")
        << 200 << QByteArray("{}") << ServerAbnormal << Lines::notAnObject("no error occurred");
    QTest::newRow("array")
        << 200 << QByteArray(R"([{"result":true}])") << ServerAbnormal << Lines::notAnObject("no error occurred");
    QTest::newRow("empty body")
        << 200 << QByteArray() << ServerAbnormal << Lines::unusableReply(200);
    QTest::newRow("not JSON")
        << 200 << QByteArray("result=true") << ServerAbnormal << Lines::notAnObject("illegal value");
    QTest::newRow("201 with result true")
        << 201 << QByteArray(R"({"result":true})") << ServerAbnormal << Lines::unusableReply(201);
    QTest::newRow("500 with result true")
        << 500 << QByteArray(R"({"result":true})") << ServerAbnormal << Lines::serverReplied("Internal Server Error");
    QTest::newRow("404")
        << 404 << QByteArray(R"({"error":"not found"})") << ServerAbnormal << Lines::serverReplied("Not Found");
    // clang-format on
}

// Every reply is logged as the request, its status and (when the transfer succeeded) its body, then the
// checker's verdict.
void TestHttpRequest::replyShapes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(QString, verdict);

    QVERIFY(m_service->setCheckReply(status, body));
    HttpRequest request;
    runCheck(request, State, Key);
    if (QTest::currentTestFailed())
        return;
    verifyOutcome(outcome);
    QCOMPARE(m_service->checkRequests().size(), 1);

    QStringList expected { Lines::request(m_checkUrl, State), Lines::status(status) };
    if (status < 400)
        expected << Lines::body(body);
    expected << QString(verdict).replace(QLatin1String("%URL%"), m_checkUrl);
    const QStringList actual = checkLines(*m_log);
    QVERIFY2(
        linesMatch(actual, expected),
        qPrintable(QStringLiteral("got:\n%1\nexpected:\n%2").arg(actual.join('\n'), expected.join('\n'))));
    QVERIFY(!m_log->anyContains(Key));
}

void TestHttpRequest::failedRequests_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("failure"); // start of the error text after "Send request failed:  "
    QTest::addColumn<int>("served"); // check requests that reach the service

    // A port that nothing listens on: bound once, then given back.
    PvoTest::LocalHttpServer probe;
    QVERIFY(probe.listen());
    const quint16 closedPort = probe.port();
    probe.close();

    QTest::newRow("unreachable port")
        << QStringLiteral("https://127.0.0.1:%1%2").arg(closedPort).arg(CheckPath)
        << QStringLiteral("Connection refused") << 0;
    QTest::newRow("certificate from an unknown CA")
        << m_service->checkUrlUnknownCa().toString() << QStringLiteral("SSL handshake failed") << 0;
    QTest::newRow("certificate for another host")
        << m_service->checkUrlWrongHost().toString() << QStringLiteral("SSL handshake failed") << 0;
}

void TestHttpRequest::failedRequests()
{
    QFETCH(QString, url);
    QFETCH(QString, failure);
    QFETCH(int, served);

    QVERIFY(configureCheckUrl(url));
    HttpRequest request;
    runCheck(request, State, Key);
    if (QTest::currentTestFailed())
        return;
    verifyOutcome(ServerAbnormal);

    // No reply, so no "status code=" line.
    const QStringList expected {
        Lines::request(url, State),
        Lines::sendFailed(failure),
    };
    const QStringList actual = checkLines(*m_log);
    QVERIFY2(
        linesMatch(actual, expected),
        qPrintable(QStringLiteral("got:\n%1\nexpected:\n%2").arg(actual.join('\n'), expected.join('\n'))));
    QVERIFY(!m_log->anyContains(Key));
    QCOMPARE(m_service->checkRequests().size(), served);
}

void TestHttpRequest::emptyInputsSendNothing_data()
{
    QTest::addColumn<QString>("configuredUrl"); // "%URL%" is the service's check address
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line");

    QTest::newRow("empty key") << QStringLiteral("%URL%") << State << QString()
                               << Lines::emptyInput(State, "<empty>");
    QTest::newRow("empty session state")
        << QStringLiteral("%URL%") << QString() << Key << Lines::emptyInput(QString(), "<hidden>");
    QTest::newRow("both empty") << QStringLiteral("%URL%") << QString() << QString()
                                << Lines::emptyInput(QString(), "<empty>");
    QTest::newRow("empty configured address") << QString() << State << Key << Lines::noAddress();
}

void TestHttpRequest::emptyInputsSendNothing()
{
    QFETCH(QString, configuredUrl);
    QFETCH(QString, state);
    QFETCH(QString, key);
    QFETCH(QString, line);

    QVERIFY(configureCheckUrl(configuredUrl.replace(QLatin1String("%URL%"), m_checkUrl)));
    HttpRequest request;
    QSignalSpy success(&request, &HttpRequest::loginSuccess);
    QSignalSpy failed(&request, &HttpRequest::loginFailed);
    QVERIFY(request.checkAuthResult(state, key));

    // Decided before anything is sent, and no manager was made; the outcome follows from the event loop.
    QCOMPARE(failed.count(), 0);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(success.count(), 0);
    QCOMPARE(failed.at(0).at(0).toInt(), ServerAbnormal);
    QCOMPARE(request.children().size(), 0);
    QCOMPARE(checkLines(*m_log), QStringList { line });
    if (!key.isEmpty())
        QVERIFY(!m_log->anyContains(key));

    // Nothing reaches the service, later either.
    const QStringList before = checkLines(*m_log);
    QVERIFY(m_service->checkRequests().isEmpty());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(checkLines(*m_log), before);
}

// With no declaration of the key the built-in address is used, even though the
// administrator's file of the greeter names the service. The request goes out through a proxy of this
// test process that records where it was meant to go and refuses it, so that
// nothing leaves the machine.
void TestHttpRequest::undeclaredKeyUsesBuiltInAddress()
{
    PluginModel::ref().appType = PluginModel::Greeter;
    const QString builtIn = QString(PvoConstants::DefaultCheckResultUrl);
    QCOMPARE(configuredCheckUrl(), builtIn);

    PvoTest::LocalHttpServer proxy;
    proxy.setFallbackReply("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    QVERIFY(proxy.listen());
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    const auto restoreProxy = qScopeGuard([] {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    });

    HttpRequest request;
    runCheck(request, State, Key);
    if (QTest::currentTestFailed())
        return;
    verifyOutcome(ServerAbnormal);

    const QUrl builtInUrl(builtIn);
    QList<QByteArray> tunnelRequests;
    for (const PvoTest::LocalHttpServer::Request& tunnel : proxy.requests())
        tunnelRequests << tunnel.line;
    QCOMPARE(tunnelRequests,
             QList<QByteArray> { QStringLiteral("CONNECT %1:%2 HTTP/1.1")
                                     .arg(builtInUrl.host())
                                     .arg(builtInUrl.port(443))
                                     .toLatin1() });
    const QStringList actual = checkLines(*m_log);
    QVERIFY2(actual.size() >= 2, qPrintable(actual.join('\n')));
    QCOMPARE(actual.first(), Lines::request(builtIn, State));
    QVERIFY2(actual.last().startsWith(qr(QtWarningMsg, QStringLiteral("Send request failed:  "))),
             qPrintable(actual.join('\n')));
    QVERIFY(m_service->checkRequests().isEmpty());
}

// The service's own verdict on a key it issued: valid once, then refused.
void TestHttpRequest::issuedKeyIsConfirmedOnce()
{
    const PvoTest::QueuedOutcome issued = m_service->confirm(State);
    QVERIFY(issued.ok);
    QVERIFY(!issued.key.isEmpty());

    HttpRequest request;
    runCheck(request, State, issued.key);
    if (QTest::currentTestFailed())
        return;
    verifyOutcome(Success);
    QVERIFY(m_log->contains(PluginCategory, QtInfoMsg, QStringLiteral("Check login result success")));

    // The page's login was confirmed: its later reports, the same key or another, reach nobody, and a
    // second checker still hears the service refuse the used key.
    QVERIFY(!request.checkAuthResult(State, issued.key));
    QVERIFY(!request.checkAuthResult(State, Key));
    HttpRequest second;
    runCheck(second, State, issued.key);
    if (QTest::currentTestFailed())
        return;
    verifyOutcome(VerifyFailed);
    QVERIFY2(
        m_log->contains(
            PluginCategory, QtWarningMsg,
            QStringLiteral(R"(Check login result failed, code:  1002 , msg: "recheck key already used")")),
        qPrintable(m_log->dump()));
    QCOMPARE(
        m_log->count(PluginCategory, QtInfoMsg,
                     QStringLiteral("Login of this page already confirmed, its further reports are ignored")),
        1);

    const QList<PvoTest::CheckRequest> sent = m_service->checkRequests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).body, sent.at(1).body);
    QCOMPARE(sent.at(0).body, QStringLiteral(R"({"key":"%1","state":"%2"})").arg(issued.key, State).toUtf8());
    QVERIFY2(!m_log->anyContains(issued.key), qPrintable(m_log->dump()));
}

// A server that takes the request and never answers: the network stack gives
// up after 30 s without a byte, and the check fails like any failed request.
void TestHttpRequest::silentServerTimesOut()
{
    QVERIFY(m_service->setCheckHang());
    HttpRequest request;
    QElapsedTimer elapsed;
    elapsed.start();
    runCheck(request, State, Key, 30000 + PvoTest::LoadAllowanceMs);
    if (QTest::currentTestFailed())
        return;
    verifyOutcome(ServerAbnormal);
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY2(elapsed.elapsed() >= 28500, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY2(elapsed.elapsed() < 30000 + PvoTest::LoadAllowanceMs,
             qPrintable(QString::number(elapsed.elapsed())));
    PVO_REAL_TIME_LESS(elapsed.elapsed(), 40000);
    QCOMPARE(m_service->checkRequests().size(), 1);

    const QStringList actual = checkLines(*m_log);
    const QStringList expected {
        Lines::request(m_checkUrl, State),
        Lines::sendFailed(QString()),
    };
    QVERIFY2(linesMatch(actual, expected), qPrintable(actual.join('\n')));
}

// One check per scan, for as long as the view lives: the replies of finished
// checks must not pile up under the checker, nor in memory, and all share one
// network access manager.
void TestHttpRequest::checksAreReleased()
{
    QVERIFY(m_service->setCheckReply(200, R"({"result":true})", "application/json", true));
    m_log.reset();

    HttpRequest request;
    // The replies under the checker while the outcome is signalled: the finished check's reply is
    // already scheduled for deletion, and the outcome comes after the network code has returned.
    int repliesAtOutcome = -1;
    connect(&request, &HttpRequest::loginSuccess, &request, [&request, &repliesAtOutcome] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        repliesAtOutcome = qMax(repliesAtOutcome, request.findChildren<QNetworkReply*>().size());
    });
    qint64 warmRss = 0;
    qint64 warmThreads = 0;
    qint64 peakRss = 0;
    int successes = 0;
    {
        // Keeps four thousand lines out of the test output; cleared as it goes.
        LogCapture quiet(false);
        constexpr int WarmUp = 100;
        constexpr int Checks = 1000;
        for (int i = 0; i < WarmUp + Checks; ++i) {
            if (i == WarmUp) {
                warmRss = statusValue("VmRSS");
                warmThreads = statusValue("Threads");
            }
            QSignalSpy success(&request, &HttpRequest::loginSuccess);
            // A page of its own each time: a confirmed page's further reports start nothing.
            QVERIFY(request.checkAuthResult(State + QString::number(i), Key));
            QVERIFY(success.wait(20000));
            successes += success.count();
            // What deleteLater() leaves to the event loop, done here at once.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(request.findChildren<QNetworkReply*>().size(), 0);
            QCOMPARE(request.findChildren<QNetworkAccessManager*>().size(), 1);
            quiet.clear();
            if (i >= WarmUp)
                peakRss = qMax(peakRss, statusValue("VmRSS"));
        }
    }
    const qint64 endRss = statusValue("VmRSS");
    const qint64 endThreads = statusValue("Threads");
    qInfo("checks: %d, replies under the checker: %d when the outcome is signalled; "
          "VmRSS after warm-up %lld kB, peak %lld kB, end %lld kB (growth %lld kB); threads %lld -> %lld",
          successes, repliesAtOutcome, warmRss, peakRss, endRss, endRss - warmRss, warmThreads, endThreads);

    QCOMPARE(successes, 1100);
    QCOMPARE(repliesAtOutcome, 0);
    QCOMPARE(request.children().size(), 1);
    QVERIFY(warmRss > 0);
    // Each manager left behind keeps its own network thread.
    QVERIFY2(endThreads <= warmThreads + 2, qPrintable(QString::number(endThreads)));
    if (!ResidentMemoryIsMeaningful) {
        qInfo("resident memory not bounded here: AddressSanitizer's quarantine keeps freed memory");
        return;
    }
    // Managers and replies left behind cost about 170 kB per check, far beyond this.
    QVERIFY2(peakRss - warmRss < 4096, qPrintable(QString::number(peakRss - warmRss)));
}

void TestHttpRequest::receiverMayDestroyTheChecker_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");

    QTest::newRow("success") << 200 << QByteArray(R"({"result":true})") << Success;
    QTest::newRow("not confirmed") << 200 << QByteArray(R"({"result":false,"code":7,"msg":"no"})")
                                   << VerifyFailed;
    QTest::newRow("unusable answer") << 200 << QByteArray("[]") << ServerAbnormal;
    QTest::newRow("server error") << 500 << QByteArray(R"({"result":false})") << ServerAbnormal;
    // Refused before anything is sent.
    QTest::newRow("no key") << 0 << QByteArray() << ServerAbnormal;
}

// A confirmed login ends in the shell's callback, inside the emission of the outcome; a shell that
// tears its login view down right there destroys the checker while the network stack is still
// delivering the reply. The reply and its manager must outlive that.
void TestHttpRequest::receiverMayDestroyTheChecker()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);

    if (status != 0)
        QVERIFY(m_service->setCheckReply(status, body));
    auto* request = new HttpRequest;
    QPointer<HttpRequest> guard(request);
    int outcomes = 0;
    int received = NoSignal;
    // The shell's way: it destroys its login view and flushes deferred deletions right there.
    connect(request, &HttpRequest::loginSuccess, request, [request, &outcomes, &received] {
        ++outcomes;
        received = Success;
        delete request;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    connect(request, &HttpRequest::loginFailed, request, [request, &outcomes, &received](int failure) {
        ++outcomes;
        received = failure;
        delete request;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });

    QVERIFY(request->checkAuthResult(State, status == 0 ? QString() : Key));
    // Never inside the call: the caller may still use the checker when it returns.
    QCOMPARE(outcomes, 0);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);
    QCOMPARE(outcomes, 1);
    QCOMPARE(received, outcome);

    // Whatever the check left to the event loop runs without touching the destroyed checker.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCOMPARE(outcomes, 1);
}

void TestHttpRequest::onePendingCheckPerPage_data()
{
    QTest::addColumn<bool>("issuedKey");
    QTest::addColumn<int>("outcome");

    QTest::newRow("refused by the service") << false << VerifyFailed;
    QTest::newRow("confirmed by the service") << true << Success;
}

// A page that floods its success reports while its check is slow costs one request and gives one
// outcome; a confirmed page's reports start nothing more, a refused page may be checked again.
void TestHttpRequest::onePendingCheckPerPage()
{
    QFETCH(bool, issuedKey);
    QFETCH(int, outcome);

    const QString key = issuedKey ? m_service->confirm(State).key : Key;
    QVERIFY(!key.isEmpty());
    QVERIFY(m_service->setCheckDelay(2000, true));
    HttpRequest request;
    QSignalSpy success(&request, &HttpRequest::loginSuccess);
    QSignalSpy failed(&request, &HttpRequest::loginFailed);
    int started = 0;
    for (int i = 0; i < 3000; ++i)
        started += request.checkAuthResult(State, i % 2 == 0 ? key : key + QString::number(i)) ? 1 : 0;
    QCOMPARE(started, 1);
    QTRY_COMPARE_WITH_TIMEOUT(success.count() + failed.count(), 1, 20000);
    QCOMPARE(m_service->checkRequests().size(), 1);
    QCOMPARE(
        m_log->count(PluginCategory, QtInfoMsg,
                     QStringLiteral("Check of this page still pending, its further reports are ignored")),
        1);
    QVERIFY2(
        m_log->contains(PluginCategory, QtInfoMsg,
                        QStringLiteral("Reports of this page ignored while its check was pending: 2999")),
        qPrintable(m_log->dump()));

    // After the answer: a refused page may try again (one check at a time), a confirmed one not.
    const bool again = request.checkAuthResult(State, key);
    QCOMPARE(again, outcome != Success);
    if (outcome == Success) {
        QCOMPARE(success.count(), 1);
        QTest::qWait(500);
    } else {
        QCOMPARE(failed.at(0).at(0).toInt(), outcome);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 20000);
    }
    QCOMPARE(success.count(), outcome == Success ? 1 : 0);
    QCOMPARE(m_service->checkRequests().size(), outcome == Success ? 1 : 2);
}

// Checks of many pages at once: only a few are sent, the others fail at once.
void TestHttpRequest::checksInFlightAreBounded()
{
    QVERIFY(m_service->setCheckHang(true));
    HttpRequest request;
    QSignalSpy failed(&request, &HttpRequest::loginFailed);
    for (int i = 0; i < 20; ++i)
        QVERIFY(request.checkAuthResult(State + QString::number(i), Key));
    QTRY_COMPARE(failed.count(), 16);
    for (const QList<QVariant>& arguments : qAsConst(failed))
        QCOMPARE(arguments.at(0).toInt(), ServerAbnormal);
    QTRY_COMPARE(m_service->checkRequests().size(), 4);
    QCOMPARE(m_log->count(PluginCategory, QtWarningMsg,
                          QStringLiteral("Check login result refused, checks in flight: 4")),
             16);

    // The held ones end (closed unanswered), and new pages are checked again.
    QVERIFY(m_service->reset());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 20, 20000);
    QVERIFY(m_service->setCheckReply(200, R"({"result":true})"));
    QSignalSpy success(&request, &HttpRequest::loginSuccess);
    QVERIFY(request.checkAuthResult(State + QStringLiteral("new"), Key));
    QVERIFY(success.wait(20000));
}

QTEST_GUILESS_MAIN(TestHttpRequest)

#include "tst_http_request.moc"
