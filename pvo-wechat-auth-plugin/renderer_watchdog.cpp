// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "renderer_watchdog.h"

#include "qr_auth_logging.h"
#include "web_view.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <csignal>
#include <sys/types.h>

// Each timer tick sends the page a trivial script, and its answer clears the time since which
// probes have gone unanswered. A tick that finds this time HangMs old kills the render process
// instead of probing again. With a first probe at 0 s and no answer, the ticks at 2 to 8 s only
// probe and the one at about 10 s kills.
RendererWatchdog::RendererWatchdog(WebView* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(ProbeIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &RendererWatchdog::probe);
}

void RendererWatchdog::start()
{
    if (m_timer->isActive())
        return;
    m_sinceTick.start();
    m_timer->start();
}

void RendererWatchdog::stop()
{
    m_timer->stop();
}

bool RendererWatchdog::isActive() const
{
    return m_timer->isActive();
}

void RendererWatchdog::probe()
{
    if (!m_view)
        return;
    QWebEnginePage* page = m_view->page();
    const qint64 pid = page->renderProcessPid();
    // A late tick is the GUI thread's delay, not the renderer's: the probes count from now.
    const bool lateTick = m_sinceTick.restart() > 2 * ProbeIntervalMs;
    // A fresh Answers object forgets the old waiting time. Callbacks of earlier probes hold only
    // weak pointers, so their late answers cannot touch the new state. A gap above 4000 ms counts
    // as late.
    if (pid != m_pid || pid <= 0 || lateTick) {
        m_pid = pid;
        m_answers = std::make_shared<Answers>();
    }
    if (pid <= 0)
        return;

    Answers& answers = *m_answers;
    if (answers.unansweredSince.isValid() && answers.unansweredSince.elapsed() >= HangMs) {
        qCWarning(PVO_QR_ATUH) << "Render process does not answer, end it, pid:" << pid;
        ::kill(pid_t(pid), SIGKILL);
        // Without the reset, the next tick could find the same expired time.
        m_answers = std::make_shared<Answers>();
        return;
    }
    if (!answers.unansweredSince.isValid())
        answers.unansweredSince.start();
    // A page that replaced its document without a load is loaded again.
    m_view->checkDocument();
    std::weak_ptr<Answers> answered = m_answers;
    page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [answered](const QVariant&) {
        if (const std::shared_ptr<Answers> answers = answered.lock())
            answers->unansweredSince.invalidate();
    });
}
