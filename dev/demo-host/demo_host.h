// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "shell_stand_in.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class QWidget;

// Plays the shell's part towards the plugin: loads it, hands it the callbacks, answers its requests,
// sends it the shell's messages and receives the login report. Every exchange goes to the host log.
class DemoHost : public QObject
{
    Q_OBJECT

public:
    struct Account
    {
        QString name; // the account name the shell reports, and the plugin reports back
        uint uid = 0;
        QString displayName; // what the screen shows
    };

    struct Options
    {
        QString pluginPath;
        bool hasAppType = false;
        int appType = 0;
        // The first one is the current user at start; empty: the host names no user.
        QList<Account> accounts;
    };

    explicit DemoHost(const Options& options, QObject* parent = nullptr);
    ~DemoHost() override;

    // Loads the plugin and logs its contract; false (with the reason logged) when it cannot be used.
    bool load();
    // Hands over the callbacks, calls init(), then asks for the display settings and whether the
    // plugin is enabled, as a shell does before it shows a login method.
    void start();

    QWidget* content() const;
    QString icon() const;
    QString key() const;

    QList<Account> accounts() const { return m_options.accounts; }
    bool hasCurrentAccount() const { return !m_options.accounts.isEmpty(); }
    Account currentAccount() const;

    // The answers to the last "GetConfigs" and "IsPluginEnabled".
    QJsonObject lastConfigs() const { return m_lastConfigs; }
    bool lastPluginEnabled() const { return m_lastPluginEnabled; }

    // The shell's messages to the plugin; each logs both sides and emits what it learnt.
    QJsonObject getConfigs();
    bool isPluginEnabled();
    // Makes the account with this name current and tells the plugin ("CurrentUserChanged").
    bool switchUser(const QString& name);
    // The next account of the list, round the end.
    void switchToNextUser();
    // init() once more: the plugin asks for the properties again and rereads the user's locale.
    void reinit();

    // Sends one message to the plugin and logs both sides.
    QString send(const QString& message);

signals:
    void configsReceived(const QJsonObject& configs);
    void pluginEnabledReceived(bool enabled);
    void currentUserChanged(const DemoHost::Account& account);
    void authenticated(const QString& account, int result);

private:
    void onRequestAnswered(const QString& request, const QString& answer);
    void onAuthenticated(const ShellStandIn::AuthCall& call);
    void updateCurrentUser();
    void logContract();

    Options m_options;
    int m_current = 0;
    ShellStandIn m_shell;
    QJsonObject m_lastConfigs;
    bool m_lastPluginEnabled = false;
};
