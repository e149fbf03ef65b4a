// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;
class AvatarWidget;

// What a person at the lock screen sees: a background, the user's picture and name, the login method in
// the middle (the plugin's content, or a password field standing in for the shell's own method), the
// button that switches between the two, and the shell's reaction to a successful login.
class LockScreen : public QWidget
{
    Q_OBJECT

public:
    explicit LockScreen(QWidget* parent = nullptr);
    ~LockScreen() override;

    // Embeds the plugin's content; the plugin keeps ownership (see releaseContent).
    void setContent(QWidget* content);
    // Gives the content back before the plugin deletes it.
    void releaseContent();
    QWidget* content() const { return m_content; }

    void setSwitchIcon(const QIcon& icon);
    void setUser(const QString& displayName);
    // Applies the answer to "GetConfigs": which parts of the screen to show.
    void applyConfigs(const QJsonObject& configs);
    void setPluginEnabled(bool enabled);

    void showAuthenticated(const QString& account);
    void clearAuthenticated();
    QString authenticatedText() const;

    // Shows the plugin's method, or the password field.
    void showPluginMethod(bool show);
    bool pluginMethodShown() const;
    // Hides the plugin's content and shows it again, as a shell does when it presents its login anew
    // (another user, the screen locked again).
    void presentAgain();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AvatarWidget* m_avatar = nullptr;
    QLabel* m_userName = nullptr;
    QStackedWidget* m_methods = nullptr;
    QWidget* m_passwordPage = nullptr;
    QWidget* m_contentPage = nullptr;
    QPointer<QWidget> m_content;
    QToolButton* m_switchButton = nullptr;
    QToolButton* m_lockButton = nullptr;
    QLabel* m_status = nullptr;
    bool m_pluginEnabled = true;
};
