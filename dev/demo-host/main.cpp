#include "demo_host.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The build tree's compiled translations, unless the caller chose others.
    if (qEnvironmentVariableIsEmpty("PVO_WECHAT_AUTH_TRANSLATIONS_DIR"))
        qputenv("PVO_WECHAT_AUTH_TRANSLATIONS_DIR", PVO_DEMO_TRANSLATIONS_DIR);

    // Every line with its level and category, so that the plugin's log reads beside the exchanges.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QStringLiteral("%{type} %{category}: %{message}"));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pvo-demo-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loads the WeChat login plugin as the shell does and shows it."));
    parser.addHelpOption();
    const QCommandLineOption pluginOption(QStringLiteral("plugin"),
                                          QStringLiteral("The plugin library to load."),
                                          QStringLiteral("PATH"), QStringLiteral(PVO_DEMO_PLUGIN_PATH));
    const QCommandLineOption appNameOption(
        QStringLiteral("app-name"),
        QStringLiteral("Application name the plugin sees at init() (a name "
                       "containing \"lock\" means the lock screen)."),
        QStringLiteral("NAME"));
    const QCommandLineOption appTypeOption(
        QStringLiteral("app-type"),
        QStringLiteral("AppType in the answer to GetProperties (1 greeter, 2 "
                       "lock screen); left out when not given."),
        QStringLiteral("N"));
    const QCommandLineOption userOption(
        QStringLiteral("user"), QStringLiteral("Name of the current user in the answer to GetProperties."),
        QStringLiteral("NAME"));
    const QCommandLineOption uidOption(QStringLiteral("uid"), QStringLiteral("Uid of the current user."),
                                       QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption quitOption(QStringLiteral("quit-after"),
                                        QStringLiteral("Quit after MS milliseconds."), QStringLiteral("MS"));
    parser.addOptions({ pluginOption, appNameOption, appTypeOption, userOption, uidOption, quitOption });
    parser.process(app);

    if (parser.isSet(appNameOption))
        QApplication::setApplicationName(parser.value(appNameOption));

    DemoHost::Options options;
    options.pluginPath = parser.value(pluginOption);
    bool ok = true;
    if (parser.isSet(appTypeOption)) {
        options.hasAppType = true;
        options.appType = parser.value(appTypeOption).toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "--app-type needs a number\n");
            return 2;
        }
    }
    if (parser.isSet(userOption) || parser.isSet(uidOption)) {
        options.hasUser = true;
        options.userName = parser.value(userOption);
        options.uid = parser.value(uidOption).toUInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "--uid needs a non-negative number\n");
            return 2;
        }
    }
    int quitAfter = -1;
    if (parser.isSet(quitOption)) {
        quitAfter = parser.value(quitOption).toInt(&ok);
        if (!ok || quitAfter < 0) {
            std::fprintf(stderr, "--quit-after needs a number of milliseconds\n");
            return 2;
        }
    }

    DemoHost host(options);
    if (!host.load())
        return 1;
    host.start();
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    return app.exec();
}
