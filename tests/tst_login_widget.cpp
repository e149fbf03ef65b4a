// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// LoginWidget constructed directly, where its own parts must be looked at: construction, layout, the map
// of page outcomes to hints, the check's answers, the loading period and the language change. The flows
// through a real page and the online check are the host tests (tst_host_login_flow*).
#include "login_widget.h"

#include "http_request.h"
#include "log_capture.h"
#include "mock_service.h"
#include "qr_state_frame.h"
#include "stand_in_services.h"
#include "test_environment.h"
#include "web_view.h"
#include "webchannel_client.h"

#include <QApplication>
#include <QDBusPendingCallWatcher>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QtTest>

#include <memory>

using namespace QR_AUTH;
using PvoTest::LogCapture;

// Lets HintType travel in a QVariant, which the test data column and QFETCH in authStateToHint()
// need. It stands outside the anonymous namespace because the macro specialises a Qt template at
// global scope.
Q_DECLARE_METATYPE(QR_AUTH::HintType)

namespace {

// The logging category the checks filter on: a message with the same text in another category does
// not satisfy them.
const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");

} // namespace

// Each test works on its own LoginWidget, hidden unless the test shows it. Input comes in two
// ways: slots are invoked by name through the meta-object, and the signals of the widget's child
// objects are emitted in their place. The results are then read from the labels, the frame's state
// and the captured log.
class TestLoginWidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these four by their names: initTestCase() and cleanupTestCase() once for the
    // class, init() and cleanup() around every test function and again around every data row.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void metaObjectMethods();
    void constructedNotShown();
    void layout();
    void authStateToHint_data();
    void authStateToHint();
    void checkFailure_data();
    void checkFailure();
    void successWithoutCheckIsNotReported();
    void onlyNetworkHintShowsTip();
    void propertiesWithoutConnectivityDoNothing();
    void oneChangeByBothSignalsReactsOnce();
    void connectivityChangeWhileHidden();
    void loadQrUrlTwice();
    void loadingPeriodWhenOffline();
    void languageChangeReappliesHint();
    void channelScriptOnceInThePage();

private:
    QLabel* title() const;
    QLabel* tip() const;
    QrStateFrame* frame() const;
    WebChannelClient* client() const;
    QTimer* timer(const char* name) const;
    bool logged(QtMsgType type, const QString& text) const;

    // Outlives the single tests, so a connectivity set by one test stays until init() sets it
    // back.
    PvoTest::StandInServices m_services;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<LoginWidget> m_widget;
};

void TestLoginWidget::initTestCase()
{
    // Only the network service is started. loadQrUrlTwice() depends on the sync helper being
    // absent.
    QVERIFY2(m_services.start({ PvoTest::MockService::SystemNetwork }), qPrintable(m_services.errorString()));
}

void TestLoginWidget::init()
{
    // Full connectivity must be set before the widget exists, because the widget reads it on
    // construction. loadingPeriodWhenOffline() leaves 3 behind, and several tests expect changes
    // to be logged as coming from 4.
    QVERIFY(m_services.systemNetwork()->setConnectivity(4));
    // The capture starts before the widget is built, so that the constructor's own messages are in
    // it; constructedNotShown() looks for one of them.
    m_log.reset(new LogCapture);
    m_widget.reset(new LoginWidget);
    // The connectivity is read in the background; its watcher goes once the answer is stored.
    QTRY_VERIFY(!m_widget->findChild<QDBusPendingCallWatcher*>());
}

void TestLoginWidget::cleanup()
{
    // The reverse order of init(): the capture stays in place until the widget is gone.
    m_widget.reset();
    m_log.reset();
}

void TestLoginWidget::cleanupTestCase()
{
    m_services.stop();
}

QLabel* TestLoginWidget::title() const
{
    return m_widget->findChild<QLabel*>(QStringLiteral("titleLabel"), Qt::FindDirectChildrenOnly);
}

QLabel* TestLoginWidget::tip() const
{
    return m_widget->findChild<QLabel*>(QStringLiteral("tipLabel"), Qt::FindDirectChildrenOnly);
}

QrStateFrame* TestLoginWidget::frame() const
{
    // An empty name matches any object name, so the frame is found by its type alone.
    return m_widget->findChild<QrStateFrame*>(QString(), Qt::FindDirectChildrenOnly);
}

WebChannelClient* TestLoginWidget::client() const
{
    return m_widget->findChild<WebChannelClient*>(QString(), Qt::FindDirectChildrenOnly);
}

// One of the flow's timers, by name (null when it does not exist: a cycle's timers exist from the first
// load on).
QTimer* TestLoginWidget::timer(const char* name) const
{
    // Searches the whole tree below the widget, unlike the label lookups, since a cycle's timers
    // need not be direct children.
    return m_widget->findChild<QTimer*>(QLatin1String(name));
}

bool TestLoginWidget::logged(QtMsgType type, const QString& text) const
{
    // Uses the capture's default way of matching. Tests that know only the beginning of a message
    // ask m_log themselves with Match::Prefix.
    return m_log->contains(Category, type, text);
}

// Pins the names, signatures and order of the methods the meta-object offers. Other tests here
// call slots by string, where a renamed slot fails at run time and not in the build.
void TestLoginWidget::metaObjectMethods()
{
    const QMetaObject& meta = LoginWidget::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() leaves out what QWidget and QObject contribute, so only the
    // methods LoginWidget declares itself are compared.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods.append(QString::fromLatin1(meta.method(i).methodSignature()));
    QCOMPARE(
        methods,
        (QStringList { QStringLiteral("authFinished(bool)"), QStringLiteral("onLanguageChanged()"),
                       QStringLiteral("onConnectivityChanged(int)"),
                       QStringLiteral("onNetworkPropertiesChanged(QVariantMap)"),
                       QStringLiteral("onNetworkManagerPropertiesChanged(QString,QVariantMap,QStringList)"),
                       QStringLiteral("onPrepareForSleep(bool)"), QStringLiteral("loadQrUrl()") }));
    QCOMPARE(meta.method(meta.indexOfMethod("onLanguageChanged()")).access(), QMetaMethod::Public);
    // Private access does not stop a call by name through the meta-object, which is how
    // loadQrUrlTwice() reaches this slot.
    QCOMPARE(meta.method(meta.indexOfMethod("loadQrUrl()")).access(), QMetaMethod::Private);
}

void TestLoginWidget::constructedNotShown()
{
    QCOMPARE(title()->text(), QStringLiteral("Getting QR code now"));
    QVERIFY(tip()->text().isEmpty());
    QVERIFY(tip()->isHidden());
    QCOMPARE(frame()->state(), HT_GETTING_QRCODE);
    // The logged number is the enumerator's value, so reordering HintType changes this text even
    // if the behaviour stays the same.
    QVERIFY(logged(QtInfoMsg, QStringLiteral("Set hint: 2")));
    QVERIFY(!logged(QtWarningMsg, QStringLiteral("System network dbus is invalid")));

    // The loading period and the delays after regained connectivity and waking wait; no cycle has begun,
    // so no load time-out or reaction to a page exists.
    const QList<QPair<const char*, int>> intervals { { "loadingTimer", 10000 },
                                                     { "reconnectTimer", 2000 },
                                                     { "wakeTimer", 3000 } };
    for (const auto& expected : intervals) {
        QTimer* t = timer(expected.first);
        QVERIFY2(t, expected.first);
        QVERIFY(!t->isActive());
        QVERIFY(t->isSingleShot());
        QCOMPARE(t->interval(), expected.second);
    }
    QVERIFY(!timer("loadTimeout") || !timer("loadTimeout")->isActive());
    QVERIFY(!timer("scriptErrorTimer") || !timer("scriptErrorTimer")->isActive());

    // Gives the event loop time to run a load that construction might have queued; without the
    // wait, the empty address below would prove little.
    QTest::qWait(100);
    WebView* view = m_widget->findChild<WebView*>();
    QVERIFY(view);
    QVERIFY(view->url().isEmpty());
    QVERIFY(!logged(QtInfoMsg, QStringLiteral("Going to load qrcode url")));
}

void TestLoginWidget::layout()
{
    // A tip to lay out as well.
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 1)));
    QVERIFY(!tip()->isHidden());
    m_widget->resize(400, 300);
    // The widget is not shown, so the layout is made to run here; otherwise the geometries read
    // below could be stale.
    m_widget->layout()->activate();

    const QRect frameRect = frame()->geometry();
    QCOMPARE(frameRect.size(), QSize(145, 145));
    QCOMPARE(frameRect.top(), 0);
    // One pixel of tolerance for rounding: 400 - 145 leaves 255, which does not halve evenly. With
    // the left edge at 127 the frame's centre is 199, at 128 it is 200, and the widget's own
    // centre is 199.
    QVERIFY(qAbs(frameRect.center().x() - m_widget->rect().center().x()) <= 1);
    QCOMPARE(m_widget->findChild<WebView*>()->size(), QSize(135, 135));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The frame covers rows 0
    // to 144, so with a gap of 10 the title starts at 155.
    QCOMPARE(title()->geometry().top(), frameRect.bottom() + 1 + 10);
    // The same reckoning from the title's last row, with a gap of 5.
    QCOMPARE(tip()->geometry().top(), title()->geometry().bottom() + 1 + 5);
    QCOMPARE(title()->alignment(), Qt::AlignCenter);
    QVERIFY(title()->wordWrap());
    QVERIFY(tip()->wordWrap());
    QCOMPARE(title()->font().weight(), 57);
    QCOMPARE(tip()->font().weight(), 57);
}

// Several states share a hint: 2 and 3 give the mismatch, and 4, 100, 101 and 1000 the general
// failure. The text is compared too, so a right hint with a wrong title is still caught.
void TestLoginWidget::authStateToHint_data()
{
    QTest::addColumn<int>("authState");
    QTest::addColumn<HintType>("hint");
    QTest::addColumn<QString>("text");

    const QString wechatMismatch = QStringLiteral("Verification failed, WeChat does not match");
    const QString verifyFailed = QStringLiteral("Verification failed, please refresh and try again");
    QTest::newRow("1 YRA ID not bound to WeChat")
        << 1 << HT_YRAID_UNBOUND_WECHAT << QStringLiteral("YRA ID is not bound to WeChat");
    QTest::newRow("2 WeChat not bound") << 2 << HT_WECHAT_MISMATCH << wechatMismatch;
    QTest::newRow("3 other YRA ID") << 3 << HT_WECHAT_MISMATCH << wechatMismatch;
    QTest::newRow("4 server error") << 4 << HT_VERIFY_FAILED << verifyFailed;
    QTest::newRow("5 binding id invalid")
        << 5 << HT_YRAID_UNBOUND_LOCAL << QStringLiteral("YRA ID is not bound to the local account");
    QTest::newRow("100 session mismatch") << 100 << HT_VERIFY_FAILED << verifyFailed;
    QTest::newRow("101 no recheck key") << 101 << HT_VERIFY_FAILED << verifyFailed;
    QTest::newRow("1000 unknown") << 1000 << HT_VERIFY_FAILED << verifyFailed;
    // Numbers outside the known states, a negative one included, must end in the general failure
    // and not leave the previous hint on screen.
    QTest::newRow("42 invented") << 42 << HT_VERIFY_FAILED << verifyFailed;
    QTest::newRow("-1 invented") << -1 << HT_VERIFY_FAILED << verifyFailed;
}

void TestLoginWidget::authStateToHint()
{
    QFETCH(int, authState);
    QFETCH(HintType, hint);
    QFETCH(QString, text);

    QSignalSpy finished(m_widget.get(), &LoginWidget::authFinished);
    // Takes the place of a page's report. The checks follow without a wait, so the widget has to
    // handle the signal before emit returns.
    emit client()->authStateChanged(authState, QStringLiteral("key-not-logged"));
    QCOMPARE(title()->text(), text);
    QVERIFY(tip()->isHidden());
    QCOMPARE(frame()->state(), hint);
    QVERIFY(logged(QtInfoMsg, QStringLiteral("Authentication state changed: %1").arg(authState)));
    QVERIFY(logged(QtInfoMsg, QStringLiteral("Set hint: %1").arg(int(hint))));
    // The key is a marker text: it would turn up here if a message printed the signal's second
    // argument.
    QVERIFY(!m_log->anyContains(QStringLiteral("key-not-logged")));
    // A failed outcome only changes the hint: authFinished is not emitted at all, not even with
    // false.
    QCOMPARE(finished.count(), 0);
}

void TestLoginWidget::checkFailure_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("request failed") << 6;
    QTest::newRow("not confirmed") << 11;
}

// Both statuses must look the same to the user: the number makes no difference to the hint or the
// title.
void TestLoginWidget::checkFailure()
{
    QFETCH(int, status);
    QSignalSpy finished(m_widget.get(), &LoginWidget::authFinished);
    // No check was started in this test, and the failure is still shown.
    emit m_widget->findChild<HttpRequest*>()->loginFailed(status);
    QCOMPARE(title()->text(), QStringLiteral("Verification failed, please refresh and try again"));
    QCOMPARE(frame()->state(), HT_VERIFY_FAILED);
    QVERIFY(logged(QtInfoMsg, QStringLiteral("Login failed")));
    QCOMPARE(finished.count(), 0);
}

void TestLoginWidget::successWithoutCheckIsNotReported()
{
    // A success that answers no check of a page of the current user is not a login.
    QSignalSpy finished(m_widget.get(), &LoginWidget::authFinished);
    emit m_widget->findChild<HttpRequest*>()->loginSuccess();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(frame()->state(), HT_VERIFY_FAILED);
    QCOMPARE(title()->text(), QStringLiteral("Verification failed, please refresh and try again"));

    // Nor is a scan reported before any page was loaded: nothing is checked.
    emit client()->authStateChanged(WebChannelClient::AS_SUCCESSFUL, QStringLiteral("some-key"));
    // A check might start only once the event loop runs, so its absence is tested after a while
    // and not at once.
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!m_log->contains(Category, QtInfoMsg, QStringLiteral("Check login result, url:"),
                             LogCapture::Match::Prefix));
}

void TestLoginWidget::onlyNetworkHintShowsTip()
{
    // A call by name within one thread runs directly, so its effects can be checked on the next
    // line. The argument type given to Q_ARG must match the slot's signature. Here 2 is short of
    // the full connectivity, 4, that init() set, and counts as a network failure.
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 2)));
    QVERIFY(logged(QtInfoMsg, QStringLiteral("Connectivity changed,  4  -->  2")));
    QCOMPARE(frame()->state(), HT_NETWORK_FAILURE);
    QCOMPARE(title()->text(), QStringLiteral("Network Connection Failure"));
    QCOMPARE(tip()->text(),
             QStringLiteral("Please check the network connection status, or use other ways to log in"));
    QVERIFY(!tip()->isHidden());

    // Any hint without a tip would do here. The tip has to be emptied as well as hidden, so that
    // no old text is left in the label.
    emit client()->authStateChanged(WebChannelClient::AS_SERVER_ERROR);
    QVERIFY(tip()->text().isEmpty());
    QVERIFY(tip()->isHidden());
}

void TestLoginWidget::propertiesWithoutConnectivityDoNothing()
{
    // Drops what construction logged, so that the empty log below speaks for the next call alone.
    m_log->clear();
    // The added parentheses around the map keep the commas inside its braces from splitting the
    // macro's arguments.
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onNetworkPropertiesChanged",
                                      Q_ARG(QVariantMap, (QVariantMap { { QStringLiteral("State"), 70 } }))));
    QVERIFY(m_log->entries().isEmpty());
    // The value is unsigned, the type NetworkManager gives this property on the bus. 3 is not full
    // connectivity, so the failure shows.
    QVERIFY(QMetaObject::invokeMethod(
        m_widget.get(), "onNetworkPropertiesChanged",
        Q_ARG(QVariantMap, (QVariantMap { { QStringLiteral("Connectivity"), 3u } }))));
    QVERIFY(logged(QtInfoMsg, QStringLiteral("Connectivity changed,  4  -->  3")));
    QCOMPARE(frame()->state(), HT_NETWORK_FAILURE);
}

void TestLoginWidget::oneChangeByBothSignalsReactsOnce()
{
    // NetworkManager before 1.32 sends one change by its own signal and by the standard one.
    m_log->clear();
    const QString manager = QStringLiteral("org.freedesktop.NetworkManager");
    const QVariantMap change { { QStringLiteral("Connectivity"), 3u } };
    QVERIFY(
        QMetaObject::invokeMethod(m_widget.get(), "onNetworkPropertiesChanged", Q_ARG(QVariantMap, change)));
    // The first delivery took the stored value from 4 to 3. This one brings 3 again, which is no
    // change, so it must neither log nor react.
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onNetworkManagerPropertiesChanged",
                                      Q_ARG(QString, manager), Q_ARG(QVariantMap, change),
                                      Q_ARG(QStringList, QStringList())));
    QCOMPARE(m_log->count(Category, QtInfoMsg, QStringLiteral("Connectivity changed, "),
                          LogCapture::Match::Prefix),
             1);
    QCOMPARE(frame()->state(), HT_NETWORK_FAILURE);

    // Another interface's "Connectivity" is not the manager's.
    QVERIFY(QMetaObject::invokeMethod(
        m_widget.get(), "onNetworkManagerPropertiesChanged",
        Q_ARG(QString, manager + QStringLiteral(".Device")),
        Q_ARG(QVariantMap, (QVariantMap { { QStringLiteral("Connectivity"), 4u } })),
        Q_ARG(QStringList, QStringList())));
    // Had the device's value been accepted, the step from 3 to 4 would have been logged as a
    // second change.
    QCOMPARE(m_log->count(Category, QtInfoMsg, QStringLiteral("Connectivity changed, "),
                          LogCapture::Match::Prefix),
             1);
}

void TestLoginWidget::connectivityChangeWhileHidden()
{
    // Never shown: regaining the network only stores the value.
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 1)));
    QCOMPARE(frame()->state(), HT_NETWORK_FAILURE);
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 4)));
    QVERIFY(logged(QtInfoMsg, QStringLiteral("Connectivity changed,  1  -->  4")));
    // A visible widget would go on to reload; the hidden one leaves even the failure hint in
    // place.
    QCOMPARE(frame()->state(), HT_NETWORK_FAILURE);
    // Longer than the 2000 ms of reconnectTimer, so a delay started by mistake would have run out
    // and left its message.
    QTest::qWait(2300);
    QVERIFY(!m_log->contains(Category, QtInfoMsg, QStringLiteral("Delay load url after network connected"),
                             LogCapture::Match::Prefix));
    QVERIFY(!logged(QtInfoMsg, QStringLiteral("Going to load qrcode url")));
}

void TestLoginWidget::loadQrUrlTwice()
{
    // No sync helper on this bus: the lookup fails fast and gives an empty binding id.
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "loadQrUrl"));
    // The event loop has not run since the first call, so the lookup is still unanswered and this
    // call meets a load under way.
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "loadQrUrl"));
    // Both calls log that they begin, but the second stops at the busy check, which leaves one
    // lookup for the two.
    QCOMPARE(m_log->count(Category, QtInfoMsg, QStringLiteral("Going to load qrcode url")), 2);
    QCOMPARE(m_log->count(Category, QtInfoMsg, QStringLiteral("Qrcode url is loading, do nothing")), 1);
    QCOMPARE(frame()->state(), HT_GETTING_QRCODE);
    QTRY_VERIFY(logged(QtInfoMsg, QStringLiteral("Get ubid finished")));
    // Room for the answer of a second lookup, should one have been started; the count below would
    // then be 2.
    QTest::qWait(200);
    QCOMPARE(m_log->count(Category, QtInfoMsg, QStringLiteral("Get ubid finished")), 1);
    QCOMPARE(frame()->state(), HT_QRCODE_FAILED);
    QCOMPARE(title()->text(), QStringLiteral("Failed to get QR code, please refresh and try again"));
    // With an empty binding id no page is requested: the view keeps its empty address and only the
    // hint tells of the failure.
    QVERIFY(m_widget->findChild<WebView*>()->url().isEmpty());
}

void TestLoginWidget::loadingPeriodWhenOffline()
{
    // Set before the new widget is built, which reads the connectivity on construction. The widget
    // from init() has already read 4 and cannot serve here.
    QVERIFY(m_services.systemNetwork()->setConnectivity(3));
    // The new widget is built before reset() deletes the old one, and both write to the same
    // capture. The check for connectivity 3 below therefore names a value the old one did not
    // read.
    m_widget.reset(new LoginWidget);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QTRY_VERIFY(timer("loadingTimer")->isActive());
    // The period is 10000 ms, so more than 9000 left means it began with this show.
    QVERIFY(timer("loadingTimer")->remainingTime() > 9000);
    QVERIFY(!timer("loadTimeout") || !timer("loadTimeout")->isActive());
    QTRY_VERIFY(logged(QtInfoMsg, QStringLiteral("Network connectivity: 3")));
    // The answer 3 is in, yet no failure is shown while the loading period still runs.
    QCOMPARE(frame()->state(), HT_GETTING_QRCODE);
    QVERIFY(!logged(QtInfoMsg, QStringLiteral("Going to load qrcode url")));

    // Hiding keeps the period running and shows the spinner's look.
    m_widget->hide();
    QVERIFY(timer("loadingTimer")->isActive());
    QCOMPARE(frame()->state(), HT_GETTING_QRCODE);
}

void TestLoginWidget::languageChangeReappliesHint()
{
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 1)));
    // Lives on the stack: if a check below returns early, the translator's destructor takes it out
    // of the application, and later tests get the English texts again.
    QTranslator german;
    QVERIFY(german.load(PvoTest::buildTranslationsDir() + QStringLiteral("/pvo-wechat-auth-plugin_de")));
    QCoreApplication::installTranslator(&german);
    // The connectivity change above has already logged hint 5; clearing makes the check below
    // count only the one set again by onLanguageChanged().
    m_log->clear();
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onLanguageChanged"));
    QCOMPARE(title()->text(), QStringLiteral("Netzwerkverbindung fehlgeschlagen"));
    QCOMPARE(
        tip()->text(),
        QStringLiteral("Bitte prüfen Sie die Netzwerkverbindung oder melden Sie sich auf andere Weise an"));
    QCOMPARE(frame()->state(), HT_NETWORK_FAILURE);
    QVERIFY(logged(QtInfoMsg, QStringLiteral("Set hint: 5")));

    QCoreApplication::removeTranslator(&german);
    // Removing the translator is not relied on to change the labels: the texts are translated anew
    // when the hint is applied again.
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onLanguageChanged"));
    QCOMPARE(title()->text(), QStringLiteral("Network Connection Failure"));
}

void TestLoginWidget::channelScriptOnceInThePage()
{
    // The profile's collection is shared by every view of the process: a widget leaves nothing there, and
    // its page holds the script once, however many widgets there are.
    const QString name = QStringLiteral("qwebchannel.js");
    QWebEngineScriptCollection* profileScripts = QWebEngineProfile::defaultProfile()->scripts();
    // The widget from init() exists by now, so this already shows that its construction put
    // nothing in the shared collection.
    QCOMPARE(profileScripts->findScripts(name).size(), 0);
    // The second round builds a widget after another has been destroyed, which would reveal a
    // script left over or added twice.
    for (int round = 0; round < 2; ++round) {
        LoginWidget second;
        QCOMPARE(profileScripts->findScripts(name).size(), 0);
        for (LoginWidget* widget : { m_widget.get(), &second }) {
            const QList<QWebEngineScript> own
                = widget->findChild<WebView*>()->page()->scripts().findScripts(name);
            QCOMPARE(own.size(), 1);
            const QWebEngineScript& script = own.constFirst();
            // Scripts in the main world share their globals with the page's own scripts, which can
            // therefore use QWebChannel. The cast gives QCOMPARE two operands of one type.
            QCOMPARE(script.worldId(), quint32(QWebEngineScript::MainWorld));
            // At document creation the script runs before the page's own scripts, which may use
            // the channel at once.
            QCOMPARE(script.injectionPoint(), QWebEngineScript::DocumentCreation);
            QVERIFY(!script.runsOnSubFrames());
            QVERIFY(script.sourceCode().contains(QLatin1String("QWebChannel")));
        }
    }
    // Checked again after the second widgets are destroyed, as their destruction must not change
    // the shared collection either.
    QCOMPARE(profileScripts->findScripts(name).size(), 0);
}

PVO_WEBENGINE_TEST_MAIN(TestLoginWidget)
#include "tst_login_widget.moc"
