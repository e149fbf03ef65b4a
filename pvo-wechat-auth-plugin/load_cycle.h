// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "login_transitions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <sys/types.h>

class QTimer;

// One load of the QR page, from loadQrUrl to the next: its id, the user the page is for, its state, its
// binding-id lookup and its timers (load time-out, automatic reload, reaction to a script error, reload
// after its renderer died). The next cycle replaces it, and what it had under way goes with it: nothing of
// a cycle reaches the flow after it.
class LoadCycle : public QObject
{
    Q_OBJECT

public:
    LoadCycle(quint64 id, uid_t uid, const QString& userName, QObject* parent = nullptr);

    // Why the cycle began: its page replaces one that erred, so its code does not set the count of script
    // errors back.
    enum class Cause { Load, ScriptErrorReaction };
    Cause cause() const { return m_cause; }
    void setCause(Cause cause) { m_cause = cause; }

    quint64 id() const { return m_id; }
    uid_t uid() const { return m_uid; }
    QString userName() const { return m_userName; }

    // The session state in the cycle's page address, once it is loaded.
    QString sessionState() const { return m_sessionState; }
    void setSessionState(const QString& sessionState) { m_sessionState = sessionState; }

    LoginTransitions::State state() const { return m_state; }
    void setState(LoginTransitions::State state) { m_state = state; }

    // Looks the binding id up on a worker thread; bindingLookedUp follows on this thread.
    void lookUpBinding();
    // The page address was loaded: from here on the page's events are this cycle's.
    void pageLoaded(int loadTimeoutMs);
    bool hasPage() const { return m_hasPage; }
    qint64 elapsedMs() const { return m_elapsed.elapsed(); }

    void stopLoadTimeout();
    void scheduleReload(int delayMs);
    // One reaction per page, however many errors it writes meanwhile: false when one is due already.
    // The load time-out never ends the page before its reaction has decided.
    bool scheduleErrorReaction(int delayMs);
    void scheduleRevive(int delayMs);

signals:
    void bindingLookedUp(const QString& ubid);
    void loadTimedOut();
    void reloadDue();
    void errorReactionDue();
    void reviveDue();

private:
    QTimer* makeTimer(const char* name, void (LoadCycle::*due)());

    const quint64 m_id;
    const uid_t m_uid;
    const QString m_userName;
    LoginTransitions::State m_state = LoginTransitions::Idle;
    Cause m_cause = Cause::Load;
    QString m_sessionState;
    bool m_hasPage = false;
    QElapsedTimer m_elapsed;
    QTimer* m_loadTimeout = nullptr;
    QTimer* m_reloadTimer = nullptr;
    QTimer* m_reactionTimer = nullptr;
    QTimer* m_reviveTimer = nullptr;
};
