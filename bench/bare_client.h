// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QVariantMap>

namespace PvoBench {

// The least object the development QR page can talk to: the three calls of "client", counted.
class BareClient : public QObject
{
    Q_OBJECT

public:
    explicit BareClient(QObject* parent = nullptr);

    int authCalls() const { return m_authCalls; }

public slots:
    void authCallback(const QVariantMap& tokenInfo);
    void qrcodeLoadFinished();
    void qrcodeChanged();

signals:
    void loadReported();
    void authReported();

private:
    int m_authCalls = 0;
};

} // namespace PvoBench
