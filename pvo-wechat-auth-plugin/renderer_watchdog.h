// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <memory>

class QTimer;
class WebView;

// Ends the renderer of a view's page when it has answered none of its probes (a trivial script) for at
// least 10 s, and has the view check the page's document at every probe: a script that never yields keeps its
// renderer busy, and the engine sends later loads of the same site to it. A page that is busy for a while, or
// a machine whose cores are all busy, answers late, but answers, and keeps its renderer.
class RendererWatchdog : public QObject
{
    Q_OBJECT

public:
    explicit RendererWatchdog(WebView* view, QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const;

    static constexpr int ProbeIntervalMs = 2000;
    static constexpr int HangMs = 10000;

private:
    void probe();

    // What the probes' answers write; shared with the callbacks, which the engine may run while it
    // destroys the page.
    struct Answers
    {
        // Since when the oldest probe still unanswered was sent; invalid when all were answered.
        QElapsedTimer unansweredSince;
    };

    QPointer<WebView> m_view;
    QTimer* m_timer = nullptr;
    std::shared_ptr<Answers> m_answers = std::make_shared<Answers>();
    qint64 m_pid = 0;
    // Between two ticks: a GUI thread that did not run for longer judges nothing by its own delay.
    QElapsedTimer m_sinceTick;
};
