// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "plugin_configuration.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace PvoTest {

namespace {
// Writes one JSON declaration, two string keys with their defaults, into a directory per app id
// under the data root, then makes the sysconf directory and exports both roots as environment
// variables. The variables are set last, so a call that fails leaves the environment of the
// process as it was.
const char ConfigName[] = "org.orvane.kal.pvo-qrcode-auth-plugin";
const char* const AppIds[] = { "org.orvane.kal.lock", "org.orvane.kal.lightdm-orvane-greeter" };

QJsonObject stringKey(const QString& defaultValue)
{
    return { { QStringLiteral("type"), QStringLiteral("string") },
             { QStringLiteral("default"), defaultValue } };
}
} // namespace

QString usePluginConfiguration(const QString& root, const QString& qrcodeUrl, const QString& checkResultUrl)
{
    const QString dataRoot = root + QStringLiteral("/data");
    const QString sysconfRoot = root + QStringLiteral("/sysconf");
    const QJsonObject keys { { QStringLiteral("qrcodeUrl"), stringKey(qrcodeUrl) },
                             { QStringLiteral("checkResultUrl"), stringKey(checkResultUrl) } };
    const QByteArray declaration = QJsonDocument(QJsonObject { { QStringLiteral("keys"), keys } }).toJson();
    for (const char* appId : AppIds) {
        const QString dir = dataRoot + QLatin1Char('/') + QLatin1String(appId);
        QFile file(dir + QLatin1Char('/') + QLatin1String(ConfigName) + QLatin1String(".json"));
        // mkpath() also succeeds for a directory that exists, and WriteOnly truncates, so a second
        // call with the same root replaces the declarations. The first failure ends the loop, and
        // files already written stay.
        if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) || file.write(declaration) < 0)
            return QStringLiteral("cannot write the configuration declaration ") + file.fileName();
    }
    if (!QDir().mkpath(sysconfRoot))
        return QStringLiteral("cannot create ") + sysconfRoot;
    // qputenv() changes this process, and children started later inherit the values.
    qputenv("PVO_CONFIG_DATA_DIR", QFile::encodeName(dataRoot));
    qputenv("PVO_CONFIG_SYSCONF_DIR", QFile::encodeName(sysconfRoot));
    return QString();
}

} // namespace PvoTest
