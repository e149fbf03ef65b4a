// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "mock_service.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace PvoTest {

namespace {

// Runs a python-dbusmock process in place of a system service and controls it over a D-Bus
// connection of its own. Each service is looked up in a JSON table that supplies its names, paths,
// template and probe call. start() spawns the process, waits for its bus name, repeats the probe
// until it is answered, then empties the call log; stop() ends the process and waits for the name
// to go. The control methods pass through callMock() as blocking calls, so they need a successful
// start() first. The process id ties the bus name to the process, and the named connection
// outlives stop() so that both phases can query the bus.
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kPython = QStringLiteral("/usr/bin/python3");
// Control calls are answered at once unless a test made the mock hang.
constexpr int kControlTimeoutMs = 10000;
// Upper bound between two checks while waiting; signals end a wait earlier.
constexpr int kPollMs = 20;

// One service of dev/dbus/services.json, the description that the development scripts read too.
struct ServiceInfo
{
    QString busName;
    QString objectPath;
    QString interfaceName;
    QString controlPath;
    QString templateName; // a file in dev/dbus/templates, or a template of dbusmock
    bool localTemplate = false;
    // The probe is the method call that start() repeats until the template answers it.
    QString probePath;
    QString probeInterface;
    QString probeMethod;
    QStringList probeArguments;
};

// The strings must equal the "key" values in services.json. A new Service enumerator needs a case
// here and an entry there, otherwise serviceInfo() ends the test program.
const char* serviceKey(MockService::Service service)
{
    switch (service) {
    case MockService::Accounts:
        return "accounts";
    case MockService::SyncHelper:
        return "sync-helper";
    case MockService::SystemNetwork:
        return "system-network";
    case MockService::NetworkManager:
        return "networkmanager";
    case MockService::Logind:
        return "logind";
    }
    // With no default case above, the compiler can warn when an enumerator is left out of the
    // switch.
    Q_UNREACHABLE();
}

// Builds the table from the source tree fixed at compile time. Absent JSON fields become empty
// strings or false without a message, and malformed JSON gives an empty table, which serviceInfo()
// then reports as a missing service. If two entries share a key, the later one wins.
QHash<QString, ServiceInfo> readServices()
{
    QFile file(QStringLiteral(PVO_SOURCE_DIR "/dev/dbus/services.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("MockService: cannot read %s", qPrintable(file.fileName()));
    QHash<QString, ServiceInfo> services;
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object().value("services").toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject object = value.toObject();
        const QJsonObject probe = object.value("probe").toObject();
        ServiceInfo info;
        info.busName = object.value("busName").toString();
        info.objectPath = object.value("path").toString();
        info.interfaceName = object.value("interface").toString();
        info.controlPath = object.value("controlPath").toString();
        info.templateName = object.value("template").toString();
        info.localTemplate = object.value("local").toBool();
        info.probePath = probe.value("path").toString();
        info.probeInterface = probe.value("interface").toString();
        info.probeMethod = probe.value("method").toString();
        for (const QJsonValue& argument : probe.value("args").toArray())
            info.probeArguments << argument.toString();
        services.insert(object.value("key").toString(), info);
    }
    return services;
}

// The table is read once, on first use, and is not changed afterwards, so the returned reference
// stays valid and callers may keep it. Edits to the JSON file during a test run are not seen.
const ServiceInfo& serviceInfo(MockService::Service service)
{
    static const QHash<QString, ServiceInfo> services = readServices();
    const auto it = services.constFind(QLatin1String(serviceKey(service)));
    if (it == services.constEnd())
        qFatal("MockService: dev/dbus/services.json does not describe %s", serviceKey(service));
    return *it;
}

// Dies with the test process (e.g. when a test crashes), so no mock outlives its test.
class MockProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    // Runs in the child between fork and exec, and the setting survives the exec. Linux sends the
    // signal when the thread that forked the child ends, not just the whole process, so start()
    // has to run on a thread that outlives the mock.
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

// Turns text into a single-quoted Python literal for code sent to the mock. Backslashes and single
// quotes get a backslash, so it's becomes 'it\'s'; control characters become two-digit hex
// escapes, so a newline (10) becomes \x0a and cannot break the statement. Other characters,
// non-ASCII included, pass unchanged.
QString pythonString(const QString& text)
{
    QString quoted = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            quoted += c;
        }
    }
    quoted += QLatin1Char('\'');
    return quoted;
}

// A file that cannot be opened gives an empty string, so callers cannot tell it from an empty log.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Runs the event loop until done() holds or the deadline passes. Signals connected to loop.quit end a
// round early; the poll interval bounds each round, so a quit that came too early is harmless.
template<typename Done> bool waitUntil(QEventLoop& loop, const QDeadlineTimer& deadline, Done done)
{
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The condition is tested before the deadline, so one that already holds succeeds without
    // entering the loop, and one that came true during the last round still counts even if time
    // has run out.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Sleeps for the poll interval or what is left of the deadline, but at least 1 ms: with
        // 300 ms left the round lasts 20 ms, with 7 ms left it lasts 7.
        tick.start(int(qBound<qint64>(1, deadline.remainingTime(), kPollMs)));
        loop.exec();
    }
    return true;
}

} // namespace

// Starts nothing and opens no connection. The object's address in hex makes the connection name
// unique among live mocks, so several can run side by side in one test.
MockService::MockService(Service service, const QVariantMap& parameters, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_parameters(parameters)
    , m_connectionName(QStringLiteral("pvo-test-mock-%1").arg(quintptr(this), 0, 16))
{
}

// The order matters: stop() looks the connection up by name to watch the service disappear, so it
// must run before the connection is closed.
MockService::~MockService()
{
    stop();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

MockService::Service MockService::service() const
{
    return m_service;
}

QString MockService::busName() const
{
    return serviceInfo(m_service).busName;
}

QString MockService::objectPath() const
{
    return serviceInfo(m_service).objectPath;
}

QString MockService::interfaceName() const
{
    return serviceInfo(m_service).interfaceName;
}

QString MockService::controlPath() const
{
    return serviceInfo(m_service).controlPath;
}

// Uses the Accounts entry whatever service an instance mocks, hence static. For uid 1000 it
// appends /User1000 to that object path.
QString MockService::userPath(unsigned int uid)
{
    return serviceInfo(Accounts).objectPath + QStringLiteral("/User%1").arg(uid);
}

// A local template is passed as an absolute path into the source tree, one that ships with
// dbusmock as its bare name.
QString MockService::templateArgument() const
{
    const ServiceInfo& info = serviceInfo(m_service);
    if (info.localTemplate) {
        return QStringLiteral(PVO_SOURCE_DIR "/dev/dbus/templates/") + info.templateName;
    }
    return info.templateName;
}

// One deadline covers spawning, claiming the name and answering the probe, so a slow early phase
// leaves less time for the later ones. Failures leave through fail(), which also stops a
// half-started process. If the mock is already running, this returns true at once and leaves its
// state and call log as they are.
bool MockService::start(int timeoutMs)
{
    if (isRunning()) {
        return true;
    }
    // A mock that exited by itself still has its QProcess object and old pid; this clears both
    // before a new process is made.
    stop();
    m_errorString.clear();
    const QDeadlineTimer deadline(timeoutMs);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString address = environment.value(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"));
    if (address.isEmpty()) {
        // Without it dbusmock would claim the name on the machine's system bus.
        return fail(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS is not set: start a PrivateSystemBus first"));
    }
    const QString templateArg = templateArgument();
    if (serviceInfo(m_service).localTemplate && !QFile::exists(templateArg)) {
        return fail(QStringLiteral("template missing: %1").arg(templateArg));
    }
    // Debian's interpreter with Debian's modules only.
    environment.remove(QStringLiteral("PYTHONHOME"));
    environment.remove(QStringLiteral("PYTHONPATH"));
    // Unbuffered output lets standardError() and callLogText() show current text while the mock is
    // still running.
    environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));

    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
    if (!bus.isConnected()) {
        return fail(QStringLiteral("cannot connect to %1: %2").arg(address, bus.lastError().message()));
    }

    // Replacing the pointer deletes the previous run's directory, so the logs of an earlier mock
    // are readable until this point.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pvo-mock-XXXXXX"));
    if (!m_dir->isValid()) {
        return fail(QStringLiteral("cannot create a directory for the mock's output"));
    }

    // The command line becomes python3 -m dbusmock --system -t <template>, followed by -p and
    // compact JSON if parameters were given.
    QStringList arguments { QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                            QStringLiteral("-t"), templateArg };
    if (!m_parameters.isEmpty()) {
        arguments << QStringLiteral("-p")
                  << QString::fromUtf8(
                         QJsonDocument::fromVariant(m_parameters).toJson(QJsonDocument::Compact));
    }

    // The watcher exists before the process starts, so the moment the name is claimed can end a
    // poll round early.
    QDBusServiceWatcher watcher(busName(), bus, QDBusServiceWatcher::WatchForOwnerChange);
    m_process = new MockProcess(this);
    m_process->setProcessEnvironment(environment);
    // Output goes to files rather than pipes: nobody has to drain them while the test blocks, and
    // they can still be read after the process has ended.
    m_process->setStandardOutputFile(m_dir->filePath(QStringLiteral("stdout.log")));
    m_process->setStandardErrorFile(m_dir->filePath(QStringLiteral("stderr.log")));
    QEventLoop loop;
    connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, &loop, &QEventLoop::quit);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    connect(m_process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);

    m_process->start(kPython, arguments);
    // The lower bound of 1 keeps a used-up deadline from being passed as zero or as a negative
    // value, which QProcess takes as no limit.
    if (!m_process->waitForStarted(int(qMax<qint64>(1, deadline.remainingTime())))) {
        return fail(QStringLiteral("cannot run %1: %2").arg(kPython, m_process->errorString()));
    }
    m_pid = m_process->processId();

    // An early exit also ends this wait with true, so the process state has to be checked before
    // the result is used.
    const bool named = waitUntil(loop, deadline, [this] {
        return m_process->state() != QProcess::Running || nameOwnedByMock();
    });
    if (m_process->state() != QProcess::Running) {
        return fail(QStringLiteral("the mock of %1 exited before claiming its name").arg(busName()));
    }
    if (!named) {
        return fail(QStringLiteral("the mock did not claim %1 within %2 ms").arg(busName()).arg(timeoutMs));
    }

    // In template mode the name is claimed before the template has built its objects: wait for an answer.
    QString lastError;
    const bool answered = waitUntil(loop, deadline, [this, &bus, &deadline, &lastError] {
        if (m_process->state() != QProcess::Running) {
            return true;
        }
        // Limits one probe to 2 seconds so that a call the mock has not answered is retried: with
        // 15000 ms left the limit is 2000, with 800 ms left it is 800. It stays positive because
        // D-Bus calls read -1 as the default timeout.
        const int callTimeout = int(qBound<qint64>(1, deadline.remainingTime(), 2000));
        const QDBusMessage reply = bus.call(probeMessage(), QDBus::Block, callTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
        // Kept for the timeout message, which then shows why the latest probe failed.
        lastError = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return false;
    });
    if (m_process->state() != QProcess::Running) {
        return fail(QStringLiteral("the mock of %1 exited while starting").arg(busName()));
    }
    if (!answered) {
        return fail(QStringLiteral("the mock of %1 did not answer within %2 ms (%3)")
                        .arg(busName())
                        .arg(timeoutMs)
                        .arg(lastError));
    }

    // The probe and the template's own calls are not the test's business.
    if (!clearCalls(controlPath()) || (objectPath() != controlPath() && !clearCalls(objectPath()))) {
        // The text still holds what mockCallOk() stored; arg() copies it into a new string before
        // fail() overwrites the member.
        return fail(QStringLiteral("cannot clear the call log: %1").arg(m_errorString));
    }
    return true;
}

// Does nothing without a process object, so repeated calls and the one from the destructor are
// harmless. It can take longer than timeoutMs: a kill adds up to 1 second, and the wait for the
// name gets at least 1 second of its own.
void MockService::stop(int timeoutMs)
{
    if (!m_process) {
        return;
    }
    const QDeadlineTimer deadline(timeoutMs);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(timeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }

    // The bus drops the name when it notices the closed connection; wait for it so that the service is
    // really absent for whatever the test does next.
    QDBusConnection bus(m_connectionName);
    if (bus.isConnected()) {
        QDBusServiceWatcher watcher(busName(), bus, QDBusServiceWatcher::WatchForOwnerChange);
        QEventLoop loop;
        connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, &loop, &QEventLoop::quit);
        // If the process ended after 200 of 5000 ms, 4800 ms remain for the name; if it used up
        // the whole time, the wait still gets 1000 ms.
        const QDeadlineTimer nameDeadline(qMax<qint64>(1000, deadline.remainingTime()));
        if (!waitUntil(loop, nameDeadline, [this] {
                return !nameOwnedByMock();
            })) {
            qWarning("MockService: %s is still on the bus after its mock ended", qPrintable(busName()));
        }
    }
    // The pid is reset only after the wait, because nameOwnedByMock() compares against it and
    // reports false for 0, which would end the wait at once. The log directory is kept.
    delete m_process;
    m_process = nullptr;
    m_pid = 0;
}

// QProcess updates its state while events are processed or in its waitFor functions, so a mock
// that has just died can count as running until then.
bool MockService::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

// Zero before the first start and after stop(). A mock that exited by itself keeps its old number
// until stop() or the next start().
qint64 MockService::pid() const
{
    return m_pid;
}

QString MockService::errorString() const
{
    return m_errorString;
}

QString MockService::standardError() const
{
    return m_dir ? readFile(m_dir->filePath(QStringLiteral("stderr.log"))) : QString();
}

QString MockService::callLogText() const
{
    return m_dir ? readFile(m_dir->filePath(QStringLiteral("stdout.log"))) : QString();
}

// Asks the bus for the owner of the name and then for that owner's process id. Comparing ids keeps
// another process that holds the same name from passing for this mock. If the owner vanishes
// between the two calls, the second one fails and the answer is false.
bool MockService::nameOwnedByMock()
{
    QDBusConnection bus(m_connectionName);
    if (!bus.isConnected() || m_pid <= 0) {
        return false;
    }
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(busName());
    if (!owner.isValid()) {
        return false;
    }
    const QDBusReply<uint> ownerPid = bus.interface()->servicePid(owner.value());
    return ownerPid.isValid() && qint64(ownerPid.value()) == m_pid;
}

// Arguments go out as D-Bus strings, so the probe method in services.json must take strings only.
QDBusMessage MockService::probeMessage() const
{
    const ServiceInfo& info = serviceInfo(m_service);
    QDBusMessage message
        = QDBusMessage::createMethodCall(info.busName, info.probePath, info.probeInterface, info.probeMethod);
    for (const QString& argument : info.probeArguments)
        message << argument;
    return message;
}

// Returns false so that start() can record the error, clean up and leave in one statement. stop()
// does not touch the error text, which remains for the caller.
bool MockService::fail(const QString& message)
{
    m_errorString = message;
    const QString stderrText = standardError().trimmed();
    if (!stderrText.isEmpty()) {
        m_errorString += QStringLiteral("\n--- stderr of the mock ---\n") + stderrText;
    }
    qWarning().noquote() << "MockService:" << m_errorString;
    stop();
    return false;
}

// Without a running mock the caller gets an ordinary error reply, so checking the reply type
// covers this case too. It leaves errorString() alone; that is up to the callers. The D-Bus types
// sent follow from the QVariant types.
QDBusMessage MockService::callMock(const QString& method, const QVariantList& arguments, const QString& path)
{
    if (!isRunning()) {
        return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                         QStringLiteral("the mock of %1 is not running").arg(busName()));
    }
    QDBusMessage message = QDBusMessage::createMethodCall(busName(), path.isEmpty() ? controlPath() : path,
                                                          kMockInterface, method);
    message.setArguments(arguments);
    // Block waits without running the event loop, so slots of the test do not run in the middle of
    // a control call.
    return QDBusConnection(m_connectionName).call(message, QDBus::Block, kControlTimeoutMs);
}

// Reduces a call to success or failure and drops returned values; methodCalls() therefore uses
// callMock() directly. An empty path means controlPath() here, so methods that default to
// objectPath() must fill it in before calling.
bool MockService::mockCallOk(const QString& method, const QVariantList& arguments, const QString& path)
{
    const QDBusMessage reply = callMock(method, arguments, path);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_errorString = QStringLiteral("%1 on %2 failed: %3: %4")
                            .arg(method, busName(), reply.errorName(), reply.errorMessage());
        return false;
    }
    return true;
}

// Callers join it with && so that a control meant for another service sends nothing and leaves a
// message naming the control.
bool MockService::requireService(Service service, const char* what)
{
    if (m_service == service) {
        return true;
    }
    m_errorString = QStringLiteral("%1 is not a control of %2").arg(QLatin1String(what), busName());
    return false;
}

bool MockService::setDBusProperty(const QString& interface, const QString& name, const QVariant& value,
                                  const QString& path)
{
    // The mock's UpdateProperties rather than Properties.Set: Set stores the value still wrapped in its
    // variant, and introspection then reports the property's type as "v", which QDBusInterface
    // (used by the code under test) would take for the property's type.
    return mockCallOk(QStringLiteral("UpdateProperties"), { interface, QVariantMap { { name, value } } },
                      path.isEmpty() ? objectPath() : path);
}

QVariant MockService::dbusProperty(const QString& interface, const QString& name, const QString& path)
{
    if (!isRunning()) {
        m_errorString = QStringLiteral("the mock of %1 is not running").arg(busName());
        return {};
    }
    QDBusMessage message = QDBusMessage::createMethodCall(busName(), path.isEmpty() ? objectPath() : path,
                                                          kPropertiesInterface, QStringLiteral("Get"));
    message << interface << name;
    const QDBusMessage reply
        = QDBusConnection(m_connectionName).call(message, QDBus::Block, kControlTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_errorString = QStringLiteral("reading %1.%2 failed: %3").arg(interface, name, reply.errorMessage());
        return {};
    }
    // Get answers with a variant around the value; this removes the wrapper so that the caller
    // receives the plain value, such as a uint or a string.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

bool MockService::emitSignal(const QString& interface, const QString& name, const QString& signature,
                             const QVariantList& arguments, const QString& path)
{
    // The signal's arguments travel as one list, so EmitSignal receives four arguments however
    // many the signal carries. PrepareForSleep, for instance, sends the signature "b" and a list
    // holding one bool.
    return mockCallOk(QStringLiteral("EmitSignal"), { interface, name, signature, QVariant(arguments) },
                      path.isEmpty() ? objectPath() : path);
}

// The new method lives in the mock's process, so after stop() and start() the object is back to
// what its template defines.
bool MockService::addMethod(const QString& interface, const QString& name, const QString& inSignature,
                            const QString& outSignature, const QString& pythonCode, const QString& path)
{
    return mockCallOk(QStringLiteral("AddMethod"), { interface, name, inSignature, outSignature, pythonCode },
                      path.isEmpty() ? objectPath() : path);
}

bool MockService::makeMethodFail(const QString& interface, const QString& name, const QString& inSignature,
                                 const QString& outSignature, const QString& errorName,
                                 const QString& errorMessage, const QString& path)
{
    // Both texts are quoted, so a message such as it's gone arrives as 'it\'s gone' and the
    // statement stays valid Python.
    const QString code = QStringLiteral("raise dbus.exceptions.DBusException(%1, name=%2)")
                             .arg(pythonString(errorMessage), pythonString(errorName));
    return addMethod(interface, name, inSignature, outSignature, code, path);
}

bool MockService::makeMethodHang(const QString& interface, const QString& name, const QString& inSignature,
                                 const QString& outSignature, double seconds, const QString& thenCode,
                                 const QString& path)
{
    // Control calls are blocked during the sleep as well and give up after kControlTimeoutMs: one
    // sent at the start of a 12 second hang fails after 10 seconds.
    QString code = QStringLiteral("time.sleep(%1)").arg(seconds);
    if (!thenCode.isEmpty()) {
        // The code follows on a new line at the same level as the sleep, so its first line must
        // not be indented.
        code += QLatin1Char('\n') + thenCode;
    }
    return addMethod(interface, name, inSignature, outSignature, code, path);
}

// An empty list means either no calls or a failed query. A successful query does not clear
// errorString(), so an old message there does not prove a failure.
QList<QVariantList> MockService::methodCalls(const QString& method, const QString& path)
{
    QList<QVariantList> calls;
    const QDBusMessage reply
        = callMock(QStringLiteral("GetMethodCalls"), { method }, path.isEmpty() ? objectPath() : path);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_errorString = QStringLiteral("GetMethodCalls failed: %1").arg(reply.errorMessage());
        return calls;
    }
    // The log arrives as an array of structures, each a timestamp and a list of variants, which is
    // unpacked by hand in exactly that order.
    const QDBusArgument log = reply.arguments().constFirst().value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        qulonglong timestamp = 0;
        QVariantList arguments;
        log.beginStructure();
        // The timestamp is dropped but has to be read to reach the arguments. A call without
        // arguments still adds an empty list, so the size of the result is the number of calls.
        log >> timestamp >> arguments;
        log.endStructure();
        calls << arguments;
    }
    log.endArray();
    return calls;
}

// Clears the log of one object. That is why start() calls it twice when the control object and the
// main object differ.
bool MockService::clearCalls(const QString& path)
{
    return mockCallOk(QStringLiteral("ClearCalls"), {}, path.isEmpty() ? objectPath() : path);
}

bool MockService::setConnectivity(unsigned int connectivity)
{
    if (m_service != SystemNetwork && m_service != NetworkManager) {
        // Neither supported service matches at this point, so this check is bound to fail; it is
        // used for its error message and false result.
        return requireService(SystemNetwork, "setConnectivity");
    }
    return mockCallOk(QStringLiteral("SetConnectivity"), { connectivity });
}

bool MockService::emitPrepareForSleep(bool sleep)
{
    // Sends the signal from the main object, not the control object, since emitSignal() fills in
    // objectPath().
    return requireService(Logind, "emitPrepareForSleep")
        && emitSignal(interfaceName(), QStringLiteral("PrepareForSleep"), QStringLiteral("b"), { sleep });
}

bool MockService::setUser(unsigned int uid, const QString& locale, const QString& uuid,
                          bool wechatAuthEnabled)
{
    // The values go out in this order as D-Bus types u, s, s and b, so changing a parameter's C++
    // type changes the signature the template sees.
    return requireService(Accounts, "setUser")
        && mockCallOk(QStringLiteral("SetUser"), { uid, locale, uuid, wechatAuthEnabled });
}

bool MockService::removeUser(unsigned int uid)
{
    return requireService(Accounts, "removeUser") && mockCallOk(QStringLiteral("RemoveUser"), { uid });
}

bool MockService::setLocale(unsigned int uid, const QString& locale)
{
    return requireService(Accounts, "setLocale") && mockCallOk(QStringLiteral("SetLocale"), { uid, locale });
}

bool MockService::setUuid(unsigned int uid, const QString& uuid)
{
    // D-Bus method names are case-sensitive: the template's spelling is SetUUID, unlike the C++
    // name. The same holds for SetYRAID below.
    return requireService(Accounts, "setUuid") && mockCallOk(QStringLiteral("SetUUID"), { uid, uuid });
}

bool MockService::setWechatAuthEnabled(unsigned int uid, bool enabled)
{
    return requireService(Accounts, "setWechatAuthEnabled")
        && mockCallOk(QStringLiteral("SetWechatAuthEnabled"), { uid, enabled });
}

bool MockService::setBound(bool bound)
{
    return requireService(SyncHelper, "setBound") && mockCallOk(QStringLiteral("SetBound"), { bound });
}

bool MockService::setYraid(const QString& yraid)
{
    return requireService(SyncHelper, "setYraid") && mockCallOk(QStringLiteral("SetYRAID"), { yraid });
}

bool MockService::setUbid(const QString& ubid)
{
    return requireService(SyncHelper, "setUbid") && mockCallOk(QStringLiteral("SetUbid"), { ubid });
}

bool MockService::setBinding(const QString& uuid, const QString& ubid)
{
    // Both arguments are strings, so swapping them would raise no type error; the UUID comes
    // first, then the UBID it maps to.
    return requireService(SyncHelper, "setBinding")
        && mockCallOk(QStringLiteral("SetBinding"), { uuid, ubid });
}

} // namespace PvoTest
