// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace PvoTest {

// Records every log line of the process while it exists: its category, level and message text (the
// text as the code wrote it, without category or level prefix; lines without a category have the
// category "default"). Lines are passed on to the handler that
// was installed before (QtTest's, so QTest::ignoreMessage and the test output keep working) unless
// forwarding is off. Lines may come from any thread.
//
// Several captures may exist at once; each sees every line. Destroy them in reverse order of creation.
// Only tests install message handlers; the plugin never does.
class LogCapture
{
public:
    struct Entry
    {
        QString category;
        QtMsgType type = QtDebugMsg;
        QString message;
        // The source context, where the build keeps it.
        QString file;
        int line = 0;
        QString function;
    };

    enum class Match {
        Exact, // the whole message equals the text
        Prefix, // the message starts with the text
    };

    explicit LogCapture(bool forward = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether lines are passed on to the previous handler (when any capture forwards, they are).
    void setForwarding(bool forward);
    // Whether lines are kept for entries() and the queries below (they are by default). A capture that
    // only listens keeps nothing, so that a long run does not grow.
    void setKeeping(bool keep);
    // Called for every line, in the thread that wrote it, right after it was written and outside the
    // captures' lock: the listener may log (Qt writes such a line itself, past every capture). Null: none.
    using Listener = std::function<void(const Entry& entry)>;
    void setListener(const Listener& listener);

    QList<Entry> entries() const;
    void clear();

    bool contains(const QString& category, QtMsgType type, const QString& text,
                  Match match = Match::Exact) const;
    int count(const QString& category, QtMsgType type, const QString& text, Match match = Match::Exact) const;
    // True when any line of any category and level contains substring, e.g. to show that a secret is
    // never logged.
    bool anyContains(const QString& substring) const;

    // The message texts of one category (and level), in order.
    QStringList messages(const QString& category) const;
    QStringList messages(const QString& category, QtMsgType type) const;
    // The lines of one category as "level: message", in order.
    QStringList lines(const QString& category) const;

    // All lines as "category level: message", one per line, for failure messages.
    QString dump() const;

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QList<Entry> m_entries;
    bool m_forward = true;
    bool m_keep = true;
    Listener m_listener;
};

} // namespace PvoTest
