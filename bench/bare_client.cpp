// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "bare_client.h"

namespace PvoBench {

// Counts the page's token reports and turns its calls into signals, so that the view and the
// worker can wait for them.
BareClient::BareClient(QObject* parent)
    : QObject(parent)
{
}

void BareClient::authCallback(const QVariantMap& tokenInfo)
{
    Q_UNUSED(tokenInfo)
    ++m_authCalls;
    emit authReported();
}

void BareClient::qrcodeLoadFinished()
{
    emit loadReported();
}

void BareClient::qrcodeChanged() { }

} // namespace PvoBench
