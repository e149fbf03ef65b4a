// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "plugin_worker.h"

#include "log_marks.h"
#include "random_text.h"

#include "login_flow_host.h"
#include "online_login_service.h"

#include "login_module_interface_v2.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStackedWidget>
#include <QTimer>

namespace PvoBench {

namespace {

const QString LookupStarts = QStringLiteral("Going to load qrcode url");
const QString LookupEnds = QStringLiteral("Get ubid finished");
const QString PageReported = QStringLiteral("QRCode load finished");
const QString ScanReported = QStringLiteral("Auth state:");
const QString CheckSent = QStringLiteral("Check login result, url:");
const QString CheckAnswered = QStringLiteral("Check login result success");
const QString ShellCalled = QStringLiteral("Authenticate finished");

constexpr int ScanTimeoutMs = 15000;

} // namespace

PluginWorker::PluginWorker(QObject* parent)
    : BenchWorker(parent)
    , m_host(new PvoTest::LoginFlowHost)
{
}

PluginWorker::~PluginWorker()
{
    m_marks.reset();
    m_host.reset();
}

bool PluginWorker::setUp()
{
    if (!m_host->start())
        return fail(m_host->errorString());
    // The host's own capture would keep every line of the run and print it: the marks listen instead.
    m_host->log().setKeeping(false);
    m_host->log().setForwarding(false);
    m_marks.reset(new LogMarks(
        { LookupStarts, LookupEnds, PageReported, ScanReported, CheckSent, CheckAnswered, ShellCalled }));
    m_host->connectShell();
    return true;
}

bool PluginWorker::construct()
{
    m_host->module()->init();
    if (!m_host->content())
        return fail(QStringLiteral("content() is null after init()"));
    return true;
}

QWidget* PluginWorker::content()
{
    return m_host->content();
}

// The snapshot label is the QR frame's stack page that is a label (the other page is the web view).
QLabel* PluginWorker::qrLabel()
{
    QWidget* frame = m_host->frame();
    auto* stack = frame ? frame->findChild<QStackedWidget*>() : nullptr;
    for (int i = 0; stack && i < stack->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(stack->widget(i)))
            return label;
    }
    return nullptr;
}

void PluginWorker::beginCycle()
{
    m_marks->clear();
    m_host->hideContent();
    m_host->showContent();
}

void PluginWorker::cycleMeasured(qint64 startUs, qint64 shownUs)
{
    const qint64 lookupEnd = m_marks->last(LookupEnds);
    const qint64 reported = m_marks->last(PageReported);
    if (lookupEnd == 0 || reported == 0)
        return;
    m_lookup.append({ startUs, lookupEnd });
    m_load.append({ lookupEnd, reported });
    m_snapshot.append({ reported, shownUs });
}

bool PluginWorker::scanOnce()
{
    m_marks->clear();
    const int calls = m_host->authCalls().size();
    const PvoTest::QueuedOutcome outcome = m_host->service()->confirm();
    if (!outcome.ok)
        return fail(QStringLiteral("confirm: ") + m_host->service()->errorString());
    m_keyLength = outcome.key.size();
    if (!m_marks->waitFor(ShellCalled, ScanTimeoutMs) || m_host->authCalls().size() != calls + 1)
        return fail(QStringLiteral("a confirmed scan did not reach the shell's callback"));
    // The shell's callback runs inside the line's emission; the calls list is the proof.
    m_host->clearAuthCalls();
    return true;
}

bool PluginWorker::barePost(double* ms)
{
    const QJsonObject body { { QStringLiteral("key"), randomText(m_keyLength) },
                             { QStringLiteral("state"), m_host->lastPageState() } };
    // From before the manager exists: the plugin makes its manager when it sends the check.
    const qint64 start = nowUs();
    auto* manager = new QNetworkAccessManager;
    QNetworkRequest request(m_host->service()->checkUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ScanTimeoutMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const qint64 end = nowUs();
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    reply->readAll();
    reply->deleteLater();
    manager->deleteLater();
    if (!ok)
        return fail(QStringLiteral("bare POST: ") + reply->errorString());
    *ms = toMs(end - start);
    return true;
}

// The page's success report to the shell's callback, alternating with a bare POST of the same body to
// the same endpoint, each on a connection of its own as the plugin's check is.
bool PluginWorker::measureChecks(int count, QJsonObject& result)
{
    QJsonArray checks;
    QJsonArray posts;
    // Where the plugin's time goes: before its request is sent, the request, and after the answer.
    QJsonArray beforeRequest;
    QJsonArray request;
    QJsonArray afterAnswer;
    for (int i = 0; i < count; ++i) {
        if (!scanOnce())
            return false;
        const qint64 reported = m_marks->last(ScanReported);
        const qint64 sent = m_marks->last(CheckSent);
        const qint64 answered = m_marks->last(CheckAnswered);
        const qint64 called = m_marks->last(ShellCalled);
        checks.append(toMs(called - reported));
        beforeRequest.append(toMs(sent - reported));
        request.append(toMs(answered - sent));
        afterAnswer.append(toMs(called - answered));
        m_check.append({ reported, answered });
        m_callback.append({ answered, called });
        double ms = 0;
        if (!barePost(&ms))
            return false;
        posts.append(ms);
    }
    result.insert(QStringLiteral("checkMs"), checks);
    result.insert(QStringLiteral("barePostMs"), posts);
    result.insert(QStringLiteral("checkBeforeRequestMs"), beforeRequest);
    result.insert(QStringLiteral("checkRequestMs"), request);
    result.insert(QStringLiteral("checkAfterAnswerMs"), afterAnswer);
    return true;
}

void PluginWorker::addFigures(QJsonObject& result)
{
    result.insert(QStringLiteral("kind"), QStringLiteral("plugin"));
    result.insert(QStringLiteral("phases"),
                  QJsonObject { { QStringLiteral("lookup"), pausesJson(m_heartbeat.pauses(m_lookup)) },
                                { QStringLiteral("load"), pausesJson(m_heartbeat.pauses(m_load)) },
                                { QStringLiteral("snapshot"), pausesJson(m_heartbeat.pauses(m_snapshot)) },
                                { QStringLiteral("check"), pausesJson(m_heartbeat.pauses(m_check)) },
                                { QStringLiteral("callback"), pausesJson(m_heartbeat.pauses(m_callback)) } });
}

} // namespace PvoBench
