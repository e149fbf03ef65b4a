// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sys/types.h>

class QUrl;

// Checks a machine's set-up as the plugin will meet it: the effective
// configuration of the lock screen and the greeter, the desktop services it
// reads on the system bus, and the two addresses it contacts. Each check
// writes lines through lineWritten(); a finding is a line that starts with
// "problem:". Everything is read with the plugin's own configuration code.
class SetupCheck : public QObject
{
    Q_OBJECT

public:
    explicit SetupCheck(QObject* parent = nullptr);

    void checkConfiguration();
    void checkServices(uid_t uid);
    void checkAddresses();

    int problemCount() const { return m_problems; }

signals:
    void lineWritten(const QString& line);

private:
    struct PropertyRead
    {
        QString service;
        QString path;
        QString interface;
        QString property;
    };

    void ok(const QString& text);
    void problem(const QString& text);

    // One call with a 1 s bound. Empty: answered; else why not, in words.
    QString call(const QString& service, const QString& path, const QString& interface, const QString& method,
                 const QVariantList& arguments, QVariantList* answer);
    // A property read with a 1 s bound, of the given D-Bus signature ("s", "b", "u" or "integer").
    bool readProperty(const QString& what, const PropertyRead& read, const QString& expected,
                      QVariant* value);

    void checkAddress(const QString& what, const QUrl& url);

    QStringList m_addresses; // "<what> <url>" of every address read, for checkAddresses()
    int m_problems = 0;
};
