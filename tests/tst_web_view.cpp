// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "web_view.h"

#include "local_http_server.h"
#include "log_capture.h"
#include "test_environment.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QToolTip>
#include <QTouchDevice>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QWebEngineSettings::WebAttribute)

namespace {

const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");

// Counts, in the capture phase, every input event that the page's document sees.
const QByteArray InputPage = R"(<!DOCTYPE html>
<html><body style="margin:0; height:5000px" title="A tooltip of the page">
<script>
window.counts = { mousedown: 0, mouseup: 0, click: 0, dblclick: 0, wheel: 0, keydown: 0, keyup: 0, contextmenu: 0,
                  mousemove: 0, pointermove: 0, pointerdown: 0, touchstart: 0, touchend: 0,
                  dragenter: 0, dragover: 0, drop: 0 };
for (const type in window.counts)
    document.addEventListener(type, function () { window.counts[type]++; }, true);
</script>
</body></html>
)";

// Shows what cookies the page saw at its start, then sets two of its own.
const QByteArray CookiePage = R"(<!DOCTYPE html>
<html><body>
<script>
window.seenCookies = document.cookie;
document.cookie = "js_session=1; path=/";
document.cookie = "js_persistent=1; max-age=3600; path=/";
</script>
</body></html>
)";

const QByteArray ScrollPage = R"(<!DOCTYPE html>
<html><body style="margin:0; height:5000px; width:5000px"></body></html>
)";

// Runs script in page and waits for its result; an invalid QVariant on time-out.
QVariant runJavaScript(QWebEnginePage* page, const QString& script)
{
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    page->runJavaScript(script, [result, done](const QVariant& value) {
        *result = value;
        *done = true;
    });
    if (!QTest::qWaitFor(
            [done]() {
                return *done;
            },
            10000))
        return QVariant();
    return *result;
}

int eventCount(WebView* view, const QString& type)
{
    const QVariant value = runJavaScript(view->page(), QStringLiteral("window.counts.%1").arg(type));
    return value.isValid() ? value.toInt() : -1;
}

// Input reaches the page asynchronously. Polls until the page has counted
// expected events of type (or time is up) and returns the last count.
int waitForEventCount(WebView* view, const QString& type, int expected)
{
    QDeadlineTimer deadline(10000);
    int count = eventCount(view, type);
    while (count != expected && !deadline.hasExpired()) {
        QTest::qWait(20);
        count = eventCount(view, type);
    }
    return count;
}

bool load(WebView* view, const QUrl& url)
{
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->setUrl(url);
    return finished.wait(15000) && finished.last().value(0).toBool();
}

bool reload(WebView* view)
{
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->reload();
    return finished.wait(15000) && finished.last().value(0).toBool();
}

// The engine draws into a child widget of the view that it creates itself;
// input reaches that widget, which is also the view's focus proxy.
QWidget* renderWidget(WebView* view)
{
    QWidget* proxy = view->focusProxy();
    return proxy && proxy->parentWidget() == view ? proxy : nullptr;
}

void sendWheel(QWidget* widget, const QPoint& pos)
{
    QWheelEvent wheel(pos, widget->mapToGlobal(pos), QPoint(0, -120), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

bool visibleMenuExists()
{
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget* widget : topLevels) {
        if (qobject_cast<QMenu*>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

// The cookie store's deletions complete later; the page's own view of its
// cookies shows when.
bool waitForNoCookies(WebView* view)
{
    QDeadlineTimer deadline(10000);
    while (runJavaScript(view->page(), QStringLiteral("document.cookie")).toString() != QString()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

std::unique_ptr<WebView> shownView()
{
    auto view = std::make_unique<WebView>(nullptr);
    view->resize(400, 300);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

} // namespace

class TestWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void profileAndViewSettings();
    void renewedProfile();
    void scrollBarsHidden();
    void lockScreenSettings_data();
    void lockScreenSettings();
    void viewNeverTakesFocus_data();
    void viewNeverTakesFocus();
    void consoleMessages_data();
    void consoleMessages();
    void filterConsumesInput_data();
    void filterConsumesInput();
    void pressesAndWheelNeverReachPage_data();
    void pressesAndWheelNeverReachPage();
    void releasesReachPageDoubleClicksAndKeysNot();
    void noContextMenu();
    void hoverTouchTabletAndDropsNeverReachPage();
    void noTooltipWindow();
    void clearCookieRemovesPageCookies();

private:
    PvoTest::LocalHttpServer m_server;
};

void TestWebView::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/input.html"), InputPage);
    m_server.setPage(QStringLiteral("/cookie.html"), CookiePage,
                     QByteArrayLiteral("text/html; charset=utf-8"),
                     { QByteArrayLiteral("Set-Cookie: http_session=1; Path=/"),
                       QByteArrayLiteral("Set-Cookie: http_persistent=1; Max-Age=3600; Path=/") });
    m_server.setPage(QStringLiteral("/scroll.html"), ScrollPage);
}

void TestWebView::cleanup()
{
    QLoggingCategory::setFilterRules(QString());
}

void TestWebView::profileAndViewSettings()
{
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    // Qt's own defaults, so that the comparisons below show the view's doing.
    QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::AllowPersistentCookies);
    QCOMPARE(profile->httpCacheType(), QWebEngineProfile::DiskHttpCache);

    QWidget parent;
    auto* view = new WebView(&parent);
    QCOMPARE(view->parentWidget(), &parent);
    QCOMPARE(view->contextMenuPolicy(), Qt::NoContextMenu);

    auto* page = qobject_cast<WebPage*>(view->page());
    QVERIFY(page);
    QCOMPARE(page->parent(), view);
    QCOMPARE(page->settings()->testAttribute(QWebEngineSettings::ShowScrollBars), false);
    // The page's profile is the view's own, in memory only; the default profile keeps nothing either.
    QWebEngineProfile* own = page->profile();
    QVERIFY(own != profile);
    QCOMPARE(own, view->pageProfile());
    QCOMPARE(own->parent(), view);
    QVERIFY(own->isOffTheRecord());
    QCOMPARE(own->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
    QCOMPARE(own->httpCacheType(), QWebEngineProfile::NoCache);
    QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
    QCOMPARE(profile->httpCacheType(), QWebEngineProfile::NoCache);

    QPointer<WebPage> pageGuard(page);
    QPointer<QWebEngineProfile> profileGuard(own);
    delete view;
    QVERIFY(pageGuard.isNull());
    QVERIFY(profileGuard.isNull());
}

// A renewal replaces page and profile: the new page has the channel, its script and the settings of
// the old one, what the old page stored is gone, and the engine sees the old page go before its profile.
void TestWebView::renewedProfile()
{
    PvoTest::LogCapture log;
    auto view = shownView();
    QVERIFY(view);
    QWebChannel channel;
    QWebEngineScript script;
    script.setName(QStringLiteral("marker.js"));
    script.setSourceCode(QStringLiteral("window.pvoScript = 1;"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    view->setWebChannel(&channel, script);
    QVERIFY(load(view.get(), m_server.url(QStringLiteral("/cookie.html"))));
    QCOMPARE(runJavaScript(view->page(),
                           QStringLiteral("localStorage.setItem('pvo', 'kept'); "
                                          "localStorage.getItem('pvo')"))
                 .toString(),
             QStringLiteral("kept"));

    QPointer<QWebEnginePage> oldPage(view->page());
    QPointer<QWebEngineProfile> oldProfile(view->pageProfile());
    view->renewProfile();
    QVERIFY(oldPage.isNull());
    QVERIFY(oldProfile.isNull());
    auto* page = qobject_cast<WebPage*>(view->page());
    QVERIFY(page);
    QCOMPARE(page->profile(), view->pageProfile());
    QVERIFY(page->profile()->isOffTheRecord());
    QCOMPARE(page->webChannel(), &channel);
    QCOMPARE(page->scripts().findScripts(QStringLiteral("marker.js")).size(), 1);
    QCOMPARE(page->settings()->testAttribute(QWebEngineSettings::ShowScrollBars), false);
    QCOMPARE(page->settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows), false);

    QVERIFY(load(view.get(), m_server.url(QStringLiteral("/cookie.html"))));
    QCOMPARE(runJavaScript(view->page(), QStringLiteral("String(localStorage.getItem('pvo'))")).toString(),
             QStringLiteral("null"));
    QCOMPARE(runJavaScript(view->page(), QStringLiteral("window.pvoScript")).toInt(), 1);
    QVERIFY2(!log.anyContains(QStringLiteral("Release of profile requested")), qPrintable(log.dump()));
}

void TestWebView::scrollBarsHidden()
{
    auto view = shownView();
    QVERIFY(view);
    QVERIFY(load(view.get(), m_server.url(QStringLiteral("/scroll.html"))));
    // A page larger than the view in both directions: a scroll bar would take
    // its width or height from the client area.
    QCOMPARE(runJavaScript(view->page(),
                           QStringLiteral("window.innerWidth - document.documentElement.clientWidth"))
                 .toInt(),
             0);
    QCOMPARE(runJavaScript(view->page(),
                           QStringLiteral("window.innerHeight - document.documentElement.clientHeight"))
                 .toInt(),
             0);
}

void TestWebView::lockScreenSettings_data()
{
    QTest::addColumn<QWebEngineSettings::WebAttribute>("attribute");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("scroll bars") << QWebEngineSettings::ShowScrollBars << false;
    QTest::newRow("focus on navigation") << QWebEngineSettings::FocusOnNavigationEnabled << false;
    QTest::newRow("window activation from script")
        << QWebEngineSettings::AllowWindowActivationFromJavaScript << false;
    QTest::newRow("window opening") << QWebEngineSettings::JavascriptCanOpenWindows << false;
    QTest::newRow("clipboard") << QWebEngineSettings::JavascriptCanAccessClipboard << false;
    QTest::newRow("paste") << QWebEngineSettings::JavascriptCanPaste << false;
    QTest::newRow("local files") << QWebEngineSettings::LocalContentCanAccessFileUrls << false;
    QTest::newRow("local content to remote") << QWebEngineSettings::LocalContentCanAccessRemoteUrls << false;
    QTest::newRow("plugins") << QWebEngineSettings::PluginsEnabled << false;
    QTest::newRow("PDF viewer") << QWebEngineSettings::PdfViewerEnabled << false;
    QTest::newRow("screen capture") << QWebEngineSettings::ScreenCaptureEnabled << false;
    QTest::newRow("favicons") << QWebEngineSettings::AutoLoadIconsForPage << false;
    QTest::newRow("touch icons") << QWebEngineSettings::TouchIconsEnabled << false;
    QTest::newRow("full screen") << QWebEngineSettings::FullScreenSupportEnabled << false;
    QTest::newRow("JavaScript still runs") << QWebEngineSettings::JavascriptEnabled << true;
}

void TestWebView::lockScreenSettings()
{
    QFETCH(QWebEngineSettings::WebAttribute, attribute);
    QFETCH(bool, enabled);

    WebView view(nullptr);
    QCOMPARE(view.page()->settings()->testAttribute(attribute), enabled);
    QCOMPARE(view.focusPolicy(), Qt::NoFocus);
}

void TestWebView::viewNeverTakesFocus_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::newRow("active window") << true;
    // Another window is active: what the view asks for now is the focus its window hands out on activation.
    QTest::newRow("inactive window") << false;
}

void TestWebView::viewNeverTakesFocus()
{
    QFETCH(bool, windowActive);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* view = new WebView(&window);
    layout->addWidget(edit);
    layout->addWidget(view);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget other;
    if (windowActive) {
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    } else {
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        // Wayland's Qt 5.15 platform activates nothing on request (the wait falls back to exposure).
        if (!QTest::qWaitForWindowActive(&other) || !other.isActiveWindow())
            QSKIP("this platform activates no window on request");
    }
    edit->setFocus();
    QTRY_COMPARE(window.focusWidget(), edit);

    QVERIFY(load(view, m_server.url(QStringLiteral("/input.html"))));
    QWidget* target = renderWidget(view);
    QVERIFY(target);
    QCOMPARE(target->focusPolicy(), Qt::NoFocus);
    // Whatever asks for it, the view or the engine's render widget, the focus stays with the edit.
    view->setFocus();
    QCOMPARE(window.focusWidget(), edit);
    target->setFocus();
    QCOMPARE(window.focusWidget(), edit);
    QVERIFY(reload(view));
    QCOMPARE(window.focusWidget(), edit);
    if (!windowActive) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(window.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), edit);
    }
    QCOMPARE(runJavaScript(view->page(), QStringLiteral("document.hasFocus()")).toBool(), false);
}

void TestWebView::consoleMessages_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("filterRules");
    QTest::addColumn<int>("expectedEmissions");
    // PVO lines expected; "%1" stands for the page's address. Statement i is on line 3 + i.
    QTest::addColumn<QStringList>("expectedWarnings");
    // Texts that the base implementation logs in Qt's "js" category.
    QTest::addColumn<QStringList>("expectedJsMessages");

    QTest::newRow("info") << QStringList { QStringLiteral("console.info('some info');") } << QString() << 0
                          << QStringList() << QStringList { QStringLiteral("some info") };
    QTest::newRow("log") << QStringList { QStringLiteral("console.log('a log line');") } << QString() << 0
                         << QStringList() << QStringList { QStringLiteral("a log line") };
    QTest::newRow("warning") << QStringList { QStringLiteral("console.warn('a warning');") } << QString() << 0
                             << QStringList() << QStringList { QStringLiteral("a warning") };
    QTest::newRow("error") << QStringList { QStringLiteral("console.error('boom');") } << QString() << 1
                           << QStringList { QStringLiteral("JavaScript Error: \"boom\" at line 3 in \"%1\"") }
                           << QStringList { QStringLiteral("boom") };
    QTest::newRow("two errors")
        << QStringList { QStringLiteral("console.error('first');"),
                         QStringLiteral("console.error('second');") }
        << QString() << 2
        << QStringList { QStringLiteral("JavaScript Error: \"first\" at line 3 in \"%1\""),
                         QStringLiteral("JavaScript Error: \"second\" at line 4 in \"%1\"") }
        << QStringList { QStringLiteral("first"), QStringLiteral("second") };
    QTest::newRow("error, warnings of the category off")
        << QStringList { QStringLiteral("console.error('quiet');") }
        << QStringLiteral("org.orvane.kal.shell.qr-auth.warning=false") << 1 << QStringList()
        << QStringList { QStringLiteral("quiet") };
    QTest::newRow("uncaught exception")
        << QStringList { QStringLiteral("throw new Error('unhandled');") } << QString() << 1
        << QStringList { QStringLiteral(
               "JavaScript Error: \"Uncaught Error: unhandled\" at line 3 in \"%1\"") }
        << QStringList { QStringLiteral("Uncaught Error: unhandled") };
    QTest::newRow("all levels")
        << QStringList { QStringLiteral("console.info('i');"), QStringLiteral("console.error('e');"),
                         QStringLiteral("console.warn('w');") }
        << QString() << 1 << QStringList { QStringLiteral("JavaScript Error: \"e\" at line 4 in \"%1\"") }
        << QStringList { QStringLiteral("i"), QStringLiteral("e"), QStringLiteral("w") };
}

void TestWebView::consoleMessages()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, filterRules);
    QFETCH(int, expectedEmissions);
    QFETCH(QStringList, expectedWarnings);
    QFETCH(QStringList, expectedJsMessages);

    // "js" is the category of the base implementation; its info level shows
    // that every message reaches it, and a last info line marks the end.
    QLoggingCategory::setFilterRules(QStringLiteral("js.info=true\n") + filterRules);

    QByteArray html = "<!DOCTYPE html>\n<html><body><script>\n";
    for (const QString& statement : qAsConst(statements))
        html += statement.toUtf8() + '\n';
    html += "</script><script>console.info('end of console test');</script></body></html>\n";
    const QString path
        = QStringLiteral("/console/%1.html").arg(QString::number(qHash(QTest::currentDataTag())));
    m_server.setPage(path, html);
    const QUrl url = m_server.url(path);

    auto view = shownView();
    QVERIFY(view);
    QSignalSpy viewSpy(view.get(), &WebView::requestReloadBecouseJsError);
    QSignalSpy pageSpy(qobject_cast<WebPage*>(view->page()), &WebPage::requestReloadBecouseJsError);
    PvoTest::LogCapture log;
    view->setUrl(url);
    QTRY_VERIFY_WITH_TIMEOUT(
        log.messages(QStringLiteral("js")).contains(QStringLiteral("end of console test")), 15000);

    QCOMPARE(pageSpy.count(), expectedEmissions);
    QCOMPARE(viewSpy.count(), expectedEmissions);

    QStringList expected;
    for (const QString& line : qAsConst(expectedWarnings))
        expected.append(line.arg(url.toString()));
    QCOMPARE(log.messages(Category), expected);
    if (!expected.isEmpty())
        QCOMPARE(log.messages(Category, QtWarningMsg), expected);

    QStringList jsMessages = log.messages(QStringLiteral("js"));
    jsMessages.removeAll(QStringLiteral("end of console test"));
    QCOMPARE(jsMessages, expectedJsMessages);
}

void TestWebView::filterConsumesInput_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<bool>("consumed");

    QTest::newRow("mouse press") << QEvent::MouseButtonPress << true;
    QTest::newRow("wheel") << QEvent::Wheel << true;
    // A release starts nothing; it also tells a test that the input before it was delivered.
    QTest::newRow("mouse release") << QEvent::MouseButtonRelease << false;
    // The engine passes a double-click on as a press.
    QTest::newRow("mouse double-click") << QEvent::MouseButtonDblClick << true;
    QTest::newRow("mouse move") << QEvent::MouseMove << true;
    QTest::newRow("enter") << QEvent::Enter << true;
    QTest::newRow("leave") << QEvent::Leave << true;
    QTest::newRow("hover move") << QEvent::HoverMove << true;
    QTest::newRow("key press") << QEvent::KeyPress << true;
    QTest::newRow("key release") << QEvent::KeyRelease << true;
    QTest::newRow("shortcut override") << QEvent::ShortcutOverride << true;
    QTest::newRow("input method") << QEvent::InputMethod << true;
    QTest::newRow("context menu") << QEvent::ContextMenu << true;
    QTest::newRow("tooltip") << QEvent::ToolTip << true;
    QTest::newRow("touch begin") << QEvent::TouchBegin << true;
    QTest::newRow("touch update") << QEvent::TouchUpdate << true;
    QTest::newRow("touch end") << QEvent::TouchEnd << true;
    QTest::newRow("tablet press") << QEvent::TabletPress << true;
    QTest::newRow("tablet move") << QEvent::TabletMove << true;
    QTest::newRow("native gesture") << QEvent::NativeGesture << true;
    QTest::newRow("drag enter") << QEvent::DragEnter << true;
    QTest::newRow("drag move") << QEvent::DragMove << true;
    QTest::newRow("drop") << QEvent::Drop << true;
    QTest::newRow("focus in") << QEvent::FocusIn << true;
    QTest::newRow("focus out") << QEvent::FocusOut << false;
    QTest::newRow("paint") << QEvent::Paint << false;
}

void TestWebView::filterConsumesInput()
{
    QFETCH(QEvent::Type, type);
    QFETCH(bool, consumed);

    WebView view(nullptr);
    QObject watched;
    QEvent event(type);
    QObject& filter = view;
    QCOMPARE(filter.eventFilter(&watched, &event), consumed);
}

void TestWebView::pressesAndWheelNeverReachPage_data()
{
    QTest::addColumn<QString>("before");

    QTest::newRow("first load") << QString();
    QTest::newRow("after a reload") << QStringLiteral("reload");
    QTest::newRow("after the engine replaced its render widget") << QStringLiteral("new render widget");
}

void TestWebView::pressesAndWheelNeverReachPage()
{
    QFETCH(QString, before);

    auto view = shownView();
    QVERIFY(view);
    QVERIFY(load(view.get(), m_server.url(QStringLiteral("/input.html"))));
    QWidget* const firstRenderWidget = renderWidget(view.get());
    QVERIFY(firstRenderWidget);

    if (before == QLatin1String("reload")) {
        QVERIFY(reload(view.get()));
    } else if (before == QLatin1String("new render widget")) {
        // Another site gets another renderer and, with it, a new drawing widget.
        QVERIFY(load(view.get(), m_server.url(QStringLiteral("/input.html"), QStringLiteral("localhost"))));
        QTRY_VERIFY(renderWidget(view.get()) && renderWidget(view.get()) != firstRenderWidget);
    }

    QWidget* target = renderWidget(view.get());
    QVERIFY(target);
    const QPoint pos(100, 100);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mousePress(target, Qt::MiddleButton, Qt::NoModifier, pos);
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, pos);
    sendWheel(target, pos);
    sendWheel(target, pos);
    // The releases go the same way and do reach the page: once they have
    // arrived, so would have everything sent before them.
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(target, Qt::MiddleButton, Qt::NoModifier, pos);
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, pos);
    QCOMPARE(waitForEventCount(view.get(), QStringLiteral("mouseup"), 3), 3);

    QCOMPARE(eventCount(view.get(), QStringLiteral("mousedown")), 0);
    QCOMPARE(eventCount(view.get(), QStringLiteral("click")), 0);
    QCOMPARE(eventCount(view.get(), QStringLiteral("wheel")), 0);
    QCOMPARE(eventCount(view.get(), QStringLiteral("contextmenu")), 0);
    QCOMPARE(runJavaScript(view->page(), QStringLiteral("window.scrollY")).toInt(), 0);
    QVERIFY(!visibleMenuExists());
}

void TestWebView::releasesReachPageDoubleClicksAndKeysNot()
{
    auto view = shownView();
    QVERIFY(view);
    QVERIFY(load(view.get(), m_server.url(QStringLiteral("/input.html"))));
    QWidget* target = renderWidget(view.get());
    QVERIFY(target);
    const QPoint pos(100, 100);

    // The engine would pass a double-click event on as a second press; keys
    // sent straight to the render widget (no focus needed) are refused as well.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, pos, target->mapToGlobal(pos), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &doubleClick);
    QTest::keyClick(target, Qt::Key_A);
    QTest::keyClicks(target, QStringLiteral("secret"));

    // Releases go the same way and do reach the page: once one has arrived, so
    // would have everything sent before it.
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(waitForEventCount(view.get(), QStringLiteral("mouseup"), 1), 1);
    QCOMPARE(eventCount(view.get(), QStringLiteral("mousedown")), 0);
    QCOMPARE(eventCount(view.get(), QStringLiteral("dblclick")), 0);
    QCOMPARE(eventCount(view.get(), QStringLiteral("keydown")), 0);
    QCOMPARE(eventCount(view.get(), QStringLiteral("keyup")), 0);
}

void TestWebView::noContextMenu()
{
    auto view = shownView();
    QVERIFY(view);
    QVERIFY(load(view.get(), m_server.url(QStringLiteral("/input.html"))));
    QWidget* target = renderWidget(view.get());
    QVERIFY(target);
    const QPoint pos(100, 100);
    QSignalSpy customMenu(view.get(), &QWidget::customContextMenuRequested);

    // A right-click: the press, on which the engine would open its menu, is consumed.
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, pos);
    QCOMPARE(waitForEventCount(view.get(), QStringLiteral("mouseup"), 1), 1);
    QCOMPARE(eventCount(view.get(), QStringLiteral("contextmenu")), 0);
    QVERIFY(!visibleMenuExists());

    // The menu key never reaches the page either.
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    QTest::keyClick(target, Qt::Key_Menu);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(waitForEventCount(view.get(), QStringLiteral("mouseup"), 2), 2);
    QCOMPARE(eventCount(view.get(), QStringLiteral("contextmenu")), 0);
    QCOMPARE(eventCount(view.get(), QStringLiteral("keyup")), 0);
    QVERIFY(!visibleMenuExists());
    QCOMPARE(customMenu.count(), 0);
}

// Whatever the device: mouse moves, touch, a tablet pen and a drop of text reach nothing on the page.
void TestWebView::hoverTouchTabletAndDropsNeverReachPage()
{
    auto view = shownView();
    QVERIFY(view);
    QVERIFY(load(view.get(), m_server.url(QStringLiteral("/input.html"))));
    QWidget* target = renderWidget(view.get());
    QVERIFY(target);
    const QPoint pos(100, 100);

    for (int i = 0; i < 5; ++i)
        QTest::mouseMove(target, pos + QPoint(i * 7, i * 3));
    QMouseEvent move(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);

    static QTouchDevice* touchScreen = QTest::createTouchDevice();
    QTest::touchEvent(target, touchScreen).press(0, pos, target);
    QTest::touchEvent(target, touchScreen).move(0, pos + QPoint(5, 5), target);
    QTest::touchEvent(target, touchScreen).release(0, pos + QPoint(5, 5), target);

    for (const QEvent::Type type :
         { QEvent::TabletEnterProximity, QEvent::TabletPress, QEvent::TabletMove, QEvent::TabletRelease }) {
        QTabletEvent pen(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), QTabletEvent::Stylus,
                         QTabletEvent::Pen, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, 1,
                         type == QEvent::TabletRelease ? Qt::LeftButton : Qt::NoButton,
                         type == QEvent::TabletPress || type == QEvent::TabletMove ? Qt::LeftButton
                                                                                   : Qt::NoButton);
        QApplication::sendEvent(target, &pen);
    }

    QMimeData text;
    text.setText(QStringLiteral("dropped by someone at the lock screen"));
    QDragEnterEvent enter(pos, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(!enter.isAccepted());
    QDragMoveEvent over(pos, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &over);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(!drop.isAccepted());
    QVERIFY(!target->acceptDrops());
    QVERIFY(!view->acceptDrops());

    // A release goes the same way and does reach the page: once it has arrived, so would have everything
    // sent before it.
    const int releases = eventCount(view.get(), QStringLiteral("mouseup"));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(waitForEventCount(view.get(), QStringLiteral("mouseup"), releases + 1), releases + 1);
    // (The release itself brings the pointer onto the page: a mouseover comes with it.)
    for (const char* type : { "mousemove", "pointermove", "pointerdown", "mousedown", "touchstart",
                              "touchend", "dragenter", "dragover", "drop", "click" })
        QVERIFY2(eventCount(view.get(), QLatin1String(type)) == 0, type);
}

// The engine hands the page's title tooltips to the view; asking for one opens no window.
void TestWebView::noTooltipWindow()
{
    auto view = shownView();
    QVERIFY(view);
    QVERIFY(load(view.get(), m_server.url(QStringLiteral("/input.html"))));
    QWidget* target = renderWidget(view.get());
    QVERIFY(target);
    const QPoint pos(100, 100);
    // As the engine does when the pointer rests on an element with a title.
    view->setToolTip(QStringLiteral("A tooltip of the page"));
    QTest::mouseMove(target, pos);
    for (QWidget* widget : { target, static_cast<QWidget*>(view.get()) }) {
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &help);
    }
    QTest::qWait(700);
    QVERIFY(!QToolTip::isVisible());
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible() || top == view.get(), top->metaObject()->className());
}

void TestWebView::clearCookieRemovesPageCookies()
{
    auto view = shownView();
    QVERIFY(view);
    const QUrl url = m_server.url(QStringLiteral("/cookie.html"));
    m_server.clearRequests();

    QVERIFY(load(view.get(), url));
    // The response's own cookies are there from the start, the script's not yet.
    QCOMPARE(runJavaScript(view->page(), QStringLiteral("window.seenCookies")).toString(),
             QStringLiteral("http_session=1; http_persistent=1"));
    QVERIFY(reload(view.get()));
    const QString allCookies = runJavaScript(view->page(), QStringLiteral("window.seenCookies")).toString();
    for (const char* name : { "http_session=1", "http_persistent=1", "js_session=1", "js_persistent=1" })
        QVERIFY2(allCookies.contains(QLatin1String(name)), qPrintable(allCookies));
    QVERIFY(m_server.requestsFor(QStringLiteral("/cookie.html"))
                .last()
                .headers.value("cookie")
                .contains("http_persistent=1"));

    PvoTest::LogCapture log;
    view->clearCookie();
    // Qt 5.15's clearHttpCache() on a profile without persistent cookies also
    // drops the in-memory cookies, racing the cookie store's own deletions:
    // which of the two removes a cookie is not observable, only that all go.
    QVERIFY(waitForNoCookies(view.get()));

    m_server.clearRequests();
    QVERIFY(reload(view.get()));
    QCOMPARE(runJavaScript(view->page(), QStringLiteral("window.seenCookies")).toString(),
             QStringLiteral("http_session=1; http_persistent=1"));
    const QList<PvoTest::LocalHttpServer::Request> requests
        = m_server.requestsFor(QStringLiteral("/cookie.html"));
    QCOMPARE(requests.size(), 1);
    QVERIFY2(!requests.first().headers.contains("cookie"),
             requests.first().headers.value("cookie").constData());

    // The page has set its cookies again; clearing twice in a row, the second
    // time on an empty store, is just as quiet.
    view->clearCookie();
    QVERIFY(waitForNoCookies(view.get()));
    view->clearCookie();
    QCOMPARE(runJavaScript(view->page(), QStringLiteral("document.cookie")).toString(), QString());
    QCOMPARE(log.messages(Category), QStringList());
}

PVO_WEBENGINE_TEST_MAIN(TestWebView)

#include "tst_web_view.moc"
