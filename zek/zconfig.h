// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

class QFileSystemWatcher;
class QJsonObject;
struct QJsonParseError;
class QJsonValue;
class QTimer;

namespace Zek {
namespace Core {

// One named configuration of one application. Its package declares the keys,
// their types and defaults in
//     <data root>/<app id>[/<subpath>]/<name>.json     {"keys": {"<key>": {"type": "string", "default":
//     ...}}}
// and the administrator may override values in
//     <sysconf root>/<app id>[/<subpath>]/<name>.json  {"<key>": <value>}
// Types: "string", "bool", "int" (32-bit), "double". The roots are built in and
// can be replaced with the environment variables PVO_CONFIG_DATA_DIR and
// PVO_CONFIG_SYSCONF_DIR. The administrator file is watched: a change on disk
// emits valueChanged() for every key whose value it changed. A file that cannot
// be used is reported once per change of its content, with the line and column
// where it broke; its values are then the declared defaults.
class ZConfig : public QObject
{
    Q_OBJECT

public:
    // Null when the triple is unsafe as a path, or the declaration is missing
    // or is not of the form above.
    static ZConfig* create(const QString& appId, const QString& name, const QString& subpath,
                           QObject* parent = nullptr);
    ~ZConfig() override;

    QString appId() const { return m_appId; }
    QString name() const { return m_name; }
    QString subpath() const { return m_subpath; }
    QString declarationPath() const { return m_declarationPath; }
    QString administratorPath() const { return m_administratorPath; }
    // Why the administrator file was not used at its last read ("line 3,
    // column 7: unterminated object", "not a file"...); empty when it was read
    // or is absent.
    QString administratorProblem() const { return m_administratorProblem; }
    // The administrator file's keys that its last read ignored, each with why ("not declared", "not a
    // string"...), sorted by key.
    QStringList administratorIgnoredKeys() const { return m_administratorIgnoredKeys; }
    // Where the key's value comes from: the administrator file when it sets
    // the key, else the declaration; empty for a key that is not declared.
    QString valueSource(const QString& key) const;

    // Where create() looks for the triple's two files; empty for an unsafe triple.
    static QString declarationPathFor(const QString& appId, const QString& name, const QString& subpath);
    static QString administratorPathFor(const QString& appId, const QString& name, const QString& subpath);
    // "line L, column C: <error>" for a JSON parse error at its offset in data.
    static QString describeParseError(const QByteArray& data, const QJsonParseError& error);

    QStringList keyList() const;
    // The administrator's value, else the declared default; fallback for a key
    // that is not declared.
    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const;
    // Converts to the declared type and writes the administrator file
    // atomically. False, with a warning, when the key is not declared, the
    // value does not convert or the file cannot be written.
    bool setValue(const QString& key, const QVariant& value);

signals:
    void valueChanged(const QString& key);

private:
    enum class ValueType { String, Bool, Int, Double };
    enum class FileState { Absent, Read, NotAFile, Unreadable };
    struct Declaration
    {
        ValueType type = ValueType::String;
        QVariant defaultValue;
    };

    ZConfig(const QString& appId, const QString& name, const QString& subpath, const QString& declarationPath,
            const QString& administratorPath, const QMap<QString, Declaration>& declarations,
            QObject* parent);

    static bool parseDeclaration(const QString& path, QMap<QString, Declaration>* declarations);
    static QVariant fromJson(ValueType type, const QJsonValue& json);
    static QVariant convert(ValueType type, const QVariant& value);
    static const char* typeName(ValueType type);

    QVariant effectiveValue(const QString& key) const;
    FileState readAdministratorObject(QJsonObject* object, bool* isNew = nullptr);
    void applyAdministratorObject(const QJsonObject& object, bool report);
    // True when this read's outcome differs from the last one reported, so
    // that a broken file is reported once per change, not at every read.
    bool isNewOutcome(const QByteArray& outcome);
    void reloadAdministratorValues();
    void rearmWatcher();

    const QString m_appId;
    const QString m_name;
    const QString m_subpath;
    const QString m_declarationPath;
    const QString m_administratorPath;
    const QMap<QString, Declaration> m_declarations;
    QMap<QString, QVariant> m_administratorValues;
    QString m_administratorProblem;
    QStringList m_administratorIgnoredKeys;
    QByteArray m_reportedOutcome;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_reloadTimer = nullptr;
};

} // namespace Core
} // namespace Zek
