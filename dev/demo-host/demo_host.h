#pragma once

#include "login_module_interface_v2.h"

#include <QObject>
#include <QPluginLoader>
#include <QPointer>
#include <QString>

class QWidget;

// Plays the shell's part towards the plugin: loads it, hands it the callbacks, answers its requests and
// shows its content. Every exchange is written to standard output.
class DemoHost : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString pluginPath;
        bool hasAppType = false;
        int appType = 0;
        bool hasUser = false;
        QString userName;
        uint uid = 0;
    };

    explicit DemoHost(const Options& options, QObject* parent = nullptr);
    ~DemoHost() override;

    // Loads the plugin and prints its contract; false (with the reason printed) when it cannot be used.
    bool load();
    // Hands over the callbacks, calls init() and shows the content in a window.
    void start();

    // Sends one message to the plugin and prints both sides.
    QString send(const QString& message);

private:
    static QString onPluginMessage(const QString& message, void* appData);
    static void onAuthenticated(const pvo::module_v2::AuthCallbackData* data, void* appData);

    QString propertiesAnswer() const;
    void printContract();

    Options m_options;
    QPluginLoader m_loader;
    QPointer<QObject> m_pluginObject;
    pvo::module_v2::LoginModuleInterfaceV2* m_plugin = nullptr;
    QPointer<QWidget> m_window;
};
