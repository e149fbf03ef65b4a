// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QPointer>

class QLabel;

namespace PvoBench {

// Watches the label that shows the QR snapshot: the code is on screen when the label paints a picture
// that is not pure white and that it did not show before arm().
class QrWatch : public QObject
{
    Q_OBJECT

public:
    explicit QrWatch(QLabel* label, QObject* parent = nullptr);

    // Forgets what was seen; the picture on the label now does not count.
    void arm();
    // Waits (running the event loop) until the code is on screen; the time it was painted, 0 on time-out.
    qint64 wait(int timeoutMs);
    qint64 shownAt() const { return m_shownAt; }

signals:
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLabel> m_label;
    qint64 m_oldKey = 0;
    qint64 m_shownAt = 0;
};

} // namespace PvoBench
