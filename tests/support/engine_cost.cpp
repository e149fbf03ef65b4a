// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "engine_cost.h"

#include "gui_heartbeat.h"
#include "online_login_service.h"

#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineView>
#include <QtTest>

namespace PvoTest {

namespace {

// The size the plugin's view has on the login screen.
constexpr int ViewSide = 135;

} // namespace

// Returns the default cost of -1 for both figures when the window is never exposed, so a failed
// measurement can't pass for a cost of zero.
EngineCost bareViewFirstShow()
{
    GuiHeartbeat heartbeat;
    heartbeat.start();
    {
        QWebEngineView view;
        view.resize(ViewSide, ViewSide);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return {};
        QTest::qWait(500);
    }
    // The heartbeat is still running here, so a pause caused by destroying the view at the end of
    // the block counts as well, even if no tick has followed it yet.
    return { heartbeat.largestOwnGapMs(), heartbeat.largestWallGapMs() };
}

EngineCost bareViewShowingQrPage(int settleMs, int showMs)
{
    OnlineLoginService service;
    if (!service.start()) {
        qWarning("engine cost: %s", qPrintable(service.errorString()));
        return {};
    }
    QUrl url = service.qrcodeUrl();
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("state"), QStringLiteral("bareViewBareViewBareViewBareView"));
    query.addQueryItem(QStringLiteral("ubid"), QStringLiteral("ubid-bare-view"));
    url.setQuery(query);

    QWebEngineView view;
    view.resize(ViewSide, ViewSide);
    // Created before load(), so that a load finishing during the wait for exposure is already
    // recorded and isn't waited for again.
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(url);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || (loaded.isEmpty() && !loaded.wait(30000)))
        return {};
    QTest::qWait(settleMs);
    // Started only after the load and the settling time, which keeps their pauses out of the
    // result.
    GuiHeartbeat heartbeat;
    heartbeat.start();
    QTest::qWait(showMs);
    heartbeat.stop();
    return { heartbeat.largestOwnGapMs(), heartbeat.largestWallGapMs() };
}

} // namespace PvoTest
