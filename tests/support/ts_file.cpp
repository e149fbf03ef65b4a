// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "ts_file.h"

#include "test_environment.h"

#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

namespace PvoTest {

// Reads Qt Linguist .ts files in one streaming pass, refreshes them by running lupdate, and gives
// their source folder. The reader carries the current context name and a half-filled message from
// one element to the next, so it depends on the name coming before the messages and the source
// before the translation. The reader and the lupdate call both report a failure as a text.
QString readTsFile(const QString& path, QList<TsMessage>* messages)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QXmlStreamReader xml(&file);
    QString context;
    TsMessage message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            message = TsMessage();
            message.context = context;
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            // Plural forms are child elements of the translation; without this flag they would
            // raise a read error.
            message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // Messages appended before an XML error stay in the caller's list.
            messages->append(message);
        }
    }
    return xml.hasError() ? xml.errorString() : QString();
}

QString runLupdate(const QString& command, const QStringList& tsFiles)
{
    // One argument a line keeps a path with spaces whole.
    QStringList arguments = command.split(QLatin1Char('\n'));
    const QString program = arguments.takeFirst();
    arguments << QStringLiteral("-ts") << tsFiles;
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(program, arguments);
    // This is also false when the program could not be started.
    if (!lupdate.waitForFinished(60000))
        return QStringLiteral("lupdate: ") + lupdate.errorString();
    if (lupdate.exitStatus() != QProcess::NormalExit || lupdate.exitCode() != 0)
        return QStringLiteral("lupdate failed: ") + QString::fromLocal8Bit(lupdate.readAll());
    return QString();
}

QString translationsSourceDir()
{
    return sourceDir() + QStringLiteral("/pvo-wechat-auth-plugin/translations");
}

} // namespace PvoTest
