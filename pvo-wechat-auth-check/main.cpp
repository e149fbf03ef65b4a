// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// pvo-wechat-auth-check: checks a machine's set-up for the WeChat login module,
// for an administrator or a configuration-management run.
#include "setup_check.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <unistd.h>

#include <cstdio>

// Parses the command line, runs the three checks of SetupCheck one after the other and turns their
// count of problems into the exit status. The checks print nothing themselves: they emit lines,
// which a lambda connected here writes to stdout. A wrong command line goes to stderr and ends
// with 2 before a check has started. The application object comes first because the checks use
// D-Bus, sockets and event loops.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pvo-wechat-auth-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PVO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks the set-up that the WeChat login module of the greeter and the lock screen meets:\n"
        "- the effective value of each configuration key for both app ids, and the file it comes from;\n"
        "- every administrator file that does not parse, with its line and column, and each key\n"
        "  of a file that is ignored (not declared, or of the wrong type);\n"
        "- the accounts service, cloud-sync helper, system network service, NetworkManager and logind\n"
        "  on the system bus: present, answering within 1 s, with the types the module reads;\n"
        "- that both addresses are https, their hosts resolve and a TLS handshake completes with the\n"
        "  system's trust store (/etc/ssl/certs), which the module's check of a login uses too.\n"
        "One line per value and per finding; findings start with \"problem:\".\n"
        "Exit status: 0 when all is well, 1 when there is a problem, 2 on a wrong command line."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption uidOption(
        QStringLiteral("uid"), QStringLiteral("The user whose account to ask for (default: the caller)."),
        QStringLiteral("N"));
    parser.addOption(uidOption);
    // parse() leaves errors to the caller, whereas process() would exit with 1, the status that
    // here means a problem was found. In exchange, help and version have to be handled by hand
    // below; showHelp() and showVersion() end the program.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "unexpected argument: %s\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return 2;
    }
    uid_t uid = ::getuid();
    if (parser.isSet(uidOption)) {
        bool valid = false;
        // toUInt() clears valid for an empty text, "-1", "abc" or a number above 4294967295, so
        // none of these turns into uid 0 unnoticed.
        uid = parser.value(uidOption).toUInt(&valid);
        if (!valid) {
            std::fprintf(stderr, "--uid: not a user id: %s\n", qPrintable(parser.value(uidOption)));
            return 2;
        }
    }

    // Every finding is a line of its own on stdout; the configuration code's
    // own warnings would only repeat them.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n"
                                                    "zek.core.config.warning=false\ndefault.warning=false"));

    QTextStream out(stdout);
    SetupCheck check;
    // Connected before the first check, since a line emitted earlier would be lost. The flush
    // shows a line at once although the next check may wait for seconds.
    QObject::connect(&check, &SetupCheck::lineWritten, &check, [&out](const QString& line) {
        out << line << '\n';
        out.flush();
    });
    out << "pvo-wechat-auth-check " << PVO_VERSION << ", uid " << uid << '\n';
    // Has to run before checkAddresses(), which works through the addresses collected here and
    // would find nothing to contact otherwise.
    check.checkConfiguration();
    check.checkServices(uid);
    check.checkAddresses();
    out << (check.problemCount() == 0 ? QStringLiteral("all well")
                                      : QStringLiteral("%1 problem(s)").arg(check.problemCount()))
        << '\n';
    return check.problemCount() == 0 ? 0 : 1;
}
