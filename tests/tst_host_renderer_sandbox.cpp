// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The page's renderer runs in Chromium's sandbox, as in a greeter whose user is not root: under a seccomp
// filter ("Seccomp: 2") and unable to gain privileges ("NoNewPrivs: 1"), read from /proc. Skipped where
// the sandbox is off on purpose (QTWEBENGINE_DISABLE_SANDBOX, which root needs); the unprivileged leg
// (scripts/run-sandboxed-tests.sh) runs it with the sandbox on, where a renderer without a filter fails.
#include "login_flow_host.h"
#include "shell_guard.h"
#include "test_environment.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

using PvoTest::LoginFlowHost;

class TestHostRendererSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rendererIsConfined();
    void freshRendererIsConfined();

private:
    // The target of /proc/<process>/ns/<ns>, such as "user:[4026531837]"; empty when unreadable.
    static QByteArray namespaceOf(const QByteArray& process, const char* ns);
    // The values of the fields of /proc/<pid>/status, printed to the log.
    static QMap<QString, QString> status(qint64 pid, const QStringList& fields);
    void checkRenderer(qint64 pid);

    LoginFlowHost m_host;
};

void TestHostRendererSandbox::initTestCase()
{
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        QSKIP("QTWEBENGINE_DISABLE_SANDBOX is set: the renderer runs without its sandbox on purpose");
    QVERIFY2(m_host.start(), qPrintable(m_host.errorString()));
    QVERIFY2(m_host.initAndShow(), qPrintable(m_host.errorString()));
    QVERIFY(m_host.waitForQrCodeOrRefresh());
}

QByteArray TestHostRendererSandbox::namespaceOf(const QByteArray& process, const char* ns)
{
    // QFile::symLinkTarget makes "user:[...]" a path below /proc/<process>/ns.
    char target[128] = {};
    const QByteArray link = QByteArrayLiteral("/proc/") + process + QByteArrayLiteral("/ns/") + ns;
    const ssize_t length = ::readlink(link.constData(), target, sizeof(target) - 1);
    return length > 0 ? QByteArray(target, int(length)) : QByteArray();
}

QMap<QString, QString> TestHostRendererSandbox::status(qint64 pid, const QStringList& fields)
{
    QMap<QString, QString> values;
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const int colon = line.indexOf(QLatin1Char(':'));
        const QString name = line.left(colon);
        if (colon > 0 && fields.contains(name))
            values.insert(name, line.mid(colon + 1).trimmed());
    }
    return values;
}

void TestHostRendererSandbox::checkRenderer(qint64 pid)
{
    QVERIFY2(pid > 0, "the page has no renderer");
    const QMap<QString, QString> values = status(pid,
                                                 { QStringLiteral("Name"), QStringLiteral("Uid"),
                                                   QStringLiteral("Seccomp"), QStringLiteral("NoNewPrivs") });
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        qInfo("renderer %lld %s: %s", pid, qPrintable(it.key()), qPrintable(it.value()));
    // Only printed: without unprivileged user namespaces Chromium keeps its seccomp filter but runs the
    // renderer in the shell's namespaces.
    for (const char* ns : { "user", "pid", "net" }) {
        const QByteArray own = namespaceOf(QByteArrayLiteral("self"), ns);
        const QByteArray its = namespaceOf(QByteArray::number(pid), ns);
        qInfo("renderer %lld %s namespace: %s (%s, the shell's %s)", pid, ns,
              its.isEmpty()    ? "unreadable"
                  : its == own ? "the shell's"
                               : "its own",
              its.constData(), own.constData());
    }
    QVERIFY2(!values.isEmpty(), qPrintable(QStringLiteral("/proc/%1/status unreadable").arg(pid)));
    // 2: a seccomp-bpf filter; 0 would be none.
    QCOMPARE(values.value(QStringLiteral("Seccomp")), QStringLiteral("2"));
    QCOMPARE(values.value(QStringLiteral("NoNewPrivs")), QStringLiteral("1"));
}

void TestHostRendererSandbox::rendererIsConfined()
{
    checkRenderer(PvoTest::ShellGuard::renderProcessPid(m_host.content()));
}

void TestHostRendererSandbox::freshRendererIsConfined()
{
    // The renderer that replaces a dead one is confined the same way.
    const qint64 first = PvoTest::ShellGuard::renderProcessPid(m_host.content());
    QVERIFY(first > 0);
    QVERIFY(::kill(pid_t(first), SIGKILL) == 0);
    qint64 next = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            next = PvoTest::ShellGuard::renderProcessPid(m_host.content());
            return next > 0 && next != first;
        },
        30000));
    QVERIFY(m_host.waitForQrCode(30000));
    checkRenderer(PvoTest::ShellGuard::renderProcessPid(m_host.content()));
}

PVO_WEBENGINE_TEST_MAIN(TestHostRendererSandbox)
#include "tst_host_renderer_sandbox.moc"
