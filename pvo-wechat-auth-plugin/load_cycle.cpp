// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "load_cycle.h"

#include "qr_auth_logging.h"
#include "webchannel_client.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>

namespace {

// The load time-out comes this long after a reaction to a script error that is due: the reaction decides
// first (a reload, or nothing without the network, after which the time-out still bounds the wait).
constexpr int ReactionFirstMs = 500;

} // namespace

LoadCycle::LoadCycle(quint64 id, uid_t uid, const QString& userName, QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_uid(uid)
    , m_userName(userName)
{
    m_elapsed.start();
    m_loadTimeout = makeTimer("loadTimeout", &LoadCycle::loadTimedOut);
    m_reloadTimer = makeTimer("reloadTimer", &LoadCycle::reloadDue);
    m_reactionTimer = makeTimer("scriptErrorTimer", &LoadCycle::errorReactionDue);
    m_reviveTimer = makeTimer("reviveTimer", &LoadCycle::reviveDue);
}

QTimer* LoadCycle::makeTimer(const char* name, void (LoadCycle::*due)())
{
    auto* timer = new QTimer(this);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, due);
    return timer;
}

void LoadCycle::lookUpBinding()
{
    // The lookup needs nothing of the cycle; its watcher goes with the cycle when the lookup outlives it.
    const QFuture<QString> future = QtConcurrent::run(&WebChannelClient::getUBID, m_uid);
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        qCInfo(PVO_QR_ATUH) << "Get ubid finished";
        watcher->deleteLater();
        emit bindingLookedUp(watcher->result());
    });
    watcher->setFuture(future);
}

void LoadCycle::pageLoaded(int loadTimeoutMs)
{
    m_hasPage = true;
    m_loadTimeout->start(loadTimeoutMs);
}

void LoadCycle::stopLoadTimeout()
{
    m_loadTimeout->stop();
}

void LoadCycle::scheduleReload(int delayMs)
{
    m_reloadTimer->start(delayMs);
}

bool LoadCycle::scheduleErrorReaction(int delayMs)
{
    if (m_reactionTimer->isActive())
        return false;
    m_reactionTimer->start(delayMs);
    if (m_loadTimeout->isActive() && m_loadTimeout->remainingTime() <= delayMs)
        m_loadTimeout->start(delayMs + ReactionFirstMs);
    return true;
}

void LoadCycle::scheduleRevive(int delayMs)
{
    m_loadTimeout->stop();
    m_reloadTimer->stop();
    m_reviveTimer->start(delayMs);
}
