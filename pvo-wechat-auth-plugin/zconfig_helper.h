// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace Zek {
namespace Core {
class ZConfig;
} // namespace Core
} // namespace Zek

// Called when a watched key changed, with its new value and the object that
// was bound; a plain function, so the object is handed back to it.
typedef void (*OnPropertyChangedCallback)(const QString& key, const QVariant& value, QObject* object);

// The process-wide access to configuration values. Each configuration (app
// id, name, subpath) is opened once, on first use, and kept until exit; keys
// it does not declare give the caller's default. Objects can watch keys with a
// callback and are forgotten when destroyed. The short overloads take the
// triple as one "appId,name,subpath" string.
class ZConfigHelper : public QObject
{
    Q_OBJECT

public:
    // Null once the helper has been destroyed at process exit.
    static ZConfigHelper* instance();

    QVariant getConfig(const QString& appId, const QString& name, const QString& subpath, const QString& key,
                       const QVariant& defaultValue);
    QVariant getConfig(const QString& encodedPath, const QString& key, const QVariant& defaultValue);
    void setConfig(const QString& appId, const QString& name, const QString& subpath, const QString& key,
                   const QVariant& value);
    void setConfig(const QString& encodedPath, const QString& key, const QVariant& value);

    void bind(const QString& appId, const QString& name, const QString& subpath, QObject* object,
              const QString& key, OnPropertyChangedCallback callback);
    void bind(const QString& encodedPath, QObject* object, const QString& key,
              OnPropertyChangedCallback callback);
    // An empty key stops the object watching anything.
    void unBind(QObject* object, const QString& key);

    Zek::Core::ZConfig* zConfigObject(const QString& appId, const QString& name, const QString& subpath);
    Zek::Core::ZConfig* initializeZConfig(const QString& appId, const QString& name, const QString& subpath);
    // The key of a configuration object: the three fields joined by "/", which
    // neither an app id nor a name may contain, so that two triples never share
    // one object.
    QString packageZConfigPath(const QString& appId, const QString& name, const QString& subpath) const;

private:
    ZConfigHelper();
    ~ZConfigHelper() override;

    void onValueChanged(Zek::Core::ZConfig* config, const QString& key);

    QMutex m_mutex;
    QMap<QString, Zek::Core::ZConfig*> m_configs;
    QMap<Zek::Core::ZConfig*, QMap<QObject*, QStringList>> m_bindInfos;
    QMap<QObject*, OnPropertyChangedCallback> m_callbacks;
};
