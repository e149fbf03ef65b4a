// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "bare_worker.h"

#include "bare_client.h"
#include "bare_view.h"
#include "random_text.h"

#include "mock_service.h"
#include "online_login_service.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace PvoBench {

namespace {

// Measures a plain web view against a development login service. setUp() starts the service,
// construct() makes only the view and its page, and content() later builds the BareView around it,
// so the engine's start is timed apart from the rest. Each measured load cycle leaves its start
// and end in m_reloads for addFigures(), and scanOnce() confirms a login and waits until the page
// reports it.
constexpr int ScanTimeoutMs = 15000;

} // namespace

BareWorker::BareWorker(QObject* parent)
    : BenchWorker(parent)
    , m_service(new PvoTest::OnlineLoginService)
{
}

BareWorker::~BareWorker()
{
    // The view goes first, so that its page is gone before the service it loads from.
    delete m_bare;
    m_service.reset();
}

bool BareWorker::setUp()
{
    if (!m_service->start())
        return fail(QStringLiteral("online-login service: ") + m_service->errorString());
    if (!m_service->trustCaForQt())
        return fail(QStringLiteral("online-login service CA: ") + m_service->errorString());
    return true;
}

bool BareWorker::construct()
{
    // The view creates its page, and with it the web engine, only when asked for it: a view that can
    // show anything has one.
    m_view = new QWebEngineView;
    m_view->page();
    return true;
}

QWidget* BareWorker::content()
{
    // Builds the view once and on demand; the result is null until construct() has run, and
    // qrLabel() passes that on.
    if (!m_bare && m_view)
        m_bare = new BareView(m_view);
    return m_bare;
}

QLabel* BareWorker::qrLabel()
{
    return content() ? m_bare->label() : nullptr;
}

void BareWorker::loadNewSession()
{
    // The address the plugin would load: a fresh state and the stand-in's binding id.
    QUrl url = m_service->qrcodeUrl();
    url.setQuery(
        QStringLiteral("state=%1&ubid=%2").arg(randomText(32), QLatin1String(PvoTest::MockDefaults::ubid)));
    m_bare->load(url);
}

void BareWorker::startFirstLoad()
{
    loadNewSession();
}

void BareWorker::beginCycle()
{
    m_bare->hide();
    m_bare->show();
    loadNewSession();
}

void BareWorker::cycleMeasured(qint64 startUs, qint64 shownUs)
{
    m_reloads.append({ startUs, shownUs });
}

bool BareWorker::scanOnce()
{
    BareClient* client = m_bare->client();
    // The count is taken before confirm(), in case the page's call arrives while confirm() runs;
    // waiting for a signal already sent would last the full time-out.
    const int calls = client->authCalls();
    const PvoTest::QueuedOutcome outcome = m_service->confirm();
    if (!outcome.ok)
        return fail(QStringLiteral("confirm: ") + m_service->errorString());
    if (client->authCalls() == calls) {
        QEventLoop loop;
        connect(client, &BareClient::authReported, &loop, &QEventLoop::quit);
        QTimer::singleShot(ScanTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Both the signal and the time-out end the loop, so the count decides: from 7 calls only 8
    // passes, while 7 (nothing came) and 9 (a second call) fail.
    if (client->authCalls() != calls + 1)
        return fail(QStringLiteral("the page's call did not reach the bare client"));
    return true;
}

void BareWorker::addFigures(QJsonObject& result)
{
    result.insert(QStringLiteral("kind"), QStringLiteral("bare"));
    result.insert(QStringLiteral("reloadPause"), pausesJson(m_heartbeat.pauses(m_reloads)));
}

} // namespace PvoBench
