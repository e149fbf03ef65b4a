#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

namespace PvoBench {

// Notes when the plugin writes certain log lines (its category, a text prefix) on the bench's clock:
// the lines mark where one phase of the flow ends and the next begins. Replaces the process's message
// handler; other lines are dropped, warnings and worse go to stderr. One instance per process.
class LogMarks : public QObject
{
    Q_OBJECT

public:
    explicit LogMarks(const QStringList& prefixes, QObject* parent = nullptr);
    ~LogMarks() override;

    // The time of the latest line with this prefix, 0 if none since clear().
    qint64 last(const QString& prefix) const;
    int count(const QString& prefix) const;
    void clear();

    // Waits (running the event loop) until a line with this prefix has been written since clear(), or
    // the time-out has passed.
    bool waitFor(const QString& prefix, int timeoutMs);

signals:
    // Emitted from the thread that wrote the line.
    void marked(const QString& prefix);

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_prefixes;
    mutable QMutex m_mutex;
    QHash<QString, qint64> m_last;
    QHash<QString, int> m_count;
    QtMessageHandler m_previous = nullptr;
};

} // namespace PvoBench
