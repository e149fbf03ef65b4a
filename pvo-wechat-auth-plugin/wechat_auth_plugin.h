// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "login_module_interface_v2.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <sys/types.h>

class QDBusMessage;
class QJsonObject;

namespace pvo {
namespace module_v2 {

class WechatAuthPlugin : public QObject, public LoginModuleInterfaceV2
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.orvane.kal.shell.Modules_v2.Login" FILE "plugin.json")
    Q_INTERFACES(LoginModuleInterfaceV2)

public:
    explicit WechatAuthPlugin(QObject* parent = nullptr);
    ~WechatAuthPlugin() override;

    void init() override;
    QString key() const override;
    QWidget* content() override;
    QString icon() const override;
    void setAuthCallback(AuthCallbackFun callback) override;
    void reset() override;
    void setMessageCallback(MessageCallbackFun callback) override;
    void setAppData(void* appData) override;
    QString message(const QString& text) override;

    void getPvoProperties();
    QString getUserLocal(uid_t uid) const;
    void installTranslator(const QString& locale);

private:
    void initUI();
    void onAuthFinished(bool successful);
    // getPvoProperties(); false when the shell destroyed this object from inside its callback.
    bool askShellForProperties();
    void installUserTranslator(uid_t uid);
    static QString localeFromReply(const QDBusMessage& reply, uid_t uid);

    void onCurrentUserChanged(const QJsonObject& data);
    bool isPluginEnabled() const;

    AuthCallbackFun m_authCallback = nullptr;
    void* m_appData = nullptr;
    MessageCallbackFun m_messageCallback = nullptr;
    // The content widget (a LoginWidget once initUI() creates it). Held as a QWidget: the frame only
    // hands it to the shell and calls its onLanguageChanged() slot by name.
    QPointer<QWidget> m_loginWidget;
    // Locale reads started: only the answer of the latest one is applied.
    quint64 m_localeRequest = 0;
};

} // namespace module_v2
} // namespace pvo
