// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// The plugin object on its own: the shell's JSON messages, the properties request, the accounts service
// and the user's translation. The accounts service is a stand-in on a private system bus.
#include "bus_monitor.h"
#include "log_capture.h"
#include "mock_service.h"
#include "plugin_model.h"
#include "private_system_bus.h"
#include "real_time_bound.h"
#include "shell_answers.h"
#include "shell_stand_in.h"
#include "test_environment.h"
#include "wechat_auth_plugin.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <clocale>
#include <memory>

using pvo::module_v2::WechatAuthPlugin;
using PvoTest::LogCapture;
using PvoTest::MockService;

namespace {

// The log capture filters on this category name. initTestCase() spells the same name out again in
// its filter rule, so a renamed category has to be changed in both places, or the debug lines
// disappear from every comparison.
const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");
const QString UserInterface = QStringLiteral("com.orvane.daemon.Accounts.User");
// Reading a D-Bus property is a call to Get on this interface. The fault tests replace Get on one
// user's object, so a single override covers the locale as well as the plugin switch of that user.
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString EmptyAnswer = PvoTest::emptyAnswer();
// This text is the lookup key for translate() and also the source text tsTitle() searches for in
// the translation files. It has to match the files letter for letter; otherwise title() stays in
// the source language and tsTitle() returns an empty string.
const char TitleSource[] = "Login with WeChat";
// main() points this variable at the build's translations, some tests point it elsewhere, and
// cleanup() points it back. The plugin looks at it when it installs a locale, so a change takes
// effect at the next install of a new locale.
const char TranslationsVariable[] = "PVO_WECHAT_AUTH_TRANSLATIONS_DIR";

// The users of the stand-in accounts service.
constexpr uint AliceUid = 1000;
constexpr uint BobUid = 1001;
// The two users have different languages, so the title alone tells whose locale was installed. The
// character set is part of the value on purpose: the plugin drops it, and the log lines then show
// fr_FR and de_DE.
const QString AliceLocale = QStringLiteral("fr_FR.UTF-8");
const QString BobLocale = QStringLiteral("de_DE.UTF-8");

QString debugLine(const QString& text)
{
    return QStringLiteral("debug: ") + text;
}
QString infoLine(const QString& text)
{
    return QStringLiteral("info: ") + text;
}
QString warningLine(const QString& text)
{
    return QStringLiteral("warning: ") + text;
}

// The plugin's lines, as "level: text".
QStringList pluginLines(const LogCapture& log);

// The lines in the order of a sort: the locale is read in the background, so its lines come when the
// answer does.
QStringList sortedLines(QStringList lines)
{
    // Callers sort both the captured and the expected lines. The comparison therefore checks which
    // lines came and how often, but not their order.
    lines.sort();
    return lines;
}

// Without the version line, which comes once per process, at whichever test's init() is first.
QStringList pluginLines(const LogCapture& log)
{
    QStringList lines = log.lines(Category);
    // Any test can be run by name on its own, and then its init() is the process's first and
    // writes the version line. Dropping that line here lets the expected lists be the same in a
    // full run and in a single one.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& line) {
                                   return line.startsWith(QLatin1String("info: pvo-wechat-auth-plugin "));
                               }),
                lines.end());
    return lines;
}

// Builds the line the plugin writes when it is asked to install a locale, with the locale asked
// for first and the one remembered from before second. The two-argument arg() fills both places in
// one pass, so a "%B" put in as the old locale survives until the test replaces it.
QString installLine(const QString& locale, const QString& lastLocale)
{
    return debugLine(
        QStringLiteral("Install translator locale: \"%1\" , tmp locale: \"%2\"").arg(locale, lastLocale));
}

// The lookup happens at the moment of the call, against the translators installed in the
// application right then. That makes it usable both after an install and from inside an event
// filter while a switch is under way.
QString title()
{
    return QCoreApplication::translate("LoginWidget", TitleSource);
}

// The project's own translation of the title, read from the source of the compiled file.
QString tsTitle(const QString& tsLocale)
{
    // The expected text is taken from the translation source rather than looked up through a
    // translator, so it does not depend on the code under test. A file that cannot be opened gives
    // an empty string, as does a file without the entry.
    QFile file(
        PvoTest::sourceDir()
        + QStringLiteral("/pvo-wechat-auth-plugin/translations/pvo-wechat-auth-plugin_%1.ts").arg(tsLocale));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    // A parse error also makes atEnd() true, so a damaged file ends the loop instead of spinning.
    // Within a context the name comes before its messages, and within a message the source comes
    // before the translation, so context and source hold the right values when a translation
    // element is reached.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation") && context == QLatin1String("LoginWidget")
                 && source == QLatin1String(TitleSource))
            return xml.readElementText();
    }
    return QString();
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The data object goes in unchecked, which lets the tables send a wrong type for a field, such as
// a uid given as text, with the same helper that builds the correct messages.
QString userChanged(const QJsonObject& data)
{
    return compact({ { QStringLiteral("CmdType"), QStringLiteral("CurrentUserChanged") },
                     { QStringLiteral("Data"), data } });
}

QString propertiesWithUser(const QString& name, uint uid)
{
    // QJsonValue has no constructor for an unsigned int, and a plain uint would be ambiguous
    // between bool, int, qint64 and double. The 64-bit type also holds every 32-bit uid without a
    // change of sign.
    const QJsonObject user { { QStringLiteral("Name"), name }, { QStringLiteral("Uid"), qint64(uid) } };
    return compact({ { QStringLiteral("Code"), 0 },
                     { QStringLiteral("Data"), QJsonObject { { QStringLiteral("CurrentUser"), user } } } });
}

// Notes, at every LanguageChange the application receives, how the title reads at that moment.
class LanguageChangeProbe : public QObject
{
public:
    explicit LanguageChangeProbe(QObject* parent = nullptr)
        : QObject(parent)
    {
        // A filter on the application object sees the events of every object in the process.
        // eventFilter() therefore checks the receiver too; without that check, a change passed on
        // to the widgets would be noted several times.
        qApp->installEventFilter(this);
    }
    ~LanguageChangeProbe() override { qApp->removeEventFilter(this); }

    // One entry for each change, in order of arrival. An empty list shows that no LanguageChange
    // event reached the application while the probe existed.
    QStringList titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::LanguageChange)
            titles << title();
        // The event goes on to its receiver, so watching does not alter what the application and
        // its widgets do with it.
        return false;
    }
};

// Counts the queued calls delivered to one object. flush() posts a call of its own and waits for it:
// every call queued before it has been delivered by then.
class QueuedCallCounter : public QObject
{
public:
    explicit QueuedCallCounter(QObject* watched)
        : m_watched(watched)
    {
        // The filter works only for a live object, and flush() posts to it through a plain
        // pointer, so the watched object has to outlive every use of the counter.
        watched->installEventFilter(this);
    }

    // The queued calls delivered so far, other than the markers of flush().
    int calls() const { return m_delivered - m_markers; }

    bool flush()
    {
        // The flag is shared with the posted call instead of living on the stack. If the wait runs
        // out of time, the call may still be delivered after flush() has returned, and it then
        // writes to memory that it keeps alive itself.
        const auto delivered = std::make_shared<bool>(false);
        // The marker is delivered as a MetaCall event like any other and raises the delivered
        // count, so it is counted here for calls() to subtract. The result of calls() can be
        // relied on after flush() has returned true; while a marker is still on its way, it is one
        // too low.
        ++m_markers;
        QMetaObject::invokeMethod(
            m_watched,
            [delivered] {
                *delivered = true;
            },
            Qt::QueuedConnection);
        return QTest::qWaitFor([delivered] {
            return *delivered;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A queued slot or a queued invokeMethod() arrives as one MetaCall event, and a direct
        // call sends no event. The count thus covers exactly the calls that went through the event
        // loop.
        if (watched == m_watched && event->type() == QEvent::MetaCall)
            ++m_delivered;
        return false;
    }

private:
    QObject* m_watched;
    int m_delivered = 0;
    int m_markers = 0;
};

int countOf(const QString& text, const QString& needle)
{
    return text.count(needle);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and init() and cleanup() around
// every data row. The bus and the accounts service live for the whole run, while the shell object
// is made anew for each row. The plugin model and the installed translation are global to the
// process, so init() has to put them into a known state.
class TestWechatAuthPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // First: the line comes at the process's first init() only.
    void versionLineAtFirstInit();
    void objectBasics();
    void appTypeFromApplicationName_data();
    void appTypeFromApplicationName();
    void eachPropertiesAnswerIsApplied();
    void propertiesAnswer_data();
    void propertiesAnswer();
    void currentUserChanged_data();
    void currentUserChanged();
    void unicodeUserNames_data();
    void unicodeUserNames();

    void isPluginEnabled_data();
    void isPluginEnabled();
    void isPluginEnabledSystemUidStaysOffTheBus_data();
    void isPluginEnabledSystemUidStaysOffTheBus();
    void isPluginEnabledReadsAfreshEachTime();
    void isPluginEnabledServiceFaults_data();
    void isPluginEnabledServiceFaults();
    void isPluginEnabledServiceHangs();

    void userLocale_data();
    void userLocale();
    void userLocaleFaults_data();
    void userLocaleFaults();

    void installsCompiledTranslation_data();
    void installsCompiledTranslation();
    void sameLocaleInstallsOnce();
    void emptyLocaleKeepsTranslation();
    void newLocaleReplacesOldOne();
    void translationsFolderVariable();
    void userSwitchInstallsTheirTranslation();
    void languageChangeReachesTheContentWidget();

    void badMessages_data();
    void badMessages();
    void badPropertiesAnswers_data();
    void badPropertiesAnswers();

private:
    void resetAccounts();
    void startAccounts();

    // Declared before the service that uses it, so it is destroyed after it: members go in reverse
    // order, and the bus is still there when the service is taken down.
    PvoTest::PrivateSystemBus m_bus;
    std::unique_ptr<MockService> m_accounts;
    std::unique_ptr<ShellStandIn> m_shell;
    // Set by a test that stopped the stand-in or changed its methods: the next test gets a fresh one.
    bool m_accountsTampered = false;
    // The name the process started with. Some tests change it to steer the app type, and cleanup()
    // restores it from here.
    QString m_applicationName;
    // The locale installed by init() for the current row. It appears as the old locale in the
    // first install line of a test, which is why the tables write "%B" and the tests fill in this
    // value.
    QString m_baseline;
    int m_baselines = 0;
};

void TestWechatAuthPlugin::initTestCase()
{
    // The checks read debug lines, which the category writes only with a rule.
    QLoggingCategory::setFilterRules(QStringLiteral("org.orvane.kal.shell.qr-auth.debug=true"));
    // The process runs as a greeter often does: in the C locale.
    QCOMPARE(QByteArray(std::setlocale(LC_CTYPE, nullptr)), QByteArray("C"));
    // The service is started on this bus, so the bus has to be up first. A failed check in
    // initTestCase() makes Qt Test skip the tests, so a missing bus shows as one failure with a
    // reason rather than as many.
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    startAccounts();
    m_applicationName = QCoreApplication::applicationName();
    QVERIFY(
        QFile::exists(PvoTest::buildTranslationsDir() + QStringLiteral("/pvo-wechat-auth-plugin_zh_CN.qm")));
}

void TestWechatAuthPlugin::startAccounts()
{
    // Alice has the plugin switched on and Bob has it off, which gives one user for each answer.
    // The uids start at 1000, the lowest the plugin accepts as a real user; 4242, used elsewhere,
    // has no entry here and stands for an unknown user.
    const QVariantList users {
        QVariantMap {
            { "uid", AliceUid }, { "name", "alice" }, { "locale", AliceLocale }, { "wechat_enabled", true } },
        QVariantMap {
            { "uid", BobUid }, { "name", "bob" }, { "locale", BobLocale }, { "wechat_enabled", false } },
    };
    m_accounts = std::make_unique<MockService>(MockService::Accounts, QVariantMap { { "users", users } });
    QVERIFY2(m_accounts->start(), qPrintable(m_accounts->errorString()));
}

void TestWechatAuthPlugin::resetAccounts()
{
    // The old instance is stopped before the new one is started, so the two do not compete for the
    // same place on the bus. The flag is cleared because the fresh service again has its ordinary
    // methods.
    m_accounts->stop();
    m_accountsTampered = false;
    startAccounts();
}

void TestWechatAuthPlugin::init()
{
    PluginModel& model = PluginModel::ref();
    // These three values mark a field as untouched. The shell answers in the tests carry neither
    // app type 5 nor uid 4242, so a test that still finds them knows that the plugin wrote nothing
    // there.
    model.currentUser = QStringLiteral("before");
    model.uid = 4242;
    model.appType = 5;
    // The shell answers from its queue, then with an empty object.
    m_shell = std::make_unique<ShellStandIn>();
    // An empty object has no Code and no Data. The plugin takes it as a successful answer with
    // nothing in it, so a request that a test did not queue an answer for leaves the model alone.
    m_shell->setFixedAnswer(QStringLiteral("{}"));

    if (m_accountsTampered || !m_accounts->isRunning())
        resetAccounts();
    // Tests change locales and the plugin switch in the running service. Writing both users back
    // here is enough after such a test; a full restart is needed just for replaced methods or a
    // stopped service.
    QVERIFY(m_accounts->setUser(AliceUid, AliceLocale, QStringLiteral("uuid-alice"), true));
    QVERIFY(m_accounts->setUser(BobUid, BobLocale, QStringLiteral("uuid-bob"), false));

    // The translation is process-wide: start every test from a locale no test uses, without a file.
    m_baseline = QStringLiteral("zz_Baseline%1").arg(++m_baselines);
    // The plugin object is gone at the end of this statement, but the locale it installed stays in
    // force for later objects. The number goes up before each use, giving zz_Baseline1, then
    // zz_Baseline2, so the name is not the one already installed, which the plugin would skip as
    // no change.
    WechatAuthPlugin().installTranslator(m_baseline);
    QCOMPARE(title(), QString::fromLatin1(TitleSource));
}

void TestWechatAuthPlugin::cleanup()
{
    QCoreApplication::setApplicationName(m_applicationName);
    // Qt Test calls cleanup() even when a test stops at a failed check, so process-wide settings
    // cannot leak into the next row. Passing a null pointer makes Qt go back to the codec it picks
    // for the locale by default.
    QTextCodec::setCodecForLocale(nullptr);
    qputenv(TranslationsVariable, PvoTest::buildTranslationsDir().toLocal8Bit());
}

// The version is the newest entry of debian/changelog, without a Debian revision.
QString changelogVersion()
{
    QFile changelog(QStringLiteral(PVO_SOURCE_DIR "/debian/changelog"));
    if (!changelog.open(QIODevice::ReadOnly))
        return QString();
    // For a head line "pkg (1:2.3.4-1) stable", the optional group skips the epoch "1:", the
    // capture takes "2.3.4" up to the first hyphen, and the last group skips "-1". A version
    // without epoch or revision passes too. If the line does not match, captured(1) is empty, and
    // the test stops on that.
    const QRegularExpression head(QStringLiteral(R"(^\S+ \((?:\d+:)?([^)-]+)(?:-[^)]*)?\))"));
    return head.match(QString::fromUtf8(changelog.readLine())).captured(1);
}

void TestWechatAuthPlugin::versionLineAtFirstInit()
{
    const QString version = changelogVersion();
    QVERIFY(!version.isEmpty());
    const QString line = QStringLiteral("pvo-wechat-auth-plugin ") + version;

    LogCapture log;
    {
        WechatAuthPlugin plugin;
        plugin.setAppData(m_shell.get());
        plugin.setMessageCallback(&ShellStandIn::onMessage);
        // setMessageCallback() has already asked for the properties at this point, and still the
        // version line is absent: it belongs to init(), not to the constructor or the first
        // request.
        QVERIFY(!log.contains(Category, QtInfoMsg, line));
        plugin.init();
        QVERIFY(plugin.content());
        plugin.init();
    }
    // The shell may make a new plugin object; the process still runs the same build.
    WechatAuthPlugin second;
    second.setAppData(m_shell.get());
    second.setMessageCallback(&ShellStandIn::onMessage);
    second.init();
    QVERIFY2(log.count(Category, QtInfoMsg, line) == 1, qPrintable(log.dump()));
    // Before anything else init() writes.
    QCOMPARE(log.messages(Category).at(1), line);
    // The first line comes from setMessageCallback(), which asks as soon as it is called. Its
    // empty answer adds no line of its own, so the version line of the following init() must be
    // the second one.
    QCOMPARE(log.messages(Category).at(0), QStringLiteral("Get pvo properties"));
}

void TestWechatAuthPlugin::objectBasics()
{
    WechatAuthPlugin plugin;
    QCOMPARE(plugin.objectName(), QStringLiteral("pvo-wechat-auth-plugin"));
    QCOMPARE(plugin.key(), QStringLiteral("pvo-wechat-auth-plugin"));
    QCOMPARE(plugin.icon(), QStringLiteral(":/images/qrcode-switch-button-icon.svg"));
    QVERIFY(QFile::exists(plugin.icon()));
    // The widget is made by init(), so a plugin that was just constructed has none. A shell that
    // asks for the content too early gets a null pointer.
    QCOMPARE(plugin.content(), nullptr);
    QVERIFY(!plugin.parent());

    QObject parent;
    auto* child = new WechatAuthPlugin(&parent);
    QCOMPARE(child->parent(), &parent);
}

void TestWechatAuthPlugin::appTypeFromApplicationName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("appType");

    // The rule behind the table is that a name containing "lock" in any case gives 2 and any other
    // name gives 1. "clock" contains it and so gives 2, and an empty name falls to 1.
    QTest::newRow("greeter") << "lightdm-orvane-greeter" << 1;
    QTest::newRow("LockScreen") << "LockScreen" << 2;
    QTest::newRow("lower case") << "orvane-lock" << 2;
    QTest::newRow("upper case") << "ORVANE-LOCK" << 2;
    QTest::newRow("mixed case") << "kal-lOcK-screen" << 2;
    QTest::newRow("inside a word") << "clock" << 2;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("other") << "session-shell" << 1;
}

void TestWechatAuthPlugin::appTypeFromApplicationName()
{
    QFETCH(QString, name);
    QFETCH(int, appType);

    // init() reads the name when it runs, so it has to be set before that. No callback is set in
    // this test: the request ends with a warning, no answer can override the app type, and the
    // value taken from the name stays visible.
    QCoreApplication::setApplicationName(name);
    WechatAuthPlugin plugin;
    LogCapture log;
    plugin.init();
    QCOMPARE(PluginModel::ref().appType, appType);
    // init() ends by creating the content widget, whose own lines follow these.
    QCOMPARE(
        pluginLines(log).mid(0, 2),
        QStringList({ infoLine("Get pvo properties"), warningLine("Message callback func is nullptr") }));
    QCOMPARE(PluginModel::ref().currentUser, QStringLiteral("before"));
    QVERIFY(plugin.content());
}

// setMessageCallback() and init() each ask; every answer is applied in full, and the app type that
// init() takes from the application's name gives way to the shell's.
void TestWechatAuthPlugin::eachPropertiesAnswerIsApplied()
{
    PluginModel& model = PluginModel::ref();
    QCoreApplication::setApplicationName(QStringLiteral("lightdm-orvane-greeter"));
    int appData = 0;
    // The first answer gives app type 2 and Alice. The second has no app type, so the 1 that
    // init() takes from the greeter's name stands. The third has no user, so Bob remains, and its
    // 7 replaces the 1 that init() has just set again.
    m_shell->queueAnswers(QStringList {
        QStringLiteral(
            R"({"Code": 0, "Data": {"AppType": 2, "CurrentUser": {"Name": "alice", "Uid": 1000}}})"),
        QStringLiteral(R"({"Code": 0, "Data": {"CurrentUser": {"Name": "bob", "Uid": 1001}}})"),
        QStringLiteral(R"({"Code": 0, "Data": {"AppType": 7}})"),
    });

    WechatAuthPlugin plugin;
    plugin.setAppData(&appData);
    // This call sends the first request at once and hands the app data on with it, so setAppData()
    // has to come before it. The pointers checked further down would otherwise not all be the
    // same.
    plugin.setMessageCallback(&ShellStandIn::onMessage);
    QCOMPARE(m_shell->requests().size(), 1);
    QCOMPARE(model.appType, 2);
    QCOMPARE(model.currentUser, QStringLiteral("alice"));
    QCOMPARE(model.uid, uid_t(AliceUid));
    // The model is filled before the call returns, but the locale is read in the background, so
    // the title needs a wait. Waiting here also keeps Alice's late answer from arriving after
    // Bob's.
    QTRY_COMPARE(title(), tsTitle(QStringLiteral("fr")));

    plugin.init();
    QCOMPARE(m_shell->requests().size(), 2);
    QCOMPARE(model.appType, 1);
    QCOMPARE(model.currentUser, QStringLiteral("bob"));
    QCOMPARE(model.uid, uid_t(BobUid));
    QTRY_COMPARE(title(), tsTitle(QStringLiteral("de")));

    plugin.init();
    QCOMPARE(m_shell->requests().size(), 3);
    QCOMPARE(model.appType, 7);
    QCOMPARE(model.currentUser, QStringLiteral("bob"));
    QCOMPARE(m_shell->requestAppData(), QList<void*>({ &appData, &appData, &appData }));

    // The request is compared as a parsed object, so key order and white space may change freely.
    // The order inside the Data array does count.
    const QJsonObject request = QJsonDocument::fromJson(m_shell->requests().first().toUtf8()).object();
    QCOMPARE(
        request,
        QJsonObject({ { "CmdType", "GetProperties" }, { "Data", QJsonArray { "AppType", "CurrentUser" } } }));
}

void TestWechatAuthPlugin::propertiesAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("appType");
    QTest::addColumn<QString>("user");
    QTest::addColumn<uint>("uid");
    // "%B" stands for the locale loaded before the test.
    QTest::addColumn<QStringList>("lines");

    const QString asked = infoLine("Get pvo properties");
    const QString aliceInstall = installLine("fr_FR", "%B");
    const QString bobInstall = installLine("de_DE", "%B");
    // This is what follows for a uid the service does not know. The read gives no locale, which
    // draws the warning, and the empty locale is still passed to the install step, which logs it
    // and leaves the baseline in place.
    const QStringList unknownUserLocale { warningLine("Locale is empty"), installLine("", "%B") };
    const auto user = [](const char* name, uint uid) {
        return infoLine(
            QStringLiteral("Current user:  \"%1\" , uid: %2").arg(QString::fromUtf8(name)).arg(uid));
    };
    const auto failed = [&asked](const char* message) {
        return QStringList {
            asked, warningLine(QStringLiteral("Get properties failed, message:  \"%1\"").arg(message))
        };
    };
    // The text is passed in already quoted and escaped, as the debug stream prints it, because an
    // empty answer has to show as a pair of quotes.
    const auto malformed = [&asked](const char* text) {
        return QStringList {
            asked, warningLine(QStringLiteral("Failed to analysis AppType info from shell!:  %1").arg(text))
        };
    };

    // Code and Data.
    QTest::newRow("code 0, app type only") << R"({"Code": 0, "Data": {"AppType": 2}})" << 2 << "before"
                                           << 4242u << QStringList { asked, infoLine("App type:  2") };
    QTest::newRow("no code") << R"({"Data": {"AppType": 1}})" << 1 << "before" << 4242u
                             << QStringList { asked, infoLine("App type:  1") };
    QTest::newRow("code as text") << R"({"Code": "3", "Data": {"AppType": 1}})" << 1 << "before" << 4242u
                                  << QStringList { asked, infoLine("App type:  1") };
    QTest::newRow("code null") << R"({"Code": null, "Data": {"AppType": 1}})" << 1 << "before" << 4242u
                               << QStringList { asked, infoLine("App type:  1") };
    // The data here is complete and correct, yet nothing of it is applied: a code other than zero
    // rejects the whole answer, so app type 5 and the earlier user stay.
    QTest::newRow("code non-zero")
        << R"({"Code": 3, "Message": "no session", "Data": {"AppType": 1, "CurrentUser": {"Name": "alice", "Uid": 1000}}})"
        << 5 << "before" << 4242u << failed("no session");
    QTest::newRow("code negative, no message") << R"({"Code": -1})" << 5 << "before" << 4242u << failed("");
    // Converting 0.5 with QJsonValue::toInt() yields the default 0, which would read as success.
    // The row demands that any number other than zero is a failure, while a code that is text or
    // null counts as no code at all.
    QTest::newRow("code fractional") << R"({"Code": 0.5, "Data": {"AppType": 1}})" << 5 << "before" << 4242u
                                     << failed("");
    QTest::newRow("message not text")
        << R"({"Code": 1, "Message": {"Text": "x"}})" << 5 << "before" << 4242u << failed("");
    QTest::newRow("no data") << R"({"Code": 0})" << 5 << "before" << 4242u << QStringList { asked };
    QTest::newRow("data array") << R"({"Code": 0, "Data": [{"AppType": 1}]})" << 5 << "before" << 4242u
                                << QStringList { asked };
    QTest::newRow("data text") << R"({"Data": "AppType"})" << 5 << "before" << 4242u << QStringList { asked };
    QTest::newRow("extra keys") << R"({"Code": 0, "Extra": 1, "Data": {"AppType": 1, "Other": true}})" << 1
                                << "before" << 4242u << QStringList { asked, infoLine("App type:  1") };

    // AppType.
    QTest::newRow("app type as text") << R"({"Data": {"AppType": "2"}})" << 0 << "before" << 4242u
                                      << QStringList { asked, infoLine("App type:  0") };
    QTest::newRow("app type null") << R"({"Data": {"AppType": null}})" << 0 << "before" << 4242u
                                   << QStringList { asked, infoLine("App type:  0") };
    // A key that is present with an unusable value is not the same as a missing key. Here toInt()
    // semantics apply and 1.5 becomes 0, which overwrites the 5; without the key the 5 would stay.
    QTest::newRow("app type fractional") << R"({"Data": {"AppType": 1.5}})" << 0 << "before" << 4242u
                                         << QStringList { asked, infoLine("App type:  0") };
    QTest::newRow("app type other number") << R"({"Data": {"AppType": 7}})" << 7 << "before" << 4242u
                                           << QStringList { asked, infoLine("App type:  7") };

    // CurrentUser.
    QTest::newRow("user") << R"({"Code": 0, "Data": {"CurrentUser": {"Name": "alice", "Uid": 1000}}})" << 5
                          << "alice" << 1000u << QStringList { asked, aliceInstall, user("alice", 1000) };
    // The name is the one the model already holds, and the locale is read nevertheless. An answer
    // to the properties request does not compare names, unlike a CurrentUserChanged message.
    QTest::newRow("same name still reads the locale")
        << R"({"Data": {"CurrentUser": {"Name": "before", "Uid": 1001}}})" << 5 << "before" << 1001u
        << QStringList { asked, bobInstall, user("before", 1001) };
    QTest::newRow("user without name") << R"({"Data": {"CurrentUser": {"Uid": 1001}}})" << 5 << "" << 1001u
                                       << QStringList { asked, bobInstall, user("", 1001) };
    QTest::newRow("user without uid")
        << R"({"Data": {"CurrentUser": {"Name": "alice"}}})" << 5 << "alice" << 0u
        << QStringList { asked } + unknownUserLocale + QStringList { user("alice", 0) };
    QTest::newRow("user not an object")
        << R"({"Data": {"CurrentUser": "alice"}})" << 5 << "" << 0u
        << QStringList { asked } + unknownUserLocale + QStringList { user("", 0) };
    QTest::newRow("user null") << R"({"Data": {"CurrentUser": null}})" << 5 << "" << 0u
                               << QStringList { asked } + unknownUserLocale + QStringList { user("", 0) };
    QTest::newRow("name not text") << R"({"Data": {"CurrentUser": {"Name": 7, "Uid": 1000}}})" << 5 << ""
                                   << 1000u << QStringList { asked, aliceInstall, user("", 1000) };
    QTest::newRow("uid as text") << R"({"Data": {"CurrentUser": {"Name": "alice", "Uid": "1000"}}})" << 5
                                 << "alice" << 0u
                                 << QStringList { asked } + unknownUserLocale
            + QStringList { user("alice", 0) };
    // Stored in an unsigned 32-bit uid without a check, -1 would become 4294967295. The expected
    // value is 0, as for every uid that is not a whole number in range.
    QTest::newRow("uid negative") << R"({"Data": {"CurrentUser": {"Name": "alice", "Uid": -1}}})" << 5
                                  << "alice" << 0u
                                  << QStringList { asked } + unknownUserLocale
            + QStringList { user("alice", 0) };
    QTest::newRow("uid fractional") << R"({"Data": {"CurrentUser": {"Name": "alice", "Uid": 1000.5}}})" << 5
                                    << "alice" << 0u
                                    << QStringList { asked } + unknownUserLocale
            + QStringList { user("alice", 0) };
    // 3000000000 is larger than the maximum of a signed int, 2147483647, but fits into 32 unsigned
    // bits. It has to arrive unchanged, so reading the uid with toInt() would not do.
    QTest::newRow("uid beyond int") << R"({"Data": {"CurrentUser": {"Name": "alice", "Uid": 3000000000}}})"
                                    << 5 << "alice" << 3000000000u
                                    << QStringList { asked } + unknownUserLocale
            + QStringList { user("alice", 3000000000u) };
    // 4294968296 is 2 to the power of 32 plus 1000. Cut down to 32 bits it would turn into 1000,
    // which is Alice, and her locale would be installed. The value is out of range and must give 0
    // instead.
    QTest::newRow("uid beyond 32 bits")
        << R"({"Data": {"CurrentUser": {"Name": "alice", "Uid": 4294968296}}})" << 5 << "alice" << 0u
        << QStringList { asked } + unknownUserLocale + QStringList { user("alice", 0) };
    QTest::newRow("app type and user")
        << R"({"Code": 0, "Data": {"AppType": 1, "CurrentUser": {"Name": "alice", "Uid": 1000}}})" << 1
        << "alice" << 1000u
        << QStringList { asked, infoLine("App type:  1"), aliceInstall, user("alice", 1000) };

    // Not an object.
    QTest::newRow("malformed") << "Code: 0" << 5 << "before" << 4242u << malformed(R"("Code: 0")");
    QTest::newRow("empty") << "" << 5 << "before" << 4242u << malformed(R"("")");
    // The text is well-formed JSON, so there is no parse warning, but it is not an object. The
    // values inside the array are ignored and the model stays as it was.
    QTest::newRow("array") << R"([{"Code": 0, "Data": {"AppType": 1}}])" << 5 << "before" << 4242u
                           << QStringList { asked };
}

void TestWechatAuthPlugin::propertiesAnswer()
{
    QFETCH(QString, answer);
    QFETCH(int, appType);
    QFETCH(QString, user);
    QFETCH(uint, uid);
    QFETCH(QStringList, lines);

    m_shell->queueAnswers(QStringList { answer });
    WechatAuthPlugin plugin;
    // The capture starts before the callback is set, because setting it already sends the request
    // and writes the first lines.
    LogCapture log;
    plugin.setMessageCallback(&ShellStandIn::onMessage);

    const PluginModel& model = PluginModel::ref();
    QCOMPARE(m_shell->requests().size(), 1);
    // These checks need no wait: the answer is applied to the model before setMessageCallback()
    // returns. Just the locale lines come later, hence the wait at the end.
    QCOMPARE(model.appType, appType);
    QCOMPARE(model.currentUser, user);
    QCOMPARE(model.uid, uid_t(uid));
    // The data function runs once, before init() has chosen a baseline for the row. The actual
    // name can therefore be put in no earlier than here.
    lines.replaceInStrings(QStringLiteral("%B"), m_baseline);
    QTRY_COMPARE(sortedLines(pluginLines(log)), sortedLines(lines));
}

void TestWechatAuthPlugin::currentUserChanged_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("user");
    QTest::addColumn<uint>("uid");
    QTest::addColumn<int>("localeReads"); // reads of "Locale" that the stand-in answered
    QTest::addColumn<QStringList>("lines");

    const QString command = debugLine(R"(Cmd type:  "CurrentUserChanged")");
    const auto changed = [](const char* name, uint uid) {
        return infoLine(
            QStringLiteral("Current user changed:  \"%1\" , uid: %2").arg(QString::fromUtf8(name)).arg(uid));
    };
    const QStringList unknownUserLocale { warningLine("Locale is empty"), installLine("", "%B") };

    // Whether the user changed is decided by the name alone, compared exactly. From "alice", a new
    // uid with the same name is stored but reads no locale, while "Alice" or an empty name counts
    // as a new user and does read it.
    QTest::newRow("same name, new uid") << userChanged({ { "Name", "alice" }, { "Uid", 1001 } }) << "alice"
                                        << 1001u << 0 << QStringList { command, changed("alice", 1001) };
    QTest::newRow("new name") << userChanged({ { "Name", "bob" }, { "Uid", 1001 } }) << "bob" << 1001u << 1
                              << QStringList { command, installLine("de_DE", "%B"), changed("bob", 1001) };
    QTest::newRow("name differs in case")
        << userChanged({ { "Name", "Alice" }, { "Uid", 1000 } }) << "Alice" << 1000u << 1
        << QStringList { command, installLine("fr_FR", "%B"), changed("Alice", 1000) };
    // Without data the name is empty and the uid is 0. That is a change from "alice", so the
    // plugin goes on to the locale, but the service has no user 0 and so answers no read.
    QTest::newRow("no data") << R"({"CmdType": "CurrentUserChanged"})"
                             << "" << 0u << 0
                             << QStringList { command } + unknownUserLocale + QStringList { changed("", 0) };
    QTest::newRow("data not an object")
        << R"({"CmdType": "CurrentUserChanged", "Data": "bob"})"
        << "" << 0u << 0 << QStringList { command } + unknownUserLocale + QStringList { changed("", 0) };
    QTest::newRow("uid as text") << userChanged({ { "Name", "bob" }, { "Uid", "1001" } }) << "bob" << 0u << 0
                                 << QStringList { command } + unknownUserLocale
            + QStringList { changed("bob", 0) };
    QTest::newRow("name not text, same uid")
        << userChanged({ { "Name", true }, { "Uid", 1000 } }) << "" << 1000u << 1
        << QStringList { command, installLine("fr_FR", "%B"), changed("", 1000) };
}

void TestWechatAuthPlugin::currentUserChanged()
{
    QFETCH(QString, message);
    QFETCH(QString, user);
    QFETCH(uint, uid);
    QFETCH(int, localeReads);
    QFETCH(QStringList, lines);

    PluginModel& model = PluginModel::ref();
    model.currentUser = QStringLiteral("alice");
    model.uid = AliceUid;
    const QString localeGet = QStringLiteral("com.orvane.daemon.Accounts.User.Locale");
    // The service's call log runs on from test to test, so the number of reads by this message is
    // the difference from the count taken here.
    const int readsBefore = countOf(m_accounts->callLogText(), localeGet);

    WechatAuthPlugin plugin;
    LogCapture log;
    // The shell gets its answer straight away and the model is already updated then. The locale,
    // which may take time to fetch, does not hold the answer back.
    QCOMPARE(plugin.message(message), EmptyAnswer);
    QCOMPARE(model.currentUser, user);
    QCOMPARE(model.uid, uid_t(uid));
    lines.replaceInStrings(QStringLiteral("%B"), m_baseline);
    QTRY_COMPARE(sortedLines(pluginLines(log)), sortedLines(lines));
    QTRY_COMPARE(countOf(m_accounts->callLogText(), localeGet) - readsBefore, localeReads);
}

void TestWechatAuthPlugin::unicodeUserNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("localeCodec"); // empty: the C locale's own

    const QStringList names { QStringLiteral("张伟"), QStringLiteral("Zoë"), QStringLiteral("Ελένη"),
                              QStringLiteral("Jürgen 🙂") };
    // The encodings are chosen because they cannot hold all of the names: ASCII holds none of them
    // in full, and ISO-8859-1 lacks the Chinese, Greek and emoji characters. A conversion through
    // the locale's codec would damage the name and show in the comparison.
    const QList<QByteArray> codecs { QByteArray(), QByteArrayLiteral("US-ASCII"),
                                     QByteArrayLiteral("ISO-8859-1") };
    for (const QByteArray& codec : codecs) {
        for (const QString& name : names) {
            const QString row = QStringLiteral("%1, %2").arg(
                name, codec.isEmpty() ? QStringLiteral("C locale") : QString::fromLatin1(codec));
            QTest::newRow(row.toUtf8().constData()) << name << codec;
        }
    }
}

// The shell's texts keep every name intact whatever 8-bit encoding the process's locale has.
void TestWechatAuthPlugin::unicodeUserNames()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, localeCodec);

    if (!localeCodec.isEmpty()) {
        QTextCodec* codec = QTextCodec::codecForName(localeCodec);
        QVERIFY(codec);
        // This changes the codec for the whole process, so it must be undone after the row;
        // cleanup() does that.
        QTextCodec::setCodecForLocale(codec);
    }
    PluginModel& model = PluginModel::ref();

    m_shell->queueAnswers(QStringList { propertiesWithUser(name, AliceUid) });
    WechatAuthPlugin plugin;
    LogCapture log;
    plugin.setMessageCallback(&ShellStandIn::onMessage);
    QCOMPARE(model.currentUser, name);
    QVERIFY2(log.contains(Category, QtInfoMsg, QStringLiteral("Current user:  \"%1\" , uid: 1000").arg(name)),
             qPrintable(log.dump()));

    // The suffix makes the name differ from the one just applied, so the message is a real change
    // of user, and it adds a further character outside Latin-1 for this second way into the
    // plugin.
    const QString renamed = name + QStringLiteral(" 二");
    QCOMPARE(plugin.message(userChanged({ { "Name", renamed }, { "Uid", 1001 } })), EmptyAnswer);
    QCOMPARE(model.currentUser, renamed);
    QCOMPARE(model.uid, uid_t(BobUid));

    // The same name again is no change: no locale read.
    log.clear();
    QCOMPARE(plugin.message(userChanged({ { "Name", renamed }, { "Uid", 1001 } })), EmptyAnswer);
    QVERIFY(!log.contains(Category, QtDebugMsg, QStringLiteral("Install translator locale:"),
                          LogCapture::Match::Prefix));
}

void TestWechatAuthPlugin::isPluginEnabled_data()
{
    QTest::addColumn<uint>("uid");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("lines");

    // The answer is compared as text, including the four-blank indent and the final line break
    // that QJsonDocument writes in its indented form. A switch to compact output would be a change
    // of what the shell receives.
    const QString enabled
        = QStringLiteral("{\n    \"Data\": {\n        \"IsPluginEnabled\": true\n    }\n}\n");
    const QString disabled
        = QStringLiteral("{\n    \"Data\": {\n        \"IsPluginEnabled\": false\n    }\n}\n");
    const QString command = debugLine(R"(Cmd type:  "IsPluginEnabled")");
    const QString invalidUid = warningLine("Current uid is invalid, use default value");

    QTest::newRow("enabled") << 1000u << enabled
                             << QStringList { command, infoLine("Current uid: 1000"),
                                              infoLine("Is plugin enabled:  true") };
    QTest::newRow("disabled") << 1001u << disabled
                              << QStringList { command, infoLine("Current uid: 1001"),
                                               infoLine("Is plugin enabled:  false") };
    // The uid is in the accepted range, so the service is asked, but it has no such user. The
    // failed read counts as switched off and gives the same answer as for Bob.
    QTest::newRow("user unknown to the service")
        << 4242u << disabled
        << QStringList { command, infoLine("Current uid: 4242"), infoLine("Is plugin enabled:  false") };
    // 999 is the last uid below the limit and 1000 the first one accepted. Below the limit the
    // plugin answers with the default false and writes neither the uid nor the result.
    QTest::newRow("uid 999") << 999u << disabled << QStringList { command, invalidUid };
    QTest::newRow("uid 0") << 0u << disabled << QStringList { command, invalidUid };
}

void TestWechatAuthPlugin::isPluginEnabled()
{
    QFETCH(uint, uid);
    QFETCH(QString, answer);
    QFETCH(QStringList, lines);

    PluginModel::ref().uid = uid;
    WechatAuthPlugin plugin;
    LogCapture log;
    QCOMPARE(plugin.message(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})")), answer);
    // The setting is read before message() returns, so all lines are there and in a fixed order.
    // Neither a wait nor a sort is needed, unlike for the locale.
    QCOMPARE(pluginLines(log), lines);
    QCOMPARE(PluginModel::ref().uid, uid_t(uid));
}

void TestWechatAuthPlugin::isPluginEnabledSystemUidStaysOffTheBus_data()
{
    QTest::addColumn<uint>("uid");
    QTest::addColumn<bool>("reachesBus");

    QTest::newRow("uid 0") << 0u << false;
    QTest::newRow("uid 999") << 999u << false;
    // Shows that the monitor sees the plugin's calls at all.
    QTest::newRow("uid 1000") << 1000u << true;
}

// For a system uid the plugin sends nothing at all on the bus: no name lookup, no introspection, no read.
void TestWechatAuthPlugin::isPluginEnabledSystemUidStaysOffTheBus()
{
    QFETCH(uint, uid);
    QFETCH(bool, reachesBus);

    PvoTest::BusMonitor monitor;
    QVERIFY(monitor.start());
    PluginModel::ref().uid = uid;
    WechatAuthPlugin plugin;
    const QString begin = monitor.mark();
    QVERIFY(!begin.isEmpty());
    plugin.message(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})"));
    const QString end = monitor.mark();
    QVERIFY(!end.isEmpty());
    // The two marks enclose the plugin's call, so traffic from the set-up does not count.
    // Filtering by the unique name of this process's system bus connection leaves out what the
    // service and other clients send.
    const QStringList sent = monitor.sentBetween(begin, end, QDBusConnection::systemBus().baseService());
    if (reachesBus) {
        QVERIFY2(sent.filter(QStringLiteral("/com/orvane/daemon/Accounts/User1000")).size() >= 1,
                 qPrintable(sent.join('\n')));
    } else {
        QCOMPARE(sent, QStringList());
    }
}

// Every message reads the setting again: a change in the service shows at the next one.
void TestWechatAuthPlugin::isPluginEnabledReadsAfreshEachTime()
{
    const QString get = QStringLiteral(
        "Get /com/orvane/daemon/Accounts/User1000 com.orvane.daemon.Accounts.User.WechatAuthEnabled");
    const QString request = QStringLiteral(R"({"CmdType": "IsPluginEnabled"})");
    // Returns the JSON value itself and not a bool. A missing key gives an undefined value, which
    // equals neither true nor false, so an answer without the setting cannot pass for a disabled
    // plugin.
    const auto isEnabled = [](const QString& answer) {
        return QJsonDocument::fromJson(answer.toUtf8())
            .object()
            .value("Data")
            .toObject()
            .value("IsPluginEnabled");
    };
    PluginModel::ref().uid = AliceUid;
    WechatAuthPlugin plugin;
    const int before = countOf(m_accounts->callLogText(), get);

    QCOMPARE(isEnabled(plugin.message(request)), QJsonValue(true));
    QVERIFY(m_accounts->setWechatAuthEnabled(AliceUid, false));
    QCOMPARE(isEnabled(plugin.message(request)), QJsonValue(false));
    QVERIFY(m_accounts->setWechatAuthEnabled(AliceUid, true));
    QCOMPARE(isEnabled(plugin.message(request)), QJsonValue(true));
    QTRY_COMPARE(countOf(m_accounts->callLogText(), get) - before, 3);
}

void TestWechatAuthPlugin::isPluginEnabledServiceFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("lines");

    const QString command = debugLine(R"(Cmd type:  "IsPluginEnabled")");
    const QString uid = infoLine("Current uid: 1000");
    QTest::newRow("service absent")
        << "absent"
        << QStringList { command, uid, warningLine("Account interface is invalid, use default value") };
    QTest::newRow("read fails") << "error"
                                << QStringList { command, uid, infoLine("Is plugin enabled:  false") };
    QTest::newRow("wrong type") << "text"
                                << QStringList { command, uid, infoLine("Is plugin enabled:  false") };
    // QVariant would convert the number 1 to true, and the text 'true' of the row before as well.
    // The expected false shows that the plugin accepts a real boolean and nothing that merely
    // converts to one.
    QTest::newRow("wrong type true") << "number"
                                     << QStringList { command, uid, infoLine("Is plugin enabled:  false") };
}

void TestWechatAuthPlugin::isPluginEnabledServiceFaults()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, lines);

    const QString path = MockService::userPath(AliceUid);
    // Set before the fault is put in place, because a failed check returns from the function at
    // once. The next init() then still restarts the service rather than running on with a replaced
    // method.
    m_accountsTampered = true;
    if (fault == QLatin1String("absent")) {
        m_accounts->stop();
    } else if (fault == QLatin1String("error")) {
        // The two input strings of Get are the interface and the property name, and the result is
        // a variant. The last argument limits the failure to Alice's object, so other objects on
        // the bus answer as usual.
        QVERIFY2(m_accounts->makeMethodFail(PropertiesInterface, "Get", "ss", "v",
                                            "org.freedesktop.DBus.Error.AccessDenied", "not for you", path),
                 qPrintable(m_accounts->errorString()));
    } else if (fault == QLatin1String("text")) {
        // The service runs this text as the body of the method, and the value put into ret becomes
        // the reply. The variant level wraps it in the variant that Get has to return; the value
        // inside is deliberately a string.
        QVERIFY(m_accounts->addMethod(PropertiesInterface, "Get", "ss", "v",
                                      "ret = dbus.String('true', variant_level=1)", path));
    } else {
        QVERIFY(m_accounts->addMethod(PropertiesInterface, "Get", "ss", "v",
                                      "ret = dbus.Int32(1, variant_level=1)", path));
    }

    PluginModel::ref().uid = AliceUid;
    WechatAuthPlugin plugin;
    LogCapture log;
    QCOMPARE(plugin.message(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})")),
             QStringLiteral("{\n    \"Data\": {\n        \"IsPluginEnabled\": false\n    }\n}\n"));
    QCOMPARE(pluginLines(log), lines);
}

// A service that never answers costs the shell at most 1 s, then the answer is false.
void TestWechatAuthPlugin::isPluginEnabledServiceHangs()
{
    m_accountsTampered = true;
    // The reply that would finally come is true. An answer of false can therefore not be the
    // service's value and must be the plugin's default after it stopped waiting.
    QVERIFY(m_accounts->makeMethodHang(PropertiesInterface, "Get", "ss", "v", 40,
                                       "ret = dbus.Boolean(True, variant_level=1)",
                                       MockService::userPath(AliceUid)));
    PluginModel::ref().uid = AliceUid;
    WechatAuthPlugin plugin;
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(plugin.message(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})")),
             QStringLiteral("{\n    \"Data\": {\n        \"IsPluginEnabled\": false\n    }\n}\n"));
    // Taken right after the call, so the logging and checks below do not count. The plugin gives
    // up after 800 ms; the lower bound of 700 allows for timer inaccuracy and still shows that it
    // waited instead of failing at once, and the upper bound leaves room for a loaded machine.
    const qint64 elapsed = clock.elapsed();
    qInfo("IsPluginEnabled against a hanging service took %lld ms", elapsed);
    // It did wait for the service, but no longer than the time-out.
    // (A wait for the service's own reply would last the hang's 40 s, or the D-Bus time-out of 25 s.)
    QVERIFY2(elapsed >= 700 && elapsed < 800 + PvoTest::LoadAllowanceMs,
             qPrintable(QString::number(elapsed)));
    PVO_REAL_TIME_LESS(elapsed, 1000);
    QVERIFY(log.contains(Category, QtWarningMsg,
                         QStringLiteral("Account service did not answer within 800 ms, use default value")));
}

void TestWechatAuthPlugin::userLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning");

    const QString notPlain = QStringLiteral("Locale is not a plain locale name, ignored: \"%1\"");
    QTest::newRow("with character set") << "zh_CN.UTF-8"
                                        << "zh_CN"
                                        << "";
    QTest::newRow("without character set") << "en_US"
                                           << "en_US"
                                           << "";
    QTest::newRow("other character set") << "de_DE.ISO-8859-15"
                                         << "de_DE"
                                         << "";
    QTest::newRow("language only") << "fr"
                                   << "fr"
                                   << "";
    QTest::newRow("modifier") << "sr_RS@latin"
                              << "sr_RS@latin"
                              << "";
    // Everything from the dot on is cut off, so the modifier goes together with the character set.
    // Without a dot, as in the row above, nothing is cut and "@latin" stays.
    QTest::newRow("character set and modifier") << "sr_RS.UTF-8@latin"
                                                << "sr_RS"
                                                << "";
    QTest::newRow("C.UTF-8") << "C.UTF-8"
                             << "C"
                             << "";
    // The part before the dot is empty, so the result is empty, but the service did deliver a text
    // of allowed form. That is why no warning is expected here, in contrast to the next row.
    QTest::newRow("character set only") << ".UTF-8"
                                        << ""
                                        << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "Locale is empty";
    QTest::newRow("parent folders") << "../../../tmp/evil"
                                    << "" << notPlain.arg("../../../tmp/evil");
    QTest::newRow("absolute path") << "/tmp/evil"
                                   << "" << notPlain.arg("/tmp/evil");
    QTest::newRow("path after a locale") << "zh_CN/../../x"
                                         << "" << notPlain.arg("zh_CN/../../x");
    QTest::newRow("dot dot") << ".."
                             << "" << notPlain.arg("..");
    // Cutting at the first dot would leave a harmless "zh_CN". The warning shows that the whole
    // text is judged before the cut, so an odd remainder rejects the locale as well.
    QTest::newRow("double dot inside") << "zh_CN..UTF-8"
                                       << "" << notPlain.arg("zh_CN..UTF-8");
    // The locale holds one backslash, and the expected warning holds two, since the debug stream
    // escapes a quoted string. The same goes for the line break further down, which is logged as a
    // backslash and an n.
    QTest::newRow("backslash") << "zh_CN\\x"
                               << "" << notPlain.arg("zh_CN\\\\x");
    QTest::newRow("blank") << "zh CN"
                           << "" << notPlain.arg("zh CN");
    QTest::newRow("new line") << "zh_CN\n"
                              << "" << notPlain.arg("zh_CN\\n");
    QTest::newRow("percent") << "%2e%2e"
                             << "" << notPlain.arg("%2e%2e");
    // A check that accepts letters in the Unicode sense would let this name through. The row pins
    // the rule to ASCII letters.
    QTest::newRow("non-ASCII letters") << "中文_CN"
                                       << "" << notPlain.arg("中文_CN");
}

void TestWechatAuthPlugin::userLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    QVERIFY(m_accounts->setLocale(AliceUid, locale));
    WechatAuthPlugin plugin;
    LogCapture log;
    // Called directly, this function reads the locale and returns it, so the result and any
    // warning are there at once. The background reading is used when the shell's messages bring in
    // a user.
    QCOMPARE(plugin.getUserLocal(AliceUid), expected);
    QCOMPARE(pluginLines(log), warning.isEmpty() ? QStringList() : QStringList { warningLine(warning) });
}

void TestWechatAuthPlugin::userLocaleFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<uint>("uid");
    QTest::addColumn<QString>("warning");

    QTest::newRow("service absent") << "absent" << 1000u << "Account interface is invalid, uid: 1000";
    // No fault is set up here. With the service running, a user it does not know ends in an empty
    // locale; the warning about an invalid interface is kept for a service that is absent.
    QTest::newRow("user unknown") << "" << 4242u << "Locale is empty";
    QTest::newRow("read fails") << "error" << 1000u << "Locale is empty";
    // The reply is the number 5, which QVariant could turn into the text "5". The expected result
    // is an empty locale, so a value of another type is dropped and not converted.
    QTest::newRow("wrong type") << "number" << 1000u << "Locale is empty";
}

void TestWechatAuthPlugin::userLocaleFaults()
{
    QFETCH(QString, fault);
    QFETCH(uint, uid);
    QFETCH(QString, warning);

    const QString path = MockService::userPath(AliceUid);
    // The unknown user leaves the service as it was, so a restart before the next row is asked for
    // just in the rows that stop it or replace a method.
    m_accountsTampered = !fault.isEmpty();
    if (fault == QLatin1String("absent"))
        m_accounts->stop();
    else if (fault == QLatin1String("error"))
        QVERIFY(m_accounts->makeMethodFail(PropertiesInterface, "Get", "ss", "v",
                                           "org.freedesktop.DBus.Error.Failed", "broken", path));
    else if (fault == QLatin1String("number"))
        QVERIFY(m_accounts->addMethod(PropertiesInterface, "Get", "ss", "v",
                                      "ret = dbus.Int32(5, variant_level=1)", path));

    WechatAuthPlugin plugin;
    LogCapture log;
    QCOMPARE(plugin.getUserLocal(uid), QString());
    QCOMPARE(pluginLines(log), QStringList { warningLine(warning) });
}

void TestWechatAuthPlugin::installsCompiledTranslation_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("tsLocale"); // empty: no file, the source text

    QTest::newRow("zh_CN") << "zh_CN"
                           << "zh_CN";
    QTest::newRow("zh_TW") << "zh_TW"
                           << "zh_TW";
    QTest::newRow("de") << "de"
                        << "de";
    QTest::newRow("pt_BR") << "pt_BR"
                           << "pt_BR";
    // A locale more specific than the files at hand gets the language's own file: de_AT shows the
    // German title and ja_JP@kana the Japanese one. The log line still names the locale as it was
    // asked for.
    QTest::newRow("territory falls back to the language") << "de_AT"
                                                          << "de";
    QTest::newRow("territory and modifier fall back") << "ja_JP@kana"
                                                      << "ja";
    QTest::newRow("no file") << "xx_YY"
                             << "";
}

void TestWechatAuthPlugin::installsCompiledTranslation()
{
    QFETCH(QString, locale);
    QFETCH(QString, tsLocale);

    // For a row without a file the source text is what should appear. tsTitle() returns an empty
    // string when the entry cannot be found, so the check below stops a broken expectation from
    // being compared at all.
    const QString expected = tsLocale.isEmpty() ? QString::fromLatin1(TitleSource) : tsTitle(tsLocale);
    QVERIFY(!expected.isEmpty());
    // A translation equal to the source text could not be told from a missing one, and the row
    // would pass without proving that a file was loaded.
    if (!tsLocale.isEmpty())
        QVERIFY(expected != QLatin1String(TitleSource));

    WechatAuthPlugin plugin;
    LogCapture log;
    plugin.installTranslator(locale);
    QCOMPARE(title(), expected);
    QCOMPARE(pluginLines(log), QStringList { installLine(locale, m_baseline) });
}

// One install per new locale; the same locale again changes nothing.
void TestWechatAuthPlugin::sameLocaleInstallsOnce()
{
    WechatAuthPlugin plugin;
    LanguageChangeProbe probe;
    LogCapture log;
    plugin.installTranslator(QStringLiteral("zh_CN"));
    // The first install removes the baseline's translator as well, so it may leave more than one
    // entry. A copy of the list is kept and compared in full, so the test does not depend on that
    // number.
    const QStringList afterFirst = probe.titles;
    QCOMPARE(afterFirst.last(), tsTitle(QStringLiteral("zh_CN")));

    plugin.installTranslator(QStringLiteral("zh_CN"));
    // A second object asks for the same locale and is skipped too. The remembered locale thus
    // belongs to the process and not to one plugin object.
    WechatAuthPlugin().installTranslator(QStringLiteral("zh_CN"));
    QCOMPARE(probe.titles, afterFirst);
    QCOMPARE(title(), tsTitle(QStringLiteral("zh_CN")));
    // The line is written on each request, before the comparison with the remembered locale. The
    // last two entries name zh_CN on both sides and stand for requests that installed nothing.
    QCOMPARE(pluginLines(log),
             QStringList({ installLine("zh_CN", m_baseline), installLine("zh_CN", "zh_CN"),
                           installLine("zh_CN", "zh_CN") }));
}

void TestWechatAuthPlugin::emptyLocaleKeepsTranslation()
{
    WechatAuthPlugin plugin;
    plugin.installTranslator(QStringLiteral("zh_CN"));
    // Created after the first install, so its list starts empty and any entry would come from the
    // calls below.
    LanguageChangeProbe probe;
    LogCapture log;
    plugin.installTranslator(QString());
    QCOMPARE(probe.titles, QStringList());
    QCOMPARE(title(), tsTitle(QStringLiteral("zh_CN")));
    QCOMPARE(pluginLines(log), QStringList { installLine("", "zh_CN") });

    // An empty locale is not remembered: the same locale as before is still no change.
    plugin.installTranslator(QStringLiteral("zh_CN"));
    QCOMPARE(probe.titles, QStringList());
}

// The old translation leaves before the new one comes, so at most one is ever installed.
void TestWechatAuthPlugin::newLocaleReplacesOldOne()
{
    const QString source = QString::fromLatin1(TitleSource);
    WechatAuthPlugin plugin;
    plugin.installTranslator(QStringLiteral("fr"));
    QCOMPARE(title(), tsTitle(QStringLiteral("fr")));

    LanguageChangeProbe probe;
    plugin.installTranslator(QStringLiteral("zh_CN"));
    // The first event comes from removing the old translator, when the title already reads as
    // source text, and the second from installing the new one. In the opposite order the title
    // would read as Chinese both times, because Qt asks the newest translator first.
    QCOMPARE(probe.titles, QStringList({ source, tsTitle(QStringLiteral("zh_CN")) }));

    probe.titles.clear();
    plugin.installTranslator(QStringLiteral("de"));
    QCOMPARE(probe.titles, QStringList({ source, tsTitle(QStringLiteral("de")) }));

    // Without a file the translator is empty: the old texts are gone, the source texts show.
    probe.titles.clear();
    plugin.installTranslator(QStringLiteral("xx_YY"));
    // One entry is expected because Qt sends no LanguageChange event for installing an empty
    // translator. The event seen here belongs to the removal of the German one.
    QCOMPARE(probe.titles, QStringList { source });
    QCOMPARE(title(), source);

    probe.titles.clear();
    plugin.installTranslator(QStringLiteral("zh_CN"));
    // The empty translator left by the locale without a file is removed like any other, and its
    // removal sends an event too. That is why the source text appears first although it was
    // already showing.
    QCOMPARE(probe.titles, QStringList({ source, tsTitle(QStringLiteral("zh_CN")) }));
}

void TestWechatAuthPlugin::translationsFolderVariable()
{
    const QString source = QString::fromLatin1(TitleSource);
    WechatAuthPlugin plugin;

    // An absolute folder without the files: nothing is translated.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // The variable is set in the middle of the test and works without a new plugin object. Had its
    // value been kept from an earlier install, the title would come out translated from the build
    // folder.
    qputenv(TranslationsVariable, QFile::encodeName(empty.path()));
    plugin.installTranslator(QStringLiteral("zh_CN"));
    QCOMPARE(title(), source);

    // A relative folder is ignored for the built-in one.
    qputenv(TranslationsVariable, "relative/translations");
    LogCapture log;
    // The old locale in the expected line is zh_CN, although no file was found for it a moment
    // ago. A locale is remembered by its name, whether or not a translation was loaded.
    plugin.installTranslator(QStringLiteral("de"));
    QCOMPARE(
        pluginLines(log),
        QStringList(
            { installLine("de", "zh_CN"),
              warningLine(
                  R"(Translations folder is not an absolute path, ignored: "relative/translations")") }));
    // The built-in folder can hold files where the plugin is installed on the machine, and the
    // title is then German. The source text can be expected just where no such file exists.
    if (!QFile::exists(QStringLiteral(PVO_TRANSLATIONS_DIR "/pvo-wechat-auth-plugin_de.qm")))
        QCOMPARE(title(), source);

    qputenv(TranslationsVariable, PvoTest::buildTranslationsDir().toLocal8Bit());
    // The German locale in between makes zh_CN a new locale again. Asked for twice in a row it
    // would be skipped, and the restored folder would not be read.
    plugin.installTranslator(QStringLiteral("zh_CN"));
    QCOMPARE(title(), tsTitle(QStringLiteral("zh_CN")));
}

// The user's locale comes from the accounts service and decides the translation.
void TestWechatAuthPlugin::userSwitchInstallsTheirTranslation()
{
    QVERIFY(m_accounts->setLocale(AliceUid, QStringLiteral("zh_CN.UTF-8")));
    // The character set differs from Alice's, but after the cut both users have zh_CN. Comparing
    // the raw values would see a change and reload.
    QVERIFY(m_accounts->setLocale(BobUid, QStringLiteral("zh_CN.GB18030")));
    WechatAuthPlugin plugin;
    LanguageChangeProbe probe;
    // The locale is read in the background: wait for its answer to be handled.
    const auto settled = [&plugin] {
        // A pending read is a child object of the plugin, made before message() returns. Once no
        // such child is left, the answer has been handled. This is needed where the title should
        // stay the same, since waiting for the title would succeed before the answer came.
        return !plugin.findChild<QDBusPendingCallWatcher*>();
    };

    plugin.message(userChanged({ { "Name", "alice" }, { "Uid", 1000 } }));
    QTRY_COMPARE(title(), tsTitle(QStringLiteral("zh_CN")));
    const int changes = probe.titles.size();

    // Another user with the same locale: no reload.
    plugin.message(userChanged({ { "Name", "bob" }, { "Uid", 1001 } }));
    QTRY_VERIFY(settled());
    QCOMPARE(probe.titles.size(), changes);

    // A user whose locale cannot be read keeps the translation there is.
    plugin.message(userChanged({ { "Name", "carol" }, { "Uid", 4242 } }));
    QTRY_VERIFY(settled());
    QCOMPARE(probe.titles.size(), changes);
    QCOMPARE(title(), tsTitle(QStringLiteral("zh_CN")));

    QVERIFY(m_accounts->setLocale(AliceUid, QStringLiteral("ja_JP.UTF-8")));
    // The user's name differs from the one before in every step of this test. The locale is read
    // on a change of name, so Alice's new locale would go unnoticed if she were already the
    // current user.
    plugin.message(userChanged({ { "Name", "alice" }, { "Uid", 1000 } }));
    QTRY_COMPARE(title(), tsTitle(QStringLiteral("ja")));

    // A locale that names a path installs nothing, even where that path holds a translation.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString build = PvoTest::buildTranslationsDir();
    // A file name made of the plugin's prefix, the locale "xx/evil" and ".qm" would lead to
    // exactly this folder and file. The copy in it is German, so the title would change from
    // Japanese to German if the locale were used as it is.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pvo-wechat-auth-plugin_xx")));
    QVERIFY(QFile::copy(build + QStringLiteral("/pvo-wechat-auth-plugin_de.qm"),
                        dir.filePath(QStringLiteral("pvo-wechat-auth-plugin_xx/evil.qm"))));
    qputenv(TranslationsVariable, QFile::encodeName(dir.path()));
    QVERIFY(m_accounts->setLocale(BobUid, QStringLiteral("xx/evil")));
    LogCapture log;
    plugin.message(userChanged({ { "Name", "bob" }, { "Uid", 1001 } }));
    QTRY_VERIFY(settled());
    QCOMPARE(title(), tsTitle(QStringLiteral("ja")));
    QVERIFY(log.contains(Category, QtWarningMsg,
                         QStringLiteral(R"(Locale is not a plain locale name, ignored: "xx/evil")")));
}

// The content widget retranslates itself from the event loop, after the call that installed the
// translation has returned, once for every locale that is installed.
void TestWechatAuthPlugin::languageChangeReachesTheContentWidget()
{
    WechatAuthPlugin plugin;
    plugin.init();
    QWidget* widget = plugin.content();
    QVERIFY(widget);
    QueuedCallCounter counter(widget);
    // init() may have queued calls of its own. Delivering them first gives a stable count to
    // compare with.
    QVERIFY(counter.flush());
    const int before = counter.calls();

    // The view's title and tip as they stand, in the source language.
    QMap<QLabel*, QString> sourceTexts;
    // The labels are found with the baseline locale active, so their texts are still the lookup
    // keys. Labels without a text are left out, as they say nothing about the language.
    for (QLabel* label : widget->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!label->text().isEmpty())
            sourceTexts.insert(label, label->text());
    }
    QVERIFY(!sourceTexts.isEmpty());
    const QStringList source = sourceTexts.values();
    // Reads the labels as they are now. The map is ordered by its keys, so this list, the saved
    // texts and the translated ones line up entry by entry.
    const auto shown = [&sourceTexts] {
        QStringList texts;
        for (auto it = sourceTexts.constBegin(); it != sourceTexts.constEnd(); ++it)
            texts << it.key()->text();
        return texts;
    };
    // Looks up every saved source text with the translators installed at the time of the call. The
    // result is what the labels should show after the widget has caught up.
    const auto translated = [&sourceTexts] {
        QStringList texts;
        for (const QString& text : sourceTexts)
            texts << QCoreApplication::translate("LoginWidget", text.toUtf8().constData());
        return texts;
    };

    plugin.installTranslator(QStringLiteral("de"));
    // The title can be translated already, but the labels keep the old texts until the event loop
    // runs. A widget that retranslated inside the install call would fail here.
    QCOMPARE(shown(), source);
    const QStringList german = translated();
    QVERIFY(german != source);
    QVERIFY(counter.flush());
    // The application receives two LanguageChange events for a switch, one for the old translator
    // and one for the new. The widget is still called once, so it does not redraw with source
    // texts in between.
    QCOMPARE(counter.calls() - before, 1);
    QCOMPARE(shown(), german);

    // The same locale again, or an empty one, changes nothing and calls nothing.
    plugin.installTranslator(QStringLiteral("de"));
    plugin.installTranslator(QString());
    // The flush gives a call that should not exist the chance to be delivered. Counting without it
    // would miss one that is still in the queue.
    QVERIFY(counter.flush());
    QCOMPARE(counter.calls() - before, 1);
    QCOMPARE(shown(), german);

    // Without a file for the locale the view is still told, and shows its source texts again.
    plugin.installTranslator(QStringLiteral("xx_YY"));
    QVERIFY(counter.flush());
    QCOMPARE(counter.calls() - before, 2);
    QCOMPARE(shown(), source);
}

void TestWechatAuthPlugin::badMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("answer");

    const QString configs = PvoTest::getConfigsAnswer();
    // This is far deeper than Qt's JSON parser accepts, so it reports an error instead of
    // descending. The document is then treated like any other text that is not JSON.
    const int depth = 100000;
    const QString deepArrays = QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    QString deepObjects;
    // Every round opens one object inside the last, and the innermost value and the closing braces
    // follow. With a depth of 2 the text would be {"a":{"a":1}}, so it is well-formed and fails
    // for its depth alone.
    for (int i = 0; i < depth; ++i)
        deepObjects += QStringLiteral("{\"a\":");
    deepObjects += QLatin1Char('1') + QString(depth, QLatin1Char('}'));
    const QString pad(5 * 1024 * 1024, QLatin1Char('x'));

    // Size by itself is no reason to refuse a message: this one is well-formed and gets its full
    // answer. The next row cuts the same text off at the end, so the error shows up after
    // megabytes of valid input.
    QTest::newRow("5 MB command") << R"({"CmdType": "GetConfigs", "Data": {"Pad": ")" + pad + R"("}})"
                                  << configs;
    QTest::newRow("5 MB unterminated") << R"({"CmdType": "GetConfigs", "Data": {"Pad": ")" + pad << "{}";
    QTest::newRow("5 MB not JSON") << pad << "{}";
    QTest::newRow("100000 nested arrays") << deepArrays << "{}";
    QTest::newRow("100000 nested objects") << deepObjects << "{}";
    QTest::newRow("nested data of a command")
        << R"({"CmdType": "GetConfigs", "Data": )" + deepArrays + QLatin1Char('}') << "{}";
    QTest::newRow("NUL after the object")
        << QStringLiteral("{\"CmdType\": \"GetConfigs\"}") + QChar(0) << "{}";
    // Half a surrogate pair cannot be written as UTF-8 and is replaced when the text is converted
    // for the parser. The damage stays inside a value that the command does not use, so the
    // command is still answered.
    QTest::newRow("lone surrogate in a value")
        << QStringLiteral("{\"CmdType\": \"GetConfigs\", \"x\": \"") + QChar(0xd800) + QStringLiteral("\"}")
        << configs;
    QTest::newRow("CmdType object") << R"({"CmdType": {"CmdType": "GetConfigs"}})" << EmptyAnswer;
    QTest::newRow("CmdType array") << R"({"CmdType": ["GetConfigs"]})" << EmptyAnswer;
    QTest::newRow("AuthState with data") << R"({"CmdType": "AuthState", "Data": [1, 2, 3]})" << EmptyAnswer;
}

void TestWechatAuthPlugin::badMessages()
{
    QFETCH(QString, message);
    QFETCH(QString, answer);

    const PluginModel& model = PluginModel::ref();
    WechatAuthPlugin plugin;
    // Forwarding is off, so the long lines are captured for the checks without being printed in
    // the test's output. It is turned on again for the short timing line at the end.
    LogCapture log(false);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(plugin.message(message), answer);
    const qint64 elapsed = clock.elapsed();

    const QStringList lines = pluginLines(log);
    QCOMPARE(lines.size(), 1);
    if (answer == QLatin1String("{}")) {
        // A long text is logged by its first KiB and its length only, in the debug stream's quoted form.
        QVERIFY(lines.first().startsWith(
            warningLine(QStringLiteral("Failed to obtain message from shell!:  \""))));
        if (message.size() > 1024) {
            // The debug stream may write a character as an escape of two, so the first 1024
            // characters can grow to 2048. The extra 200 leave room for the level, the fixed text
            // and the length.
            QVERIFY2(lines.first().size() < 1024 * 2 + 200,
                     qPrintable(QString::number(lines.first().size())));
            QVERIFY(lines.first().endsWith(QStringLiteral(", length: %1").arg(message.size())));
        } else {
            // Among the refused messages this concerns the one with the NUL, which is 26
            // characters long. It is logged whole, and escaping can make it longer but not
            // shorter.
            QVERIFY(lines.first().size() >= message.size());
        }
    } else {
        QVERIFY2(lines.first().startsWith(debugLine(QStringLiteral("Cmd type:  "))),
                 qPrintable(lines.first().left(200)));
    }
    // A refused message must leave the model as init() set it, and so must the commands in this
    // table, none of which carries a user.
    QCOMPARE(model.currentUser, QStringLiteral("before"));
    QCOMPARE(model.appType, 5);
    log.setForwarding(true);
    qInfo("answered in %lld ms", elapsed);
}

void TestWechatAuthPlugin::badPropertiesAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("user");

    const int depth = 100000;
    const QString deep = QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    const QString longName(3 * 1024 * 1024, QLatin1Char('n'));

    QTest::newRow("100000 nested arrays") << deep << "before";
    // The app type stands before the part that is nested too deeply, yet 1 must not be applied.
    // The answer is parsed as a whole, so an error anywhere discards all of it.
    QTest::newRow("nested inside the data") << R"({"Code": 0, "Data": {"AppType": 1, "Deep": )" + deep + "}}"
                                            << "before";
    QTest::newRow("5 MB unterminated")
        << R"({"Code": 0, "Data": {"AppType": ")" + QString(5 * 1024 * 1024, QLatin1Char('1')) << "before";
    // A huge name is unusual but valid. It is stored in full and not cut; the shortening applies
    // to log lines about texts that could not be parsed.
    QTest::newRow("3 MB user name") << propertiesWithUser(longName, AliceUid) << longName;
}

void TestWechatAuthPlugin::badPropertiesAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, user);

    m_shell->queueAnswers(QStringList { answer });
    WechatAuthPlugin plugin;
    LogCapture log(false);
    plugin.setMessageCallback(&ShellStandIn::onMessage);
    QCOMPARE(PluginModel::ref().currentUser, user);
    if (user == QLatin1String("before")) {
        QCOMPARE(PluginModel::ref().appType, 5);
        // Compared by its beginning, because the text that follows is long and is cut in the log.
        QVERIFY(log.contains(Category, QtWarningMsg,
                             QStringLiteral("Failed to analysis AppType info from shell!:  \""),
                             LogCapture::Match::Prefix));
    } else {
        QCOMPARE(PluginModel::ref().uid, uid_t(AliceUid));
    }
}

int main(int argc, char* argv[])
{
    // Greeters often run in the C locale.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    // The environment has to be complete before the application object exists, since Qt takes over
    // the process's locale when that is constructed. LANGUAGE is removed because it can name
    // preferred languages apart from the other two variables, and the developer's own setting
    // would then affect the run.
    qunsetenv("LANGUAGE");
    qputenv(TranslationsVariable, PvoTest::buildTranslationsDir().toLocal8Bit());
    PvoTest::prepareWebEngineEnvironment();
    // The content is a widget, so the tests need a full QApplication. It has to exist before the
    // test object runs, because translators, the application name and the event filters all hang
    // on it.
    QApplication app(argc, argv);
    TestWechatAuthPlugin test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wechat_auth_plugin.moc"
