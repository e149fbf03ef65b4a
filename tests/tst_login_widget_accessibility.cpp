// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// What assistive technology finds in the login view, read in process through QAccessible: the view
// described by its hint and busy while a code is fetched, the QR area as a named graphic, the round
// button as a push button whose press action is a click, the hint lines as labels with text, and the
// events of a hint change. The same tree read through AT-SPI by a separate process is
// tst_host_accessibility.
#include "login_widget.h"

#include "accessibility_bus.h"
#include "circle_widget.h"
#include "http_request.h"
#include "mock_service.h"
#include "private_system_bus.h"
#include "qr_state_frame.h"
#include "test_environment.h"
#include "translation_texts.h"
#include "webchannel_client.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusPendingCallWatcher>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace QR_AUTH;

namespace {

struct RecordedEvent
{
    QAccessible::Event type = QAccessible::InvalidEvent;
    QObject* object = nullptr;
    QString removed;
    QString inserted;
    bool busyChanged = false;
};

QList<RecordedEvent> s_events;

void recordEvent(QAccessibleEvent* event)
{
    RecordedEvent recorded;
    recorded.type = event->type();
    recorded.object = event->object();
    if (event->type() == QAccessible::TextUpdated) {
        auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        recorded.removed = update->textRemoved();
        recorded.inserted = update->textInserted();
    } else if (event->type() == QAccessible::StateChanged) {
        recorded.busyChanged = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().busy;
    }
    s_events.append(recorded);
}

const QString Getting = QStringLiteral("Getting QR code now");
const QString VerifyFailed = QStringLiteral("Verification failed, please refresh and try again");
const QString Press = QAccessibleActionInterface::pressAction();

} // namespace

class TestLoginWidgetAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void constructedTree();
    void hints_data();
    void hints();
    void pressActionIsAClick();
    void pressActionDoesNothingWithoutRefresh();
    void hintChangeEvents();
    void namesFollowTheLanguage();
    void factoryAnswersForTheViewOnly();

private:
    QAccessibleInterface* view() const { return QAccessible::queryAccessibleInterface(m_widget.get()); }
    QAccessibleInterface* frame() const;
    QAccessibleInterface* button() const;
    QAccessibleInterface* label(const char* name) const;
    WebChannelClient* client() const;
    QList<RecordedEvent> eventsFor(QObject* object, QAccessible::Event type) const;
    bool loadingPeriodRunning() const;

    PvoTest::PrivateSystemBus m_bus;
    std::unique_ptr<PvoTest::MockService> m_systemNetwork;
    std::unique_ptr<LoginWidget> m_widget;
};

void TestLoginWidgetAccessibility::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    m_systemNetwork.reset(new PvoTest::MockService(PvoTest::MockService::SystemNetwork));
    QVERIFY2(m_systemNetwork->start(), qPrintable(m_systemNetwork->errorString()));
    // Widgets send their events only while accessibility is active, which Qt's bridge decides: it is on
    // with an accessibility bus. The handler keeps the events from the bridge.
    PvoTest::AccessibilityBus* bus = PvoTest::accessibilityBus();
    QVERIFY(bus);
    QVERIFY2(bus->startAccessibilityBus(), qPrintable(bus->errorString()));
    QAccessible::installUpdateHandler(recordEvent);
}

void TestLoginWidgetAccessibility::init()
{
    QVERIFY(m_systemNetwork->setConnectivity(4));
    s_events.clear();
    m_widget.reset(new LoginWidget);
    // The connectivity is read in the background; its watcher goes once the answer is stored.
    QTRY_VERIFY(!m_widget->findChild<QDBusPendingCallWatcher*>());
}

void TestLoginWidgetAccessibility::cleanup()
{
    m_widget.reset();
}

void TestLoginWidgetAccessibility::cleanupTestCase()
{
    QAccessible::installUpdateHandler(nullptr);
    m_systemNetwork->stop();
    m_bus.stop();
}

QAccessibleInterface* TestLoginWidgetAccessibility::frame() const
{
    return QAccessible::queryAccessibleInterface(m_widget->findChild<QrStateFrame*>());
}

QAccessibleInterface* TestLoginWidgetAccessibility::button() const
{
    return QAccessible::queryAccessibleInterface(
        m_widget->findChild<CircleWidget*>(QStringLiteral("refreshButton")));
}

QAccessibleInterface* TestLoginWidgetAccessibility::label(const char* name) const
{
    return QAccessible::queryAccessibleInterface(m_widget->findChild<QLabel*>(QLatin1String(name)));
}

WebChannelClient* TestLoginWidgetAccessibility::client() const
{
    return m_widget->findChild<WebChannelClient*>(QString(), Qt::FindDirectChildrenOnly);
}

bool TestLoginWidgetAccessibility::loadingPeriodRunning() const
{
    const QTimer* timer = m_widget->findChild<QTimer*>(QStringLiteral("loadingTimer"));
    return timer && timer->isActive();
}

QList<RecordedEvent> TestLoginWidgetAccessibility::eventsFor(QObject* object, QAccessible::Event type) const
{
    QList<RecordedEvent> found;
    for (const RecordedEvent& event : qAsConst(s_events)) {
        if (event.object == object && event.type == type)
            found.append(event);
    }
    return found;
}

void TestLoginWidgetAccessibility::constructedTree()
{
    QAccessibleInterface* viewInterface = view();
    QVERIFY(viewInterface);
    QCOMPARE(viewInterface->text(QAccessible::Description), Getting);
    QVERIFY(viewInterface->state().busy);

    QAccessibleInterface* frameInterface = frame();
    QVERIFY(frameInterface);
    QCOMPARE(frameInterface->role(), QAccessible::Graphic);
    QCOMPARE(frameInterface->text(QAccessible::Name), PvoTest::qrAreaName());
    QCOMPARE(frameInterface->text(QAccessible::Description), Getting);
    QCOMPARE(frameInterface->parent()->object(), m_widget.get());

    // The button lies in the QR area's overlay, which is hidden while the spinner runs.
    QAccessibleInterface* buttonInterface = button();
    QVERIFY(buttonInterface);
    QCOMPARE(buttonInterface->role(), QAccessible::Button);
    QCOMPARE(buttonInterface->text(QAccessible::Name), PvoTest::refreshButtonName());
    QVERIFY(!buttonInterface->state().focusable);
    QVERIFY(buttonInterface->state().invisible);
    QVERIFY(buttonInterface->state().disabled);
    QVERIFY(buttonInterface->actionInterface());
    QCOMPARE(buttonInterface->actionInterface()->actionNames(), QStringList());
    QAccessibleInterface* ancestor = buttonInterface->parent();
    while (ancestor && ancestor->object() != m_widget->findChild<QrStateFrame*>())
        ancestor = ancestor->parent();
    QVERIFY(ancestor);
    QCOMPARE(m_widget->findChild<CircleWidget*>(QStringLiteral("refreshButton"))->focusPolicy(), Qt::NoFocus);

    QAccessibleInterface* title = label("titleLabel");
    QVERIFY(title);
    QCOMPARE(title->role(), QAccessible::StaticText);
    QCOMPARE(title->text(QAccessible::Name), Getting);
    QVERIFY(title->textInterface());
    QCOMPARE(title->textInterface()->characterCount(), Getting.size());
    QCOMPARE(title->textInterface()->text(0, Getting.size()), Getting);
    QCOMPARE(title->textInterface()->text(8, 15), QStringLiteral("QR code"));
    QAccessibleInterface* tip = label("tipLabel");
    QVERIFY(tip);
    QCOMPARE(tip->text(QAccessible::Name), QString());
    QVERIFY(tip->state().invisible);
}

void TestLoginWidgetAccessibility::hints_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("hint");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("refreshes");

    QTest::newRow("network failure")
        << "connectivity lost" << int(HT_NETWORK_FAILURE) << "Network Connection Failure"
        << "Please check the network connection status, or use other ways to log in" << false;
    QTest::newRow("verify failed") << "check failed" << int(HT_VERIFY_FAILED) << VerifyFailed << QString()
                                   << true;
    QTest::newRow("wechat mismatch") << "auth state 2" << int(HT_WECHAT_MISMATCH)
                                     << "Verification failed, WeChat does not match" << QString() << true;
    QTest::newRow("unbound wechat") << "auth state 1" << int(HT_YRAID_UNBOUND_WECHAT)
                                    << "YRA ID is not bound to WeChat" << QString() << false;
    QTest::newRow("unbound local") << "auth state 5" << int(HT_YRAID_UNBOUND_LOCAL)
                                   << "YRA ID is not bound to the local account" << QString() << false;
}

// Each hint describes the view by both of its lines and the QR area by its title; only the hints that
// show the refresh icon give the button its press action, and none of them is busy.
void TestLoginWidgetAccessibility::hints()
{
    QFETCH(QString, route);
    QFETCH(int, hint);
    QFETCH(QString, title);
    QFETCH(QString, tip);
    QFETCH(bool, refreshes);

    // Shown, for the visibility of the lines and the button, but offline, so that no load interferes.
    QVERIFY(m_systemNetwork->setConnectivity(1));
    m_widget.reset(new LoginWidget);
    m_widget->setAttribute(Qt::WA_DontShowOnScreen);
    m_widget->show();
    QTRY_VERIFY(loadingPeriodRunning());
    if (route == QLatin1String("connectivity lost"))
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 4)));

    if (route == QLatin1String("connectivity lost"))
        QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 1)));
    else if (route == QLatin1String("check failed"))
        emit m_widget->findChild<HttpRequest*>()->loginFailed(11);
    else
        emit client()->authStateChanged(route.rightRef(1).toInt(), QString());
    QCOMPARE(int(m_widget->findChild<QrStateFrame*>()->state()), hint);

    QCOMPARE(view()->text(QAccessible::Description), tip.isEmpty() ? title : title + QLatin1Char('\n') + tip);
    QVERIFY(!view()->state().busy);
    QCOMPARE(frame()->text(QAccessible::Description), title);
    QCOMPARE(frame()->text(QAccessible::Name), PvoTest::qrAreaName());
    QCOMPARE(label("titleLabel")->text(QAccessible::Name), title);
    QCOMPARE(label("tipLabel")->text(QAccessible::Name), tip);
    QCOMPARE(label("tipLabel")->state().invisible, tip.isEmpty());

    QAccessibleInterface* buttonInterface = button();
    QCOMPARE(buttonInterface->actionInterface()->actionNames(),
             refreshes ? QStringList { Press } : QStringList());
    QCOMPARE(buttonInterface->state().disabled, !refreshes);
    // The overlay, and with it the button, is shown for the state pages only.
    QCOMPARE(buttonInterface->state().invisible, hint == HT_NETWORK_FAILURE);
}

// Pressing the button through its action starts a new cycle exactly as a click does: the frame asks for a
// reload once and the view goes back to fetching a code, busy again.
void TestLoginWidgetAccessibility::pressActionIsAClick()
{
    emit m_widget->findChild<HttpRequest*>()->loginFailed(11);
    QCOMPARE(view()->text(QAccessible::Description), VerifyFailed);

    auto* frameWidget = m_widget->findChild<QrStateFrame*>();
    QSignalSpy reloads(frameWidget, &QrStateFrame::requestReload);
    auto* circle = m_widget->findChild<CircleWidget*>(QStringLiteral("refreshButton"));
    QSignalSpy clicks(circle, &CircleWidget::clicked);
    button()->actionInterface()->doAction(Press);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(frameWidget->state(), HT_GETTING_QRCODE);
    QCOMPARE(view()->text(QAccessible::Description), Getting);
    QVERIFY(view()->state().busy);

    // The mouse does the same (the new cycle's lookup may have failed meanwhile: a refresh page too).
    emit m_widget->findChild<HttpRequest*>()->loginFailed(11);
    QTest::mouseClick(circle, Qt::LeftButton, Qt::NoModifier, circle->rect().center());
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(reloads.count(), 2);
    QCOMPARE(frameWidget->state(), HT_GETTING_QRCODE);
}

void TestLoginWidgetAccessibility::pressActionDoesNothingWithoutRefresh()
{
    auto* frameWidget = m_widget->findChild<QrStateFrame*>();
    QSignalSpy reloads(frameWidget, &QrStateFrame::requestReload);
    emit client()->authStateChanged(WebChannelClient::AS_YRAID_UNBIND_WECHAT, QString());
    button()->actionInterface()->doAction(Press);
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(frameWidget->state(), HT_YRAID_UNBOUND_WECHAT);

    // On the network page the button is hidden: no action either.
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 1)));
    QCOMPARE(frameWidget->state(), HT_NETWORK_FAILURE);
    button()->actionInterface()->doAction(Press);
    QCOMPARE(reloads.count(), 0);
}

// A hint change tells assistive technology of each line's new text, of the new descriptions and of the
// end of the busy state; the same hint again changes no text.
void TestLoginWidgetAccessibility::hintChangeEvents()
{
    auto* title = m_widget->findChild<QLabel*>(QStringLiteral("titleLabel"));
    auto* tip = m_widget->findChild<QLabel*>(QStringLiteral("tipLabel"));
    auto* frameWidget = m_widget->findChild<QrStateFrame*>();
    s_events.clear();

    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onConnectivityChanged", Q_ARG(int, 1)));
    const QList<RecordedEvent> titleUpdates = eventsFor(title, QAccessible::TextUpdated);
    QCOMPARE(titleUpdates.size(), 1);
    QCOMPARE(titleUpdates.first().removed, Getting);
    QCOMPARE(titleUpdates.first().inserted, QStringLiteral("Network Connection Failure"));
    QCOMPARE(eventsFor(title, QAccessible::NameChanged).size(), 1);
    const QList<RecordedEvent> tipUpdates = eventsFor(tip, QAccessible::TextUpdated);
    QCOMPARE(tipUpdates.size(), 1);
    QCOMPARE(tipUpdates.first().removed, QString());
    QCOMPARE(tipUpdates.first().inserted, PvoTest::Hint::networkFailureTip());
    QVERIFY(!eventsFor(m_widget.get(), QAccessible::DescriptionChanged).isEmpty());
    QVERIFY(!eventsFor(frameWidget, QAccessible::DescriptionChanged).isEmpty());
    const QList<RecordedEvent> states = eventsFor(m_widget.get(), QAccessible::StateChanged);
    QCOMPARE(states.size(), 1);
    QVERIFY(states.first().busyChanged);
    QVERIFY(!view()->state().busy);

    // The same hint again (a language change without a translation): no text changed, still not busy.
    s_events.clear();
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onLanguageChanged"));
    QCOMPARE(frameWidget->state(), HT_NETWORK_FAILURE);
    QCOMPARE(eventsFor(title, QAccessible::TextUpdated).size(), 0);
    QCOMPARE(eventsFor(tip, QAccessible::TextUpdated).size(), 0);
    QCOMPARE(eventsFor(m_widget.get(), QAccessible::StateChanged).size(), 0);

    // Back to the look of fetching, as hiding the view gives it: busy again, and the tip's text goes.
    QHideEvent hide;
    QCoreApplication::sendEvent(m_widget.get(), &hide);
    QCOMPARE(frameWidget->state(), HT_GETTING_QRCODE);
    QVERIFY(view()->state().busy);
    QCOMPARE(eventsFor(m_widget.get(), QAccessible::StateChanged).size(), 1);
    const QList<RecordedEvent> tipRemoved = eventsFor(tip, QAccessible::TextUpdated);
    QCOMPARE(tipRemoved.size(), 1);
    QCOMPARE(tipRemoved.first().removed, PvoTest::Hint::networkFailureTip());
    QCOMPARE(tipRemoved.first().inserted, QString());
}

void TestLoginWidgetAccessibility::namesFollowTheLanguage()
{
    QTranslator chinese;
    QVERIFY(chinese.load(PvoTest::buildTranslationsDir() + QStringLiteral("/pvo-wechat-auth-plugin_zh_CN")));
    QCoreApplication::installTranslator(&chinese);
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "onLanguageChanged"));
    QCOMPARE(frame()->text(QAccessible::Name), QStringLiteral("微信登录二维码"));
    QCOMPARE(button()->text(QAccessible::Name), QStringLiteral("刷新二维码"));
    QCOMPARE(view()->text(QAccessible::Description), QStringLiteral("正在获取二维码"));
    QCOMPARE(frame()->text(QAccessible::Description), QStringLiteral("正在获取二维码"));

    QCoreApplication::removeTranslator(&chinese);
    QCOMPARE(frame()->text(QAccessible::Name), PvoTest::qrAreaName());
    QCOMPARE(button()->text(QAccessible::Name), PvoTest::refreshButtonName());
}

// The factory lives in the shell's process beside every other widget: it answers for the login view's
// own widgets only, and only while a login view exists.
void TestLoginWidgetAccessibility::factoryAnswersForTheViewOnly()
{
    QWidget other;
    auto* lookalike = new CircleWidget(&other);
    lookalike->setObjectName(QStringLiteral("refreshButton"));
    auto* otherLabel = new QLabel(QStringLiteral("text"), &other);
    otherLabel->setObjectName(QStringLiteral("titleLabel"));
    QCOMPARE(QAccessible::queryAccessibleInterface(lookalike)->role(), QAccessible::Client);
    QVERIFY(!QAccessible::queryAccessibleInterface(otherLabel)->textInterface());

    m_widget.reset();
    QrStateFrame standalone;
    QCOMPARE(QAccessible::queryAccessibleInterface(&standalone)->role(), QAccessible::Client);
    m_widget.reset(new LoginWidget);
    QCOMPARE(frame()->role(), QAccessible::Graphic);
}

PVO_ACCESSIBILITY_TEST_MAIN(TestLoginWidgetAccessibility)
#include "tst_login_widget_accessibility.moc"
