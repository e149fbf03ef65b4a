// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "zconfig_helper.h"

#include "zconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

#include <atomic>

using Zek::Core::ZConfig;

namespace {

// Set when the helper is destroyed at exit, so that late callers get null
// rather than a dead object.
std::atomic<bool> s_helperDestroyed { false };

// Empty parts are kept so that an empty subpath still counts as a field: "app,name," gives three
// fields, while "app,name" gives two and is refused by the callers. A comma inside a field cannot
// be expressed.
QStringList splitEncodedPath(const QString& encodedPath)
{
    return encodedPath.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

} // namespace

// Created on first use; the language makes that initialization happen once even with several
// threads. Callers must check for null, which is returned once the destructor has run.
ZConfigHelper* ZConfigHelper::instance()
{
    static ZConfigHelper s_helper;
    return s_helperDestroyed.load() ? nullptr : &s_helper;
}

// The first caller may be on a worker thread, so the helper moves itself to the application's
// thread, where its queued slots then run. Without an application object it stays on the thread
// that created it.
ZConfigHelper::ZConfigHelper()
    : QObject(nullptr)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        moveToThread(application->thread());
}

ZConfigHelper::~ZConfigHelper()
{
    s_helperDestroyed.store(true);
}

// The default stands in for a missing config object or an unlisted key. For a listed key the
// stored value is returned as it is, even if it is invalid.
QVariant ZConfigHelper::getConfig(const QString& appId, const QString& name, const QString& subpath,
                                  const QString& key, const QVariant& defaultValue)
{
    ZConfig* config = zConfigObject(appId, name, subpath);
    if (!config) {
        qWarning() << "Get config failed, zconfig object is null";
        return defaultValue;
    }
    if (config->keyList().contains(key))
        return config->value(key, QVariant());
    return defaultValue;
}

QVariant ZConfigHelper::getConfig(const QString& encodedPath, const QString& key,
                                  const QVariant& defaultValue)
{
    const QStringList fields = splitEncodedPath(encodedPath);
    if (fields.size() != 3) {
        qWarning() << "Get config failed, encoded path is invalid:" << encodedPath;
        return defaultValue;
    }
    return getConfig(fields.at(0), fields.at(1), fields.at(2), key, defaultValue);
}

// Writes only keys that the config already lists; it does not create new ones. The caller gets no
// result, so a failure shows in the log alone.
void ZConfigHelper::setConfig(const QString& appId, const QString& name, const QString& subpath,
                              const QString& key, const QVariant& value)
{
    ZConfig* config = zConfigObject(appId, name, subpath);
    if (!config) {
        qWarning() << "Set config failed, zconfig object is null";
        return;
    }
    if (config->keyList().contains(key)) {
        config->setValue(key, value);
        return;
    }
    qWarning() << "Set config failed, zconfig does not contain key: " << key;
}

void ZConfigHelper::setConfig(const QString& encodedPath, const QString& key, const QVariant& value)
{
    const QStringList fields = splitEncodedPath(encodedPath);
    if (fields.size() != 3) {
        qWarning() << "Set config failed, encoded path is invalid:" << encodedPath;
        return;
    }
    setConfig(fields.at(0), fields.at(1), fields.at(2), key, value);
}

// Registers a key for an object in one config. The callback is stored per object, not per key or
// config: binding the same object again with another callback changes the one used for all its
// earlier keys too.
void ZConfigHelper::bind(const QString& appId, const QString& name, const QString& subpath, QObject* object,
                         const QString& key, OnPropertyChangedCallback callback)
{
    if (!object)
        return;

    ZConfig* config = zConfigObject(appId, name, subpath);
    if (!config) {
        qWarning() << "Bind failed, zconfig is nullptr, app id: " << appId << ", name: " << name
                   << ", subpath: " << subpath;
        return;
    }
    const auto bindInfo = m_bindInfos.find(config);
    if (bindInfo == m_bindInfos.end()) {
        qWarning() << "Can not find bind info";
        return;
    }

    // A key is listed once per object and config, so binding it twice does not lead to two calls
    // for one change.
    const auto keys = bindInfo->find(object);
    if (keys == bindInfo->end())
        bindInfo->insert(object, QStringList { key });
    else if (!keys->contains(key))
        keys->append(key);
    m_callbacks.insert(object, callback);

    // The empty key removes the object from every config. Without this, the maps would keep a
    // dangling pointer and onValueChanged() would pass it to the callback.
    connect(object, &QObject::destroyed, this, [this, object] {
        unBind(object, QString());
    });
}

void ZConfigHelper::bind(const QString& encodedPath, QObject* object, const QString& key,
                         OnPropertyChangedCallback callback)
{
    const QStringList fields = splitEncodedPath(encodedPath);
    if (fields.size() != 3) {
        qWarning() << "Encoded path is invalid, encoded path: " << encodedPath << ", size: " << fields.size();
        return;
    }
    bind(fields.at(0), fields.at(1), fields.at(2), object, key, callback);
}

// Works across all configs, since the caller names none: a key is removed wherever the object
// watches it, and an empty key removes the object altogether.
void ZConfigHelper::unBind(QObject* object, const QString& key)
{
    qInfo() << "ZConfig unbind, object: " << object << ", key: " << key;
    if (!object) {
        qWarning() << "Unbinding object is null";
        return;
    }

    bool stillWatching = false;
    for (auto bindInfo = m_bindInfos.begin(); bindInfo != m_bindInfos.end(); ++bindInfo) {
        if (key.isEmpty()) {
            bindInfo->remove(object);
            continue;
        }
        const auto keys = bindInfo->find(object);
        if (keys == bindInfo->end())
            continue;
        keys->removeAll(key);
        // Erases from the inner map of this config; the outer map that the loop walks is
        // untouched, so its iterator stays valid.
        if (keys->isEmpty())
            bindInfo->erase(keys);
        else
            stillWatching = true;
    }
    // The callback is shared by all bindings of the object and may go only with the last one. If
    // the object watches "a" in one config and "b" in another, unbinding "a" keeps the callback;
    // unbinding "b" after that drops it.
    if (key.isEmpty() || !stillWatching)
        m_callbacks.remove(object);
}

// Returns the cached object for the path or creates it on first use. The helper owns the result,
// so callers must not delete it.
ZConfig* ZConfigHelper::zConfigObject(const QString& appId, const QString& name, const QString& subpath)
{
    const auto config = m_configs.constFind(packageZConfigPath(appId, name, subpath));
    if (config != m_configs.constEnd())
        return *config;
    return initializeZConfig(appId, name, subpath);
}

// A failed creation is not remembered, so the next request for the same path tries again.
ZConfig* ZConfigHelper::initializeZConfig(const QString& appId, const QString& name, const QString& subpath)
{
    QMutexLocker locker(&m_mutex);

    ZConfig* config = ZConfig::create(appId, name, subpath, nullptr);
    if (!config) {
        qWarning() << "Create zconfig failed, app id: " << appId << ", name: " << name
                   << ", subpath: " << subpath;
        return nullptr;
    }
    // Both maps are filled together: bind() looks the config up in the second one and gives up if
    // it has no entry, even an empty one.
    m_configs.insert(packageZConfigPath(appId, name, subpath), config);
    m_bindInfos.insert(config, QMap<QObject*, QStringList>());

    // The move has to come before setParent(): Qt refuses to move an object that has a parent, and
    // parent and child must live in the same thread.
    if (QCoreApplication* application = QCoreApplication::instance())
        config->moveToThread(application->thread());
    config->setParent(this);

    // The signal names just the key, so the config is captured to tell which object changed. With
    // the helper as context, the handler runs in the helper's thread.
    connect(config, &ZConfig::valueChanged, this, [this, config](const QString& key) {
        onValueChanged(config, key);
    });
    return config;
}

// Builds the cache key, for example "app/name/" for an empty subpath. Lookup and insertion both go
// through here and so agree on the form.
QString ZConfigHelper::packageZConfigPath(const QString& appId, const QString& name,
                                          const QString& subpath) const
{
    return appId + QLatin1Char('/') + name + QLatin1Char('/') + subpath;
}

// Reads the new value once, before the first callback, so all objects bound to the key receive the
// same value for this change.
void ZConfigHelper::onValueChanged(ZConfig* config, const QString& key)
{
    const QVariant value = config->value(key, QVariant());
    const auto bindInfo = m_bindInfos.constFind(config);
    if (bindInfo == m_bindInfos.constEnd())
        return;

    // A callback may bind, unbind or destroy objects: walk a copy, and ask the
    // live maps again before each call.
    const QMap<QObject*, QStringList> bound = *bindInfo;
    for (auto entry = bound.constBegin(); entry != bound.constEnd(); ++entry) {
        if (!entry->contains(key))
            continue;
        // If the callback of one object unbinds a second one, the second is skipped although the
        // copy still lists it. The lookups by value give empty maps and lists for missing entries,
        // so nothing is inserted here. An object bound during the walk is not in the copy and
        // waits for the next change.
        if (!m_bindInfos.value(config).value(entry.key()).contains(key))
            continue;
        const OnPropertyChangedCallback callback = m_callbacks.value(entry.key(), nullptr);
        if (callback)
            callback(key, value, entry.key());
    }
}
