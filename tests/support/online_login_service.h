// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;

namespace PvoTest {

// What the page does on its next loads; see dev/online-login/README.md.
enum class PageMode { Normal, Fail, Slow, White, NeverReport, JsErrorBefore, JsErrorAfter };

struct PageModeOptions
{
    int ms = -1; // Slow: answer delay; White: blank time; JsErrorAfter: delay after the report
    QString failKind; // Fail: "http-500" (default), "garbage", "dup-length", "empty-500", "truncated",
                      // "drop", "reset"
    QString errorKind; // JsError*: "throw" (default) or "console"
    QString message; // JsError*: the error text
    int countErrors = 0; // JsError*: errors written at once (0: one)
    bool reportFirst = false; // White: reports at once, draws only after ms (0: never)
    int answerMs = 0; // any mode: the page is answered that much later
    int repeatMs = 0; // JsError*: the errors come again every repeatMs while the page lives
};

struct CheckRequest
{
    QString listener; // "https", "https_wrong_host" or "https_unknown_ca"
    QByteArray method;
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray contentType;
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // case-insensitive, first match
};

struct PageLoad
{
    QString state;
    QString ubid;
    QString mode;
    QString listener;
    QString path;
};

struct Session
{
    QString state;
    QString ubid;
    int loads = 0;
    int redraws = 0;
    int events = 0;
    int delivered = 0;
    int keysIssued = 0;
    int keysUsed = 0;
};

struct QueuedOutcome
{
    bool ok = false;
    QString state;
    int seq = 0;
    QString key; // only for confirm(): the recheck key the service issued
    QJsonObject tokenInfo; // what the page will pass to client.authCallback
};

// Runs dev/online-login/pvo-online-login-dev for one test and drives its control API.
// Every control call is synchronous and bounded by controlTimeoutMs().
class OnlineLoginService : public QObject
{
    Q_OBJECT

public:
    explicit OnlineLoginService(QObject* parent = nullptr);
    ~OnlineLoginService() override;

    static QString programPath();

    // Starts the program and waits for its ready line; false (with errorString()) on failure.
    bool start(const QStringList& extraArguments = QStringList(), int timeoutMs = 20000);
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_errorString; }
    // The program's log; "since mark" is what it wrote after the last markStandardError().
    QByteArray standardError(bool sinceMark = false) const;
    void markStandardError();
    void printStandardError(bool sinceMark = false) const;

    int controlTimeoutMs() const { return m_controlTimeoutMs; }
    void setControlTimeoutMs(int ms) { m_controlTimeoutMs = ms; }

    QJsonObject readyInfo() const { return m_ready; }
    quint16 httpPort() const;
    quint16 httpsPort() const;
    quint16 httpsWrongHostPort() const;
    quint16 httpsUnknownCaPort() const;
    QUrl qrcodeUrl() const;
    QUrl qrcodeUrlHttps() const;
    QUrl checkUrl() const;
    QUrl checkUrlWrongHost() const;
    QUrl checkUrlUnknownCa() const;
    QUrl phoneUrl() const;
    QUrl controlUrl() const;
    QString caPath() const;
    QString unknownCaPath() const;
    QString stateDir() const;

    // Adds the service's test CA to QSslConfiguration::defaultConfiguration() of this process.
    bool trustCaForQt();

    // Control API. An empty state means the session that was served last.
    bool setPageMode(PageMode mode, int count = 0, const PageModeOptions& options = PageModeOptions());
    QueuedOutcome confirm(const QString& state = QString());
    QueuedOutcome queueOutcome(const QString& authState, const QString& state = QString(),
                               const QJsonObject& fields = QJsonObject());
    QueuedOutcome queueTokenInfo(const QJsonObject& tokenInfo, const QString& state = QString());
    bool triggerRedraw(const QString& state = QString());
    bool triggerJsError(const QString& state = QString(), const QString& errorKind = QString(),
                        const QString& message = QString());
    bool setCheckReply(int status, const QByteArray& body, const QByteArray& contentType = "application/json",
                       bool sticky = false);
    bool setCheckHang(bool sticky = false);
    // Checks are answered with the service's own verdict after ms.
    bool setCheckDelay(int ms, bool sticky = false);
    // QtNetwork resends a request whose connection closed unanswered, so only a sticky drop
    // reaches a Qt client as RemoteHostClosedError; a one-shot drop is answered by the repeat.
    bool setCheckDrop(bool sticky = false);
    bool releaseHangs();
    bool reset();
    QList<CheckRequest> checkRequests();
    QList<PageLoad> pageLoads();
    QList<Session> sessions();
    QJsonArray events(const QString& state = QString());
    // The page of state (empty: the last served) performs a hostile act; see dev/online-login/README.md.
    bool act(const QString& act, const QString& arg = QString(), const QString& state = QString());
    // The page's reports of its acts named what, oldest first: their "detail" texts.
    QStringList actReports(const QString& what, const QString& state = QString());

    // What a phone does on the confirmation page: "confirm", "yraid-unbind-wechat",
    // "wechat-unbind-yraid", "dismatch" or "server-error".
    bool pressPhoneButton(const QString& state, const QString& choice);

    // One control call: GET or POST <controlUrl>/<name>; the JSON object answered, empty on failure.
    QJsonObject control(const QByteArray& method, const QString& name,
                        const QJsonObject& body = QJsonObject(), bool* ok = nullptr);

private:
    void fail(const QString& what);

    QProcess m_process;
    QNetworkAccessManager* m_manager = nullptr;
    QJsonObject m_ready;
    QByteArray m_stdout;
    QByteArray m_stderr;
    int m_stderrMark = 0;
    QString m_errorString;
    bool m_failed = false;
    int m_controlTimeoutMs = 5000;
};

} // namespace PvoTest
