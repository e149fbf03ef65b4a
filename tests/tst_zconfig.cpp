// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "zconfig.h"

#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <limits>
#include <memory>

using Zek::Core::ZConfig;

namespace {

// These two names fill both folder schemes: dataPath() and adminPath() build file paths from them
// and open() passes them to ZConfig::create, so a file written by a test lies where the
// configuration looks for it.
const QString AppId = QStringLiteral("org.example.app");
const QString Name = QStringLiteral("org.example.settings");

// Four keys, one of each type, with defaults that no test writes as a new value.
const QByteArray FourKeys = R"({"keys": {
    "text":  {"type": "string", "default": "plain"},
    "flag":  {"type": "bool",   "default": false},
    "count": {"type": "int",    "default": 3},
    "ratio": {"type": "double", "default": 0.5}
}})";

// The defaults are capital letters while the tests store lower-case or numbered values such as
// "a1", so a bare "A" in a result shows that the default applied.
const QByteArray ThreeStrings = R"({"keys": {
    "a": {"type": "string", "default": "A"},
    "b": {"type": "string", "default": "B"},
    "c": {"type": "string", "default": "C"}
}})";

// Writes in place: an existing file is truncated and refilled, so it stays the same file under its
// name, unlike after replaceFile(). Missing parent folders are created first. Empty content leaves
// a file of zero bytes and counts as success, since write() then returns 0 and the size is 0.
bool writeFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// What a careful tool does: write beside the file, then rename over it.
bool replaceFile(const QString& path, const QByteArray& content)
{
    // The temporary lies in the same folder as the target, because a rename cannot cross file
    // systems.
    const QString temporary = path + QStringLiteral(".new");
    // std::rename is used because QFile::rename refuses to replace an existing file. The && leaves
    // the target untouched when the temporary could not be written.
    return writeFile(temporary, content)
        && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

// A file that is missing, malformed or not an object gives an empty object, so comparing the
// result with a non-empty object fails instead of crashing.
QJsonObject readJsonObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Takes the first argument of each recorded signal, the key, in order of emission. A key that was
// signalled twice appears twice, which is how tests notice duplicate reports.
QStringList spiedKeys(const QSignalSpy& spy)
{
    QStringList keys;
    for (const QList<QVariant>& arguments : spy)
        keys.append(arguments.at(0).toString());
    return keys;
}

// Hidden and system entries are listed too, so a leftover temporary file with a leading dot cannot
// go unnoticed. A folder that does not exist gives an empty list.
QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

} // namespace

// Exercises ZConfig against real files in a temporary folder, with a "data" tree for declarations
// and an "etc" tree for administrator values. init() points ZConfig at both trees through
// environment variables before a test opens anything. A typical test writes a declaration, perhaps
// an administrator file, registers the warnings it expects, calls open(), then changes values
// through setValue() or behind the object's back and compares values, signals and files. Changes
// from outside arrive through the event loop, so those checks wait with QTRY_COMPARE, while the
// effects of setValue() are checked directly.
class TestZConfig : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function, and for data-driven tests
    // around every row, so no row sees the files of another.
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the test of the same name by that suffix alone.
    // Renaming one without the other leaves the test without its rows, and QFETCH then fails.
    void create_data();
    void create();
    void skipsKeysWhoseDefaultDoesNotMatch();
    void subpathAddsFolder();
    void refusesUnsafeTriples_data();
    void refusesUnsafeTriples();
    void administratorValueTakesPrecedence_data();
    void administratorValueTakesPrecedence();
    void unusableAdministratorFileLeavesDefaults_data();
    void unusableAdministratorFileLeavesDefaults();
    void brokenFileNamesItsPlace_data();
    void brokenFileNamesItsPlace();
    void brokenFileIsReportedOncePerChange();
    void brokenDeclarationIsReportedOncePerChange();
    void setValueConvertsAndWritesAtomically_data();
    void setValueConvertsAndWritesAtomically();
    void setValueKeepsTheRestOfTheAdministratorFile();
    void setValueRefusesUndeclaredKeysAndUnreadableFiles();
    void setValueThatCannotBeWritten_data();
    void setValueThatCannotBeWritten();
    void ownWriteIsNotReportedTwice();
    void externalChangeEmitsChangedKeys_data();
    void externalChangeEmitsChangedKeys();
    void watchIsRearmedAfterEveryChange();

private:
    QString dataPath(const QString& subpath = QString()) const;
    QString adminPath(const QString& subpath = QString()) const;
    // Returns null when ZConfig::create refuses. Files and expected warnings must be in place
    // before the call, because both are dealt with while opening.
    std::unique_ptr<ZConfig> open(const QString& subpath = QString());

    // Set only while a test runs: init() fills it and cleanup() empties it. The path helpers
    // dereference it, so they cannot be called outside that span.
    std::unique_ptr<QTemporaryDir> m_root;
};

// Only the root folder exists afterwards. Neither "data" nor "etc" is created here, so a test
// starts without a declaration and without an administrator file. If a check fails here, Qt Test
// does not run the test itself.
void TestZConfig::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The variables are process-wide and outlive the test, so each run must set them again to its
    // own root. encodeName() gives the path the byte form that the file system uses.
    qputenv("PVO_CONFIG_DATA_DIR", QFile::encodeName(m_root->filePath(QStringLiteral("data"))));
    qputenv("PVO_CONFIG_SYSCONF_DIR", QFile::encodeName(m_root->filePath(QStringLiteral("etc"))));
}

void TestZConfig::cleanup()
{
    // Destroying the QTemporaryDir deletes the whole tree. The configurations are locals of the
    // test functions and are gone by then.
    m_root.reset();
}

// With the subpath "screen/left" this gives
// data/org.example.app/screen/left/org.example.settings.json below the root; with an empty one the
// file lies directly in the application's folder.
QString TestZConfig::dataPath(const QString& subpath) const
{
    const QString folder = subpath.isEmpty() ? AppId : AppId + QLatin1Char('/') + subpath;
    // Passing both values to one arg() call substitutes them in a single pass, so a percent sign
    // inside the folder would not be taken for a placeholder.
    return m_root->filePath(QStringLiteral("data/%1/%2.json").arg(folder, Name));
}

// Mirrors dataPath() under "etc": the administrator file has the same relative path as the
// declaration it overrides.
QString TestZConfig::adminPath(const QString& subpath) const
{
    const QString folder = subpath.isEmpty() ? AppId : AppId + QLatin1Char('/') + subpath;
    return m_root->filePath(QStringLiteral("etc/%1/%2.json").arg(folder, Name));
}

std::unique_ptr<ZConfig> TestZConfig::open(const QString& subpath)
{
    // create() hands over a raw pointer that the caller owns. The unique_ptr deletes it when the
    // test returns, also when a failed check returns early.
    return std::unique_ptr<ZConfig>(ZConfig::create(AppId, Name, subpath));
}

void TestZConfig::create_data()
{
    // Separates a missing file from an empty one, since the declaration bytes are empty in both
    // rows but the expected warnings differ.
    QTest::addColumn<bool>("declared");
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QStringList>("keys");
    // Doubles as the verdict: an empty text means that opening must succeed, any other text that
    // it must return null with this warning.
    QTest::addColumn<QString>("warning");

    // The expected keys are in alphabetical order, although FourKeys declares text, flag, count,
    // ratio.
    QTest::newRow("declared") << true << FourKeys << QStringList { "count", "flag", "ratio", "text" }
                              << QString();
    // An empty "keys" object is a valid declaration without keys, and an unrelated member beside
    // it is tolerated. The rows below, where "keys" is absent or a list, are refused.
    QTest::newRow("no keys at all") << true << QByteArray(R"({"keys": {}, "comment": "nothing yet"})")
                                    << QStringList() << QString();
    QTest::newRow("missing") << false << QByteArray() << QStringList() << "Configuration is not declared:";
    QTest::newRow("malformed") << true << QByteArray(R"({"keys": {"a": )") << QStringList()
                               << "Malformed configuration declaration:";
    // The file exists with zero bytes, so it is found and then fails to parse.
    QTest::newRow("empty file") << true << QByteArray() << QStringList()
                                << "Malformed configuration declaration:";
    QTest::newRow("array") << true << QByteArray(R"([{"keys": {}}])") << QStringList()
                           << "Configuration declaration has no \"keys\" object:";
    QTest::newRow("no keys member") << true << QByteArray(R"({"a": {"type": "string", "default": "x"}})")
                                    << QStringList() << "Configuration declaration has no \"keys\" object:";
    QTest::newRow("keys is a list") << true << QByteArray(R"({"keys": ["a"]})") << QStringList()
                                    << "Configuration declaration has no \"keys\" object:";
}

void TestZConfig::create()
{
    QFETCH(bool, declared);
    QFETCH(QByteArray, declaration);
    QFETCH(QStringList, keys);
    QFETCH(QString, warning);

    if (declared)
        QVERIFY(writeFile(dataPath(), declaration));
    // An expected message has to be registered before it is logged, and the test fails if it never
    // arrives. Escaping makes the text match literally, and the anchor ties it to the start,
    // leaving the path that follows open.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));

    const auto config = open();
    // Null and a warning go together: a row that expects one must also get the other.
    QCOMPARE(bool(config), warning.isEmpty());
    if (!config)
        return;
    QCOMPARE(config->keyList(), keys);
    QCOMPARE(config->appId(), AppId);
    QCOMPARE(config->name(), Name);
    QCOMPARE(config->declarationPath(), dataPath());
    QCOMPARE(config->administratorPath(), adminPath());
}

// One bad declaration entry costs only that key. Of the ten keys here only "text" has a default of
// its declared type, so nine are skipped and the configuration still opens.
void TestZConfig::skipsKeysWhoseDefaultDoesNotMatch()
{
    QVERIFY(writeFile(dataPath(), R"({"keys": {
        "text":       {"type": "string", "default": "plain"},
        "number":     {"type": "string", "default": 5},
        "flag":       {"type": "bool",   "default": "true"},
        "half":       {"type": "int",    "default": 2.5},
        "huge":       {"type": "int",    "default": 3000000000},
        "ratio":      {"type": "double", "default": "0.5"},
        "nodefault":  {"type": "string"},
        "untyped":    {"default": "x"},
        "strange":    {"type": "colour", "default": "red"},
        "notobject":  "plain"
    }})"));
    // The pattern leaves out the key and the reason, so the nine warnings may come in any order.
    const QRegularExpression skipped("^Skipping a declared key");
    // One registration absorbs one message, hence one for each of the nine skipped keys. A change
    // to the number of bad entries above has to change this bound too.
    for (int i = 0; i < 9; ++i)
        QTest::ignoreMessage(QtWarningMsg, skipped);

    const auto config = open();
    QVERIFY(config);
    // "huge" is gone as well: 3000000000 is a whole number, but above the int maximum of
    // 2147483647.
    QCOMPARE(config->keyList(), QStringList { "text" });
    QCOMPARE(config->value("text"), QVariant("plain"));
    // A skipped key behaves like an undeclared one, so the caller's fallback comes back. 42
    // differs from the declared 5, which shows that the bad default was not kept.
    QCOMPARE(config->value("number", 42), QVariant(42));
}

void TestZConfig::subpathAddsFolder()
{
    // Two levels, so that a separator inside a subpath is covered as well as the extra folder.
    const QString subpath = QStringLiteral("screen/left");
    QVERIFY(writeFile(dataPath(subpath), ThreeStrings));
    QVERIFY(writeFile(adminPath(subpath), R"({"a": "from the subfolder"})"));
    // The same file without the subpath belongs to another configuration.
    QVERIFY(writeFile(adminPath(), R"({"a": "from the app folder"})"));

    const auto config = open(subpath);
    QVERIFY(config);
    QCOMPARE(config->declarationPath(), dataPath(subpath));
    QCOMPARE(config->administratorPath(), adminPath(subpath));
    QCOMPARE(config->value("a"), QVariant("from the subfolder"));

    // Without the subpath there is an administrator file but no declaration. That is not enough:
    // the declaration decides whether a configuration exists.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Configuration is not declared:"));
    QVERIFY(!open());
}

// Each row names a triple and the place it would lead to if joined without checks. For the subpath
// "inner/../../.." the walk goes from data/org.example.app/inner up three folders to the root, so
// the declaration is planted there.
void TestZConfig::refusesUnsafeTriples_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subpath");
    // Where a declaration would be found if the triple were used as it stands,
    // relative to the temporary folder that holds the data root "data".
    QTest::addColumn<QString>("reachable");

    // An empty id would drop one folder level and make the data root itself the application's
    // folder.
    QTest::newRow("empty app id") << "" << Name << ""
                                  << "data/" + Name + ".json";
    QTest::newRow("app id ..") << ".." << Name << "" << Name + ".json";
    QTest::newRow("app id with separator") << AppId + "/inner" << Name << ""
                                           << "data/" + AppId + "/inner/" + Name + ".json";
    QTest::newRow("app id climbing") << "../outside" << Name << ""
                                     << "outside/" + Name + ".json";
    QTest::newRow("empty name") << AppId << ""
                                << ""
                                << "data/" + AppId + "/.json";
    // The suffix is appended to the name, so ".." would become the file "...json", which does not
    // climb. It is refused all the same.
    QTest::newRow("name ..") << AppId << ".."
                             << ""
                             << "data/" + AppId + "/...json";
    QTest::newRow("name with separator") << AppId << "inner/" + Name << ""
                                         << "data/" + AppId + "/inner/" + Name + ".json";
    QTest::newRow("name climbing") << AppId << "../../" + Name << "" << Name + ".json";
    QTest::newRow("absolute subpath") << AppId << Name << "/inner"
                                      << "data/" + AppId + "/inner/" + Name + ".json";
    QTest::newRow("subpath ..") << AppId << Name << ".."
                                << "data/" + Name + ".json";
    QTest::newRow("subpath climbing") << AppId << Name << "inner/../../.." << Name + ".json";
    // This one resolves to the application's own folder and never leaves it. It is refused as
    // well, so the rule concerns the presence of ".." and not just where the path ends up.
    QTest::newRow("subpath ending in ..") << AppId << Name << "inner/.."
                                          << "data/" + AppId + "/" + Name + ".json";
}

void TestZConfig::refusesUnsafeTriples()
{
    QFETCH(QString, appId);
    QFETCH(QString, name);
    QFETCH(QString, subpath);
    QFETCH(QString, reachable);

    // A valid declaration waits at the reachable place. Without it a null result could simply mean
    // that nothing was found there.
    QVERIFY(writeFile(m_root->filePath(reachable), FourKeys));
    // The prefix distinguishes the refusal from "Configuration is not declared", which would also
    // go with a null result.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Refusing a configuration that would lie outside the configuration"));
    // Calls create() directly because open() always passes AppId and Name.
    const std::unique_ptr<ZConfig> config(ZConfig::create(appId, name, subpath));
    QVERIFY(!config);
}

void TestZConfig::administratorValueTakesPrecedence_data()
{
    // Null stands for no administrator file.
    QTest::addColumn<QByteArray>("administrator");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    // True when reading the file must log a type warning, which need not concern the key being
    // looked up.
    QTest::addColumn<bool>("mismatch");

    QTest::newRow("no file, string") << QByteArray() << "text" << QVariant("plain") << false;
    QTest::newRow("no file, bool") << QByteArray() << "flag" << QVariant(false) << false;
    QTest::newRow("no file, int") << QByteArray() << "count" << QVariant(3) << false;
    QTest::newRow("no file, double") << QByteArray() << "ratio" << QVariant(0.5) << false;
    QTest::newRow("other key set") << QByteArray(R"({"count": 9})") << "text" << QVariant("plain") << false;
    QTest::newRow("string") << QByteArray(R"({"text": "admin"})") << "text" << QVariant("admin") << false;
    QTest::newRow("empty string") << QByteArray(R"({"text": ""})") << "text" << QVariant("") << false;
    QTest::newRow("bool") << QByteArray(R"({"flag": true})") << "flag" << QVariant(true) << false;
    QTest::newRow("int") << QByteArray(R"({"count": -7})") << "count" << QVariant(-7) << false;
    // JSON has a single number type, so what counts for an int is the value: 8.0 has no fraction
    // and is accepted, while 1.5 below is not.
    QTest::newRow("int written as 8.0") << QByteArray(R"({"count": 8.0})") << "count" << QVariant(8) << false;
    QTest::newRow("double") << QByteArray(R"({"ratio": 2.25})") << "ratio" << QVariant(2.25) << false;
    // The expected value is a double, so a whole number in the file must still come back with the
    // declared type.
    QTest::newRow("double written as 2")
        << QByteArray(R"({"ratio": 2})") << "ratio" << QVariant(2.0) << false;
    QTest::newRow("string given a number")
        << QByteArray(R"({"text": 5})") << "text" << QVariant("plain") << true;
    QTest::newRow("bool given a string")
        << QByteArray(R"({"flag": "true"})") << "flag" << QVariant(false) << true;
    QTest::newRow("int given a fraction")
        << QByteArray(R"({"count": 1.5})") << "count" << QVariant(3) << true;
    QTest::newRow("int out of range")
        << QByteArray(R"({"count": 3000000000})") << "count" << QVariant(3) << true;
    QTest::newRow("double given null")
        << QByteArray(R"({"ratio": null})") << "ratio" << QVariant(0.5) << true;
    // The number for "text" is ignored with a warning, yet "count" from the same file is used. The
    // warning is expected although only "count" is asked for, so it comes from reading the file
    // and not from the lookup.
    QTest::newRow("mismatch leaves the others")
        << QByteArray(R"({"text": 5, "count": 11})") << "count" << QVariant(11) << true;
}

void TestZConfig::administratorValueTakesPrecedence()
{
    QFETCH(QByteArray, administrator);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QFETCH(bool, mismatch);

    QVERIFY(writeFile(dataPath(), FourKeys));
    if (!administrator.isNull())
        QVERIFY(writeFile(adminPath(), administrator));
    if (mismatch)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Ignoring an administrator value that is not a"));

    const auto config = open();
    QVERIFY(config);
    // The fallback matches no expected value, so it would show up if a declared key were treated
    // as unknown.
    const QVariant value = config->value(key, QStringLiteral("fallback"));
    QCOMPARE(value, expected);
    // QVariant compares numbers by value, so an int 2 equals a double 2.0 and the comparison above
    // would not notice a wrong type.
    QCOMPARE(value.userType(), expected.userType());
}

void TestZConfig::unusableAdministratorFileLeavesDefaults_data()
{
    QTest::addColumn<QByteArray>("administrator");
    QTest::addColumn<QString>("warning");

    QTest::newRow("malformed") << QByteArray(R"({"text": "admin")")
                               << "Malformed administrator configuration, the packaged defaults apply:";
    // QByteArray("") is empty but not null, so a file of zero bytes is written. The null array of
    // the "folder" row selects the other branch of the test.
    QTest::newRow("empty") << QByteArray("")
                           << "Malformed administrator configuration, the packaged defaults apply:";
    QTest::newRow("array")
        << QByteArray(R"([{"text": "admin"}])")
        << "Administrator configuration is not a JSON object, the packaged defaults apply:";
    QTest::newRow("folder") << QByteArray()
                            << "Administrator configuration is not a file, the packaged defaults apply:";
}

void TestZConfig::unusableAdministratorFileLeavesDefaults()
{
    QFETCH(QByteArray, administrator);
    QFETCH(QString, warning);

    QVERIFY(writeFile(dataPath(), FourKeys));
    // Creates a folder whose name is the full file name, so the path exists but cannot be read as
    // a file.
    if (administrator.isNull())
        QVERIFY(QDir().mkpath(adminPath()));
    else
        QVERIFY(writeFile(adminPath(), administrator));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));

    const auto config = open();
    QVERIFY(config);
    // Opening still succeeds. The whole administrator file is disregarded, including the readable
    // start of the malformed one, so "text" is "plain" and not "admin".
    QCOMPARE(config->value("text"), QVariant("plain"));
    QCOMPARE(config->value("count"), QVariant(3));
}

void TestZConfig::brokenFileNamesItsPlace_data()
{
    QTest::addColumn<QByteArray>("administrator");
    QTest::addColumn<QString>("place"); // line, column and Qt's description

    QTest::newRow("unterminated object")
        << QByteArray("{\n  \"text\": \"admin\"\n") << "line 3, column 1: unterminated object";
    QTest::newRow("missing comma") << QByteArray("{\n  \"text\": \"a\"\n  \"count\": 4\n}\n")
                                   << "line 3, column 4: unterminated object";
    QTest::newRow("trailing comma") << QByteArray("{\"text\": \"a\",\n}")
                                    << "line 2, column 2: object is missing after a comma";
    // The tab counts as one column, so the single quote is in column 2 and the report says 3.
    QTest::newRow("single quotes") << QByteArray("{\n\t'text': 'a'}")
                                   << "line 2, column 3: unterminated object";
    // Columns count characters, not bytes.
    QTest::newRow("after non-ASCII text") << QByteArray("{\"text\": \"\xe7\x99\xbb\xe5\xbd\x95\" \"x\"}")
                                          << "line 1, column 16: unterminated object";
    QTest::newRow("empty") << QByteArray("") << "line 1, column 1: illegal value";
    QTest::newRow("Windows line ends") << QByteArray("{\r\n\"text\": \"a\",\r\n\"count\": }\r\n")
                                       << "line 3, column 11: object is missing after a comma";
}

void TestZConfig::brokenFileNamesItsPlace()
{
    QFETCH(QByteArray, administrator);
    QFETCH(QString, place);

    QVERIFY(writeFile(dataPath(), FourKeys));
    QVERIFY(writeFile(adminPath(), administrator));
    // Built in full, path included, because ignoreMessage() with a plain string requires the whole
    // message to match, not just its start.
    const QString warning
        = "Malformed administrator configuration, the packaged defaults apply: " + adminPath() + ": " + place;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

    const auto config = open();
    QVERIFY(config);
    // The object keeps the same place text for its callers, without the path. With the file
    // disregarded, the source of a value is the declaration.
    QCOMPARE(config->administratorProblem(), place);
    QCOMPARE(config->value("text"), QVariant("plain"));
    QCOMPARE(config->valueSource("text"), dataPath());
}

void TestZConfig::brokenFileIsReportedOncePerChange()
{
    const QString warning = QStringLiteral("Malformed administrator configuration");
    QVERIFY(writeFile(dataPath(), ThreeStrings));
    const QByteArray broken = "{\"a\": \"1\"";
    QVERIFY(writeFile(adminPath(), broken));

    // The capture starts before open(), since the first of the counted warnings is logged while
    // opening.
    PvoTest::LogCapture log(false);
    const auto config = open();
    QVERIFY(config);
    QCOMPARE(log.count("zek.core.config", QtWarningMsg, warning, PvoTest::LogCapture::Match::Prefix), 1);
    QSignalSpy spy(config.get(), &ZConfig::valueChanged);

    // Activity in the folder rereads the file; an unchanged file is not news.
    const QString neighbour = QFileInfo(adminPath()).absolutePath() + "/other.json";
    // The neighbour's content differs each time while the configuration's own file stays
    // untouched, so these writes cause activity in the folder only.
    for (int i = 0; i < 3; ++i)
        QVERIFY(writeFile(neighbour, QByteArray::number(i)));
    // Rewriting the same bytes touches the file itself, but the content is no different from what
    // was already reported.
    QVERIFY(writeFile(adminPath(), broken));
    // An absence has no signal to wait for: give the rereads (50 ms after the
    // last notification) ample time.
    QTest::qWait(500);
    QCOMPARE(log.count("zek.core.config", QtWarningMsg, warning, PvoTest::LogCapture::Match::Prefix), 1);

    // A different break is.
    QVERIFY(writeFile(adminPath(), "{\"a\": }"));
    QTRY_COMPARE(log.count("zek.core.config", QtWarningMsg, warning, PvoTest::LogCapture::Match::Prefix), 2);
    // In this text the brace is the seventh character, so the parser stops at column 8. This
    // proves that the new warning describes the new content.
    QVERIFY2(log.messages("zek.core.config")
                 .last()
                 .endsWith(": line 1, column 8: object is missing after a comma"),
             qPrintable(log.dump()));

    // Mended, then broken again as at first: reported again.
    QVERIFY(writeFile(adminPath(), "{\"a\": \"2\"}"));
    // Waiting for the mended value matters: if the file were broken again at once, both writes
    // could fall into one reread and the object would never see the good state.
    QTRY_COMPARE(config->value("a"), QVariant("2"));
    QVERIFY(config->administratorProblem().isEmpty());
    QCOMPARE(config->valueSource("a"), adminPath());
    QVERIFY(writeFile(adminPath(), broken));
    QTRY_COMPARE(log.count("zek.core.config", QtWarningMsg, warning, PvoTest::LogCapture::Match::Prefix), 3);
    // The value returns to the default instead of staying at the last good "2".
    QCOMPARE(config->value("a"), QVariant("A"));
    // Counts without the prefix, so a warning of another kind in this category would also fail the
    // test.
    QCOMPARE(log.messages("zek.core.config", QtWarningMsg).size(), 3);
}

// Both failed opens return null, so no object survives to remember what was reported. The memory
// has to outlive the single configuration for the second open() to stay silent.
void TestZConfig::brokenDeclarationIsReportedOncePerChange()
{
    const QString warning = QStringLiteral("Malformed configuration declaration: ");
    // The comma after "string" is missing. On the second line the quote that opens "default" is
    // character 24, which gives the column 25 expected below.
    QVERIFY(writeFile(dataPath(), "{\"keys\": {\n\"a\": {\"type\": \"string\" \"default\": \"A\"}}}"));

    PvoTest::LogCapture log(false);
    QVERIFY(!open());
    QVERIFY(!open());
    QCOMPARE(log.messages("zek.core.config", QtWarningMsg),
             QStringList { warning + dataPath() + ": line 2, column 25: unterminated object" });

    // The closing braces are missing this time. Different content is reported anew, but again only
    // once for two attempts, bringing the total to 2.
    QVERIFY(writeFile(dataPath(), "{\"keys\": {\"a\": {\"type\": \"string\", \"default\": \"A\"}"));
    QVERIFY(!open());
    QVERIFY(!open());
    QCOMPARE(log.count("zek.core.config", QtWarningMsg, warning, PvoTest::LogCapture::Match::Prefix), 2);
}

void TestZConfig::setValueConvertsAndWritesAtomically_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored"); // invalid: refused

    // A default-constructed QVariant is invalid. It marks refusal in the "stored" column and also
    // serves as the input of the "string from nothing" row.
    const QVariant refused;
    QTest::newRow("string") << "text" << QVariant("new text") << QVariant("new text");
    QTest::newRow("string from bytes") << "text" << QVariant(QByteArray("bytes")) << QVariant("bytes");
    QTest::newRow("string from a number") << "text" << QVariant(42) << QVariant("42");
    QTest::newRow("string from nothing") << "text" << refused << refused;
    QTest::newRow("bool") << "flag" << QVariant(true) << QVariant(true);
    // Case does not matter for boolean text, but "yes" and the number 1 in the next rows are
    // refused, although QVariant itself would convert both to true.
    QTest::newRow("bool from text") << "flag" << QVariant("True") << QVariant(true);
    QTest::newRow("bool from other text") << "flag" << QVariant("yes") << refused;
    QTest::newRow("bool from a number") << "flag" << QVariant(1) << refused;
    QTest::newRow("int") << "count" << QVariant(-12) << QVariant(-12);
    QTest::newRow("int from unsigned") << "count" << QVariant(12u) << QVariant(12);
    // 2 to the power of 40 exceeds the int range. Cut down to 32 bits it would become 0, so a
    // plain cast would store a wrong value instead of refusing.
    QTest::newRow("int from long long") << "count" << QVariant(qlonglong(1) << 40) << refused;
    // Reinterpreted as signed, this value is -1, which fits an int. The range check must therefore
    // happen before any conversion to a signed type.
    QTest::newRow("int from large unsigned")
        << "count" << QVariant(std::numeric_limits<qulonglong>::max()) << refused;
    QTest::newRow("int from a whole double") << "count" << QVariant(4.0) << QVariant(4);
    QTest::newRow("int from a fraction") << "count" << QVariant(4.5) << refused;
    // Surrounding spaces are accepted, but the rest must be a number as a whole: "17a" in the next
    // row is refused, not read as 17.
    QTest::newRow("int from text") << "count" << QVariant(" 17 ") << QVariant(17);
    QTest::newRow("int from other text") << "count" << QVariant("17a") << refused;
    // QVariant would turn true into 1, so the refusal has to look at the type of the input.
    QTest::newRow("int from a bool") << "count" << QVariant(true) << refused;
    QTest::newRow("double") << "ratio" << QVariant(0.125) << QVariant(0.125);
    QTest::newRow("double from an int") << "ratio" << QVariant(2) << QVariant(2.0);
    QTest::newRow("double from text") << "ratio" << QVariant("1e-3") << QVariant(0.001);
    // JSON has no notation for NaN or infinity, so these doubles could not be written to the file
    // and read back.
    QTest::newRow("double not a number")
        << "ratio" << QVariant(std::numeric_limits<double>::quiet_NaN()) << refused;
    QTest::newRow("double infinite") << "ratio" << QVariant(std::numeric_limits<double>::infinity())
                                     << refused;
}

void TestZConfig::setValueConvertsAndWritesAtomically()
{
    QFETCH(QString, key);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);

    QVERIFY(writeFile(dataPath(), FourKeys));
    const auto config = open();
    QVERIFY(config);
    // Remembered so that a refusal can be shown to leave the current value alone.
    const QVariant before = config->value(key);
    QSignalSpy spy(config.get(), &ZConfig::valueChanged);

    if (!stored.isValid())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot set .* it does not convert to"));
    // The return value follows the same verdict as the table: true exactly when a stored value is
    // given.
    QCOMPARE(config->setValue(key, input), stored.isValid());

    if (!stored.isValid()) {
        QCOMPARE(config->value(key), before);
        QVERIFY(spy.isEmpty());
        // A refusal happens before anything is written, so not even an empty administrator file
        // appears.
        QVERIFY(!QFileInfo::exists(adminPath()));
        return;
    }
    QCOMPARE(config->value(key), stored);
    QCOMPARE(config->value(key).userType(), stored.userType());
    // No event loop has run since setValue(), so the signal is emitted within the call and does
    // not depend on the file watcher.
    QCOMPARE(spiedKeys(spy), QStringList { key });
    // The folder was created, and holds the finished file and nothing else.
    QCOMPARE(folderEntries(QFileInfo(adminPath()).absolutePath()), QStringList { Name + ".json" });
    // Only the key that was set is written. The defaults of the other three keys stay out of the
    // file, so later changes to the declaration still reach them.
    QCOMPARE(readJsonObject(adminPath()), QJsonObject({ { key, QJsonValue::fromVariant(stored) } }));

    // What was written is what a fresh reader sees.
    const auto reopened = open();
    QVERIFY(reopened);
    QCOMPARE(reopened->value(key), stored);
}

void TestZConfig::setValueKeepsTheRestOfTheAdministratorFile()
{
    QVERIFY(writeFile(dataPath(), FourKeys));
    QVERIFY(writeFile(adminPath(), R"({"count": 9, "retired": "kept for older versions", "flag": "wrong"})"));
    // Both warnings belong to open(): "retired" is not declared, and "flag" holds text where a
    // bool is needed.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Ignoring a key that the configuration does not declare"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Ignoring an administrator value that is not a"));
    const auto config = open();
    QVERIFY(config);
    QSignalSpy spy(config.get(), &ZConfig::valueChanged);

    // The file was reported when read; writing it keeps what it had and says
    // nothing new.
    QVERIFY(config->setValue("text", "admin"));

    // Even the unusable "flag" is kept as it was. Writing must start from the file's own content,
    // not from the accepted values, or "retired" and "flag" would be lost.
    const QJsonObject expected {
        { "count", 9 }, { "retired", "kept for older versions" }, { "flag", "wrong" }, { "text", "admin" }
    };
    QCOMPARE(readJsonObject(adminPath()), expected);
    QCOMPARE(spiedKeys(spy), QStringList { "text" });
    QCOMPARE(config->value("count"), QVariant(9));
}

void TestZConfig::setValueRefusesUndeclaredKeysAndUnreadableFiles()
{
    QVERIFY(writeFile(dataPath(), FourKeys));
    const auto config = open();
    QVERIFY(config);
    QSignalSpy spy(config.get(), &ZConfig::valueChanged);

    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Cannot set a key that the configuration does not declare: \"other\""));
    QVERIFY(!config->setValue("other", "x"));
    QVERIFY(!QFileInfo::exists(adminPath()));
    QCOMPARE(config->value("other", "fallback"), QVariant("fallback"));

    // A file the administrator broke is theirs to fix; writing over it would lose it.
    const QByteArray broken = R"({"count": 9,)";
    // The file is broken after opening, and no event loop runs before setValue(). The call must
    // therefore read the file itself instead of relying on what was loaded earlier.
    QVERIFY(writeFile(adminPath(), broken));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Malformed administrator configuration"));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Not overwriting an administrator configuration that cannot be read"));
    QVERIFY(!config->setValue("count", 10));
    QFile file(adminPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is compared byte for byte, because the broken text cannot be compared as JSON.
    QCOMPARE(file.readAll(), broken);
    // The default 3 remains: neither the refused 10 nor the 9 from the broken file is taken over.
    QCOMPARE(config->value("count"), QVariant(3));
    QVERIFY(spy.isEmpty());
}

void TestZConfig::setValueThatCannotBeWritten_data()
{
    // Relative to the temporary root, like "reachable" in refusesUnsafeTriples_data().
    QTest::addColumn<QString>("occupied");
    QTest::addColumn<bool>("byFolder");
    QTest::addColumn<QString>("warning");

    // Permissions do not stop root, so the writes are made impossible by what
    // stands in the way.
    QTest::newRow("file path taken by a folder")
        << "etc/" + AppId + "/" + Name + ".json" << true << "Cannot write the administrator configuration:";
    QTest::newRow("folder path taken by a file")
        << "etc/" + AppId << false << "Cannot create the administrator configuration folder:";
}

void TestZConfig::setValueThatCannotBeWritten()
{
    QFETCH(QString, occupied);
    QFETCH(bool, byFolder);
    QFETCH(QString, warning);

    QVERIFY(writeFile(dataPath(), FourKeys));
    const QString blocker = m_root->filePath(occupied);
    if (byFolder) {
        QVERIFY(QDir().mkpath(blocker));
        // Only a folder in the file's own place is noticed while opening. In the other row no
        // warning is registered here, as the file simply appears to be absent.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Administrator configuration is not a file"));
    } else {
        QVERIFY(writeFile(blocker, "not a folder"));
    }
    const auto config = open();
    QVERIFY(config);
    QSignalSpy spy(config.get(), &ZConfig::valueChanged);
    // The folder that holds the obstacle is etc/org.example.app in the first row and etc in the
    // second. Its entries are compared before and after, so a temporary file left by the failed
    // write would show.
    const QString parent = QFileInfo(blocker).absolutePath();
    const QStringList entriesBefore = folderEntries(parent);

    // The folder in the file's place was reported when opened, and not again.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
    QVERIFY(!config->setValue("text", "lost"));

    // The value in memory changes only with a successful write. Otherwise the object would report
    // "lost" while a fresh reader still gets "plain".
    QCOMPARE(config->value("text"), QVariant("plain"));
    QVERIFY(spy.isEmpty());
    QCOMPARE(folderEntries(parent), entriesBefore);
    // The obstacle itself must not have received a stray file either.
    if (byFolder)
        QVERIFY(folderEntries(blocker).isEmpty());
}

void TestZConfig::ownWriteIsNotReportedTwice()
{
    QVERIFY(writeFile(dataPath(), ThreeStrings));
    const auto config = open();
    QVERIFY(config);
    QSignalSpy spy(config.get(), &ZConfig::valueChanged);

    QVERIFY(config->setValue("a", "a1"));
    // Setting the value it already has changes nothing.
    QVERIFY(config->setValue("b", "B"));
    // Storing the default "B" succeeds without a signal, because the effective value of "b" is the
    // same before and after.
    QCOMPARE(spiedKeys(spy), QStringList { "a" });

    // The watcher has seen the two writes by now or sees them together with this one.
    QVERIFY(replaceFile(adminPath(), R"({"a": "a1", "b": "B", "c": "c1"})"));
    // The outside change of "c" acts as a marker, so no fixed delay is needed. If the object's own
    // writes came back as news, "a" would be signalled again and the list below would differ.
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spiedKeys(spy), (QStringList { "a", "c" }));
}

void TestZConfig::externalChangeEmitsChangedKeys_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    // "write" works in place, "replace" renames a new file over the old one and "remove" deletes
    // it. "mkdir+write" also writes in place, but starts without the administrator folder.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QVariantList>("values"); // of a, b, c afterwards

    const QByteArray none;
    // "b" is in the file before and after with the same value, so only "a" may be signalled.
    QTest::newRow("atomic rename") << QByteArray(R"({"a": "a1", "b": "b1"})") << "replace"
                                   << QByteArray(R"({"a": "a2", "b": "b1"})") << QStringList { "a" }
                                   << QVariantList { "a2", "b1", "C" };
    QTest::newRow("in-place write") << QByteArray(R"({"a": "a1", "b": "b1"})") << "write"
                                    << QByteArray(R"({"a": "a1", "b": "b2", "c": "c2"})")
                                    << QStringList { "b", "c" } << QVariantList { "a1", "b2", "c2" };
    QTest::newRow("file appears") << none << "write" << QByteArray(R"({"b": "b1"})") << QStringList { "b" }
                                  << QVariantList { "A", "b1", "C" };
    QTest::newRow("file appears by rename") << none << "replace" << QByteArray(R"({"c": "c1"})")
                                            << QStringList { "c" } << QVariantList { "A", "B", "c1" };
    // At opening there is neither file nor folder, so the watch has to notice the folder's
    // creation before it can see the file.
    QTest::newRow("folder and file appear") << none << "mkdir+write" << QByteArray(R"({"a": "a1"})")
                                            << QStringList { "a" } << QVariantList { "a1", "B", "C" };
    QTest::newRow("file removed") << QByteArray(R"({"a": "a1", "c": "c1"})") << "remove" << none
                                  << QStringList { "a", "c" } << QVariantList { "A", "B", "C" };
    // The key stays in the file, but signals follow the effective value: from "a1" to "A" is a
    // change even though "A" is also the default.
    QTest::newRow("set back to the default")
        << QByteArray(R"({"a": "a1", "b": "b1"})") << "replace" << QByteArray(R"({"a": "A", "b": "b1"})")
        << QStringList { "a" } << QVariantList { "A", "b1", "C" };
    // The new text lacks its closing brace. The whole file drops out, so "a" goes to the default
    // "A", neither staying at "a1" nor becoming "a2".
    QTest::newRow("becomes malformed")
        << QByteArray(R"({"a": "a1"})") << "write" << QByteArray(R"({"a": "a2")") << QStringList { "a" }
        << QVariantList { "A", "B", "C" };
    // Here the file is still readable, so only "a" falls back to its default and "b" keeps "b1".
    QTest::newRow("value of the wrong type")
        << QByteArray(R"({"a": "a1", "b": "b1"})") << "replace" << QByteArray(R"({"a": 5, "b": "b1"})")
        << QStringList { "a" } << QVariantList { "A", "b1", "C" };
}

void TestZConfig::externalChangeEmitsChangedKeys()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, change);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, changed);
    QFETCH(QVariantList, values);

    QVERIFY(writeFile(dataPath(), ThreeStrings));
    // Prepares one of three states: a file with content, an empty folder, or no folder at all for
    // "mkdir+write".
    if (!before.isNull())
        QVERIFY(writeFile(adminPath(), before));
    else if (change != QLatin1String("mkdir+write"))
        QVERIFY(QDir().mkpath(QFileInfo(adminPath()).absolutePath()));
    const auto config = open();
    QVERIFY(config);
    QSignalSpy spy(config.get(), &ZConfig::valueChanged);

    // Registered before the change is made, because the warning is logged during the reread, while
    // QTRY_COMPARE below runs the event loop.
    if (QTest::currentDataTag() == QByteArray("becomes malformed"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Malformed administrator configuration"));
    if (QTest::currentDataTag() == QByteArray("value of the wrong type"))
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Ignoring an administrator value that is not a"));

    // The last branch serves both "write" and "mkdir+write", since writeFile() creates missing
    // folders itself.
    if (change == QLatin1String("replace"))
        QVERIFY(replaceFile(adminPath(), after));
    else if (change == QLatin1String("remove"))
        QVERIFY(QFile::remove(adminPath()));
    else
        QVERIFY(writeFile(adminPath(), after));

    // Waits only for the number of signals. The next line then checks which keys they named and in
    // what order.
    QTRY_COMPARE(spy.count(), changed.size());
    QCOMPARE(spiedKeys(spy), changed);
    const QVariantList actual { config->value("a"), config->value("b"), config->value("c") };
    QCOMPARE(actual, values);
}

void TestZConfig::watchIsRearmedAfterEveryChange()
{
    QVERIFY(writeFile(dataPath(), ThreeStrings));
    QVERIFY(writeFile(adminPath(), R"({"a": "0"})"));
    const auto config = open();
    QVERIFY(config);
    QSignalSpy spy(config.get(), &ZConfig::valueChanged);

    // Each replacement puts a new file under the name; in-place writes after one
    // must still be seen.
    const QStringList steps { "replace", "write", "replace", "replace", "write", "remove", "write" };
    // The steps run against one object, so a watch lost after any of them makes the next one time
    // out.
    for (int i = 0; i < steps.size(); ++i) {
        // The contents count from 1 to 7 while the file starts with "0", so every step changes the
        // value and yields exactly one signal.
        const QByteArray content = QStringLiteral(R"({"a": "%1"})").arg(i + 1).toUtf8();
        if (steps.at(i) == QLatin1String("replace"))
            QVERIFY(replaceFile(adminPath(), content));
        else if (steps.at(i) == QLatin1String("remove"))
            QVERIFY(QFile::remove(adminPath()));
        else
            QVERIFY(writeFile(adminPath(), content));
        // Waiting within each step keeps two changes from merging into one reread, which would
        // leave the count short.
        QTRY_COMPARE(spy.count(), i + 1);
        // Removal is the sixth step and brings back the default "A". The seventh then writes "7"
        // to a path where no file is left.
        const QString expected
            = steps.at(i) == QLatin1String("remove") ? QStringLiteral("A") : QString::number(i + 1);
        QCOMPARE(config->value("a"), QVariant(expected));
    }
}

// Provides main() with a QCoreApplication, which gives the file watching its event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestZConfig)
#include "tst_zconfig.moc"
