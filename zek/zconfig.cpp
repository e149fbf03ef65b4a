// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "zconfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <cmath>
#include <limits>

namespace Zek {
namespace Core {

namespace {

// Gives typed access to named settings by laying an administrator's JSON file over declared
// defaults. create() turns the identifying triple into two paths, parses the declaration once and
// then loads the overrides. The declarations stay fixed for the object's lifetime, while the map
// of overrides is replaced as a whole at each reload and after each completed setValue(). File
// notifications restart a short timer, and its timeout re-arms the watch, reads the file and
// applies it. Remembered outcomes of earlier reads keep the same warning from being logged again
// and again.
Q_LOGGING_CATEGORY(lcZConfig, "zek.core.config")

// Editors and tools that rewrite a file in place cause several change
// notifications; reading once they have settled avoids seeing half a file.
constexpr int ReloadDelayMs = 50;

// An unset variable and an empty one both select the built-in root. The environment is read at
// each call, so a later change affects new lookups but not an existing ZConfig, which keeps the
// paths it was made with.
QString configurationRoot(const char* environmentVariable, const char* builtIn)
{
    const QString fromEnvironment = qEnvironmentVariable(environmentVariable);
    return fromEnvironment.isEmpty() ? QString::fromUtf8(builtIn) : fromEnvironment;
}

// App id and name become one path segment each.
bool isSafeSegment(const QString& segment)
{
    // A slash would add a folder level: the name "a/b" would land one folder deeper than the
    // triple says.
    return !segment.isEmpty() && segment != QLatin1String("..") && !segment.contains(QLatin1Char('/'));
}

// The subpath may add folders, but must stay below the app id's folder.
bool isSafeSubpath(const QString& subpath)
{
    if (subpath.startsWith(QLatin1Char('/')))
        return false;
    // Whole segments are compared, so "a/../b" is refused while "a..b" passes. An empty subpath
    // splits into one empty segment and passes, meaning no extra folder.
    const QStringList segments = subpath.split(QLatin1Char('/'));
    return !segments.contains(QStringLiteral(".."));
}

// convert() uses this to pick the widest getter of the same signedness, so that its range check
// sees the full number before it is narrowed to int. Types in none of the groups below, such as
// bool, are not accepted as numbers.
bool isSignedType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool isUnsignedType(int type)
{
    switch (type) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatingType(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

bool isTextType(int type)
{
    return type == QMetaType::QString || type == QMetaType::QByteArray;
}

// True for a whole number within the int range: 3.0 passes, 3.5 and 2147483648.0 do not. Callers
// cast to int afterwards, and casting a double outside that range is undefined behaviour. Both int
// limits are exact in a double, so the comparisons do not round.
bool fitsInInt(double number)
{
    return std::isfinite(number) && std::floor(number) == number
        && number >= double(std::numeric_limits<int>::min())
        && number <= double(std::numeric_limits<int>::max());
}

// With app id "app", name "main" and subpath "a/b" the result is "app/a/b/main.json"; with an
// empty subpath it is "app/main.json". An empty result means the triple was refused.
QString relativeConfigurationPath(const QString& appId, const QString& name, const QString& subpath)
{
    if (!isSafeSegment(appId) || !isSafeSegment(name) || !isSafeSubpath(subpath))
        return QString();
    QString relativePath = appId + QLatin1Char('/');
    if (!subpath.isEmpty())
        relativePath += subpath + QLatin1Char('/');
    return relativePath + name + QStringLiteral(".json");
}

// The prefix keeps a content outcome apart from fixed ones such as "absent". The hash only serves
// to detect change, and it holds the remembered value at 28 bytes whatever the size of the file.
QByteArray contentOutcome(const QByteArray& content)
{
    return "content:" + QCryptographicHash::hash(content, QCryptographicHash::Sha1);
}

// A broken declaration makes every create() of its triple fail, and callers try
// again at each read: its warning is given once per change of its content.
bool isNewDeclarationOutcome(const QString& path, const QByteArray& outcome)
{
    // Shared by the whole process, because a failed create() leaves no object that could remember
    // the outcome. The mutex guards the map when several threads open configurations at once.
    static QMutex s_mutex;
    static QMap<QString, QByteArray> s_reported;
    QMutexLocker locker(&s_mutex);
    // A path not seen before gives an empty array, which equals none of the outcomes passed in, so
    // its first outcome counts as new.
    if (s_reported.value(path) == outcome)
        return false;
    s_reported.insert(path, outcome);
    return true;
}

} // namespace

QString ZConfig::declarationPathFor(const QString& appId, const QString& name, const QString& subpath)
{
    const QString relativePath = relativeConfigurationPath(appId, name, subpath);
    if (relativePath.isEmpty())
        return QString();
    // Cleaning removes doubled slashes, for example from a root that ends in one, so the same file
    // gets the same path text. That text is also the key under which declaration outcomes are
    // remembered.
    return QDir::cleanPath(configurationRoot("PVO_CONFIG_DATA_DIR", PVO_CONFIG_DATA_ROOT) + QLatin1Char('/')
                           + relativePath);
}

QString ZConfig::administratorPathFor(const QString& appId, const QString& name, const QString& subpath)
{
    const QString relativePath = relativeConfigurationPath(appId, name, subpath);
    if (relativePath.isEmpty())
        return QString();
    return QDir::cleanPath(configurationRoot("PVO_CONFIG_SYSCONF_DIR", PVO_CONFIG_SYSCONF_ROOT)
                           + QLatin1Char('/') + relativePath);
}

QString ZConfig::describeParseError(const QByteArray& data, const QJsonParseError& error)
{
    // Qt gives a byte offset; an administrator's editor shows lines and
    // columns, counted in characters from 1.
    const int offset = qBound(0, error.offset, data.size());
    const int lineStart = data.lastIndexOf('\n', offset - 1) + 1;
    const int line = data.left(lineStart).count('\n') + 1;
    const int column = QString::fromUtf8(data.mid(lineStart, offset - lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(error.errorString());
}

ZConfig* ZConfig::create(const QString& appId, const QString& name, const QString& subpath, QObject* parent)
{
    qCDebug(lcZConfig) << "Opening configuration, app id:" << appId << "name:" << name
                       << "subpath:" << subpath;

    // The path helpers make the same checks but only return an empty string; testing here lets the
    // refusal be logged with the whole triple.
    if (!isSafeSegment(appId) || !isSafeSegment(name) || !isSafeSubpath(subpath)) {
        qCWarning(lcZConfig)
            << "Refusing a configuration that would lie outside the configuration folders, app id:" << appId
            << "name:" << name << "subpath:" << subpath;
        return nullptr;
    }

    const QString declarationPath = declarationPathFor(appId, name, subpath);
    const QString administratorPath = administratorPathFor(appId, name, subpath);

    QMap<QString, Declaration> declarations;
    // The object is built only after the declaration has parsed, so a failure leaves nothing to
    // free. A declaration whose keys were all skipped still succeeds and gives a configuration
    // with an empty key list.
    if (!parseDeclaration(declarationPath, &declarations))
        return nullptr;

    auto* config
        = new ZConfig(appId, name, subpath, declarationPath, administratorPath, declarations, parent);
    // This runs before the caller holds the object, so its valueChanged() signals come too early
    // for any connection the caller makes; initial values have to be fetched with value(). It also
    // arms the file watch for the first time.
    config->reloadAdministratorValues();
    qCDebug(lcZConfig) << "Configuration opened:" << declarationPath
                       << "administrator values:" << administratorPath;
    return config;
}

ZConfig::ZConfig(const QString& appId, const QString& name, const QString& subpath,
                 const QString& declarationPath, const QString& administratorPath,
                 const QMap<QString, Declaration>& declarations, QObject* parent)
    : QObject(parent)
    , m_appId(appId)
    , m_name(name)
    , m_subpath(subpath)
    , m_declarationPath(declarationPath)
    , m_administratorPath(administratorPath)
    , m_declarations(declarations)
    , m_watcher(new QFileSystemWatcher(this))
    , m_reloadTimer(new QTimer(this))
{
    // Starting a running timer restarts it, so notifications at 0, 20 and 40 ms lead to a single
    // reload at about 90 ms. The timer and the watcher are children of this object and are deleted
    // with it.
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(ReloadDelayMs);
    connect(m_reloadTimer, &QTimer::timeout, this, &ZConfig::reloadAdministratorValues);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_reloadTimer, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_reloadTimer, qOverload<>(&QTimer::start));
}

ZConfig::~ZConfig() = default;

QString ZConfig::valueSource(const QString& key) const
{
    if (!m_declarations.contains(key))
        return QString();
    // An override that equals the default still counts as coming from the administrator's file.
    return m_administratorValues.contains(key) ? m_administratorPath : m_declarationPath;
}

QStringList ZConfig::keyList() const
{
    // The keys come sorted, as QMap orders them, and leave out entries that parseDeclaration()
    // skipped.
    return m_declarations.keys();
}

QVariant ZConfig::value(const QString& key, const QVariant& fallback) const
{
    // A declared key never yields the fallback: parseDeclaration() drops entries without a valid
    // default, so effectiveValue() has one to return.
    if (!m_declarations.contains(key))
        return fallback;
    return effectiveValue(key);
}

bool ZConfig::setValue(const QString& key, const QVariant& value)
{
    const auto declaration = m_declarations.constFind(key);
    if (declaration == m_declarations.constEnd()) {
        qCWarning(lcZConfig) << "Cannot set a key that the configuration does not declare:" << key << "in"
                             << m_declarationPath;
        return false;
    }
    // Conversion comes before any file access, so a rejected value leaves the file and the current
    // values as they were.
    const QVariant converted = convert(declaration->type, value);
    if (!converted.isValid()) {
        qCWarning(lcZConfig) << "Cannot set" << key << "to" << value << "- it does not convert to"
                             << typeName(declaration->type);
        return false;
    }

    QJsonObject object;
    // The file is read again instead of being rebuilt from m_administratorValues, which holds only
    // accepted entries. This keeps keys that were ignored, as well as edits not yet picked up by
    // the reload timer. An absent file leaves the object empty, and the write then creates it.
    if (readAdministratorObject(&object) == FileState::Unreadable) {
        // Rewriting it would throw away whatever the administrator put there.
        qCWarning(lcZConfig) << "Not overwriting an administrator configuration that cannot be read:"
                             << m_administratorPath;
        return false;
    }
    object.insert(key, QJsonValue::fromVariant(converted));

    const QString folder = QFileInfo(m_administratorPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcZConfig) << "Cannot create the administrator configuration folder:" << folder;
        return false;
    }
    // Written beside the target and renamed over it, so that readers see the old
    // or the new file, never a part; an uncommitted QSaveFile leaves nothing.
    QSaveFile file(m_administratorPath);
    // The whole object is serialised anew, so the keys and values survive but the previous spacing
    // does not.
    const QByteArray content = QJsonDocument(object).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0 || !file.commit()) {
        qCWarning(lcZConfig) << "Cannot write the administrator configuration:" << m_administratorPath
                             << file.errorString();
        return false;
    }

    // The folder may have just been created and the file replaced, so the watch has to move to the
    // paths that exist now.
    rearmWatcher();
    // What was just read and written is not news when the watch reports it.
    m_reportedOutcome = contentOutcome(content);
    m_administratorProblem.clear();
    // The object already in memory is applied without waiting for a reload, so value() returns the
    // new value once this call is done. Signals are emitted inside it and a receiver may delete
    // this object, so no member may be used afterwards.
    applyAdministratorObject(object, false);
    return true;
}

// Fills the map with the usable keys and returns false only when the file as a whole cannot be
// used. A single bad entry is skipped and the remaining keys still load.
bool ZConfig::parseDeclaration(const QString& path, QMap<QString, Declaration>* declarations)
{
    QFile file(path);
    if (!file.exists()) {
        if (isNewDeclarationOutcome(path, "absent"))
            qCWarning(lcZConfig) << "Configuration is not declared:" << path;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (isNewDeclarationOutcome(path, "unreadable:" + file.errorString().toUtf8()))
            qCWarning(lcZConfig) << "Cannot read the configuration declaration:" << path
                                 << file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    // Called for good content too, so that a file which is broken, repaired and then broken in the
    // same way is reported again. The result gates all the warnings below, since they stem from
    // the same content.
    const bool report = isNewDeclarationOutcome(path, contentOutcome(content));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        if (report)
            qCWarning(lcZConfig).noquote().nospace() << "Malformed configuration declaration: " << path
                                                     << ": " << describeParseError(content, error);
        return false;
    }
    // For a document that is not an object, object() is empty and this value is undefined, so the
    // lookup can precede the check.
    const QJsonValue keys = document.object().value(QLatin1String("keys"));
    if (!document.isObject() || !keys.isObject()) {
        if (report)
            qCWarning(lcZConfig) << "Configuration declaration has no \"keys\" object:" << path;
        return false;
    }

    const QJsonObject keyObject = keys.toObject();
    for (auto it = keyObject.constBegin(); it != keyObject.constEnd(); ++it) {
        // An entry that is not an object becomes an empty one here; its type is then an empty
        // string and it is skipped below.
        const QJsonObject entry = it.value().toObject();
        const QString type = entry.value(QLatin1String("type")).toString();
        Declaration declaration;
        if (type == QLatin1String("string"))
            declaration.type = ValueType::String;
        else if (type == QLatin1String("bool"))
            declaration.type = ValueType::Bool;
        else if (type == QLatin1String("int"))
            declaration.type = ValueType::Int;
        else if (type == QLatin1String("double"))
            declaration.type = ValueType::Double;
        else {
            if (report)
                qCWarning(lcZConfig) << "Skipping a declared key without a known type:" << it.key() << "in"
                                     << path;
            continue;
        }
        // A missing default is an undefined JSON value and converts to an invalid QVariant, so the
        // key is skipped just like one with type "int" and default 1.5.
        declaration.defaultValue = fromJson(declaration.type, entry.value(QLatin1String("default")));
        if (!declaration.defaultValue.isValid()) {
            if (report)
                qCWarning(lcZConfig) << "Skipping a declared key whose default is not a"
                                     << typeName(declaration.type) << ":" << it.key() << "in" << path;
            continue;
        }
        declarations->insert(it.key(), declaration);
    }
    return true;
}

// Strict on purpose of type: the JSON string "5" is not accepted for an int, unlike in convert(),
// which takes values from callers. JSON has a single number kind, so 5 and 5.0 both give the int
// 5. An invalid QVariant signals a mismatch.
QVariant ZConfig::fromJson(ValueType type, const QJsonValue& json)
{
    switch (type) {
    case ValueType::String:
        return json.isString() ? QVariant(json.toString()) : QVariant();
    case ValueType::Bool:
        return json.isBool() ? QVariant(json.toBool()) : QVariant();
    case ValueType::Int:
        return json.isDouble() && fitsInInt(json.toDouble()) ? QVariant(int(json.toDouble())) : QVariant();
    case ValueType::Double:
        return json.isDouble() ? QVariant(json.toDouble()) : QVariant();
    }
    return QVariant();
}

// Turns a caller's value into exactly the declared type, or into an invalid QVariant when that
// would lose or invent information. The results for int and double must also pass fromJson(),
// because setValue() applies them through JSON.
QVariant ZConfig::convert(ValueType type, const QVariant& value)
{
    if (!value.isValid())
        return QVariant();
    const int sourceType = value.userType();

    switch (type) {
    case ValueType::String: {
        QVariant text = value;
        return text.convert(QMetaType::QString) ? text : QVariant();
    }
    case ValueType::Bool: {
        if (sourceType == QMetaType::Bool)
            return value;
        // Numbers are not taken as booleans, so 0 and 1 are refused; only the words "true" and
        // "false" are parsed, in any case and with surrounding spaces.
        if (!isTextType(sourceType))
            return QVariant();
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return QVariant();
    }
    case ValueType::Int: {
        bool ok = false;
        if (isUnsignedType(sourceType)) {
            const qulonglong whole = value.toULongLong(&ok);
            // Compared while still unsigned: 3000000000 exceeds 2147483647 and is refused here
            // instead of wrapping to a negative int.
            return ok && whole <= qulonglong(std::numeric_limits<int>::max()) ? QVariant(int(whole))
                                                                              : QVariant();
        }
        if (isSignedType(sourceType)) {
            const qlonglong whole = value.toLongLong(&ok);
            return ok && whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()
                ? QVariant(int(whole))
                : QVariant();
        }
        if (isFloatingType(sourceType)) {
            const double number = value.toDouble(&ok);
            return ok && fitsInInt(number) ? QVariant(int(number)) : QVariant();
        }
        if (isTextType(sourceType)) {
            // toInt() reports failure for text that is not a whole decimal number in range, so "
            // 42 " gives 42 while "4.2" and "2147483648" are refused.
            const int whole = value.toString().trimmed().toInt(&ok);
            return ok ? QVariant(whole) : QVariant();
        }
        return QVariant();
    }
    case ValueType::Double: {
        bool ok = false;
        double number = 0;
        if (isSignedType(sourceType) || isUnsignedType(sourceType) || isFloatingType(sourceType))
            number = value.toDouble(&ok);
        else if (isTextType(sourceType))
            number = value.toString().trimmed().toDouble(&ok);
        // JSON cannot hold NaN or infinity.
        return ok && std::isfinite(number) ? QVariant(number) : QVariant();
    }
    }
    return QVariant();
}

// These words match the type names that parseDeclaration() accepts, so a warning can be compared
// directly with the declaration.
const char* ZConfig::typeName(ValueType type)
{
    switch (type) {
    case ValueType::String:
        return "string";
    case ValueType::Bool:
        return "bool";
    case ValueType::Int:
        return "int";
    case ValueType::Double:
        return "double";
    }
    return "";
}

// Expects a declared key; for any other it would return an invalid QVariant. Overrides need no
// type check here, since applyAdministratorObject() stores only values that fit the declaration.
QVariant ZConfig::effectiveValue(const QString& key) const
{
    const auto administratorValue = m_administratorValues.constFind(key);
    if (administratorValue != m_administratorValues.constEnd())
        return *administratorValue;
    return m_declarations.value(key).defaultValue;
}

bool ZConfig::isNewOutcome(const QByteArray& outcome)
{
    if (outcome == m_reportedOutcome)
        return false;
    m_reportedOutcome = outcome;
    return true;
}

// Fills the object and sets isNew only when it returns Read. On every other result both stay
// untouched, so a caller that passes an empty object and applies it falls back to the defaults.
ZConfig::FileState ZConfig::readAdministratorObject(QJsonObject* object, bool* isNew)
{
    m_administratorProblem.clear();
    const QFileInfo info(m_administratorPath);
    if (!info.exists()) {
        // The return value is ignored, but the call must be made: recording the absence lets the
        // same broken content be reported again if the file comes back.
        isNewOutcome("absent");
        return FileState::Absent;
    }
    if (!info.isFile()) {
        m_administratorProblem = QStringLiteral("not a file");
        if (isNewOutcome("not a file"))
            qCWarning(lcZConfig) << "Administrator configuration is not a file, the packaged defaults apply:"
                                 << m_administratorPath;
        return FileState::NotAFile;
    }
    QFile file(m_administratorPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_administratorProblem = file.errorString();
        if (isNewOutcome("unreadable:" + file.errorString().toUtf8()))
            qCWarning(lcZConfig)
                << "Cannot read the administrator configuration, the packaged defaults apply:"
                << m_administratorPath << file.errorString();
        return FileState::Unreadable;
    }
    const QByteArray content = file.readAll();
    const bool report = isNewOutcome(contentOutcome(content));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        m_administratorProblem = describeParseError(content, error);
        if (report)
            qCWarning(lcZConfig).noquote().nospace()
                << "Malformed administrator configuration, the packaged defaults apply: "
                << m_administratorPath << ": " << m_administratorProblem;
        return FileState::Unreadable;
    }
    if (!document.isObject()) {
        m_administratorProblem = QStringLiteral("not a JSON object");
        if (report)
            qCWarning(lcZConfig)
                << "Administrator configuration is not a JSON object, the packaged defaults apply:"
                << m_administratorPath;
        return FileState::Unreadable;
    }
    *object = document.object();
    // Set only for a file that parsed, so the warnings about single keys do not follow one about
    // the whole file.
    if (isNew)
        *isNew = report;
    return FileState::Read;
}

void ZConfig::applyAdministratorObject(const QJsonObject& object, bool report)
{
    // The new values are collected aside, because the comparison below still needs the old map.
    QMap<QString, QVariant> values;
    m_administratorIgnoredKeys.clear();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const auto declaration = m_declarations.constFind(it.key());
        if (declaration == m_declarations.constEnd()) {
            // The list is filled even when report is false, so administratorIgnoredKeys() stays
            // complete when warnings are held back. QJsonObject iterates in key order, which gives
            // the list its sorting.
            m_administratorIgnoredKeys.append(it.key() + QStringLiteral(": not declared"));
            if (report)
                qCWarning(lcZConfig) << "Ignoring a key that the configuration does not declare:" << it.key()
                                     << "in" << m_administratorPath;
            continue;
        }
        const QVariant typed = fromJson(declaration->type, it.value());
        if (!typed.isValid()) {
            m_administratorIgnoredKeys.append(it.key() + QStringLiteral(": not a ")
                                              + QLatin1String(typeName(declaration->type)));
            if (report)
                qCWarning(lcZConfig) << "Ignoring an administrator value that is not a"
                                     << typeName(declaration->type) << ":" << it.key() << "in"
                                     << m_administratorPath;
            continue;
        }
        values.insert(it.key(), typed);
    }

    // Effective values are compared, not the presence of an override. With a default of 10,
    // removing an override of 10 changes nothing, while removing one of 20 reports the key.
    QStringList changed;
    for (auto it = m_declarations.constBegin(); it != m_declarations.constEnd(); ++it) {
        if (m_administratorValues.value(it.key(), it->defaultValue)
            != values.value(it.key(), it->defaultValue))
            changed.append(it.key());
    }
    // Assigned before the first signal, so a receiver that reads several keys sees all of them in
    // their new state.
    m_administratorValues = values;

    // A receiver may delete this configuration.
    const QPointer<ZConfig> guard(this);
    // The list is local, so it outlives this object if a receiver deletes it, and the guard then
    // stops the loop before another emit.
    for (const QString& key : qAsConst(changed)) {
        emit valueChanged(key);
        if (!guard)
            return;
    }
}

void ZConfig::reloadAdministratorValues()
{
    // Re-armed before reading, so that a change made while reading is not missed.
    rearmWatcher();
    QJsonObject object;
    // Keys that are not declared or of the wrong type are reported under the
    // same once-per-change rule as a file that does not parse.
    bool isNew = false;
    // The returned state is not needed: an absent or unusable file leaves the object empty, and
    // applying that drops all overrides and signals the keys whose values change.
    readAdministratorObject(&object, &isNew);
    applyAdministratorObject(object, isNew);
}

void ZConfig::rearmWatcher()
{
    // An atomic replacement puts a new file under the old name, and the watch
    // on the old one is gone; a missing folder may appear later. So watch the
    // file if it is there, and its folder or the nearest folder above it that
    // exists, afresh each time.
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    // QFileSystemWatcher prints a warning when given an empty list.
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);

    QStringList paths;
    const QFileInfo file(m_administratorPath);
    if (file.isFile())
        paths.append(file.absoluteFilePath());
    QString folder = file.absolutePath();
    // If only /etc exists of /etc/app/sub, the walk ends at /etc. Once app appears there, the
    // directory notification triggers a reload, which re-arms the watch one level further down.
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        // The root folder is its own parent, so without this check the loop could run forever.
        if (parent == folder)
            break;
        folder = parent;
    }
    // The folder is watched even when the file exists, to notice its replacement. Changes to
    // neighbouring files cause reloads too, but those emit nothing when no value differs.
    paths.append(folder);

    const QStringList failed = m_watcher->addPaths(paths);
    if (!failed.isEmpty())
        qCWarning(lcZConfig) << "Cannot watch the administrator configuration, changes are not followed:"
                             << failed;
}

} // namespace Core
} // namespace Zek
