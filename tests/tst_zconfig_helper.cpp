// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "constants.h"
#include "log_capture.h"
#include "plugin_model.h"
#include "zconfig.h"
#include "zconfig_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using Zek::Core::ZConfig;

namespace {

// Most tests share this configuration name and differ in the app id. The helper is one object that
// lives through the whole run and keeps the configurations it opened, so a reused app id would
// meet state left by an earlier test.
const QString Name = QStringLiteral("org.example.helper");

// Expected values in the tests repeat these defaults as literals, so a change here must be carried
// over there. "third" is deliberately not declared and stands for an unknown key.
const QByteArray TwoKeys = R"({"keys": {
    "first":  {"type": "string", "default": "first default"},
    "second": {"type": "int",    "default": 2}
}})";

// One recorded callback run. The object pointer is not owned and may dangle once the watcher is
// deleted, so such an entry may be counted but must not be passed to describe(), which reads the
// object.
struct Call
{
    QString callback;
    QString key;
    QVariant value;
    QObject* object;
};
// Global because the callbacks are plain functions with nowhere else to leave their result. init()
// empties it before each test function and each data row.
std::vector<Call> s_calls;

// The tag in the first field tells which callback ran. It is what lets a test see that a later
// bind replaced this function with recordSecond.
void recordFirst(const QString& key, const QVariant& value, QObject* object)
{
    s_calls.push_back({ QStringLiteral("first"), key, value, object });
}

void recordSecond(const QString& key, const QVariant& value, QObject* object)
{
    s_calls.push_back({ QStringLiteral("second"), key, value, object });
}

// Stops watching from inside its own call.
void unbindItself(const QString& key, const QVariant& value, QObject* object)
{
    s_calls.push_back({ QStringLiteral("unbind itself"), key, value, object });
    ZConfigHelper::instance()->unBind(object, key);
}

// Deletes the watcher while the helper is still delivering the change. The object must come from
// new, as a watcher on the stack would be destroyed twice. Its entry in s_calls holds a dangling
// pointer from then on.
void destroyItself(const QString& key, const QVariant& value, QObject* object)
{
    s_calls.push_back({ QStringLiteral("destroy itself"), key, value, object });
    delete object;
}

// Turns calls into text so that a failed comparison shows readable differences. A QVariant is
// printed with its type, so the int 2 and the string "2" give different lines. Printing an object
// reads its class name, so each non-null object must still be alive.
QStringList describe(const std::vector<Call>& calls)
{
    QStringList lines;
    for (const Call& call : calls) {
        QString line;
        QDebug(&line).nospace() << call.callback << ' ' << call.key << ' ' << call.value << ' '
                                << call.object;
        lines.append(line);
    }
    return lines;
}

// Gives a list of exactly one line. Comparing describe(s_calls) with it therefore checks the
// number of calls as well as the content of the call.
QStringList describe(const QString& callback, const QString& key, const QVariant& value, QObject* object)
{
    return describe({ { callback, key, value, object } });
}

// The debug stream's form of an object pointer, as the helper's lines show it.
QString objectForm(QObject* object)
{
    // The object has to be alive, or null, when this runs, because the stream asks it for its
    // class name.
    QString form;
    QDebug(&form).nospace() << object;
    return form;
}

// Builds the line the helper is expected to log for an unBind. The doubled spaces are part of the
// expected text. An empty key, meaning all keys, ends the line in a pair of quotes with nothing
// between them.
QString unbindLine(QObject* object, const QString& key)
{
    return QStringLiteral("ZConfig unbind, object:  %1 , key:  \"%2\"").arg(objectForm(object), key);
}

// Records every message while it lives and passes it on to QtTest.
class MessageLog : public PvoTest::LogCapture
{
public:
    // Messages of the default category at one level.
    QStringList lines(QtMsgType type) const { return messages(QStringLiteral("default"), type); }
    // Everything of the default category, whatever the level.
    QStringList defaultCategory() const { return messages(QStringLiteral("default")); }
    // How often ZConfig::create was called for this app id: it announces every attempt.
    int creationAttempts(const QString& appId) const
    {
        // The closing quote is part of the prefix so that one app id does not match a longer one:
        // counting "org.example.encoded" leaves out the lines of "org.example.encoded.sub". The
        // lines are debug output, so the count depends on the filter rule set in initTestCase().
        const QString announcement = QStringLiteral("Opening configuration, app id: \"%1\" ").arg(appId);
        const QStringList lines = messages(QStringLiteral("zek.core.config"));
        return int(std::count_if(lines.cbegin(), lines.cend(), [&announcement](const QString& line) {
            return line.startsWith(announcement);
        }));
    }
};

// Runs after the helper has been destroyed at exit (it was constructed
// before it), and checks that the helper is gone and took its
// configurations with it.
struct ExitCheck
{
    // A QPointer turns null when its object is destroyed and does not keep it alive, so a non-null
    // value at exit means that the configuration still exists.
    QPointer<ZConfig> config;
    // Stays false when sameTripleGivesSameObject() did not run to its end, for instance when a
    // single other test was chosen on the command line. The destructor then checks nothing.
    bool armed = false;

    ~ExitCheck()
    {
        if (!armed)
            return;
        if (ZConfigHelper::instance()) {
            std::fprintf(stderr,
                         "FAIL: ZConfigHelper::instance() is not null after the helper's destruction\n");
            // The test result has already been returned from main by now, so the failure must be
            // forced into the exit status. std::exit may not be called again while exit is
            // running; std::_Exit ends the process at once with the given status.
            std::_Exit(EXIT_FAILURE);
        }
        if (config) {
            std::fprintf(stderr, "FAIL: a configuration object outlived the helper\n");
            std::_Exit(EXIT_FAILURE);
        }
    }
};
// Has to stay at namespace scope, where it is constructed before main runs. The helper is first
// used in initTestCase(), and static objects are destroyed in reverse order of construction.
ExitCheck s_exitCheck;

} // namespace

// QtTest runs the slots in the order of their declaration, and the helper carries its state from
// one to the next. The tests stay independent by using app ids of their own; the two that read the
// installed declarations share the lock screen's app id and depend on their order.
class TestZConfigHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void sameTripleGivesSameObject();
    void failedCreationIsRetried();
    void differentTriplesNeverShareAnObject();
    void configurationsLiveOnTheMainThread();
    void getConfig_data();
    void getConfig();
    void setConfig_data();
    void setConfig();
    void encodedPath_data();
    void encodedPath();
    void bindTwiceListsTheKeyOnce();
    void oneCallbackForTwoConfigurations();
    void changeOfUnwatchedKeyCallsNothing();
    void callbacksRunInObjectOrder();
    void unBindOneKeyKeepsTheOther();
    void unBindEmptyKeyRemovesEverything();
    void destroyingBoundObjectUnbindsIt();
    void nullObjects();
    void bindFailures();
    void callbacksMayUnbindOrDestroy();
    void changedAdministratorFileReachesCallback();
    void installedDeclarationsGiveBuiltInDefaults_data();
    void installedDeclarationsGiveBuiltInDefaults();
    // Must stay after installedDeclarationsGiveBuiltInDefaults(). It leaves an administrator file
    // for the lock screen's app id in the temporary folder, which would replace the default that
    // the other test expects.
    void changedValueIsReadAtNextUse();

private:
    QString declare(const QString& appId, const QByteArray& declaration, const QString& subpath = QString(),
                    const QString& name = Name);
    QString adminPath(const QString& appId, const QString& subpath = QString()) const;
    bool replaceAdministratorFile(const QString& appId, const QByteArray& content) const;
    // Static so that lambdas which do not capture this can call it, as the one in
    // changedValueIsReadAtNextUse() does.
    static ZConfigHelper* helper() { return ZConfigHelper::instance(); }

    // Holds "data" for declarations and "etc" for administrator files. Both are removed together
    // with this object.
    QTemporaryDir m_root;
};

void TestZConfigHelper::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Both folders are redirected before the helper is used for the first time, so that the tests
    // read and write under the temporary folder and not in the system's own configuration.
    qputenv("PVO_CONFIG_DATA_DIR", QFile::encodeName(m_root.filePath(QStringLiteral("data"))));
    qputenv("PVO_CONFIG_SYSCONF_DIR", QFile::encodeName(m_root.filePath(QStringLiteral("etc"))));
    // Creation attempts are counted from ZConfig's debug lines.
    QLoggingCategory::setFilterRules(QStringLiteral("zek.core.config.debug=true"));

    // The very first use of the helper, from another thread: it must still
    // end up on the application's thread.
    ZConfigHelper* fromWorker = nullptr;
    // The worker writes fromWorker and this thread reads it only after wait() has returned, which
    // orders the two accesses without a lock.
    std::unique_ptr<QThread> worker(QThread::create([&fromWorker] {
        fromWorker = ZConfigHelper::instance();
    }));
    worker->start();
    // This thread handles no events while it waits, so instance() must not need the main event
    // loop to finish. A deadlock would show up here as a failure after ten seconds.
    QVERIFY(worker->wait(10000));
    QVERIFY(fromWorker);
    QCOMPARE(fromWorker, ZConfigHelper::instance());
    QCOMPARE(fromWorker->thread(), QCoreApplication::instance()->thread());
    // A parent would delete the helper along with itself, earlier than the destruction at exit
    // that ExitCheck relies on.
    QVERIFY(!fromWorker->parent());
    // Without its own Q_OBJECT the helper would report the class name of its base here.
    QCOMPARE(QByteArray(fromWorker->metaObject()->className()), QByteArray("ZConfigHelper"));
}

void TestZConfigHelper::init()
{
    s_calls.clear();
}

QString TestZConfigHelper::declare(const QString& appId, const QByteArray& declaration,
                                   const QString& subpath, const QString& name)
{
    const QString folder = subpath.isEmpty() ? appId : appId + QLatin1Char('/') + subpath;
    const QString path = m_root.filePath(QStringLiteral("data/%1/%2.json").arg(folder, name));
    // The result is not looked at because a folder that could not be created makes the open below
    // fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncating lets data-driven tests declare the same app id again for each row. The file is
    // closed, and its buffer written out, when it goes out of scope on return.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(declaration) != declaration.size())
        return QString();
    return path;
}

// Mirrors the folder layout of declare() under "etc", for the shared name. It computes the path
// and creates nothing, so setConfig() can use it to check that no file was written.
QString TestZConfigHelper::adminPath(const QString& appId, const QString& subpath) const
{
    const QString folder = subpath.isEmpty() ? appId : appId + QLatin1Char('/') + subpath;
    return m_root.filePath(QStringLiteral("etc/%1/%2.json").arg(folder, Name));
}

// Written beside the file and renamed over it, as careful tools do.
bool TestZConfigHelper::replaceAdministratorFile(const QString& appId, const QByteArray& content) const
{
    const QString path = adminPath(appId);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The new file sits in the same folder, hence on the same file system, so the rename swaps it
    // in as one step and a reader never meets half of the content.
    QFile file(path + ".new");
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    // Writes out the buffered content. Renaming first could put an empty or partial file in place.
    file.close();
    // QFile::rename refuses to replace an existing file, and in
    // configurationsLiveOnTheMainThread() setConfig() has already written one at this path.
    // std::rename replaces it.
    return std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData())
        == 0;
}

void TestZConfigHelper::sameTripleGivesSameObject()
{
    const QString appId = QStringLiteral("org.example.same");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    MessageLog log;

    // The first request opens the configuration. The four uses after it, one of them through the
    // comma-separated form, have to find the same object.
    ZConfig* config = helper()->zConfigObject(appId, Name, QString());
    QVERIFY(config);
    QCOMPARE(helper()->zConfigObject(appId, Name, QString()), config);
    QCOMPARE(helper()->getConfig(appId, Name, QString(), "first", QVariant()), QVariant("first default"));
    helper()->setConfig(appId, Name, QString(), "second", 5);
    QCOMPARE(helper()->getConfig(appId + "," + Name + ",", "second", QVariant()), QVariant(5));

    // Five uses, one attempt: a second object for the same triple would raise the count even if
    // its values were equal.
    QCOMPARE(log.creationAttempts(appId), 1);
    // Ownership lies with the helper, which is why callers keep a bare pointer and never delete
    // it.
    QCOMPARE(config->parent(), helper());
    QVERIFY(log.defaultCategory().isEmpty());

    // Set at the very end, so a failed check above leaves the exit check unarmed and does not add
    // a second failure.
    s_exitCheck.config = config;
    s_exitCheck.armed = true;
}

void TestZConfigHelper::failedCreationIsRetried()
{
    const QString appId = QStringLiteral("org.example.late");
    const QString createFailed
        = QStringLiteral(R"(Create zconfig failed, app id:  "%1" , name:  "%2" , subpath:  "")")
              .arg(appId, Name);
    MessageLog log;

    // There is no declaration yet, so each request fails. A remembered failure would keep the
    // count at 1, while it has to rise to 1, 2 and 3.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QCOMPARE(helper()->getConfig(appId, Name, QString(), "first", "caller's"), QVariant("caller's"));
        QCOMPARE(log.creationAttempts(appId), attempt);
    }
    // Two warnings per request, the creation before the lookup, so three requests give six lines.
    QCOMPARE(log.lines(QtWarningMsg),
             (QStringList { createFailed, "Get config failed, zconfig object is null", createFailed,
                            "Get config failed, zconfig object is null", createFailed,
                            "Get config failed, zconfig object is null" }));

    // Once the declaration is there, the next request creates it, and only once.
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    QCOMPARE(helper()->getConfig(appId, Name, QString(), "first", "caller's"), QVariant("first default"));
    QCOMPARE(helper()->getConfig(appId, Name, QString(), "first", "caller's"), QVariant("first default"));
    // The fourth attempt succeeded and the request after it reused the object. The warnings
    // therefore also stay at six.
    QCOMPARE(log.creationAttempts(appId), 4);
    QCOMPARE(log.lines(QtWarningMsg).size(), 6);
}

void TestZConfigHelper::differentTriplesNeverShareAnObject()
{
    // Run together, the fields of these two triples read the same; they are
    // still two configurations in two folders.
    const QString appA = QStringLiteral("org.example.collide");
    const QString appB = QStringLiteral("org.example.collid");
    // The "e" moves from the end of the app id to the start of the name: "org.example.collide" +
    // "org.example.helper" and "org.example.collid" + "eorg.example.helper" give the same text. A
    // lookup key joined without a separator would mix up the two.
    const QString nameB = QLatin1Char('e') + Name;
    QVERIFY(!declare(appA, R"({"keys": {"k": {"type": "string", "default": "in A"}}})").isEmpty());
    QVERIFY(!declare(appB, R"({"keys": {"k": {"type": "string", "default": "in B"}}})", QString(), nameB)
                 .isEmpty());

    ZConfig* a = helper()->zConfigObject(appA, Name, QString());
    ZConfig* b = helper()->zConfigObject(appB, nameB, QString());
    QVERIFY(a);
    QVERIFY(b);
    QVERIFY(a != b);
    QCOMPARE(helper()->getConfig(appA, Name, QString(), "k", QVariant()), QVariant("in A"));
    QCOMPARE(helper()->getConfig(appB, nameB, QString(), "k", QVariant()), QVariant("in B"));
    // The packed form has to keep the boundary between the fields too, as it names a configuration
    // in the short calls.
    QVERIFY(helper()->packageZConfigPath(appA, Name, QString())
            != helper()->packageZConfigPath(appB, nameB, QString()));
}

void TestZConfigHelper::configurationsLiveOnTheMainThread()
{
    const QString appId = QStringLiteral("org.example.worker");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());

    ZConfig* created = nullptr;
    // The worker makes the first request for this app id, so the object is created on its behalf.
    // Without care it would belong to a thread that is about to end and would receive no events
    // afterwards.
    std::unique_ptr<QThread> worker(QThread::create([&created, appId] {
        created = ZConfigHelper::instance()->zConfigObject(appId, Name, QString());
    }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QVERIFY(created);
    QCOMPARE(created->thread(), QCoreApplication::instance()->thread());
    QCOMPARE(created->parent(), helper());
    QCOMPARE(helper()->zConfigObject(appId, Name, QString()), created);

    // Its change handler and its file watch work on this thread.
    QObject watcher;
    helper()->bind(appId, Name, QString(), &watcher, "first", &recordFirst);
    helper()->setConfig(appId, Name, QString(), "first", "changed");
    // The callback has already run when setConfig() returns; no event loop is needed for a change
    // made through the helper.
    QCOMPARE(describe(s_calls), describe("first", "first", "changed", &watcher));
    QVERIFY(replaceAdministratorFile(appId, R"({"first": "changed on disk"})"));
    // A change on disk arrives through the event loop, so this processes events and checks again
    // until the second call appears or the time runs out.
    QTRY_COMPARE(s_calls.size(), size_t(2));
    QCOMPARE(describe(s_calls).last(), describe("first", "first", "changed on disk", &watcher).first());
}

void TestZConfigHelper::getConfig_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("declared") << "first" << QVariant("caller's") << QVariant("first default");
    // The type of the caller's default has no influence: the declared int 2 comes back, not a
    // string.
    QTest::newRow("declared, caller's default of another type") << "second" << QVariant("two") << QVariant(2);
    QTest::newRow("declared, no caller's default") << "second" << QVariant() << QVariant(2);
    QTest::newRow("not declared") << "third" << QVariant("caller's") << QVariant("caller's");
    QTest::newRow("not declared, no caller's default") << "third" << QVariant() << QVariant();
    // Keys are compared with regard to case, so "First" counts as not declared and the caller's 7
    // is returned.
    QTest::newRow("case differs") << "First" << QVariant(7) << QVariant(7);
    QTest::newRow("empty key") << "" << QVariant(true) << QVariant(true);
}

void TestZConfigHelper::getConfig()
{
    QFETCH(QString, key);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, expected);

    const QString appId = QStringLiteral("org.example.get");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    // Opened before the log starts, so that the log covers the lookup alone.
    QVERIFY(helper()->zConfigObject(appId, Name, QString()));
    MessageLog log;

    const QVariant value = helper()->getConfig(appId, Name, QString(), key, defaultValue);
    QCOMPARE(value, expected);
    // Variants of different types can compare equal, such as an int and a double with the same
    // value, so the type is checked separately.
    QCOMPARE(value.userType(), expected.userType());
    // Reading an undeclared key is silent, unlike writing one, for which setConfig() logs a
    // warning.
    QVERIFY(log.defaultCategory().isEmpty());
}

void TestZConfigHelper::setConfig_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QByteArray>("administratorFile"); // null: not written

    // The expected file content is written without white space, because setConfig() strips it
    // before comparing. A value with a space in it could not be used in this table.
    QTest::newRow("declared") << "org.example.set.declared"
                              << "first" << QVariant("written") << QStringList()
                              << QByteArray(R"({"first":"written"})");
    // The value must reach the file as a JSON number and not as a quoted string.
    QTest::newRow("declared int") << "org.example.set.int"
                                  << "second" << QVariant(44) << QStringList()
                                  << QByteArray(R"({"second":44})");
    QTest::newRow("not declared")
        << "org.example.set.undeclared"
        << "third" << QVariant("lost")
        << QStringList { R"(Set config failed, zconfig does not contain key:  "third")" } << QByteArray();
    QTest::newRow("case differs")
        << "org.example.set.case"
        << "FIRST" << QVariant("lost")
        << QStringList { R"(Set config failed, zconfig does not contain key:  "FIRST")" } << QByteArray();
    // The ending ".missing" of the app id tells setConfig() to write no declaration. Opening the
    // configuration fails first and the write second, which gives two warnings in this order.
    QTest::newRow("no configuration")
        << "org.example.set.missing"
        << "first" << QVariant("lost")
        << QStringList { QStringLiteral(
                             R"(Create zconfig failed, app id:  "org.example.set.missing" , name:  "%1" , subpath:  "")")
                             .arg(Name),
                         "Set config failed, zconfig object is null" }
        << QByteArray();
}

void TestZConfigHelper::setConfig()
{
    QFETCH(QString, appId);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QStringList, warnings);
    QFETCH(QByteArray, administratorFile);

    if (!appId.endsWith(QLatin1String(".missing")))
        QVERIFY(!declare(appId, TwoKeys).isEmpty());
    MessageLog log;

    helper()->setConfig(appId, Name, QString(), key, value);
    QCOMPARE(log.lines(QtWarningMsg), warnings);

    QFile file(adminPath(appId));
    // A refused write must not leave even an empty file behind. The test is for null, not for
    // empty, since null is the table's mark for no file.
    QCOMPARE(file.exists(), !administratorFile.isNull());
    if (administratorFile.isNull())
        return;
    QVERIFY(file.open(QIODevice::ReadOnly));
    // simplified() reduces line breaks and runs of white space to single spaces, and replace()
    // then removes those, so the layout of the JSON does not matter.
    QCOMPARE(file.readAll().simplified().replace(" ", ""), administratorFile);
    QCOMPARE(helper()->getConfig(appId, Name, QString(), key, QVariant()), value);
}

void TestZConfigHelper::encodedPath_data()
{
    QTest::addColumn<QString>("appId"); // of the configuration declared for the row
    QTest::addColumn<QString>("subpath");
    QTest::addColumn<QString>("encodedPath");
    QTest::addColumn<int>("fields"); // 3: valid

    // Splits at its two commas into three fields: the app id, the name and an empty subpath. The
    // last comma is required even without a subpath.
    const QString valid = "org.example.encoded," + Name + ",";
    QTest::newRow("ends in its second comma") << "org.example.encoded"
                                              << "" << valid << 3;
    QTest::newRow("with subpath") << "org.example.encoded.sub"
                                  << "inner"
                                  << "org.example.encoded.sub," + Name + ",inner" << 3;
    QTest::newRow("one comma") << "org.example.encoded.two"
                               << ""
                               << "org.example.encoded.two," + Name << 2;
    // The fourth field makes the path invalid although it is empty; surplus fields are not
    // ignored.
    QTest::newRow("three commas") << "org.example.encoded.four"
                                  << ""
                                  << "org.example.encoded.four," + Name + ",," << 4;
    QTest::newRow("no comma") << "org.example.encoded.one"
                              << ""
                              << "org.example.encoded.one" << 1;
    // An empty text still counts as one field, not as none.
    QTest::newRow("empty") << "org.example.encoded.empty"
                           << ""
                           << "" << 1;
}

void TestZConfigHelper::encodedPath()
{
    QFETCH(QString, appId);
    QFETCH(QString, subpath);
    QFETCH(QString, encodedPath);
    QFETCH(int, fields);

    // Declared for the invalid rows too, so that a failure there can come from the encoded path
    // alone and not from an absent declaration.
    QVERIFY(!declare(appId, TwoKeys, subpath).isEmpty());
    const bool valid = fields == 3;
    QObject watcher;
    MessageLog log;

    QCOMPARE(helper()->getConfig(encodedPath, "first", "caller's"),
             QVariant(valid ? "first default" : "caller's"));
    helper()->bind(encodedPath, &watcher, "first", &recordFirst);
    helper()->setConfig(encodedPath, "first", "set through the encoded path");

    const QString quoted = QLatin1Char('"') + encodedPath + QLatin1Char('"');
    // An invalid path gives one warning each for the get, the bind and the set, in that order. The
    // bind's warning also reports the number of fields, for example 2 for a path with a single
    // comma.
    const QStringList expectedWarnings = valid
        ? QStringList()
        : QStringList {
              "Get config failed, encoded path is invalid: " + quoted,
              "Encoded path is invalid, encoded path:  " + quoted + " , size:  " + QString::number(fields),
              "Set config failed, encoded path is invalid: " + quoted,
          };
    QCOMPARE(log.lines(QtWarningMsg), expectedWarnings);

    // The encoded path names the same configuration as the long form.
    const QVariant stored = helper()->getConfig(appId, Name, subpath, "first", QVariant());
    if (valid) {
        QCOMPARE(stored, QVariant("set through the encoded path"));
        QCOMPARE(describe(s_calls), describe("first", "first", "set through the encoded path", &watcher));
        // The get, the bind, the set and the long-form read all used one object, so there was one
        // attempt.
        QCOMPARE(log.creationAttempts(appId), 1);
    } else {
        QCOMPARE(stored, QVariant("first default"));
        QVERIFY(s_calls.empty());
    }
    helper()->unBind(&watcher, QString());
}

void TestZConfigHelper::bindTwiceListsTheKeyOnce()
{
    const QString appId = QStringLiteral("org.example.twice");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    QObject watcher;

    helper()->bind(appId, Name, QString(), &watcher, "first", &recordFirst);
    helper()->bind(appId, Name, QString(), &watcher, "first", &recordSecond);
    helper()->setConfig(appId, Name, QString(), "first", "once");

    // One call, from the second function: binding the same object and key again replaces the
    // callback and does not add another.
    QCOMPARE(describe(s_calls), describe("second", "first", "once", &watcher));
}

void TestZConfigHelper::oneCallbackForTwoConfigurations()
{
    const QString appX = QStringLiteral("org.example.two.x");
    const QString appY = QStringLiteral("org.example.two.y");
    QVERIFY(!declare(appX, TwoKeys).isEmpty());
    QVERIFY(!declare(appY, TwoKeys).isEmpty());
    QObject watcher;

    helper()->bind(appX, Name, QString(), &watcher, "first", &recordFirst);
    // An object has one callback for all its configurations and keys. This bind therefore also
    // replaces recordFirst for the first configuration, and both changes below are reported by
    // recordSecond.
    helper()->bind(appY, Name, QString(), &watcher, "second", &recordSecond);
    helper()->setConfig(appX, Name, QString(), "first", "x changed");
    helper()->setConfig(appY, Name, QString(), "second", 20);

    QCOMPARE(
        describe(s_calls),
        describe({ { "second", "first", "x changed", &watcher }, { "second", "second", 20, &watcher } }));
}

void TestZConfigHelper::changeOfUnwatchedKeyCallsNothing()
{
    const QString appId = QStringLiteral("org.example.unwatched");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    QObject watcher;
    helper()->bind(appId, Name, QString(), &watcher, "first", &recordFirst);
    MessageLog log;

    helper()->setConfig(appId, Name, QString(), "second", 99);

    QVERIFY(s_calls.empty());
    // Shows that the write took effect, so the absence of calls is not due to a failed set.
    QCOMPARE(helper()->getConfig(appId, Name, QString(), "second", QVariant()), QVariant(99));
    QVERIFY(log.defaultCategory().isEmpty());
}

void TestZConfigHelper::callbacksRunInObjectOrder()
{
    const QString appId = QStringLiteral("org.example.order");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    std::vector<std::unique_ptr<QObject>> watchers;
    for (int i = 0; i < 5; ++i)
        watchers.push_back(std::make_unique<QObject>());
    // Bound in reverse order of creation; called in order of address.
    for (auto it = watchers.rbegin(); it != watchers.rend(); ++it)
        helper()->bind(appId, Name, QString(), it->get(), "first", &recordFirst);

    helper()->setConfig(appId, Name, QString(), "first", "all");

    std::vector<QObject*> expected;
    for (const auto& watcher : watchers)
        expected.push_back(watcher.get());
    // Objects created one after the other need not have rising addresses, so the expected order is
    // sorted and not taken from the order of creation.
    std::sort(expected.begin(), expected.end());
    std::vector<Call> expectedCalls;
    for (QObject* object : expected)
        expectedCalls.push_back({ "first", "first", "all", object });
    QCOMPARE(describe(s_calls), describe(expectedCalls));
}

void TestZConfigHelper::unBindOneKeyKeepsTheOther()
{
    const QString appId = QStringLiteral("org.example.unbind.one");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    QObject watcher;
    helper()->bind(appId, Name, QString(), &watcher, "first", &recordFirst);
    helper()->bind(appId, Name, QString(), &watcher, "second", &recordFirst);
    MessageLog log;

    // Removes one key and leaves the object bound to the other, so of the two changes below just
    // the one to "second" is reported.
    helper()->unBind(&watcher, "first");
    helper()->setConfig(appId, Name, QString(), "first", "not reported");
    helper()->setConfig(appId, Name, QString(), "second", 12);
    QCOMPARE(describe(s_calls), describe("first", "second", 12, &watcher));

    helper()->unBind(&watcher, "second");
    helper()->setConfig(appId, Name, QString(), "second", 13);
    // Still one: the change to 13 came after the last key was removed.
    QCOMPARE(s_calls.size(), size_t(1));

    QCOMPARE(log.lines(QtInfoMsg),
             (QStringList { unbindLine(&watcher, "first"), unbindLine(&watcher, "second") }));
    QVERIFY(log.lines(QtWarningMsg).isEmpty());
}

void TestZConfigHelper::unBindEmptyKeyRemovesEverything()
{
    const QString appX = QStringLiteral("org.example.unbind.all.x");
    const QString appY = QStringLiteral("org.example.unbind.all.y");
    QVERIFY(!declare(appX, TwoKeys).isEmpty());
    QVERIFY(!declare(appY, TwoKeys).isEmpty());
    QObject watcher;
    QObject other;
    helper()->bind(appX, Name, QString(), &watcher, "first", &recordFirst);
    helper()->bind(appX, Name, QString(), &watcher, "second", &recordFirst);
    helper()->bind(appY, Name, QString(), &watcher, "first", &recordFirst);
    helper()->bind(appY, Name, QString(), &other, "first", &recordSecond);
    MessageLog log;

    // The empty key covers both keys and both configurations of this object. The other watcher of
    // the second configuration must stay bound.
    helper()->unBind(&watcher, QString());
    helper()->setConfig(appX, Name, QString(), "first", "x");
    helper()->setConfig(appX, Name, QString(), "second", 30);
    helper()->setConfig(appY, Name, QString(), "first", "y");

    QCOMPARE(describe(s_calls), describe("second", "first", "y", &other));
    // One line for the whole call, not one for each of the three binds it removed.
    QCOMPARE(log.lines(QtInfoMsg), QStringList { unbindLine(&watcher, QString()) });
    helper()->unBind(&other, QString());
}

void TestZConfigHelper::destroyingBoundObjectUnbindsIt()
{
    const QString appX = QStringLiteral("org.example.destroyed.x");
    const QString appY = QStringLiteral("org.example.destroyed.y");
    QVERIFY(!declare(appX, TwoKeys).isEmpty());
    QVERIFY(!declare(appY, TwoKeys).isEmpty());
    auto* watcher = new QObject;
    // Three binds reach the connection step; the one on a missing
    // configuration does not.
    helper()->bind(appX, Name, QString(), watcher, "first", &recordFirst);
    helper()->bind(appX, Name, QString(), watcher, "first", &recordFirst);
    helper()->bind(appY, Name, QString(), watcher, "second", &recordFirst);
    helper()->bind("org.example.destroyed.missing", Name, QString(), watcher, "first", &recordFirst);
    // Built before the delete, since the text of the pointer cannot be formed from a destroyed
    // object.
    const QString line = unbindLine(watcher, QString());
    MessageLog log;

    delete watcher;
    // Each successful bind adds its own connection to the object's destruction, even a repeated
    // one: two for the first configuration and one for the second make three lines.
    QCOMPARE(log.lines(QtInfoMsg), (QStringList { line, line, line }));

    helper()->setConfig(appX, Name, QString(), "first", "after");
    helper()->setConfig(appY, Name, QString(), "second", 40);
    QVERIFY(s_calls.empty());
}

void TestZConfigHelper::nullObjects()
{
    const QString appId = QStringLiteral("org.example.null");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    MessageLog log;

    // Both forms of bind() have to return before they open the configuration.
    helper()->bind(appId, Name, QString(), nullptr, "first", &recordFirst);
    helper()->bind(appId + "," + Name + ",", nullptr, "first", &recordFirst);
    // Nothing was logged, and no configuration was opened for it.
    QVERIFY(log.defaultCategory().isEmpty());
    QCOMPARE(log.creationAttempts(appId), 0);

    // The unbind line is logged before the object is checked, so a null object gives an info line
    // followed by a warning.
    helper()->unBind(nullptr, "first");
    QCOMPARE(log.defaultCategory(),
             (QStringList { unbindLine(nullptr, "first"), "Unbinding object is null" }));
    QCOMPARE(log.lines(QtWarningMsg), QStringList { "Unbinding object is null" });
}

void TestZConfigHelper::bindFailures()
{
    const QString appId = QStringLiteral("org.example.bind.missing");
    QObject watcher;
    MessageLog log;

    // The failed creation is reported first and the failed bind after it, and both name the
    // subpath.
    helper()->bind(appId, Name, "inner", &watcher, "first", &recordFirst);
    QCOMPARE(log.lines(QtWarningMsg),
             (QStringList {
                 QStringLiteral(R"(Create zconfig failed, app id:  "%1" , name:  "%2" , subpath:  "inner")")
                     .arg(appId, Name),
                 QStringLiteral(
                     R"(Bind failed, zconfig is nullptr, app id:  "%1" , name:  "%2" , subpath:  "inner")")
                     .arg(appId, Name) }));

    // Nothing was bound: once the configuration exists, its changes call nothing.
    QVERIFY(!declare(appId, TwoKeys, "inner").isEmpty());
    // This set opens the configuration that the bind could not. A bind kept for later would make
    // the callback run now.
    helper()->setConfig(appId, Name, "inner", "first", "unseen");
    QVERIFY(s_calls.empty());
}

void TestZConfigHelper::callbacksMayUnbindOrDestroy()
{
    const QString appId = QStringLiteral("org.example.reentrant");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    QObject steady;
    // These two are on the heap because their callbacks or this test delete them. Callbacks run in
    // order of address, so it is not known which of the watchers comes first, and the helper has
    // to cope with removals at any position.
    auto* leaving = new QObject;
    auto* dying = new QObject;
    QObject silent;
    QPointer<QObject> dyingGuard(dying);
    helper()->bind(appId, Name, QString(), &steady, "first", &recordFirst);
    helper()->bind(appId, Name, QString(), leaving, "first", &unbindItself);
    helper()->bind(appId, Name, QString(), dying, "first", &destroyItself);
    // A null callback is skipped, not called.
    helper()->bind(appId, Name, QString(), &silent, "first", nullptr);

    helper()->setConfig(appId, Name, QString(), "first", "one");
    QVERIFY(!dyingGuard);
    // The steady, the leaving and the dying object were called once each. The calls are counted
    // and not described because one of them now holds a pointer to a deleted object.
    QCOMPARE(s_calls.size(), size_t(3));

    // Drops the dangling pointer before describe() is used below.
    s_calls.clear();
    helper()->setConfig(appId, Name, QString(), "first", "two");
    QCOMPARE(describe(s_calls), describe("first", "first", "two", &steady));
    helper()->unBind(&steady, QString());
    helper()->unBind(&silent, QString());
    delete leaving;
}

void TestZConfigHelper::changedAdministratorFileReachesCallback()
{
    const QString appId = QStringLiteral("org.example.admin.file");
    QVERIFY(!declare(appId, TwoKeys).isEmpty());
    QObject watcher;
    // Nothing exists under "etc" for this app id yet, neither the file nor its folder, so the
    // watch also has to notice a file that appears later.
    helper()->bind(appId + "," + Name + ",", &watcher, "second", &recordSecond);

    QVERIFY(replaceAdministratorFile(appId, R"({"second": 77})"));

    QTRY_COMPARE(s_calls.size(), size_t(1));
    QCOMPARE(describe(s_calls), describe("second", "second", 77, &watcher));
    QCOMPARE(helper()->getConfig(appId, Name, QString(), "second", QVariant()), QVariant(77));
}

void TestZConfigHelper::installedDeclarationsGiveBuiltInDefaults_data()
{
    QTest::addColumn<int>("appType");
    QTest::addColumn<QString>("appId");

    QTest::newRow("lock screen") << int(PluginModel::Lock) << QString(PvoConstants::LockAppId);
    QTest::newRow("greeter") << int(PluginModel::Greeter) << QString(PvoConstants::GreeterAppId);
}

void TestZConfigHelper::installedDeclarationsGiveBuiltInDefaults()
{
    QFETCH(int, appType);
    QFETCH(QString, appId);

    // The build tree holds the declarations as they are installed.
    const QByteArray dataDir = qgetenv("PVO_CONFIG_DATA_DIR");
    qputenv("PVO_CONFIG_DATA_DIR", QFile::encodeName(QStringLiteral(PVO_BINARY_DIR "/configs")));
    // A failed check returns from the test at once, so the environment and the global app type are
    // restored by a guard and not by lines at the end.
    auto restore = qScopeGuard([&dataDir] {
        qputenv("PVO_CONFIG_DATA_DIR", dataDir);
        PluginModel::ref().appType = PluginModel::Lock;
    });

    // Opened without the helper and owned here, to look at the declaration itself.
    const std::unique_ptr<ZConfig> direct(ZConfig::create(appId, PvoConstants::ConfigName, QString()));
    QVERIFY(direct);
    // The whole list is compared, in order, so an additional key in the installed declaration
    // fails here too.
    QCOMPARE(direct->keyList(),
             (QStringList { PvoConstants::CheckResultUrlKey, PvoConstants::QrcodeUrlKey }));

    PluginModel::ref().appType = appType;
    QCOMPARE(PluginModel::ref().getZConfigAppId(), appId);
    // getConfig() would return this if the key were not declared. Passing the built-in default
    // instead would hide such a failure, as both give the same text.
    const QString sentinel = QStringLiteral("not from the declaration");
    QCOMPARE(helper()
                 ->getConfig(PluginModel::ref().getZConfigAppId(), PvoConstants::ConfigName, QString(),
                             PvoConstants::QrcodeUrlKey, sentinel)
                 .toString(),
             QString(PvoConstants::DefaultQrcodeUrl));
    QCOMPARE(helper()
                 ->getConfig(PluginModel::ref().getZConfigAppId(), PvoConstants::ConfigName, QString(),
                             PvoConstants::CheckResultUrlKey, sentinel)
                 .toString(),
             QString(PvoConstants::DefaultCheckResultUrl));
    QVERIFY(QString(PvoConstants::DefaultQrcodeUrl).endsWith("/view/client/unlock-os/wechat"));
    QVERIFY(QString(PvoConstants::DefaultCheckResultUrl).endsWith("/api/oauth/platform/local/login/check"));
}

void TestZConfigHelper::changedValueIsReadAtNextUse()
{
    const QByteArray dataDir = qgetenv("PVO_CONFIG_DATA_DIR");
    qputenv("PVO_CONFIG_DATA_DIR", QFile::encodeName(QStringLiteral(PVO_BINARY_DIR "/configs")));
    auto restore = qScopeGuard([&dataDir] {
        qputenv("PVO_CONFIG_DATA_DIR", dataDir);
    });

    const QString appId = PvoConstants::LockAppId;
    // Asks the helper anew on each call and keeps no value, which is what lets the check at the
    // end see the change.
    auto read = [appId] {
        return helper()
            ->getConfig(appId, PvoConstants::ConfigName, QString(), PvoConstants::QrcodeUrlKey, QVariant())
            .toString();
    };
    QCOMPARE(read(), QString(PvoConstants::DefaultQrcodeUrl));

    const QString path
        = m_root.filePath(QStringLiteral("etc/%1/%2.json").arg(appId, PvoConstants::ConfigName));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("{\"qrcodeUrl\": \"https://127.0.0.1:8443/view/client/unlock-os/wechat\"}") > 0);
    // Closing writes out the buffered content, which must be on disk before the wait below begins.
    file.close();

    // read() is evaluated again on each try while events are processed, so the helper can take in
    // the new file in between.
    QTRY_COMPARE(read(), QStringLiteral("https://127.0.0.1:8443/view/client/unlock-os/wechat"));
}

// Creates a QCoreApplication without a graphical session. The tests need it for the application's
// thread and for the event loop that delivers file changes.
QTEST_GUILESS_MAIN(TestZConfigHelper)
#include "tst_zconfig_helper.moc"
