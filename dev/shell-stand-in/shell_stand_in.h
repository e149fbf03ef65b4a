// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "login_module_interface_v2.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QPluginLoader;
class QWidget;

// Plays the shell's part towards a login plugin: loads it by file name and interface id, hands it the
// two callbacks and the app data, answers its requests, records its login reports and sends it the
// shell's messages. It also finds the parts of the plugin's view by their object names.
//
// The interface's callbacks are plain functions: they reach the stand-in that exists last, so only
// one stand-in at a time talks to a plugin.
class ShellStandIn : public QObject
{
    Q_OBJECT

public:
    struct User
    {
        QString name;
        uint uid = 0;
    };

    // One call of the authentication callback; the plugin's record lives only for the call.
    struct AuthCall
    {
        int result = 0;
        QString account;
        QString reserved1;
        QString reserved2;
        QString reserved3;
        void* appData = nullptr;

        bool operator==(const AuthCall& other) const
        {
            return result == other.result && account == other.account && reserved1 == other.reserved1
                && reserved2 == other.reserved2 && reserved3 == other.reserved3 && appData == other.appData;
        }
    };

    explicit ShellStandIn(QObject* parent = nullptr);
    ~ShellStandIn() override;

    static QString interfaceId();

    // Loads the library and takes its root object; false with errorString() when the file is no
    // login module.
    bool load(const QString& fileName);
    // Talks to a module that was created some other way (a test that links the plugin's code).
    void attach(pvo::module_v2::LoginModuleInterfaceV2* module);
    QString errorString() const { return m_errorString; }
    // The loader of load(); null before.
    QPluginLoader* loader() const { return m_loader.get(); }
    QJsonObject metaData() const;
    QObject* pluginObject() const { return m_plugin; }
    pvo::module_v2::LoginModuleInterfaceV2* module() const { return m_module; }
    // Destroys the plugin's root object, as a shell that unloads it does. The content is given back
    // first if a window of the shell holds it.
    void destroyPlugin();

    // What the shell answers to the plugin's properties request.
    void setAppType(int appType);
    void clearAppType();
    void setCurrentUser(const User& user);
    void clearCurrentUser();
    User currentUser() const { return m_user; }
    bool hasCurrentUser() const { return m_hasUser; }
    QString propertiesAnswer() const;
    // Answers taken in turn, before anything else.
    void queueAnswers(const QStringList& answers);
    // Set (not null): the answer to every request that finds no queued one. Null: the properties
    // answer to "GetProperties" and "{}" to anything else.
    void setFixedAnswer(const QString& answer);

    // Hands over the authentication callback, the app data and the message callback, in this order
    // (the plugin asks for the properties when it gets the message callback).
    void connectCallbacks();
    void connectCallbacks(void* appData);
    // Sends init() after connectCallbacks().
    void connectAndInit();
    // The app data handed over by connectCallbacks() without argument.
    void* appData() const { return const_cast<int*>(&m_appDataMarker); }

    // What the plugin sent and reported.
    QStringList requests() const { return m_requests; }
    QList<void*> requestAppData() const { return m_requestAppData; }
    QList<AuthCall> authCalls() const { return m_authCalls; }
    void clearRecords();

    // The shell's messages; each emits messageSent.
    QString send(const QString& message);
    // "CurrentUserChanged"; the properties' current user stays as set.
    QString changeUser(const User& user);
    static QString userChangedMessage(const User& user);
    // The "Data" of the answers to "GetConfigs" and "IsPluginEnabled".
    QJsonObject getConfigs();
    bool isPluginEnabled();

    QWidget* content() const;

    // The parts of a login view, by object name.
    static QLabel* titleLabel(const QWidget* content);
    static QLabel* tipLabel(const QWidget* content);
    static QWidget* qrStateFrame(const QWidget* content);
    static QWidget* frameChild(const QWidget* content, const char* name);

    static QString compact(const QJsonObject& object);
    // A JSON text on one line; other text as it is.
    static QString oneLine(const QString& text);
    static QJsonObject answerData(const QString& answer);

signals:
    void requestAnswered(const QString& request, const QString& answer);
    void messageSent(const QString& message, const QString& answer);
    void authenticated(const ShellStandIn::AuthCall& call);

public:
    // The two callbacks as the interface takes them, for a test that hands them over itself.
    static QString onMessage(const QString& message, void* appData);
    static void onAuth(const pvo::module_v2::AuthCallbackData* data, void* appData);

private:
    QString answer(const QString& request);

    std::unique_ptr<QPluginLoader> m_loader;
    QPointer<QObject> m_plugin;
    pvo::module_v2::LoginModuleInterfaceV2* m_module = nullptr;
    QString m_errorString;

    bool m_hasAppType = false;
    int m_appType = 0;
    bool m_hasUser = false;
    User m_user;
    QStringList m_queuedAnswers;
    QString m_fixedAnswer;

    QStringList m_requests;
    QList<void*> m_requestAppData;
    QList<AuthCall> m_authCalls;
    int m_appDataMarker = 0;
};

Q_DECLARE_METATYPE(ShellStandIn::AuthCall)
