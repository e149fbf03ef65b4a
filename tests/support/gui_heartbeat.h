#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;

namespace PvoTest {

// Measures how long the GUI thread goes without running its event loop: a 5 ms timer notes the
// largest interval between two of its ticks. A call that blocks the thread shows as one long gap.
class GuiHeartbeat : public QObject
{
    Q_OBJECT

public:
    explicit GuiHeartbeat(QObject* parent = nullptr);
    ~GuiHeartbeat() override;

    // Starts (or restarts) measuring from now; the largest gap starts at 0.
    void start();
    void stop();
    // The largest gap so far, in ms; a gap still open (the thread is inside a call now) counts too.
    qint64 largestGapMs() const;
    int ticks() const { return m_ticks; }

    // The largest gap allowed while every outside party is healthy: 50 ms, four times that in a build with
    // the sanitizers, which slow every step down.
    static qint64 healthyBoundMs();

private:
    void tick();

    QTimer* m_timer = nullptr;
    QElapsedTimer m_sinceTick;
    qint64 m_largestGapMs = 0;
    int m_ticks = 0;
};

} // namespace PvoTest
