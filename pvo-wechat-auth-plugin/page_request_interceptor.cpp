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
    }
}
