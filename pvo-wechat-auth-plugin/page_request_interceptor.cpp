// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "page_request_interceptor.h"

#include "qr_auth_logging.h"
#include "web_view.h"

#include <QWebEngineUrlRequestInfo>

namespace {

constexpr int LoggedRefusals = 5;

} // namespace

PageRequestInterceptor::PageRequestInterceptor(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

PageRequestInterceptor::~PageRequestInterceptor() = default;

void PageRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker) {
        if (m_refusals.fetch_add(1) < LoggedRefusals)
            qCInfo(PVO_QR_ATUH) << "Service worker refused, origin:" << WebPage::originOf(info.requestUrl());
        info.block(true);
        return;
    }
    // The page's address holds the session state and the binding id: another
    // origin learns only the page's origin, whatever referrer policy the page
    // asks for. (Qt 5.15 cannot remove the header, but replaces its value.)
    const QUrl firstParty = info.firstPartyUrl();
    if (firstParty.host().isEmpty())
        return;
    const QString origin = WebPage::originOf(firstParty);
    if (origin != WebPage::originOf(info.requestUrl()))
        info.setHttpHeader("Referer", origin.toUtf8() + '/');
}
