// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "control_server.h"
#include "demo_host.h"
#include "demo_window.h"
#include "host_log.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <cstdio>

namespace {

// NAME:UID or NAME:UID:DISPLAY NAME
bool parseAccount(const QString& text, DemoHost::Account* account)
{
    const int first = text.indexOf(QLatin1Char(':'));
    // No colon gives -1 and a leading colon gives 0; both are refused, since no name would be
    // left.
    if (first <= 0)
        return false;
    const int second = text.indexOf(QLatin1Char(':'), first + 1);
    bool ok = false;
    account->name = text.left(first);
    // A length of -1 means up to the end. For "ann:1001:Ann B" the colons are at 3 and 8, so four
    // characters are taken from index 4, "1001". An empty, negative or too large number sets ok to
    // false.
    account->uid = text.mid(first + 1, second < 0 ? -1 : second - first - 1).toUInt(&ok);
    // Only the first two colons separate fields, so a display name may contain more of them.
    account->displayName = second < 0 ? account->name : text.mid(second + 1);
    // The account has been written to even when this is false, so the caller must check the result
    // before using it.
    return ok;
}

// Gives the exit code for unusable option values, 2. A plugin that does not load or a socket that
// cannot be listened on ends the program with 1 instead.
int fail(const char* message)
{
    std::fprintf(stderr, "pvo-demo-host: %s\n", message);
    return 2;
}

} // namespace

// Works in three stages: process-wide settings, then options checked and gathered into
// DemoHost::Options, then the running objects. The host comes before the window and the window
// before the control server, because each takes pointers to those made earlier. All are locals, so
// they are destroyed in the reverse order, with the application last.
int main(int argc, char* argv[])
{
    // The build tree's compiled translations, unless the caller chose others.
    if (qEnvironmentVariableIsEmpty("PVO_WECHAT_AUTH_TRANSLATIONS_DIR"))
        qputenv("PVO_WECHAT_AUTH_TRANSLATIONS_DIR", PVO_DEMO_TRANSLATIONS_DIR);

    // Every line with its time, level and category, so that the plugin's log reads beside the exchange.
    HostLog::installMessageHandler();

    // The plugin's web view shares OpenGL contexts with the application, as QtWebEngine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt wants the context-sharing attribute set before the application object exists, so this
    // cannot move above it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pvo-demo-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loads the WeChat login plugin as the shell does and shows it on a lock screen."));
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
    const QCommandLineOption uidOption(QStringLiteral("uid"), QStringLiteral("Uid of the user of --user."),
                                       QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption displayNameOption(
        QStringLiteral("display-name"), QStringLiteral("What the screen shows for the user of --user."),
        QStringLiteral("TEXT"));
    const QCommandLineOption accountOption(
        QStringLiteral("account"),
        QStringLiteral("An account to switch to, NAME:UID[:DISPLAY NAME]; repeatable. Without --user "
                       "the first one is the current user."),
        QStringLiteral("ACCOUNT"));
    const QCommandLineOption caOption(QStringLiteral("ca-certificates"),
                                      QStringLiteral("PEM file of CA certificates that this process trusts "
                                                     "besides the system's (a development service's CA)."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption controlOption(QStringLiteral("control-socket"),
                                           QStringLiteral("Local socket on which to take control commands."),
                                           QStringLiteral("PATH"));
    const QCommandLineOption shotsOption(
        QStringLiteral("shots"),
        QStringLiteral("Save a picture of the window whenever the plugin's view "
                       "has settled in a new hint."),
        QStringLiteral("DIR"));
    const QCommandLineOption quitOption(QStringLiteral("quit-after"),
                                        QStringLiteral("Quit after MS milliseconds."), QStringLiteral("MS"));
    parser.addOptions({ pluginOption, appNameOption, appTypeOption, userOption, uidOption, displayNameOption,
                        accountOption, caOption, controlOption, shotsOption, quitOption });
    // Ends the process itself for --help and for unknown options, so the code below sees only
    // options declared above.
    parser.process(app);

    // Replaces the name set earlier, and does so before the host loads the plugin. Help and parser
    // errors still appear under the program's own name.
    if (parser.isSet(appNameOption))
        QApplication::setApplicationName(parser.value(appNameOption));

    DemoHost::Options options;
    options.pluginPath = parser.value(pluginOption);
    bool ok = true;
    if (parser.isSet(appTypeOption)) {
        // A flag of its own, because a given number, 0 included, must stay distinct from no option
        // at all.
        options.hasAppType = true;
        options.appType = parser.value(appTypeOption).toInt(&ok);
        if (!ok)
            return fail("--app-type needs a number");
    }
    // Either option is enough to add the account: "--user ann" alone gets uid 1000 from the
    // default. --display-name alone adds none.
    if (parser.isSet(userOption) || parser.isSet(uidOption)) {
        DemoHost::Account account;
        account.name = parser.value(userOption);
        account.uid = parser.value(uidOption).toUInt(&ok);
        if (!ok)
            return fail("--uid needs a non-negative number");
        account.displayName
            = parser.isSet(displayNameOption) ? parser.value(displayNameOption) : account.name;
        options.accounts.append(account);
    }
    // These go behind the account of --user, which keeps the first place in the list and with it
    // the role of current user. Their own order is kept.
    const QStringList accounts = parser.values(accountOption);
    for (const QString& text : accounts) {
        DemoHost::Account account;
        if (!parseAccount(text, &account))
            return fail("--account takes NAME:UID or NAME:UID:DISPLAY NAME");
        options.accounts.append(account);
    }
    // Negative stands for no limit. 0 is a valid value and quits as soon as the event loop runs.
    int quitAfter = -1;
    if (parser.isSet(quitOption)) {
        quitAfter = parser.value(quitOption).toInt(&ok);
        if (!ok || quitAfter < 0)
            return fail("--quit-after needs a number of milliseconds");
    }

    if (parser.isSet(caOption)) {
        // The plugin checks a scan over HTTPS with Qt's default configuration; a shell on a machine that
        // trusts the service's CA gives it the same.
        const QList<QSslCertificate> certificates
            = QSslCertificate::fromPath(parser.value(caOption), QSsl::Pem);
        // The list is empty for a file that cannot be read as well as for one without
        // certificates.
        if (certificates.isEmpty())
            return fail("--ca-certificates: no PEM certificate in that file");
        // The default is copied, extended and put back, so the certificates already in it remain.
        // This comes before the plugin is loaded because a changed default applies only to
        // connections set up afterwards.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(certificates);
        QSslConfiguration::setDefaultConfiguration(configuration);
        HostLog::instance()->host(QStringLiteral("trusting %1 CA certificate(s) from %2")
                                      .arg(certificates.size())
                                      .arg(parser.value(caOption)));
    }

    DemoHost host(options);
    // start() is reached only with a loaded plugin, and the window is built after it on a host
    // that has already been started.
    if (!host.load())
        return 1;
    host.start();

    DemoWindow window(&host, parser.value(shotsOption));
    // Built in any case, but it listens only when a socket path was given. listen() reports
    // success by an empty string.
    ControlServer control(&host, &window);
    if (parser.isSet(controlOption)) {
        const QString error = control.listen(parser.value(controlOption));
        if (!error.isEmpty()) {
            HostLog::instance()->host(
                QStringLiteral("cannot listen on %1: %2").arg(parser.value(controlOption), error));
            return 1;
        }
    }
    window.show();
    HostLog::instance()->host(QStringLiteral("window shown"));

    // quit() has no effect before exec() is running; a timer, even one of 0 ms, fires only inside
    // the event loop.
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    const int code = app.exec();
    // Written while the window, the control server and the host still exist; their destructors run
    // after the return.
    HostLog::instance()->host(QStringLiteral("exiting with %1").arg(code));
    return code;
}
