// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "bare_view.h"

#include "bare_client.h"
#include "login_flow_host.h"

#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace PvoBench {

namespace {

// Shows a web page live only until its code is drawn, then puts a still picture of it in front.
// The constructor prepares the default profile, the web channel and a stack of label and view;
// load() starts the page. The page's load report comes through the client object to snapshot(),
// which grabs the view after a delay and, if the grab is pure white, hands over to the retry
// timer. Either path ends in showGrab(), which fills the label and brings it forward.
constexpr int Side = 135;
constexpr int SnapshotDelayMs = 200;
constexpr int RetryMs = 100;
constexpr int MaxRetries = 10;

} // namespace

BareView::BareView(QWebEngineView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_client(new BareClient(this))
    , m_stack(new QStackedWidget(this))
    , m_label(new QLabel(this))
    , m_retryTimer(new QTimer(this))
{
    // The same profile settings and channel script as the plugin's page.
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QWebEngineScript script;
    if (file.open(QIODevice::ReadOnly))
        script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setName(QStringLiteral("qwebchannel.js"));
    script.setWorldId(QWebEngineScript::MainWorld);
    // The channel script has to be there before the page's own scripts run, and in their world, or
    // they find no QWebChannel to reach the client object with.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    profile->scripts()->insert(script);

    auto* channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("client"), m_client);
    m_view->page()->setWebChannel(channel);

    m_stack->setFixedSize(Side, Side);
    QPalette palette = m_stack->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_stack->setPalette(palette);
    m_label->setFixedSize(Side, Side);
    m_view->setFixedSize(Side, Side);
    m_stack->addWidget(m_label);
    m_stack->addWidget(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack, 0, Qt::AlignCenter);

    m_retryTimer->setInterval(RetryMs);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        const QPixmap grab = m_view->grab();
        // The tenth retry is shown even when white: m_retries goes from 9 to 10, the first test
        // fails and the timer stops.
        if (++m_retries < MaxRetries && PvoTest::LoginFlowHost::isPureWhite(grab))
            return;
        m_retryTimer->stop();
        showGrab(grab);
    });
    connect(m_client, &BareClient::loadReported, this, &BareView::snapshot);
}

void BareView::load(const QUrl& url)
{
    m_view->load(url);
}

void BareView::snapshot()
{
    // The view has to be in front before the delay starts, so that it can paint what is then
    // grabbed.
    m_stack->setCurrentWidget(m_view);
    QTimer::singleShot(SnapshotDelayMs, this, [this] {
        const QPixmap grab = m_view->grab();
        if (PvoTest::LoginFlowHost::isPureWhite(grab)) {
            m_retries = 0;
            m_retryTimer->start();
        } else {
            showGrab(grab);
        }
    });
}

void BareView::showGrab(const QPixmap& grab)
{
    m_label->setPixmap(grab);
    m_stack->setCurrentWidget(m_label);
}

} // namespace PvoBench
