// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "online_login_service.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>

namespace PvoTest {

namespace {

Q_LOGGING_CATEGORY(lcService, "pvo.test.online-login-service")

const char* pageModeName(PageMode mode)
{
    // There is no default label, so a compiler that checks enum switches can point at a mode added
    // to PageMode but not here. The final return serves values outside the enum.
    switch (mode) {
    case PageMode::Normal:
        return "normal";
    case PageMode::Fail:
        return "fail";
    case PageMode::Slow:
        return "slow";
    case PageMode::White:
        return "white";
    case PageMode::NeverReport:
        return "never-report";
    case PageMode::JsErrorBefore:
        return "js-error-before";
    case PageMode::JsErrorAfter:
        return "js-error-after";
    }
    return "normal";
}

// Missing or mistyped fields become empty strings, 0 or an empty object, so the answer alone
// cannot show that a call failed. The caller therefore passes in the ok it got from control().
QueuedOutcome toOutcome(const QJsonObject& reply, bool ok)
{
    QueuedOutcome outcome;
    outcome.ok = ok;
    outcome.state = reply.value(QStringLiteral("state")).toString();
    outcome.seq = reply.value(QStringLiteral("seq")).toInt();
    outcome.key = reply.value(QStringLiteral("key")).toString();
    outcome.tokenInfo = reply.value(QStringLiteral("tokenInfo")).toObject();
    return outcome;
}

// The body is taken by value, so the caller's object stays as it was. An empty state adds no key
// at all, which leaves the choice of session to the service; a given state replaces a "state"
// already in the body.
QJsonObject withState(QJsonObject body, const QString& state)
{
    if (!state.isEmpty())
        body.insert(QStringLiteral("state"), state);
    return body;
}

} // namespace

// An absent header gives an empty array, so isEmpty() does not tell it from a header sent without
// a value.
QByteArray CheckRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

OnlineLoginService::OnlineLoginService(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    // The control API is on loopback; a proxy from the environment must not get in between.
    m_manager->setProxy(QNetworkProxy::NoProxy);
    // The ready line is parsed from standard output; merged channels would mix log text into that
    // JSON.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // This runs only while an event loop or a blocking wait on the process is active. Code that
    // must have the newest log text drains the pipe itself, as stop() and markStandardError() do.
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
        m_stderr.append(m_process.readAllStandardError());
    });
}

// The verdict is read first, then stop() collects the last log text, and only then is the log
// printed. Printing before stop() would lose what the program writes while it shuts down.
OnlineLoginService::~OnlineLoginService()
{
    const bool failed = m_failed || QTest::currentTestFailed();
    stop();
    if (failed)
        printStandardError();
}

QString OnlineLoginService::programPath()
{
    return QStringLiteral(PVO_SOURCE_DIR "/dev/online-login/pvo-online-login-dev");
}

bool OnlineLoginService::start(const QStringList& extraArguments, int timeoutMs)
{
    // A second start leaves the running program, its log and its ready data alone, and m_failed is
    // not set for it.
    if (isRunning()) {
        m_errorString = QStringLiteral("already running");
        return false;
    }
    // Cleared before anything can fail, so the accessors do not show old ports after a failed
    // start. The mark must go back to 0 with the buffer, or it would cut off the beginning of the
    // new log. m_failed is kept, so a failure in an earlier run still makes the destructor print.
    m_ready = QJsonObject();
    m_stdout.clear();
    m_stderr.clear();
    m_stderrMark = 0;
    m_errorString.clear();

    QStringList arguments { QStringLiteral("--exit-on-stdin-eof") };
    arguments += extraArguments;
    m_process.start(programPath(), arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        fail(QStringLiteral("cannot start %1: %2").arg(programPath(), m_process.errorString()));
        return false;
    }

    // The deadline begins after the process has started, so the call can take close to twice
    // timeoutMs: with 20000, up to 20 s for the start and another 20 s for the ready line.
    QDeadlineTimer deadline(timeoutMs);
    while (!m_stdout.contains('\n')) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            // stop() returns at once for a program that has already exited, so the log is drained
            // here. The message is also picked before stop(), while the state still tells a
            // time-out from an early exit.
            m_stderr.append(m_process.readAllStandardError());
            fail(m_process.state() == QProcess::Running
                     ? QStringLiteral("no ready line within %1 ms").arg(timeoutMs)
                     : QStringLiteral("the program exited before it was ready"));
            stop();
            return false;
        }
        // Short slices let the loop notice an exit or the deadline soon. With 5000 ms left it
        // waits 100, with 40 left it waits 40, and at 0 the lower bound makes it 1.
        m_process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 100)));
        m_stdout.append(m_process.readAllStandardOutput());
    }

    QJsonParseError error;
    // Parsing stops at the first newline, since later output may have arrived in the same read. A
    // missing or non-numeric "http" reads as 0 and is refused, as is anything but a JSON object.
    const QJsonDocument doc = QJsonDocument::fromJson(m_stdout.left(m_stdout.indexOf('\n')), &error);
    if (!doc.isObject() || doc.object().value(QStringLiteral("http")).toInt() <= 0) {
        fail(QStringLiteral("bad ready line: %1").arg(QString::fromUtf8(m_stdout)));
        stop();
        return false;
    }
    m_ready = doc.object();
    return true;
}

// Does nothing when no process runs, so repeated calls are harmless. The waits add up: 5 s after
// closing stdin, 3 s after terminate() and 3 s after kill(), about 11 s at worst.
void OnlineLoginService::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing stdin is the program's own way out (--exit-on-stdin-eof): it removes its state folder.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    m_stderr.append(m_process.readAllStandardError());
}

bool OnlineLoginService::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

// Reads the buffer, not the pipe. With 500 bytes collected and the mark at 300, sinceMark gives
// the last 200.
QByteArray OnlineLoginService::standardError(bool sinceMark) const
{
    return sinceMark ? m_stderr.mid(m_stderrMark) : m_stderr;
}

void OnlineLoginService::markStandardError()
{
    // Text already written but not yet read belongs before the mark; without this drain it would
    // be appended later and show up as new.
    m_stderr.append(m_process.readAllStandardError());
    m_stderrMark = m_stderr.size();
}

void OnlineLoginService::printStandardError(bool sinceMark) const
{
    fprintf(stderr, "---- pvo-online-login-dev stderr ----\n%s---- end ----\n",
            standardError(sinceMark).constData());
    fflush(stderr);
}

// For failures that count against the service: m_failed makes the destructor print the log even if
// the test itself passes.
void OnlineLoginService::fail(const QString& what)
{
    m_failed = true;
    m_errorString = what;
    qCWarning(lcService).noquote() << what;
}

// Like the accessors below, this reads the object start() took from the ready line. Before a
// successful start, ports are 0 and URLs and paths are empty; after stop() the last values stay
// until the next start().
quint16 OnlineLoginService::httpPort() const
{
    return quint16(m_ready.value(QStringLiteral("http")).toInt());
}

quint16 OnlineLoginService::httpsPort() const
{
    return quint16(m_ready.value(QStringLiteral("https")).toInt());
}

quint16 OnlineLoginService::httpsWrongHostPort() const
{
    return quint16(m_ready.value(QStringLiteral("https_wrong_host")).toInt());
}

quint16 OnlineLoginService::httpsUnknownCaPort() const
{
    return quint16(m_ready.value(QStringLiteral("https_unknown_ca")).toInt());
}

QUrl OnlineLoginService::qrcodeUrl() const
{
    return QUrl(m_ready.value(QStringLiteral("qrcode_url")).toString());
}

QUrl OnlineLoginService::qrcodeUrlHttps() const
{
    return QUrl(m_ready.value(QStringLiteral("qrcode_url_https")).toString());
}

QUrl OnlineLoginService::checkUrl() const
{
    return QUrl(m_ready.value(QStringLiteral("check_url")).toString());
}

QUrl OnlineLoginService::checkUrlWrongHost() const
{
    return QUrl(m_ready.value(QStringLiteral("check_url_wrong_host")).toString());
}

QUrl OnlineLoginService::checkUrlUnknownCa() const
{
    return QUrl(m_ready.value(QStringLiteral("check_url_unknown_ca")).toString());
}

QUrl OnlineLoginService::phoneUrl() const
{
    return QUrl(m_ready.value(QStringLiteral("phone_url")).toString());
}

QUrl OnlineLoginService::controlUrl() const
{
    return QUrl(m_ready.value(QStringLiteral("control_url")).toString());
}

QString OnlineLoginService::caPath() const
{
    return m_ready.value(QStringLiteral("ca")).toString();
}

QString OnlineLoginService::unknownCaPath() const
{
    return m_ready.value(QStringLiteral("unknown_ca")).toString();
}

QString OnlineLoginService::stateDir() const
{
    return m_ready.value(QStringLiteral("state_dir")).toString();
}

bool OnlineLoginService::trustCaForQt()
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(caPath(), QSsl::Pem);
    if (certificates.isEmpty()) {
        fail(QStringLiteral("cannot read the test CA from %1").arg(caPath()));
        return false;
    }
    // The default is copied, extended and set back, so the CAs already in it stay in force. The
    // change holds for the whole process and outlives this object, but configurations copied from
    // the default earlier do not see it.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

// Waits in a nested event loop, so timers and slots of the test can run before it returns. A
// method other than "POST" is sent as GET, and body is then unused.
QJsonObject OnlineLoginService::control(const QByteArray& method, const QString& name,
                                        const QJsonObject& body, bool* ok)
{
    if (ok)
        *ok = false;
    if (!isRunning()) {
        fail(QStringLiteral("control %1: the service is not running").arg(name));
        return QJsonObject();
    }
    QUrl url = controlUrl();
    // A query in the name is split off because setPath() would encode the question mark as part of
    // the path. "reports?state=abc" gives a path ending in "/reports" and the query "state=abc".
    // Without a question mark the index is -1, and left(-1) returns the whole name.
    const int question = name.indexOf(QLatin1Char('?'));
    url.setPath(url.path() + QLatin1Char('/') + name.left(question));
    if (question >= 0)
        url.setQuery(name.mid(question + 1), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_controlTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    QNetworkReply* reply = method == "POST"
        ? m_manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact))
        : m_manager->get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Belt and braces over the transfer time-out: a control call never blocks a test for long.
    QTimer::singleShot(m_controlTimeoutMs + 1000, &loop, [reply] {
        // abort() emits finished(), which ends the loop. The timer is tied to loop, so it cannot
        // fire on a deleted reply after this function returns. With the default of 5000 ms it acts
        // at 6000.
        reply->abort();
    });
    // A reply that has already finished will not signal again, so nothing would quit the loop
    // promptly.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QByteArray data = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    // A body that is not a JSON object gives an empty object here, so success rests on the network
    // error and the status. A request that got no response has status 0.
    const QJsonObject answer = QJsonDocument::fromJson(data).object();
    if (error != QNetworkReply::NoError || status != 200) {
        fail(QStringLiteral("control %1 %2 failed: HTTP %3, %4, %5")
                 .arg(QString::fromLatin1(method), name)
                 .arg(status)
                 .arg(errorText, QString::fromUtf8(data)));
        // The JSON object in an error body, if there is one, is still handed back, so callers
        // should go by ok and not by emptiness.
        return answer;
    }
    if (ok)
        *ok = true;
    return answer;
}

bool OnlineLoginService::setPageMode(PageMode mode, int count, const PageModeOptions& options)
{
    QJsonObject body { { QStringLiteral("mode"), QString::fromLatin1(pageModeName(mode)) } };
    if (count > 0)
        body.insert(QStringLiteral("count"), count);
    // ms uses -1 for unset because 0 is a real value: White with ms 0 sends "ms": 0, while count,
    // countErrors, answerMs and repeatMs are left out at 0.
    if (options.ms >= 0)
        body.insert(QStringLiteral("ms"), options.ms);
    if (!options.failKind.isEmpty())
        body.insert(QStringLiteral("fail_kind"), options.failKind);
    if (!options.errorKind.isEmpty())
        body.insert(QStringLiteral("error_kind"), options.errorKind);
    if (!options.message.isEmpty())
        body.insert(QStringLiteral("message"), options.message);
    if (options.countErrors > 0)
        body.insert(QStringLiteral("count_errors"), options.countErrors);
    if (options.reportFirst)
        body.insert(QStringLiteral("report_first"), true);
    if (options.answerMs > 0)
        body.insert(QStringLiteral("answer_ms"), options.answerMs);
    if (options.repeatMs > 0)
        body.insert(QStringLiteral("repeat_ms"), options.repeatMs);
    bool ok = false;
    control("POST", QStringLiteral("page-mode"), body, &ok);
    return ok;
}

// confirm(), queueOutcome() and queueTokenInfo() post to the same "outcome" endpoint and differ in
// the key they send: "confirm", "authState" or "tokenInfo".
QueuedOutcome OnlineLoginService::confirm(const QString& state)
{
    bool ok = false;
    const QJsonObject reply = control("POST", QStringLiteral("outcome"),
                                      withState({ { QStringLiteral("confirm"), true } }, state), &ok);
    return toOutcome(reply, ok);
}

QueuedOutcome OnlineLoginService::queueOutcome(const QString& authState, const QString& state,
                                               const QJsonObject& fields)
{
    // The arguments win over fields: with "authState": "x" in fields and "y" as authState, "y" is
    // sent. With an empty state, a "state" in fields is kept.
    QJsonObject body = withState(fields, state);
    body.insert(QStringLiteral("authState"), authState);
    bool ok = false;
    const QJsonObject reply = control("POST", QStringLiteral("outcome"), body, &ok);
    return toOutcome(reply, ok);
}

QueuedOutcome OnlineLoginService::queueTokenInfo(const QJsonObject& tokenInfo, const QString& state)
{
    bool ok = false;
    const QJsonObject reply = control("POST", QStringLiteral("outcome"),
                                      withState({ { QStringLiteral("tokenInfo"), tokenInfo } }, state), &ok);
    return toOutcome(reply, ok);
}

bool OnlineLoginService::triggerRedraw(const QString& state)
{
    bool ok = false;
    control("POST", QStringLiteral("redraw"), withState({}, state), &ok);
    return ok;
}

bool OnlineLoginService::triggerJsError(const QString& state, const QString& errorKind,
                                        const QString& message)
{
    QJsonObject body = withState({}, state);
    if (!errorKind.isEmpty())
        body.insert(QStringLiteral("error_kind"), errorKind);
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    bool ok = false;
    control("POST", QStringLiteral("js-error"), body, &ok);
    return ok;
}

// JSON strings cannot carry arbitrary bytes, so the body travels as base64; "{}" becomes "e30=".
bool OnlineLoginService::setCheckReply(int status, const QByteArray& body, const QByteArray& contentType,
                                       bool sticky)
{
    const QJsonObject request {
        { QStringLiteral("status"), status },
        { QStringLiteral("body_b64"), QString::fromLatin1(body.toBase64()) },
        { QStringLiteral("content_type"), QString::fromLatin1(contentType) },
        { QStringLiteral("sticky"), sticky },
    };
    bool ok = false;
    control("POST", QStringLiteral("check-reply"), request, &ok);
    return ok;
}

// This, setCheckDelay() and setCheckDrop() use the same endpoint as setCheckReply(), with an
// "action" key in place of status and body.
bool OnlineLoginService::setCheckHang(bool sticky)
{
    bool ok = false;
    control("POST", QStringLiteral("check-reply"),
            { { QStringLiteral("action"), QStringLiteral("hang") }, { QStringLiteral("sticky"), sticky } },
            &ok);
    return ok;
}

bool OnlineLoginService::setCheckDelay(int ms, bool sticky)
{
    bool ok = false;
    control("POST", QStringLiteral("check-reply"),
            { { QStringLiteral("action"), QStringLiteral("delay") },
              { QStringLiteral("ms"), ms },
              { QStringLiteral("sticky"), sticky } },
            &ok);
    return ok;
}

bool OnlineLoginService::act(const QString& act, const QString& arg, const QString& state)
{
    QJsonObject body { { QStringLiteral("act"), act }, { QStringLiteral("arg"), arg } };
    if (!state.isEmpty())
        body.insert(QStringLiteral("state"), state);
    bool ok = false;
    control("POST", QStringLiteral("act"), body, &ok);
    return ok;
}

// The service is asked to filter by state only; what is matched here by exact text. ok is not
// requested, so a failed call can look the same as no reports.
QStringList OnlineLoginService::actReports(const QString& what, const QString& state)
{
    const QString name
        = state.isEmpty() ? QStringLiteral("reports") : QStringLiteral("reports?state=") + state;
    QStringList details;
    const QJsonArray all = control("GET", name).value(QStringLiteral("reports")).toArray();
    for (const QJsonValue& report : all) {
        const QJsonObject object = report.toObject();
        if (object.value(QStringLiteral("what")).toString() == what)
            details << object.value(QStringLiteral("detail")).toString();
    }
    return details;
}

bool OnlineLoginService::setCheckDrop(bool sticky)
{
    bool ok = false;
    control("POST", QStringLiteral("check-reply"),
            { { QStringLiteral("action"), QStringLiteral("drop") }, { QStringLiteral("sticky"), sticky } },
            &ok);
    return ok;
}

bool OnlineLoginService::releaseHangs()
{
    bool ok = false;
    control("POST", QStringLiteral("release-hangs"), {}, &ok);
    return ok;
}

bool OnlineLoginService::reset()
{
    bool ok = false;
    control("POST", QStringLiteral("reset"), {}, &ok);
    return ok;
}

QList<CheckRequest> OnlineLoginService::checkRequests()
{
    QList<CheckRequest> result;
    const QJsonArray requests
        = control("GET", QStringLiteral("check-requests")).value(QStringLiteral("requests")).toArray();
    for (const QJsonValue& value : requests) {
        const QJsonObject o = value.toObject();
        CheckRequest r;
        r.listener = o.value(QStringLiteral("listener")).toString();
        r.method = o.value(QStringLiteral("method")).toString().toLatin1();
        r.path = o.value(QStringLiteral("path")).toString();
        // Headers come as an array of name and value pairs, which keeps their order and repeated
        // names; header() relies on that order for its first match. A pair that is too short gives
        // empty strings.
        for (const QJsonValue& h : o.value(QStringLiteral("headers")).toArray()) {
            const QJsonArray pair = h.toArray();
            r.headers.append({ pair.at(0).toString().toLatin1(), pair.at(1).toString().toUtf8() });
        }
        r.contentType = o.value(QStringLiteral("content_type")).toString().toLatin1();
        r.body = QByteArray::fromBase64(o.value(QStringLiteral("body_b64")).toString().toLatin1());
        result.append(r);
    }
    return result;
}

QList<PageLoad> OnlineLoginService::pageLoads()
{
    QList<PageLoad> result;
    const QJsonArray loads
        = control("GET", QStringLiteral("sessions")).value(QStringLiteral("loads")).toArray();
    for (const QJsonValue& value : loads) {
        const QJsonObject o = value.toObject();
        // The values fill PageLoad by position and are all strings, so a changed field order there
        // would compile and silently swap them. "mode" is an object in the answer, and its own
        // "mode" holds the name.
        result.append(
            { o.value(QStringLiteral("state")).toString(), o.value(QStringLiteral("ubid")).toString(),
              o.value(QStringLiteral("mode")).toObject().value(QStringLiteral("mode")).toString(),
              o.value(QStringLiteral("listener")).toString(), o.value(QStringLiteral("path")).toString() });
    }
    return result;
}

// Uses the same endpoint as pageLoads() but another array of the answer; here "loads" is a number
// per session. The two methods send separate requests, so their results may come from different
// moments.
QList<Session> OnlineLoginService::sessions()
{
    QList<Session> result;
    const QJsonArray sessions
        = control("GET", QStringLiteral("sessions")).value(QStringLiteral("sessions")).toArray();
    for (const QJsonValue& value : sessions) {
        const QJsonObject o = value.toObject();
        Session s;
        s.state = o.value(QStringLiteral("state")).toString();
        s.ubid = o.value(QStringLiteral("ubid")).toString();
        s.loads = o.value(QStringLiteral("loads")).toInt();
        s.redraws = o.value(QStringLiteral("redraws")).toInt();
        s.events = o.value(QStringLiteral("events")).toInt();
        s.delivered = o.value(QStringLiteral("delivered")).toInt();
        s.keysIssued = o.value(QStringLiteral("keys_issued")).toInt();
        s.keysUsed = o.value(QStringLiteral("keys_used")).toInt();
        result.append(s);
    }
    return result;
}

QJsonArray OnlineLoginService::events(const QString& state)
{
    QString name = QStringLiteral("events");
    if (!state.isEmpty()) {
        // The state is encoded so that a character such as & cannot end the parameter: "a&b"
        // becomes "state=a%26b". control() then splits the name at the question mark added here.
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("state"), state);
        name += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    }
    return control("GET", name).value(QStringLiteral("events")).toArray();
}

bool OnlineLoginService::pressPhoneButton(const QString& state, const QString& choice)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("state"), state);
    form.addQueryItem(QStringLiteral("choice"), choice);
    QNetworkRequest request(phoneUrl());
    // This time-out ends the wait below if no answer comes: it aborts the reply, which emits
    // finished().
    request.setTransferTimeout(m_controlTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_manager->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool ok = reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    // Refusal is a legitimate answer here (unknown state), so it does not count as the service failing.
    if (!ok)
        m_errorString = QStringLiteral("phone button %1 for %2: %3").arg(choice, state, reply->errorString());
    reply->deleteLater();
    return ok;
}

} // namespace PvoTest
