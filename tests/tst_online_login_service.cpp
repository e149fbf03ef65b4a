// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "real_time_bound.h"
#include "support/online_login_service.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslError>
#include <QTest>
#include <QUrlQuery>

using PvoTest::OnlineLoginService;
using PvoTest::PageMode;
using PvoTest::PageModeOptions;

// Lets test data columns carry these types: addColumn() and QFETCH store values in QVariant.
Q_DECLARE_METATYPE(PvoTest::PageMode)
Q_DECLARE_METATYPE(PvoTest::PageModeOptions)

namespace {

// Shared by the check of the service's own URL, the recorded requests and the row that sends a
// check to the HTTP listener.
const QByteArray s_checkPath = QByteArrayLiteral("/api/oauth/platform/local/login/check");

// A copy of what a reply held, so that the reply can be disposed of before the test looks at the
// result.
struct HttpResult
{
    // False only when send() gave up waiting. A request that failed or that Qt cancelled itself
    // still counts as finished.
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Stays 0 when no HTTP status came back, as after a refused handshake or a closed connection.
    int status = 0;
    QByteArray contentType;
    QByteArray location;
    QByteArray body;
    // Codes as plain ints, in the order reported; they can be there although "error" tells of just
    // one failure.
    QList<int> sslErrors;
    qint64 elapsedMs = 0;
};

// The plugin's check body: compact JSON, "key" first, then "state".
QByteArray checkBody(const QString& key, const QString& state)
{
    // QJsonDocument writes arrays and objects but no bare strings, so each value is wrapped in an
    // array and the brackets are cut off: ["k"] becomes "k" with its quotes and escapes intact.
    // For k and s the result is {"key":"k","state":"s"}.
    return "{\"key\":" + QJsonDocument(QJsonArray { key }).toJson(QJsonDocument::Compact).mid(1).chopped(1)
        + ",\"state\":" + QJsonDocument(QJsonArray { state }).toJson(QJsonDocument::Compact).mid(1).chopped(1)
        + "}";
}

// The page script's configuration object, as served.
QJsonObject pageConfig(const QByteArray& page)
{
    // The script assigns the object in one statement, and the text between this marker and the
    // statement's end is parsed as JSON.
    const QByteArray start = QByteArrayLiteral("var cfg = ");
    const int from = page.indexOf(start);
    // A page without the marker gives an empty object, so the caller's comparison fails rather
    // than the helper.
    if (from < 0)
        return QJsonObject();
    // JSON strings cannot hold a raw line break, so the first ";\n" after the marker is the end of
    // the statement and not part of a value.
    const int to = page.indexOf(";\n", from);
    return QJsonDocument::fromJson(page.mid(from + start.size(), to - from - start.size())).object();
}

} // namespace

// Tests of the login service that other tests run against. One service is started for the whole
// run and reset before each test. A test sets it up through m_service, talks to it over HTTP as a
// client would, and then compares the answer with what the service recorded: page loads, checks,
// sessions and queued events.
class TestOnlineLoginService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void qrPageCarriesSessionAndQrCode_data();
    void qrPageCarriesSessionAndQrCode();
    void qrPageWithoutStateIsRefused();
    void confirmedKeyIsAcceptedOnceForItsState();
    void checkRefusesMalformedBodies_data();
    void checkRefusesMalformedBodies();
    void configuredReplyComesBackByteForByte_data();
    void configuredReplyComesBackByteForByte();
    void configuredReplyIsUsedOnceUnlessSticky();
    void hangHoldsTheRequestWithoutAnswer();
    void dropClosesTheConnection();
    void shapedCheckReplies_data();
    void shapedCheckReplies();
    void tlsVerification_data();
    void tlsVerification();
    void eventsReachOnlyPagesServedBeforeTheirDelivery();
    void redrawAndJsErrorAreQueuedForThePage();
    void outcomeFieldsCanBeShaped();
    void phonePageButtonsQueueOutcomes_data();
    void phonePageButtonsQueueOutcomes();
    void phonePageRefusesUnknownState();
    void phonePageWithoutStateLeadsToTheLastServedCode();
    void pageModesApplyToTheNextLoads();
    void pageModeIsPassedToThePageScript_data();
    void pageModeIsPassedToThePageScript();
    void slowModeDelaysTheAnswer();
    void failKindsBreakTheLoad_data();
    void failKindsBreakTheLoad();
    void resetForgetsEverything();

private:
    // A null network means the shared manager; tlsVerification() passes its own to be sure of a
    // new handshake.
    HttpResult send(const QByteArray& method, QNetworkRequest request, const QByteArray& body = QByteArray(),
                    QNetworkAccessManager* network = nullptr);
    // An empty base means the QR page on the plain HTTP listener.
    HttpResult getPage(const QString& state, const QString& ubid, const QUrl& base = QUrl());
    HttpResult postCheck(const QByteArray& body, const QUrl& url = QUrl());

    OnlineLoginService m_service;
    // Kept for the whole run, so connections may be reused from one request to the next.
    QNetworkAccessManager m_network;
};

void TestOnlineLoginService::initTestCase()
{
    // The listeners are on this machine; a proxy from the environment must not get between.
    m_network.setProxy(QNetworkProxy::NoProxy);
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    // Four listeners: plain HTTP, HTTPS, and two HTTPS ones whose certificates are meant to fail
    // verification.
    QVERIFY(m_service.httpPort() > 0);
    QVERIFY(m_service.httpsPort() > 0);
    QVERIFY(m_service.httpsWrongHostPort() > 0);
    QVERIFY(m_service.httpsUnknownCaPort() > 0);
    QCOMPARE(m_service.qrcodeUrl().path(), QStringLiteral("/view/client/unlock-os/wechat"));
    QCOMPARE(m_service.checkUrl().scheme(), QStringLiteral("https"));
    QCOMPARE(m_service.checkUrl().path(), QString::fromLatin1(s_checkPath));
    // postCheck() goes to the HTTPS listener with Qt's default TLS configuration, which would
    // refuse the service's certificate without this.
    QVERIFY(m_service.trustCaForQt());
}

void TestOnlineLoginService::init()
{
    // Drops sessions, recorded requests and any reply or page mode left by the test before, so
    // that a test can count from zero.
    QVERIFY(m_service.reset());
    m_service.markStandardError();
}

void TestOnlineLoginService::cleanup()
{
    // The failure flag of the test function just run is still set while cleanup() runs, so the
    // service's output is printed for failures alone.
    if (QTest::currentTestFailed())
        m_service.printStandardError(true);
}

// Sends one request and blocks until it ends, running the event loop meanwhile. "GET" is sent as a
// GET and any other method name as a POST. Failures are not reported here but returned in the
// result, since many tests expect them.
HttpResult TestOnlineLoginService::send(const QByteArray& method, QNetworkRequest request,
                                        const QByteArray& body, QNetworkAccessManager* network)
{
    if (!network)
        network = &m_network;
    HttpResult result;
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = method == "GET" ? network->get(request) : network->post(request, body);
    // Records the errors and does nothing more. Without a call to ignoreSslErrors() the handshake
    // fails, which is what tlsVerification() relies on.
    connect(reply, &QNetworkReply::sslErrors, this, [&result](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            result.sslErrors.append(int(e.error()));
    });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // wait() reports only a signal that comes after it is called, so a reply already finished is
    // checked for first. The limit is ten seconds.
    result.finished = reply->isFinished() || finished.wait(10000);
    result.elapsedMs = clock.elapsed();
    // Ends a request that got no answer in time. "finished" stays false, which tells this case
    // from a transfer timeout set on the request, though both give OperationCanceledError.
    if (!result.finished)
        reply->abort();
    result.error = reply->error();
    // A missing attribute is an invalid QVariant, and toInt() makes it 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->rawHeader("Content-Type");
    result.location = reply->rawHeader("Location");
    // Has to be read before the reply is disposed of, and brings the body of error answers as
    // well.
    result.body = reply->readAll();
    reply->deleteLater();
    return result;
}

// Loads the QR page the way the plugin addresses it, with the session's state and the binding id
// in the query. A successful load creates the session that confirm() and the phone page refer to.
HttpResult TestOnlineLoginService::getPage(const QString& state, const QString& ubid, const QUrl& base)
{
    QUrl url = base.isEmpty() ? m_service.qrcodeUrl() : base;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("ubid"), ubid);
    // Replaces any query the base URL had.
    url.setQuery(query);
    return send("GET", QNetworkRequest(url));
}

HttpResult TestOnlineLoginService::postCheck(const QByteArray& body, const QUrl& url)
{
    QNetworkRequest request(url.isEmpty() ? m_service.checkUrl() : url);
    // Without it Qt would label the body as form data, and the recorded content type would differ
    // from the one tested for.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return send("POST", request, body);
}

// The same page from both listeners; the second row also shows that the CA trusted in
// initTestCase() is accepted.
void TestOnlineLoginService::qrPageCarriesSessionAndQrCode_data()
{
    QTest::addColumn<bool>("https");
    QTest::newRow("http") << false;
    QTest::newRow("https, trusted CA") << true;
}

void TestOnlineLoginService::qrPageCarriesSessionAndQrCode()
{
    QFETCH(bool, https);
    // 32 letters and digits in mixed case, so that a change of case or a cut anywhere between the
    // query and the page would show.
    const QString state = QStringLiteral("aZ09bY18cX27dW36eV45fU54gT63hS72");
    const QString ubid = QStringLiteral("ubid-4711");

    const HttpResult page = getPage(state, ubid, https ? m_service.qrcodeUrlHttps() : QUrl());
    QCOMPARE(page.error, QNetworkReply::NoError);
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    // The page reaches "client" through the channel that the plugin injects.
    QVERIFY(page.body.contains("new QWebChannel(qt.webChannelTransport"));
    QVERIFY(page.body.contains("channel.objects.client"));
    QVERIFY(page.body.contains("client.qrcodeLoadFinished()"));
    // The script also tests for a missing qt object, which is the case in a browser outside Qt
    // WebEngine.
    QVERIFY(page.body.contains("typeof qt === \"undefined\""));

    const QJsonObject cfg = pageConfig(page.body);
    QCOMPARE(cfg.value("state").toString(), state);
    QCOMPARE(cfg.value("ubid").toString(), ubid);
    // The QR code must lead to the phone page of this very session. Both sides are compared as
    // QUrl rather than as text.
    QUrl expectedAddress = m_service.phoneUrl();
    expectedAddress.setQuery(QStringLiteral("state=%1&ubid=%2").arg(state, ubid));
    QCOMPARE(QUrl(cfg.value("address").toString()), expectedAddress);
    const QString svg = cfg.value("svg").toString();
    QVERIFY(svg.startsWith(QStringLiteral("<svg")));
    // The drawing is one path made of horizontal bars one unit high: "M4 4h7v1h-7z" starts at 4,4,
    // goes 7 right, 1 down, 7 back and closes. The closing quote in the pattern makes sure that
    // the path holds nothing else.
    QVERIFY(QRegularExpression(QStringLiteral("<path fill=\"#000\" d=\"(M\\d+ \\d+h\\d+v1h-\\d+z)+\"/>"))
                .match(svg)
                .hasMatch());

    const QList<PvoTest::PageLoad> loads = m_service.pageLoads();
    QCOMPARE(loads.size(), 1);
    QCOMPARE(loads.first().state, state);
    QCOMPARE(loads.first().ubid, ubid);
    // The listener's name in the record shows which port took the request.
    QCOMPARE(loads.first().listener, https ? QStringLiteral("https") : QStringLiteral("http"));
    QCOMPARE(loads.first().mode, QStringLiteral("normal"));
}

void TestOnlineLoginService::qrPageWithoutStateIsRefused()
{
    const HttpResult page = send("GET", QNetworkRequest(m_service.qrcodeUrl()));
    QCOMPARE(page.status, 400);
    // A refused request leaves no page load behind, so tests that count loads see served pages
    // only.
    QVERIFY(m_service.pageLoads().isEmpty());
}

// Follows two sessions through the check: a key is good once and for its own state, a refused
// attempt does not use it up, and a second key of the same state is independent of the first.
void TestOnlineLoginService::confirmedKeyIsAcceptedOnceForItsState()
{
    const QString state = QStringLiteral("S1aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    const QString other = QStringLiteral("S2bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    QCOMPARE(getPage(state, QStringLiteral("u1")).status, 200);
    QCOMPARE(getPage(other, QStringLiteral("u2")).status, 200);

    const PvoTest::QueuedOutcome outcome = m_service.confirm(state);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.state, state);
    // A lower bound on the length, as the exact form of a key is left to the service.
    QVERIFY(outcome.key.size() >= 16);
    QCOMPARE(outcome.tokenInfo.value("authState").toString(), QStringLiteral("AS_SUCCESSFUL"));
    QCOMPARE(outcome.tokenInfo.value("sessionState").toString(), state);
    QCOMPARE(outcome.tokenInfo.value("key").toString(), outcome.key);
    // Confirming again issues another key and leaves the earlier one valid, as the checks below
    // show.
    const QString secondKey = m_service.confirm(state).key;
    QVERIFY(!secondKey.isEmpty());
    QVERIFY(secondKey != outcome.key);

    // Compared byte for byte, spaces included.
    const QByteArray accepted = R"({"result": true, "code": 0, "msg": "ok"})";
    // Gives status and parsed body. A body that is not JSON yields an empty object, whose "result"
    // is undefined and not false, so it cannot pass for a refusal.
    auto verdict = [this](const QByteArray& body) {
        const HttpResult r = postCheck(body);
        return qMakePair(r.status, QJsonDocument::fromJson(r.body).object());
    };

    // Not for another state, nor for a key it never issued; neither use consumes the key.
    auto refused = verdict(checkBody(outcome.key, other));
    QCOMPARE(refused.first, 200);
    QCOMPARE(refused.second.value("result"), QJsonValue(false));
    QVERIFY(refused.second.value("code").toInt() != 0);
    refused = verdict(checkBody(QStringLiteral("never-issued"), state));
    QCOMPARE(refused.second.value("result"), QJsonValue(false));
    QVERIFY(refused.second.value("code").toInt() != 0);

    // The first valid use, after two refusals. It is sent with postCheck() directly because its
    // raw body and content type are checked.
    const HttpResult first = postCheck(checkBody(outcome.key, state));
    QCOMPARE(first.status, 200);
    QCOMPARE(first.contentType, QByteArrayLiteral("application/json"));
    QCOMPARE(first.body, accepted);

    // The same request again: the key is used up. The refusal is still a 200, and the verdict is
    // in the JSON.
    refused = verdict(checkBody(outcome.key, state));
    QCOMPARE(refused.first, 200);
    QCOMPARE(refused.second.value("result"), QJsonValue(false));
    QVERIFY(refused.second.value("code").toInt() != 0);
    QVERIFY(!refused.second.value("msg").toString().isEmpty());

    // The second key of the same state is still good.
    QCOMPARE(postCheck(checkBody(secondKey, state)).body, accepted);

    // In order: the wrong state, the unknown key, the accepted check, its repetition and the
    // second key. Index 2 is therefore the accepted one.
    const QList<PvoTest::CheckRequest> requests = m_service.checkRequests();
    QCOMPARE(requests.size(), 5);
    const PvoTest::CheckRequest& r = requests.at(2);
    QCOMPARE(r.method, QByteArrayLiteral("POST"));
    QCOMPARE(r.path.toLatin1(), s_checkPath);
    QCOMPARE(r.listener, QStringLiteral("https"));
    QCOMPARE(r.contentType, QByteArrayLiteral("application/json"));
    QCOMPARE(r.header("content-type"), QByteArrayLiteral("application/json"));
    QCOMPARE(r.body, checkBody(outcome.key, state));

    const QList<PvoTest::Session> sessions = m_service.sessions();
    // One session for each state, in the order in which their pages were loaded.
    QCOMPARE(sessions.size(), 2);
    QCOMPARE(sessions.first().state, state);
    QCOMPARE(sessions.first().keysIssued, 2);
    // Two keys issued and two used; the three refused checks added nothing.
    QCOMPARE(sessions.first().keysUsed, 2);
}

// Bodies that do not amount to an object with the strings "key" and "state". They get a 400,
// unlike a well-formed check with a bad key, which is refused with a 200.
void TestOnlineLoginService::checkRefusesMalformedBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArrayLiteral("key=a&state=b");
    QTest::newRow("array") << QByteArrayLiteral(R"(["a","b"])");
    QTest::newRow("empty object") << QByteArrayLiteral("{}");
    QTest::newRow("no state") << QByteArrayLiteral(R"({"key":"a"})");
    QTest::newRow("numeric key") << QByteArrayLiteral(R"({"key":1,"state":"b"})");
    // The byte 0xff does not occur in UTF-8.
    QTest::newRow("not UTF-8") << QByteArrayLiteral("{\"key\":\"\xff\",\"state\":\"b\"}");
}

void TestOnlineLoginService::checkRefusesMalformedBodies()
{
    QFETCH(QByteArray, body);
    const HttpResult r = postCheck(body);
    QCOMPARE(r.status, 400);
    // How QNetworkReply reports a 400.
    QCOMPARE(r.error, QNetworkReply::ProtocolInvalidOperationError);
    QCOMPARE(QJsonDocument::fromJson(r.body).object().value("result"), QJsonValue(false));
    // The body is recorded as received even when it is refused. value(0) yields an empty entry,
    // not a crash, when nothing was recorded.
    QCOMPARE(m_service.checkRequests().value(0).body, body);
}

// Answers that a client must cope with: well-formed verdicts, results of the wrong JSON type,
// bodies that are no object or no JSON, and HTTP errors. The service has to pass each on
// unchanged.
void TestOnlineLoginService::configuredReplyComesBackByteForByte_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QNetworkReply::NetworkError>("error");

    const QByteArray json = QByteArrayLiteral("application/json");
    QTest::newRow("result true") << 200 << QByteArrayLiteral(R"({"result":true,"code":0,"msg":"ok"})") << json
                                 << QNetworkReply::NoError;
    QTest::newRow("result false with code and msg")
        << 200 << QByteArrayLiteral(R"({"result":false,"code":5,"msg":"binding changed"})") << json
        << QNetworkReply::NoError;
    // A string here and a number in the next row: values that resemble true without being the JSON
    // boolean.
    QTest::newRow("result \"true\"") << 200 << QByteArrayLiteral(R"({"result":"true"})") << json
                                     << QNetworkReply::NoError;
    QTest::newRow("result 1") << 200 << QByteArrayLiteral(R"({"result":1})") << json
                              << QNetworkReply::NoError;
    QTest::newRow("no result") << 200 << QByteArrayLiteral(R"({"code":0,"msg":"ok"})") << json
                               << QNetworkReply::NoError;
    QTest::newRow("empty object") << 200 << QByteArrayLiteral("{}") << json << QNetworkReply::NoError;
    QTest::newRow("array") << 200 << QByteArrayLiteral("[]") << json << QNetworkReply::NoError;
    QTest::newRow("empty body") << 200 << QByteArray() << json << QNetworkReply::NoError;
    QTest::newRow("not JSON") << 200 << QByteArrayLiteral("<html>maintenance</html>")
                              << QByteArrayLiteral("text/html") << QNetworkReply::NoError;
    // Six bytes, among them a NUL. QByteArrayLiteral takes its length from the array, so the NUL
    // does not cut the text short.
    QTest::newRow("not UTF-8") << 200 << QByteArrayLiteral("\xff\xfe{\x00\r\n") << json
                               << QNetworkReply::NoError;
    // The body claims success while the status says otherwise; both must arrive for a client to be
    // tested on which it believes.
    QTest::newRow("500") << 500 << QByteArrayLiteral(R"({"result":true})") << json
                         << QNetworkReply::InternalServerError;
    QTest::newRow("404") << 404 << QByteArrayLiteral("not found") << QByteArrayLiteral("text/plain")
                         << QNetworkReply::ContentNotFoundError;
}

void TestOnlineLoginService::configuredReplyComesBackByteForByte()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QNetworkReply::NetworkError, error);

    QVERIFY(m_service.setCheckReply(status, body, contentType));
    const QByteArray sent = checkBody(QStringLiteral("k"), QStringLiteral("s"));
    const HttpResult r = postCheck(sent);
    QCOMPARE(r.error, error);
    QCOMPARE(r.status, status);
    QCOMPARE(r.contentType, contentType);
    QCOMPARE(r.body, body);
    // A configured reply changes the answer only. The request is still recorded.
    QCOMPARE(m_service.checkRequests().value(0).body, sent);
}

void TestOnlineLoginService::configuredReplyIsUsedOnceUnlessSticky()
{
    const QByteArray shape = QByteArrayLiteral(R"({"result":"true"})");
    QVERIFY(m_service.setCheckReply(200, shape));
    QCOMPARE(postCheck(checkBody("k", "s")).body, shape);
    // The configured reply is spent, so the service judges the key itself and refuses it, as it
    // never issued "k".
    QVERIFY(postCheck(checkBody("k", "s")).body.contains("\"code\": 1001"));

    // The last argument makes the reply stay for later checks, until it is replaced or the service
    // is reset.
    QVERIFY(m_service.setCheckReply(200, shape, "application/json", true));
    QCOMPARE(postCheck(checkBody("k", "s")).body, shape);
    QCOMPARE(postCheck(checkBody("k", "s")).body, shape);
}

void TestOnlineLoginService::hangHoldsTheRequestWithoutAnswer()
{
    QVERIFY(m_service.setCheckHang());
    QNetworkRequest request(m_service.checkUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Shorter than the ten seconds that send() waits, so Qt cancels the request itself and the
    // result still counts as finished.
    request.setTransferTimeout(1500);
    const HttpResult r = send("POST", request, checkBody("k", "s"));
    QVERIFY(r.finished);
    QCOMPARE(r.error, QNetworkReply::OperationCanceledError);
    QCOMPARE(r.status, 0);
    // Shows that nothing ended the request earlier, with 100 ms of room for a timer that fires a
    // little before its time.
    QVERIFY2(r.elapsedMs >= 1400, qPrintable(QString::number(r.elapsedMs)));
    // The request did arrive: the service holds it rather than never reading it.
    QTRY_COMPARE(m_service.checkRequests().size(), 1);
    // Lets go of the request still held by the service, whose client has already given up.
    QVERIFY(m_service.releaseHangs());

    // One hang only: the next check is answered.
    QCOMPARE(postCheck(checkBody("k", "s")).status, 200);
}

void TestOnlineLoginService::dropClosesTheConnection()
{
    // Sticky: Qt quietly repeats a request whose connection closed before an answer.
    QVERIFY(m_service.setCheckDrop(true));
    const HttpResult r = postCheck(checkBody("k", "s"));
    QCOMPARE(r.error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(r.status, 0);
    QVERIFY(r.body.isEmpty());
    // Not a fixed number, since Qt's repetitions are recorded as well.
    QVERIFY(!m_service.checkRequests().isEmpty());
}

// Replies that need options beyond status, body and type. A bodySize of -1 means that the size is
// not checked, and a minMs of 0 that the time does not matter.
void TestOnlineLoginService::shapedCheckReplies_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("plainHttp"); // the check sent to the HTTP listener
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<QByteArray>("bodyStart");
    QTest::addColumn<int>("minMs");

    // One mebibyte, 1,048,576 bytes.
    const int size = 1024 * 1024;
    // An empty reply object configures nothing, so the answer is the ordinary refusal of an
    // unknown key.
    QTest::newRow("the check over plain http")
        << QJsonObject() << true << 200 << QByteArray() << -1 << QByteArray(R"({"result": false)") << 0;
    // The redirect is expected back as it is, with its Location, and not followed: nothing is
    // meant to answer at the target.
    QTest::newRow("redirect")
        << QJsonObject { { "status", 302 },
                         { "body", "" },
                         { "headers", QJsonArray { QJsonArray { "Location", "http://127.0.0.1:1/x" } } } }
        << false << 302 << QByteArray("http://127.0.0.1:1/x") << 0 << QByteArray() << 0;
    QTest::newRow("huge") << QJsonObject { { "action", "huge" }, { "size", size } } << false << 200
                          << QByteArray() << size << QByteArray(R"({"result": true)") << 0;
    // The same body sent in chunks, where its length is not announced beforehand.
    QTest::newRow("huge, chunked") << QJsonObject { { "action", "huge" },
                                                    { "size", size },
                                                    { "chunked", true } }
                                   << false << 200 << QByteArray() << size << QByteArray(R"({"result": true)")
                                   << 0;
    // Four bytes sent 100 ms apart have three gaps between them, about 300 ms in all; 280 leaves a
    // margin.
    QTest::newRow("drip") << QJsonObject { { "action", "drip" }, { "interval_ms", 100 }, { "body", "abcd" } }
                          << false << 200 << QByteArray() << 4 << QByteArray("abcd") << 280;
}

void TestOnlineLoginService::shapedCheckReplies()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, plainHttp);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(int, bodySize);
    QFETCH(QByteArray, bodyStart);
    QFETCH(int, minMs);

    // Uses the service's control call directly, because setCheckReply() takes no headers, sizes or
    // intervals.
    if (!reply.isEmpty()) {
        bool ok = false;
        m_service.control("POST", QStringLiteral("check-reply"), reply, &ok);
        QVERIFY(ok);
    }
    QUrl url = m_service.checkUrl();
    // The QR page's URL supplies the HTTP listener's host and port; only the path is swapped for
    // that of the check.
    if (plainHttp) {
        url = m_service.qrcodeUrl();
        url.setPath(QString::fromLatin1(s_checkPath));
    }
    const HttpResult r = postCheck(checkBody("k", "s"), url);
    QVERIFY(r.finished);
    QCOMPARE(r.error, QNetworkReply::NoError);
    QCOMPARE(r.status, status);
    QCOMPARE(r.location, location);
    if (bodySize >= 0)
        QCOMPARE(r.body.size(), bodySize);
    QVERIFY2(r.body.startsWith(bodyStart), r.body.left(80).constData());
    QVERIFY2(r.elapsedMs >= minMs, qPrintable(QString::number(r.elapsedMs)));
    const QList<PvoTest::CheckRequest> checks = m_service.checkRequests();
    // Exactly one: a slow or large reply must not make the client send its check twice.
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks.first().listener, plainHttp ? QStringLiteral("http") : QStringLiteral("https"));
}

// An sslError of NoError marks the row that must succeed. "port" names a listener, which the test
// turns into a URL.
void TestOnlineLoginService::tlsVerification_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("systemCasOnly");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<int>("sslError");

    QTest::newRow("good certificate, CA trusted")
        << "https" << false << QNetworkReply::NoError << int(QSslError::NoError);
    // The same listener and certificate as the row above; only the set of trusted CAs differs.
    QTest::newRow("good certificate, CA not trusted")
        << "https" << true << QNetworkReply::SslHandshakeFailedError
        << int(QSslError::UnableToGetLocalIssuerCertificate);
    QTest::newRow("certificate for another host")
        << "https_wrong_host" << false << QNetworkReply::SslHandshakeFailedError
        << int(QSslError::HostNameMismatch);
    // Gives the same error as an untrusted CA, but here the CA that is trusted does not help, as
    // another one signed the certificate.
    QTest::newRow("certificate from an unknown CA")
        << "https_unknown_ca" << false << QNetworkReply::SslHandshakeFailedError
        << int(QSslError::UnableToGetLocalIssuerCertificate);
}

void TestOnlineLoginService::tlsVerification()
{
    QFETCH(QString, port);
    QFETCH(bool, systemCasOnly);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, sslError);

    const QUrl url = port == QLatin1String("https") ? m_service.checkUrl()
        : port == QLatin1String("https_wrong_host") ? m_service.checkUrlWrongHost()
                                                    : m_service.checkUrlUnknownCa();
    // The host is the same in every row, so a mismatch comes from the certificate and not from the
    // URL.
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (systemCasOnly) {
        // Starts from the default configuration and swaps the CA list, so that nothing else
        // differs from the other rows.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates());
        request.setSslConfiguration(configuration);
    }
    // A manager of its own: a pooled connection would skip the handshake under test.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    const HttpResult r = send("POST", request, checkBody("k", "s"), &network);
    QCOMPARE(r.error, error);
    // A successful handshake must be free of TLS errors, and the check must have reached the
    // service once.
    if (sslError == int(QSslError::NoError)) {
        QVERIFY(r.sslErrors.isEmpty());
        QCOMPARE(r.status, 200);
        QCOMPARE(m_service.checkRequests().size(), 1);
    } else {
        // One certificate can give several errors, so the expected one has to be among them, not
        // alone.
        QVERIFY2(r.sslErrors.contains(sslError), qPrintable(QString::number(r.sslErrors.value(0, -1))));
        QCOMPARE(r.status, 0);
        // The handshake failed before the request was sent, so the key and state never reached the
        // service.
        QVERIFY(m_service.checkRequests().isEmpty());
    }
}

// Events are numbered within a session, and a page polls with the number of the last one it
// handled. That poll is the acknowledgement: a page served later starts after the acknowledged
// events and is given the ones that are not.
void TestOnlineLoginService::eventsReachOnlyPagesServedBeforeTheirDelivery()
{
    const QString state = QStringLiteral("EVaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    const HttpResult first = getPage(state, QStringLiteral("u"));
    QCOMPARE(pageConfig(first.body).value("since").toInt(), 0);
    // Resolved against the page's address, as a browser would do with a relative one.
    const QUrl eventsUrl(
        m_service.qrcodeUrl().resolved(QUrl(pageConfig(first.body).value("eventsUrl").toString())));
    // Asks for the events after the given number, like the page's script.
    auto poll = [this, &eventsUrl](int since) {
        QUrl url = eventsUrl;
        url.setQuery(QStringLiteral("since=%1").arg(since));
        const HttpResult r = send("GET", QNetworkRequest(url));
        return QJsonDocument::fromJson(r.body).object().value("events").toArray();
    };
    QVERIFY(poll(0).isEmpty());

    const PvoTest::QueuedOutcome outcome = m_service.confirm(state);
    QJsonArray events = poll(0);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.at(0)["type"].toString(), QStringLiteral("outcome"));
    QCOMPARE(events.at(0)["tokenInfo"].toObject(), outcome.tokenInfo);
    // The page sends this number back in its next poll. For the first event it is 1, which poll(1)
    // below relies on.
    QCOMPARE(events.at(0)["seq"].toInt(), outcome.seq);

    // Fetched but not yet acknowledged by a poll after it: the page may have been replaced while the
    // answer was on its way (or its poll outlived its connection), and the next page gets the outcome.
    QCOMPARE(pageConfig(getPage(state, QStringLiteral("u")).body).value("since").toInt(), 0);
    // A page's next poll tells it handled the outcome: a reload of the same address must not hand it
    // over again.
    QVERIFY(poll(1).isEmpty());
    const HttpResult reloaded = getPage(state, QStringLiteral("u"));
    // Starting at 1 leaves out the outcome numbered 1, which was acknowledged.
    QCOMPARE(pageConfig(reloaded.body).value("since").toInt(), 1);
    // The first page, the one served before the acknowledgement and the reload: three loads of one
    // session.
    QCOMPARE(m_service.sessions().value(0).loads, 3);

    // An outcome queued before any page is served waits for the first one.
    const QString early = QStringLiteral("EVbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    // Queuing for a state without a page is allowed and creates what the later page load finds.
    QVERIFY(m_service.queueOutcome(QStringLiteral("AS_SERVER_ERROR"), early).ok);
    QCOMPARE(pageConfig(getPage(early, QStringLiteral("u")).body).value("since").toInt(), 0);
}

// Triggers put events into the session's queue; the page would fetch them by polling. The test
// reads the queue through events(), without a page.
void TestOnlineLoginService::redrawAndJsErrorAreQueuedForThePage()
{
    const QString state = QStringLiteral("RDaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    const QJsonObject cfg = pageConfig(getPage(state, QStringLiteral("u")).body);
    // Without a state the trigger goes to the session whose page was served last, here the only
    // one.
    QVERIFY(m_service.triggerRedraw());
    QVERIFY(m_service.triggerRedraw(state));
    QVERIFY(m_service.triggerJsError(state, QStringLiteral("console"), QStringLiteral("boom")));
    QVERIFY(m_service.triggerJsError());

    const QJsonArray events = m_service.events(state);
    QCOMPARE(events.size(), 4);
    QCOMPARE(events.at(0)["type"].toString(), QStringLiteral("redraw"));
    const QString address = events.at(0)["address"].toString();
    QVERIFY(address != cfg.value("address").toString());
    // A redraw appends something to the original address, different each time, so the QR code
    // looks different while it still leads to the same session.
    QVERIFY(address.startsWith(cfg.value("address").toString()));
    QVERIFY(address != events.at(1)["address"].toString());
    QCOMPARE(events.at(2)["type"].toString(), QStringLiteral("js-error"));
    QCOMPARE(events.at(2)["kind"].toString(), QStringLiteral("console"));
    QCOMPARE(events.at(2)["message"].toString(), QStringLiteral("boom"));
    // Without arguments the error is of the kind "throw".
    QCOMPARE(events.at(3)["kind"].toString(), QStringLiteral("throw"));
    // Counts the two redraws and not the two script errors.
    QCOMPARE(m_service.sessions().value(0).redraws, 2);
}

// Tests need tokens that an honest service would not send. Extra fields replace the usual ones in
// queueOutcome(), and queueTokenInfo() sends an object exactly as given.
void TestOnlineLoginService::outcomeFieldsCanBeShaped()
{
    const QString state = QStringLiteral("OFaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    QCOMPARE(getPage(state, QStringLiteral("u")).status, 200);

    // The key and the sessionState given here take the place of an issued key and of the real
    // state.
    PvoTest::QueuedOutcome o
        = m_service.queueOutcome(QStringLiteral("AS_SUCCESSFUL"), state,
                                 { { "key", "forged" }, { "sessionState", "stale" }, { "message", "m" } });
    QVERIFY(o.ok);
    QCOMPARE(o.tokenInfo,
             QJsonObject({ { "authState", "AS_SUCCESSFUL" },
                           { "key", "forged" },
                           { "sessionState", "stale" },
                           { "message", "m" } }));
    // Without a state the outcome goes to the session served last. An outcome other than success
    // carries no key.
    o = m_service.queueOutcome(QStringLiteral("AS_SERVER_ERROR"));
    QCOMPARE(o.state, state);
    QCOMPARE(o.tokenInfo, QJsonObject({ { "authState", "AS_SERVER_ERROR" }, { "sessionState", state } }));
    // authState is a number here instead of a name; it must arrive as a number.
    const QJsonObject raw { { "authState", 0 }, { "sessionState", state } };
    o = m_service.queueTokenInfo(raw, state);
    QCOMPARE(o.tokenInfo, raw);
    // A forged key is not one the service issued.
    QCOMPARE(QJsonDocument::fromJson(postCheck(checkBody("forged", state)).body).object().value("result"),
             QJsonValue(false));
}

// Pairs each button's form value with the authState that the page then receives.
void TestOnlineLoginService::phonePageButtonsQueueOutcomes_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("authState");
    QTest::newRow("confirm") << "confirm"
                             << "AS_SUCCESSFUL";
    QTest::newRow("YRA ID not bound to WeChat") << "yraid-unbind-wechat"
                                                << "AS_YRAID_UNBIND_WECHAT";
    QTest::newRow("WeChat not bound to a YRA ID") << "wechat-unbind-yraid"
                                                  << "AS_WECHAT_UNBIND_YRAID";
    QTest::newRow("WeChat bound to another YRA ID") << "dismatch"
                                                    << "AS_WECHAT_YRAID_DISMATCH_TERMINAL_YRAID";
    QTest::newRow("server error") << "server-error"
                                  << "AS_SERVER_ERROR";
}

void TestOnlineLoginService::phonePageButtonsQueueOutcomes()
{
    QFETCH(QString, choice);
    QFETCH(QString, authState);
    const QString state = QStringLiteral("PHaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    QCOMPARE(getPage(state, QStringLiteral("u")).status, 200);

    QUrl url = m_service.phoneUrl();
    url.setQuery(QStringLiteral("state=") + state);
    const HttpResult phone = send("GET", QNetworkRequest(url));
    QCOMPARE(phone.status, 200);
    // The page is laid out for a phone's screen.
    QVERIFY(phone.body.contains("name=\"viewport\""));
    // One button for each data row. A new choice on the page needs a row here and a new count.
    QCOMPARE(phone.body.count("name=\"choice\""), 5);
    QVERIFY(phone.body.contains(QStringLiteral("value=\"%1\"").arg(choice).toUtf8()));

    QVERIFY(m_service.pressPhoneButton(state, choice));
    const QJsonArray events = m_service.events(state);
    QCOMPARE(events.size(), 1);
    const QJsonObject token = events.at(0)["tokenInfo"].toObject();
    QCOMPARE(token.value("authState").toString(), authState);
    QCOMPARE(token.value("sessionState").toString(), state);
    // Success alone comes with a key, and that key must be one the check accepts, not just a
    // string of the right shape.
    if (authState == QLatin1String("AS_SUCCESSFUL")) {
        const QString key = token.value("key").toString();
        QVERIFY(!key.isEmpty());
        QCOMPARE(QJsonDocument::fromJson(postCheck(checkBody(key, state)).body).object().value("result"),
                 QJsonValue(true));
    } else {
        QVERIFY(!token.contains("key"));
    }
}

void TestOnlineLoginService::phonePageRefusesUnknownState()
{
    QUrl url = m_service.phoneUrl();
    url.setQuery(QStringLiteral("state=nobody"));
    const HttpResult phone = send("GET", QNetworkRequest(url));
    QCOMPARE(phone.status, 404);
    QVERIFY(phone.body.contains("Unknown session"));
    // Pressing a button for an unknown session fails too, and neither attempt creates a session.
    QVERIFY(!m_service.pressPhoneButton(QStringLiteral("nobody"), QStringLiteral("confirm")));
    QVERIFY(m_service.sessions().isEmpty());
}

// The phone page's bare address is a shortcut to the code now on the screen, which is the one
// served last and not the session created last.
void TestOnlineLoginService::phonePageWithoutStateLeadsToTheLastServedCode()
{
    // Nothing has been served since the reset, so there is no code to lead to.
    const HttpResult before = send("GET", QNetworkRequest(m_service.phoneUrl()));
    QCOMPARE(before.status, 404);
    QVERIFY(before.body.contains("No QR code yet"));

    const QString first = QStringLiteral("PLaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    const QString second = QStringLiteral("PLbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    QCOMPARE(getPage(first, QStringLiteral("u1")).status, 200);
    QCOMPARE(getPage(second, QStringLiteral("u2")).status, 200);
    // A reload of an older code makes that one the code on the screen again.
    QCOMPARE(getPage(first, QStringLiteral("u1")).status, 200);

    // The loads were first, second, first again, so the redirect must name the first state and its
    // own ubid, u1.
    const HttpResult latest = send("GET", QNetworkRequest(m_service.phoneUrl()));
    QCOMPARE(latest.status, 303);
    QUrl expected = m_service.phoneUrl();
    expected.setQuery(QStringLiteral("state=%1&ubid=u1").arg(first));
    QCOMPARE(QUrl(QString::fromLatin1(latest.location)), expected);

    // The redirect was not followed by send(), so its target is fetched here.
    const HttpResult target = send("GET", QNetworkRequest(expected));
    QCOMPARE(target.status, 200);
    QVERIFY(target.body.contains(first.toLatin1()));
}

// A mode set without a count stays in force, while modes with a count are used up first, in the
// order set: two failures, one white page, then never-report for the rest.
void TestOnlineLoginService::pageModesApplyToTheNextLoads()
{
    QVERIFY(m_service.setPageMode(PageMode::NeverReport));
    QVERIFY(m_service.setPageMode(PageMode::Fail, 2));
    // The options are, in order, a time in milliseconds, the kind of failure, the kind of script
    // error and its message. Empty ones leave the choice to the service.
    QVERIFY(m_service.setPageMode(PageMode::White, 1, PageModeOptions { 300, {}, {}, {} }));

    QStringList served;
    for (int i = 0; i < 5; ++i) {
        const HttpResult r = getPage(QStringLiteral("PM%1").arg(i), QStringLiteral("u"));
        // A failed load has no configuration to read a mode from, so its status stands in for it.
        served << (r.status == 200 ? pageConfig(r.body).value("mode").toString() : QString::number(r.status));
    }
    QCOMPARE(served, QStringList({ "500", "500", "white", "never-report", "never-report" }));
    QStringList recorded;
    for (const PvoTest::PageLoad& load : m_service.pageLoads())
        recorded << load.mode;
    // The service's own record names the mode "fail" where the client saw a 500.
    QCOMPARE(recorded, QStringList({ "fail", "fail", "white", "never-report", "never-report" }));
}

// What the script must find in its configuration for each mode. Where no time is given, as with -1
// or default options, it finds 0, and where no error kind is given, "throw".
void TestOnlineLoginService::pageModeIsPassedToThePageScript_data()
{
    QTest::addColumn<PageMode>("mode");
    QTest::addColumn<PageModeOptions>("options");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("errorKind");

    QTest::newRow("normal") << PageMode::Normal << PageModeOptions() << "normal" << 0 << "throw";
    QTest::newRow("white") << PageMode::White << PageModeOptions { 1500, {}, {}, {} } << "white" << 1500
                           << "throw";
    QTest::newRow("never report") << PageMode::NeverReport << PageModeOptions() << "never-report" << 0
                                  << "throw";
    QTest::newRow("error before report")
        << PageMode::JsErrorBefore << PageModeOptions { -1, {}, "console", "bad" } << "js-error-before" << 0
        << "console";
    QTest::newRow("error after report") << PageMode::JsErrorAfter << PageModeOptions { 200, {}, {}, {} }
                                        << "js-error-after" << 200 << "throw";
}

void TestOnlineLoginService::pageModeIsPassedToThePageScript()
{
    QFETCH(PageMode, mode);
    QFETCH(PageModeOptions, options);
    QFETCH(QString, name);
    QFETCH(int, ms);
    QFETCH(QString, errorKind);

    // For one load only, so the second load at the end of the test must be normal again.
    QVERIFY(m_service.setPageMode(mode, 1, options));
    const QJsonObject cfg = pageConfig(getPage(QStringLiteral("MS"), QStringLiteral("u")).body);
    QCOMPARE(cfg.value("mode").toString(), name);
    QCOMPARE(cfg.value("ms").toInt(), ms);
    QCOMPARE(cfg.value("errorKind").toString(), errorKind);
    // The service's default message is not pinned down; only a message that was given must come
    // through.
    if (!options.message.isEmpty())
        QCOMPARE(cfg.value("errorMessage").toString(), options.message);
    QCOMPARE(pageConfig(getPage(QStringLiteral("MS"), QStringLiteral("u")).body).value("mode").toString(),
             QStringLiteral("normal"));
}

void TestOnlineLoginService::slowModeDelaysTheAnswer()
{
    QVERIFY(m_service.setPageMode(PageMode::Slow, 1, PageModeOptions { 800, {}, {}, {} }));
    const HttpResult slow = getPage(QStringLiteral("SL"), QStringLiteral("u"));
    QCOMPARE(slow.status, 200);
    // 20 ms below the delay asked for, to allow for imprecise timers.
    QVERIFY2(slow.elapsedMs >= 780, qPrintable(QString::number(slow.elapsedMs)));
    const HttpResult next = getPage(QStringLiteral("SL"), QStringLiteral("u"));
    QCOMPARE(next.status, 200);
    // Less than the delay itself, which shows that it applied to one load and did not carry over.
    PVO_REAL_TIME_LESS(next.elapsedMs, 700);
}

void TestOnlineLoginService::failKindsBreakTheLoad_data()
{
    // The kind is the name that the service knows the failure by, and also the name of the row.
    QTest::addColumn<QString>("kind");
    // "dup-length" is left out: QtNetwork accepts a doubled Content-Length that Chromium refuses.
    for (const char* kind : { "http-500", "garbage", "empty-500", "truncated", "drop", "reset" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestOnlineLoginService::failKindsBreakTheLoad()
{
    QFETCH(QString, kind);
    // Sticky, so that a client's own quiet retry fails as well.
    QVERIFY(m_service.setPageMode(PageMode::Fail, 0, PageModeOptions { -1, kind, {}, {} }));
    // finished is checked as well as the error: the load has to break by itself, not by running
    // into the limit in send().
    const HttpResult r = getPage(QStringLiteral("FK"), QStringLiteral("u"));
    QVERIFY(r.finished);
    QVERIFY2(r.error != QNetworkReply::NoError, qPrintable(QString::number(r.status)));
    // A load reported as broken must not have delivered the page's script after all.
    QVERIFY(!r.body.contains("QWebChannel"));
    // Replaces the sticky failure without a reset, and the next load of the same state works.
    QVERIFY(m_service.setPageMode(PageMode::Normal));
    QCOMPARE(getPage(QStringLiteral("FK"), QStringLiteral("u")).status, 200);
}

// Leaves something of each sort behind, a session, an issued key, a page load, a check, a sticky
// reply and a lasting page mode, and then looks for traces after the reset.
void TestOnlineLoginService::resetForgetsEverything()
{
    QCOMPARE(getPage(QStringLiteral("RS"), QStringLiteral("u")).status, 200);
    QVERIFY(m_service.confirm().ok);
    QVERIFY(m_service.setCheckReply(500, "x", "text/plain", true));
    QVERIFY(m_service.setPageMode(PageMode::Fail));
    // Shows that the sticky reply is in force before the reset; otherwise the 200 after it would
    // prove nothing.
    QCOMPARE(postCheck(checkBody("k", "s")).status, 500);

    QVERIFY(m_service.reset());
    QVERIFY(m_service.sessions().isEmpty());
    QVERIFY(m_service.pageLoads().isEmpty());
    QVERIFY(m_service.checkRequests().isEmpty());
    // The sticky 500 is gone. The key is still unknown, but such a refusal is a 200.
    QCOMPARE(postCheck(checkBody("k", "s")).status, 200);
    // The failing page mode is gone too, and a state used before the reset can be served again.
    QCOMPARE(getPage(QStringLiteral("RS"), QStringLiteral("u")).status, 200);
}

// Network requests and signal spies need an event loop but no display.
QTEST_GUILESS_MAIN(TestOnlineLoginService)
#include "tst_online_login_service.moc"
