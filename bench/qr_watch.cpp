// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "qr_watch.h"

#include "gui_heartbeat.h"
#include "login_flow_host.h"

#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

namespace PvoBench {

using PvoTest::nowUs;

QrWatch::QrWatch(QLabel* label, QObject* parent)
    : QObject(parent)
    , m_label(label)
{
    if (m_label)
        m_label->installEventFilter(this);
}

void QrWatch::arm()
{
    m_shownAt = 0;
    // The cache key identifies the pixmap's content, so a newly rendered picture differs from this
    // one even if it looks the same.
    m_oldKey = m_label ? m_label->pixmap(Qt::ReturnByValue).cacheKey() : 0;
}

bool QrWatch::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the label handles the event, so the time is the start of the paint.
    // Later paints are ignored until arm() resets m_shownAt.
    if (m_shownAt == 0 && watched == m_label && event->type() == QEvent::Paint) {
        const QPixmap pixmap = m_label->pixmap(Qt::ReturnByValue);
        if (!pixmap.isNull() && pixmap.cacheKey() != m_oldKey
            && !PvoTest::LoginFlowHost::isPureWhite(pixmap)) {
            m_shownAt = nowUs();
            emit shown();
        }
    }
    return QObject::eventFilter(watched, event);
}

qint64 QrWatch::wait(int timeoutMs)
{
    // The paint may have come before this call; its signal would not be repeated, and the loop
    // would run until the time-out.
    if (m_shownAt != 0)
        return m_shownAt;
    QEventLoop loop;
    connect(this, &QrWatch::shown, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return m_shownAt;
}

} // namespace PvoBench
