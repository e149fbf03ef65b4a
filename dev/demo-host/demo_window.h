// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "demo_host.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class LockScreen;

// The demo's window: the lock screen, the buttons through which a person plays the shell (switch user,
// ask for the display settings and whether the plugin is enabled, init again), and the log of the
// exchange. With a shots folder it saves a picture of itself whenever the plugin's view has settled
// in a new hint.
class DemoWindow : public QWidget
{
    Q_OBJECT

public:
    explicit DemoWindow(DemoHost* host, const QString& shotsDir, QWidget* parent = nullptr);
    ~DemoWindow() override;

    LockScreen* screen() const { return m_screen; }

    // The hint that the plugin applied last (-1 before any), and how many it has applied.
    int hint() const { return m_hint; }
    int hintCount() const { return m_hintCount; }
    QString authenticatedAccount() const { return m_authenticatedAccount; }
    int authenticationCount() const { return m_authenticationCount; }
    QStringList shots() const { return m_shots; }
    bool shotPending() const;

    // Saves a picture of the screen alone (what a person sees) or of the whole window; empty on success.
    QString saveShot(const QString& path, bool wholeWindow);
    // Takes the pending automatic shot now, if there is one.
    void flushShot();

    // Switches to the account and presents the login anew for it, as a shell does on a user switch.
    bool switchUser(const QString& name);
    // The account after the current one, round the end; empty with fewer than two.
    QString nextAccountName() const;
    void presentAgain();

    // The plugin's visible texts, top to bottom.
    QStringList contentTexts() const;

    // A short name for a hint, for file names and the status.
    static QString hintName(int hint);

private:
    void onHintApplied(int hint);
    void onPluginEnabled(bool enabled);
    void onAuthenticated(const QString& account, int result);
    void takeAutomaticShot();
    void updateSwitchUserButton();

    DemoHost* m_host = nullptr;
    LockScreen* m_screen = nullptr;
    QPlainTextEdit* m_logPane = nullptr;
    QPushButton* m_switchUserButton = nullptr;
    QLabel* m_enabledLabel = nullptr;
    QString m_shotsDir;
    QTimer* m_shotTimer = nullptr;
    QStringList m_shots;
    int m_hint = -1;
    int m_hintCount = 0;
    QString m_authenticatedAccount;
    int m_authenticationCount = 0;
};
