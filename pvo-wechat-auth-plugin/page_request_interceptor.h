// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <atomic>

// Looks at every request of the login page's profile: a service worker's
// script is never fetched, so no worker can register and answer a later load
// of the page in place of the server; and a request to another origin carries
// only the page's origin as Referer, never its address.
class PageRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit PageRequestInterceptor(QObject* parent = nullptr);
    ~PageRequestInterceptor() override;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    // A page may ask again and again: only the first few refusals are logged.
    std::atomic<int> m_refusals { 0 };
};
