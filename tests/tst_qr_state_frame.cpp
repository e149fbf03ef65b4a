// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "circle_widget.h"
#include "local_http_server.h"
#include "log_capture.h"
#include "qr_auth_logging.h"
#include "qr_state_frame.h"
#include "qr_test_page.h"
#include "render_check.h"
#include "round_widget.h"
#include "single_content_widget.h"
#include "test_environment.h"
#include "web_view.h"
#include "zspinner.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QVector>
#include <QWebEnginePage>
#include <QtTest>

#include <functional>
#include <memory>

using namespace QR_AUTH;

namespace {

const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");
const QString CompletionText = QStringLiteral("QrCode refresh completed. Count is ");

// The plugin category's lines, from the shared capture.
class LogLines
{
public:
    void clear() { m_capture.clear(); }
    int count(QtMsgType type, const QString& message) const
    {
        return m_capture.count(Category, type, message);
    }
    // The messages of the completion lines, in order.
    QStringList completions() const
    {
        QStringList found;
        const QList<PvoTest::LogCapture::Entry> entries = m_capture.entries();
        for (const PvoTest::LogCapture::Entry& entry : entries) {
            if (entry.category == Category && entry.type == QtInfoMsg
                && entry.message.startsWith(CompletionText))
                found << entry.message;
        }
        return found;
    }

private:
    PvoTest::LogCapture m_capture;
};

// The completion line as the debug stream writes it: the text ends in a space
// and the stream adds one before the number.
QString completion(int count)
{
    return CompletionText + QLatin1Char(' ') + QString::number(count);
}

bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
        && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance
        && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

#define VERIFY_PIXEL(image, point, expected)                                                                 \
    do {                                                                                                     \
        const QColor actualColour = (image).pixelColor(point);                                               \
        QVERIFY2(near(actualColour, expected),                                                               \
                 qPrintable(                                                                                 \
                     QStringLiteral("(%1, %2) is %3, expected %4")                                           \
                         .arg((point).x())                                                                   \
                         .arg((point).y())                                                                   \
                         .arg(actualColour.name(QColor::HexArgb), QColor(expected).name(QColor::HexArgb)))); \
    } while (false)

// Black at alpha 76 over an opaque colour.
QColor masked(const QColor& c)
{
    const auto keep = [](int v) {
        return (v * 179 + 127) / 255;
    };
    return QColor(keep(c.red()), keep(c.green()), keep(c.blue()));
}

// The bounding rectangle of the pixels in which two renderings differ.
QRect changedArea(const QImage& a, const QImage& b)
{
    QRect area;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// The icon as it should look on the grey button: the picture drawn straight
// into 32 x 32 over #9A9A9A.
QImage expectedIcon(const QString& path)
{
    return PvoTest::svgImage(path, QSize(32, 32), QColor(0x9a, 0x9a, 0x9a));
}

QImage render(QWidget* widget)
{
    return PvoTest::renderOnTransparent(widget);
}

double meanDifference(const QImage& a, const QImage& b)
{
    return PvoTest::meanColourDifference(a, b);
}

const QColor White(255, 255, 255);
const QColor PlaceholderDark(0x3a, 0x3f, 0x47);
const QColor NetworkRed(0xf0, 0x64, 0x5f);
const QColor ButtonGrey(0x9a, 0x9a, 0x9a);

// Points of the 145 x 145 frame with a known look in each content.
const QPoint BackgroundPoint(2, 72); // inside the rounded background, left of the 135 x 135 pictures
const QPoint PlaceholderFinder(26, 26); // the centre of the placeholder's top left finder pattern
const QPoint NetworkSlash(72, 71); // on the red stroke of the no-network picture
const QPoint Outside(0, 144); // below the 144 x 144 contents
const QRect SpinnerArea(56, 56, 32, 32);
const QRect IconArea(56, 56, 32, 32);
const QPoint ButtonPoint(72, 72);

enum class Icon {
    Hidden,
    Refresh,
    Info,
};

} // namespace

Q_DECLARE_METATYPE(Icon)

class TestQrStateFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void constructedLook();
    void stateTable_data();
    void stateTable();
    void infoThenRefresh();
    void updateIcon_data();
    void updateIcon();
    void overlayButtonPosition();
    void picturesSharp_data();
    void picturesSharp();

    void isPureWhite_data();
    void isPureWhite();
    void blankSnapshot_data();
    void blankSnapshot();
    void blankPageEndsAtTheFailureHint_data();
    void blankPageEndsAtTheFailureHint();
    void setNullWebView();
    void adoptWebView();
    void withoutWebView();

    void scanShowsLiveViewThenSnapshot();
    void retryCount_data();
    void retryCount();
    void changeDuringRetryContinuesCount();
    void cancelDropsTheSequence();
    void nullGrab_data();
    void nullGrab();
    void tickCounterIsEachFramesOwn();

private:
    struct Harness
    {
        std::unique_ptr<QrStateFrame> frame;
        QPointer<WebView> view;
        QStackedWidget* stack = nullptr;
        QLabel* label = nullptr;
        QTimer* timer = nullptr;
    };

    static std::unique_ptr<QrStateFrame> makeFrame();
    // Real QR codes' modules, made by python3-qrcode: data length, error correction ("L" to "H"), quiet zone.
    static QVector<QVector<bool>> qrMatrix(int length, const QString& level, int border);
    bool makeHarness(Harness& harness);
    static bool showLiveUntil(Harness& harness, bool white);
    static void runScript(Harness& harness, const QString& script);

    PvoTest::LocalHttpServer m_server;
    std::unique_ptr<LogLines> m_log;
};

void TestQrStateFrame::initTestCase()
{
    m_log.reset(new LogLines);
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/qr"), PvoTest::qrTestPageHtml());
}

void TestQrStateFrame::init()
{
    m_log->clear();
}

std::unique_ptr<QrStateFrame> TestQrStateFrame::makeFrame()
{
    std::unique_ptr<QrStateFrame> frame(new QrStateFrame);
    frame->setFixedSize(145, 145);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame.get()))
        return nullptr;
    return frame;
}

// A shown frame with a web view that has loaded the test page (white).
bool TestQrStateFrame::makeHarness(Harness& harness)
{
    harness.frame = makeFrame();
    if (!harness.frame)
        return false;
    harness.view = new WebView;
    harness.frame->setWebView(harness.view);
    harness.stack = harness.frame->findChild<QStackedWidget*>(QStringLiteral("qrcodeStack"));
    harness.label = harness.frame->findChild<QLabel*>(QStringLiteral("qrcodeLabel"));
    harness.timer = harness.frame->findChild<QTimer*>(QStringLiteral("refreshTimer"));
    if (!harness.stack || !harness.label || !harness.timer)
        return false;

    QSignalSpy loaded(harness.view.data(), &QWebEngineView::loadFinished);
    harness.view->load(m_server.url(QStringLiteral("/qr")));
    if (!loaded.wait(20000) || !loaded.first().first().toBool())
        return false;
    // A view that has never been on screen has no picture yet; let it render
    // the white page once, then hide it again as between two cycles.
    if (!showLiveUntil(harness, true))
        return false;
    harness.stack->setCurrentWidget(harness.label);
    return true;
}

// Puts the live view on screen and waits until its grab is (or is no longer) white.
bool TestQrStateFrame::showLiveUntil(Harness& harness, bool white)
{
    harness.stack->setCurrentWidget(harness.view);
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 10000) {
        const QPixmap grab = harness.view->grab();
        if (!grab.isNull() && harness.frame->isPureWhite(grab) == white)
            return true;
        QTest::qWait(20);
    }
    return false;
}

void TestQrStateFrame::runScript(Harness& harness, const QString& script)
{
    harness.view->page()->runJavaScript(script);
}

void TestQrStateFrame::constructedLook()
{
    auto frame = makeFrame();
    QVERIFY(frame);
    auto* content = frame->findChild<SingleContentWidget*>(QStringLiteral("contentWidget"));
    auto* mask = frame->findChild<QWidget*>(QStringLiteral("maskWidget"));
    auto* spinner = frame->findChild<Zek::Widget::ZSpinner*>(QStringLiteral("spinner"));
    auto* button = frame->findChild<CircleWidget*>(QStringLiteral("refreshButton"));
    QVERIFY(content && mask && spinner && button);

    QCOMPARE(frame->state(), HT_NONE);
    QCOMPARE(content->currentContent(), frame->findChild<QWidget*>(QStringLiteral("qrcodeWidget")));
    QVERIFY(!spinner->isRunning());
    QVERIFY(!spinner->isAnimating());
    // The overlay is there but lies under the content area: nothing is dimmed
    // and a click at the button's place reaches the content.
    QVERIFY(mask->isVisible());
    QVERIFY(frame->children().indexOf(mask) < frame->children().indexOf(content));
    QSignalSpy reload(frame.get(), &QrStateFrame::requestReload);
    QWidget* target = frame->childAt(ButtonPoint);
    QVERIFY(target);
    QVERIFY(target != button);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(frame.get(), ButtonPoint));
    QCOMPARE(reload.count(), 0);

    const QImage image = render(frame.get());
    VERIFY_PIXEL(image, BackgroundPoint, White);
    VERIFY_PIXEL(image, ButtonPoint, White);
    VERIFY_PIXEL(image, PlaceholderFinder, White);
    QCOMPARE(image.pixelColor(Outside).alpha(), 0);
    // The refresh icon is set, and the button would ask for a reload.
    QVERIFY(!button->pixmap().isNull());
    button->clicked();
    QCOMPARE(reload.count(), 1);
}

void TestQrStateFrame::stateTable_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("content");
    QTest::addColumn<bool>("spinnerRunning");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<bool>("clickReloads");

    // "before" is a state set first, chosen so that every change of look shows.
    QTest::newRow("0 none, after an error") << 6 << 0 << 0 << true << false << Icon::Hidden << false;
    QTest::newRow("1 auth success, after scan") << 3 << 1 << 1 << false << false << Icon::Hidden << false;
    QTest::newRow("1 auth success, after an error") << 6 << 1 << 2 << false << false << Icon::Hidden << false;
    QTest::newRow("1 auth success, after getting") << 2 << 1 << 0 << false << false << Icon::Hidden << false;
    QTest::newRow("2 getting qrcode, after an error")
        << 9 << 2 << 0 << true << false << Icon::Hidden << false;
    QTest::newRow("3 scan qrcode, after getting") << 2 << 3 << 1 << false << false << Icon::Hidden << false;
    QTest::newRow("3 scan qrcode, after an error") << 6 << 3 << 1 << false << false << Icon::Hidden << false;
    QTest::newRow("4 reserved, after scan") << 3 << 4 << 1 << false << false << Icon::Hidden << false;
    QTest::newRow("4 reserved, after an error") << 8 << 4 << 2 << false << false << Icon::Hidden << false;
    QTest::newRow("5 network failure, after getting")
        << 2 << 5 << 3 << false << false << Icon::Hidden << false;
    QTest::newRow("5 network failure, after an error")
        << 6 << 5 << 3 << false << false << Icon::Hidden << false;
    QTest::newRow("6 server abnormal, after info") << 9 << 6 << 2 << false << true << Icon::Refresh << true;
    QTest::newRow("6 server abnormal, after getting")
        << 2 << 6 << 2 << false << true << Icon::Refresh << true;
    QTest::newRow("7 qrcode failed, after info") << 8 << 7 << 2 << false << true << Icon::Refresh << true;
    QTest::newRow("8 unbound local, after refresh") << 6 << 8 << 2 << false << true << Icon::Info << false;
    QTest::newRow("8 unbound local, after getting") << 2 << 8 << 2 << false << true << Icon::Info << false;
    QTest::newRow("9 unbound wechat, after refresh") << 11 << 9 << 2 << false << true << Icon::Info << false;
    QTest::newRow("10 wechat mismatch, after info") << 9 << 10 << 2 << false << true << Icon::Refresh << true;
    QTest::newRow("11 verify failed, after info") << 8 << 11 << 2 << false << true << Icon::Refresh << true;
    QTest::newRow("11 verify failed, after network")
        << 5 << 11 << 2 << false << true << Icon::Refresh << true;
    QTest::newRow("12 unknown, after scan") << 3 << 12 << 1 << false << false << Icon::Hidden << false;
    QTest::newRow("12 unknown, after an error") << 10 << 12 << 2 << false << false << Icon::Hidden << false;
    QTest::newRow("12 unknown, after getting") << 0 << 12 << 0 << false << false << Icon::Hidden << false;
    QTest::newRow("-1 unknown, after an error") << 7 << -1 << 2 << false << false << Icon::Hidden << false;
}

void TestQrStateFrame::stateTable()
{
    QFETCH(int, before);
    QFETCH(int, state);
    QFETCH(int, content);
    QFETCH(bool, spinnerRunning);
    QFETCH(bool, overlay);
    QFETCH(Icon, icon);
    QFETCH(bool, clickReloads);

    auto frame = makeFrame();
    QVERIFY(frame);
    auto* contentWidget = frame->findChild<SingleContentWidget*>(QStringLiteral("contentWidget"));
    auto* mask = frame->findChild<QWidget*>(QStringLiteral("maskWidget"));
    auto* spinner = frame->findChild<Zek::Widget::ZSpinner*>(QStringLiteral("spinner"));
    auto* button = frame->findChild<CircleWidget*>(QStringLiteral("refreshButton"));
    QVERIFY(contentWidget && mask && spinner && button);
    const QMap<int, QWidget*> contents {
        { 0, spinner },
        { 1, frame->findChild<QWidget*>(QStringLiteral("qrcodeWidget")) },
        { 2, frame->findChild<QWidget*>(QStringLiteral("placeholderWidget")) },
        { 3, frame->findChild<QWidget*>(QStringLiteral("networkErrorLabel")) },
    };

    frame->setState(HintType(before));
    m_log->clear();
    frame->setState(HintType(state));
    QCOMPARE(int(frame->state()), state);

    // The content, alone on screen.
    QCOMPARE(contentWidget->currentContent(), contents.value(content));
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        QCOMPARE(it.value()->isVisible(), it.key() == content);

    // The spinner runs only when it is on screen and asked to; otherwise no
    // timer of the frame runs (there is no web view, so no snapshot cycle).
    QCOMPARE(spinner->isRunning(), spinnerRunning);
    QCOMPARE(spinner->isAnimating(), spinnerRunning);
    if (!spinnerRunning) {
        const QList<QTimer*> timers = frame->findChildren<QTimer*>();
        for (QTimer* timer : timers)
            QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
    }

    // Scan starts a snapshot cycle; without a view there is nothing more.
    QCOMPARE(m_log->count(QtInfoMsg, QStringLiteral("Handle qrcode changed")),
             state == HT_SCAN_QRCODE ? 1 : 0);

    // The overlay is shown above the content, or hidden.
    QCOMPARE(mask->isVisible(), overlay);
    if (overlay)
        QVERIFY(frame->children().indexOf(mask) > frame->children().indexOf(contentWidget));

    // What a person sees.
    const QImage image = render(frame.get());
    const auto look = [overlay](const QColor& c) {
        return overlay ? masked(c) : c;
    };
    QCOMPARE(image.pixelColor(Outside).alpha(), 0);
    switch (content) {
    case 0: {
        VERIFY_PIXEL(image, BackgroundPoint, overlay ? QColor(0, 0, 0, 76) : QColor(Qt::transparent));
        bool spinnerPainted = false;
        for (int y = SpinnerArea.top(); y <= SpinnerArea.bottom(); ++y) {
            for (int x = SpinnerArea.left(); x <= SpinnerArea.right(); ++x)
                spinnerPainted = spinnerPainted || image.pixelColor(x, y).alpha() > 0;
        }
        QCOMPARE(spinnerPainted, spinnerRunning);
        break;
    }
    case 1:
        VERIFY_PIXEL(image, BackgroundPoint, look(White));
        VERIFY_PIXEL(image, PlaceholderFinder, look(White));
        VERIFY_PIXEL(image, NetworkSlash, look(White));
        break;
    case 2:
        VERIFY_PIXEL(image, BackgroundPoint, look(White));
        VERIFY_PIXEL(image, PlaceholderFinder, look(PlaceholderDark));
        break;
    case 3:
        VERIFY_PIXEL(image, BackgroundPoint, look(White));
        VERIFY_PIXEL(image, NetworkSlash, look(NetworkRed));
        VERIFY_PIXEL(image, PlaceholderFinder, look(White));
        break;
    default:
        QFAIL("no such content");
    }

    if (overlay) {
        // The grey button lies on top of the mask, undimmed, with its icon.
        VERIFY_PIXEL(image, QPoint(50, 72), ButtonGrey);
        const QImage shown = image.copy(IconArea);
        const double toInfo = meanDifference(shown, expectedIcon(QStringLiteral(":/images/info.svg")));
        const double toRefresh = meanDifference(shown, expectedIcon(QStringLiteral(":/images/refresh.svg")));
        const double toRightOne = icon == Icon::Info ? toInfo : toRefresh;
        const double toOtherOne = icon == Icon::Info ? toRefresh : toInfo;
        QVERIFY2(toRightOne < 6 && toOtherOne > 3 * toRightOne,
                 qPrintable(QStringLiteral("info %1, refresh %2").arg(toInfo).arg(toRefresh)));
    }

    // A click where the button sits reaches the button only while the overlay
    // is shown, and asks for a reload only with the refresh icon.
    QSignalSpy reload(frame.get(), &QrStateFrame::requestReload);
    QWidget* target = frame->childAt(ButtonPoint);
    QVERIFY(target);
    QCOMPARE(target == button, overlay);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(frame.get(), ButtonPoint));
    QCOMPARE(reload.count(), clickReloads ? 1 : 0);
}

void TestQrStateFrame::infoThenRefresh()
{
    auto frame = makeFrame();
    QVERIFY(frame);
    QSignalSpy reload(frame.get(), &QrStateFrame::requestReload);
    const auto clickButton = [&frame] {
        QWidget* target = frame->childAt(ButtonPoint);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(frame.get(), ButtonPoint));
    };

    frame->setState(HT_YRAID_UNBOUND_WECHAT);
    const QImage info = render(frame.get()).copy(IconArea);
    clickButton();
    QCOMPARE(reload.count(), 0);

    frame->setState(HT_VERIFY_FAILED);
    const QImage refresh = render(frame.get()).copy(IconArea);
    QVERIFY(meanDifference(info, refresh) > 10);
    clickButton();
    QCOMPARE(reload.count(), 1);
}

void TestQrStateFrame::updateIcon_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("iconPath");
    QTest::addColumn<bool>("clickReloads");

    QTest::newRow("0 refresh") << 0 << ":/images/refresh.svg" << true;
    QTest::newRow("1 info") << 1 << ":/images/info.svg" << false;
    QTest::newRow("2 refresh without reload") << 2 << ":/images/refresh.svg" << false;
    QTest::newRow("-1 refresh without reload") << -1 << ":/images/refresh.svg" << false;
}

void TestQrStateFrame::updateIcon()
{
    QFETCH(int, type);
    QFETCH(QString, iconPath);
    QFETCH(bool, clickReloads);

    auto frame = makeFrame();
    QVERIFY(frame);
    frame->setState(HT_SERVER_ABNORMAL);
    frame->updateIcon(1 - qBound(0, type, 1)); // start from the other icon
    frame->updateIcon(type);

    const QImage shown = render(frame.get()).copy(IconArea);
    QVERIFY2(meanDifference(shown, expectedIcon(iconPath)) < 6,
             qPrintable(QString::number(meanDifference(shown, expectedIcon(iconPath)))));
    // updateIcon scales to the button: 52 x 52 in device pixels at ratio 1.
    auto* button = frame->findChild<CircleWidget*>(QStringLiteral("refreshButton"));
    QCOMPARE(qMax(button->pixmap().width(), button->pixmap().height()), 52);

    QSignalSpy reload(frame.get(), &QrStateFrame::requestReload);
    QWidget* target = frame->childAt(ButtonPoint);
    QCOMPARE(target, button);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(frame.get(), ButtonPoint));
    QCOMPARE(reload.count(), clickReloads ? 1 : 0);
}

void TestQrStateFrame::overlayButtonPosition()
{
    auto frame = makeFrame();
    QVERIFY(frame);
    frame->setState(HT_QRCODE_FAILED);
    auto* button = frame->findChild<CircleWidget*>(QStringLiteral("refreshButton"));
    auto* mask = frame->findChild<QWidget*>(QStringLiteral("maskWidget"));
    QCOMPARE(mask->geometry(), QRect(0, 0, 144, 144));
    QCOMPARE(QRect(button->mapTo(frame.get(), QPoint(0, 0)), button->size()), QRect(46, 46, 52, 52));
    QCOMPARE(button->iconSize(), QSize(32, 32));
    QCOMPARE(button->iconRect().translated(button->mapTo(frame.get(), QPoint(0, 0))), QRect(56, 56, 32, 32));

    // On screen: what the button changes in the picture is the disc at
    // (46, 46), 52 across, and what its icon changes lies in the 32 x 32
    // square at (56, 56).
    const QImage withButton = render(frame.get());
    button->hide();
    const QImage withoutButton = render(frame.get());
    button->show();
    QCOMPARE(changedArea(withButton, withoutButton), QRect(46, 46, 52, 52));

    const QPixmap icon = button->pixmap();
    button->setPixmap(QPixmap());
    const QImage withoutIcon = render(frame.get());
    button->setPixmap(icon);
    const QRect iconPixels = changedArea(withButton, withoutIcon);
    QVERIFY2(QRect(56, 56, 32, 32).contains(iconPixels),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(iconPixels.x())
                            .arg(iconPixels.y())
                            .arg(iconPixels.width())
                            .arg(iconPixels.height())));
    // The refresh arrow fills most of the square.
    QVERIFY(iconPixels.width() >= 20 && iconPixels.height() >= 24);
}

void TestQrStateFrame::picturesSharp_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("labelName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("side");

    QTest::newRow("placeholder") << int(HT_WECHAT_MISMATCH) << "defaultQrcodeLabel"
                                 << ":/images/default.svg" << 135;
    QTest::newRow("no network") << int(HT_NETWORK_FAILURE) << "networkErrorLabel"
                                << ":/images/network-error.svg" << 144;
}

void TestQrStateFrame::picturesSharp()
{
    QFETCH(int, state);
    QFETCH(QString, labelName);
    QFETCH(QString, path);
    QFETCH(int, side);

    auto frame = makeFrame();
    QVERIFY(frame);
    frame->setState(HintType(state));
    auto* label = frame->findChild<QLabel*>(labelName);
    QVERIFY(label && label->isVisible());

    // At ratio 1 the picture is side x side and as sharp as the picture drawn
    // straight at that size (the placeholder's file is 165 x 165).
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    QCOMPARE(pixmap.size(), QSize(side, side));
    QCOMPARE(pixmap.devicePixelRatio(), 1.0);
    const double difference = meanDifference(pixmap.toImage(), PvoTest::svgImage(path, QSize(side, side)));
    QVERIFY2(difference < 1.0, qPrintable(QString::number(difference)));
    QCOMPARE(render(label), pixmap.toImage().convertToFormat(QImage::Format_ARGB32));
}

namespace {

// The share of pixels with a grey level below 128.
double darkFraction(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return double(dark) / (double(image.width()) * image.height());
}

// A code drawn as the page draws it: white, the modules black, the code covering share of a side of
// side pixels, centred, with antialiased edges where modules fall between pixels.
QPixmap drawnCode(const QVector<QVector<bool>>& matrix, int side, double share)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double extent = side * share;
    const double module = extent / matrix.size();
    const double origin = (side - extent) / 2;
    for (int y = 0; y < matrix.size(); ++y) {
        for (int x = 0; x < matrix.size(); ++x) {
            if (matrix.at(y).at(x))
                painter.fillRect(QRectF(origin + x * module, origin + y * module, module, module), Qt::black);
        }
    }
    painter.end();
    return QPixmap::fromImage(image);
}

QString svgOf(const QVector<QVector<bool>>& matrix)
{
    QString path;
    for (int y = 0; y < matrix.size(); ++y) {
        for (int x = 0; x < matrix.size(); ++x) {
            if (matrix.at(y).at(x))
                path += QStringLiteral("M%1 %2h1v1h-1z").arg(x).arg(y);
        }
    }
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\" width=\"135\" "
                          "height=\"135\" shape-rendering=\"crispEdges\"><rect width=\"%1\" height=\"%1\" "
                          "fill=\"#fff\"/><path fill=\"#000\" d=\"%2\"/></svg>")
        .arg(matrix.size())
        .arg(path);
}

} // namespace

QVector<QVector<bool>> TestQrStateFrame::qrMatrix(int length, const QString& level, int border)
{
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
          QStringLiteral("import qrcode, sys\n"
                         "c = qrcode.QRCode(border=%1, error_correction=qrcode.constants.ERROR_CORRECT_%2)\n"
                         "c.add_data('https://login.example/s/' + 'x7Q' * %3)\n"
                         "c.make(fit=True)\n"
                         "sys.stdout.write('\\n'.join(''.join('1' if v else '0' for v in r) "
                         "for r in c.get_matrix()))\n")
              .arg(border)
              .arg(level)
              .arg(length / 3 + 1) });
    QVector<QVector<bool>> matrix;
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return matrix;
    for (const QByteArray& row : python.readAllStandardOutput().split('\n')) {
        QVector<bool> modules;
        for (const char c : row)
            modules.append(c == '1');
        matrix.append(modules);
    }
    return matrix;
}

void TestQrStateFrame::blankSnapshot_data()
{
    QTest::addColumn<QPixmap>("pixmap");
    QTest::addColumn<bool>("blank");

    const auto filled = [](QRgb colour, int side = 135) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        return QPixmap::fromImage(image);
    };
    QTest::newRow("null") << QPixmap() << false;
    QTest::newRow("white") << filled(0xffffffff) << true;
    QTest::newRow("near-white #fefefe") << filled(0xfffefefe) << true;
    QTest::newRow("light grey #c0c0c0") << filled(0xffc0c0c0) << true;
    QTest::newRow("mid grey #808080") << filled(0xff808080) << true;
    QTest::newRow("black") << filled(0xff000000) << true;
    QImage dot(135, 135, QImage::Format_RGB32);
    dot.fill(Qt::white);
    QPainter(&dot).fillRect(QRect(60, 60, 4, 4), Qt::black);
    QTest::newRow("one dark dot on white") << QPixmap::fromImage(dot) << true;

    // Real codes of every version the page may draw, at every device pixel ratio, filling the view or half
    // of it: each shows.
    const QList<QPair<int, QString>> codes { { 10, QStringLiteral("M") },
                                             { 60, QStringLiteral("H") },
                                             { 200, QStringLiteral("L") },
                                             { 400, QStringLiteral("M") } };
    for (const auto& code : codes) {
        for (const int border : { 1, 4 }) {
            const QVector<QVector<bool>> matrix = qrMatrix(code.first, code.second, border);
            QVERIFY(matrix.size() >= 21);
            for (const double ratio : { 1.0, 1.5, 2.0 }) {
                for (const double share : { 1.0, 0.5 }) {
                    const QPixmap pixmap = drawnCode(matrix, qRound(135 * ratio), share);
                    const QByteArray name
                        = QStringLiteral(
                              "code of %1 modules, %2, quiet zone %3, at %4x, %5 % of the view (%6 % dark)")
                              .arg(matrix.size())
                              .arg(code.second)
                              .arg(border)
                              .arg(ratio)
                              .arg(share * 100)
                              .arg(darkFraction(pixmap) * 100, 0, 'f', 1)
                              .toUtf8();
                    QTest::newRow(name.constData()) << pixmap << false;
                }
            }
        }
    }
}

void TestQrStateFrame::blankSnapshot()
{
    QFETCH(QPixmap, pixmap);
    QFETCH(bool, blank);

    QrStateFrame frame;
    QCOMPARE(frame.isBlankSnapshot(pixmap), blank);
}

void TestQrStateFrame::blankPageEndsAtTheFailureHint_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("blank");

    const QString style
        = QStringLiteral("<style>html,body{margin:0;padding:0;overflow:hidden;background:%1}</style>");
    QTest::newRow("near-white #fefefe") << style.arg(QStringLiteral("#fefefe")) << true;
    QTest::newRow("light grey") << style.arg(QStringLiteral("#d3d3d3")) << true;
    QTest::newRow("black") << style.arg(QStringLiteral("#000")) << true;
    QTest::newRow("one dark dot on white") << style.arg(QStringLiteral("#fff"))
            + QStringLiteral("<div style=\"position:absolute;left:66px;top:66px;width:3px;height:3px;"
                             "background:#000\"></div>")
                                           << true;
    QTest::newRow("broken image")
        << style.arg(QStringLiteral("#fff"))
            + QStringLiteral(
                "<img src=\"http://127.0.0.1:1/code.png\" alt=\"QR code\" width=\"135\" height=\"135\">")
        << true;
    QTest::newRow("a real code") << style.arg(QStringLiteral("#fff"))
            + svgOf(qrMatrix(60, QStringLiteral("M"), 4))
                                 << false;
    QTest::newRow("a real code at half the size") << style.arg(QStringLiteral("#fff"))
            + QStringLiteral("<div style=\"padding:34px\">%1</div>")
                  .arg(svgOf(qrMatrix(200, QStringLiteral("L"), 1))
                           .replace(QLatin1String("width=\"135\" height=\"135\""),
                                    QLatin1String("width=\"67\" height=\"67\"")))
                                                  << false;
}

// Pages the engine draws, at this process's device pixel ratio: what is no code is retried and ends in
// snapshotFailed (the login view's failure hint) with nothing shown; a real code is shown.
void TestQrStateFrame::blankPageEndsAtTheFailureHint()
{
    QFETCH(QString, body);
    QFETCH(bool, blank);

    Harness h;
    QVERIFY(makeHarness(h));
    QSignalSpy loaded(h.view.data(), &QWebEngineView::loadFinished);
    h.view->setHtml(
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>%1</body></html>")
            .arg(body),
        m_server.url(QStringLiteral("/")));
    QVERIFY(loaded.wait(20000));
    const QPixmap before = h.label->pixmap(Qt::ReturnByValue);
    QSignalSpy failed(h.frame.get(), &QrStateFrame::snapshotFailed);
    h.frame->onQrcodeChanged();
    if (blank) {
        QVERIFY(failed.wait(10000));
        QCOMPARE(h.label->pixmap(Qt::ReturnByValue).cacheKey(), before.cacheKey());
        QVERIFY(h.stack->currentWidget() != h.label);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(h.stack->currentWidget(), h.label, 10000);
        QCOMPARE(failed.count(), 0);
    }
    // What the frame judged: the shown snapshot, or the view's last picture.
    const QPixmap grab = blank ? h.view->grab() : h.label->pixmap(Qt::ReturnByValue);
    fprintf(stderr, "%s at device pixel ratio %.1f: %dx%d, %.1f %% dark\n", QTest::currentDataTag(),
            grab.devicePixelRatio(), grab.width(), grab.height(), darkFraction(grab) * 100);
}

void TestQrStateFrame::isPureWhite_data()
{
    QTest::addColumn<QPixmap>("pixmap");
    QTest::addColumn<bool>("white");

    const auto filled = [](QImage::Format format, QRgb colour, QSize size = QSize(135, 135)) {
        QImage image(size, format);
        image.fill(colour);
        return image;
    };
    const auto withPixel = [](QImage image, QPoint at, QRgb colour) {
        image.setPixel(at, colour);
        return image;
    };
    const QImage white = filled(QImage::Format_ARGB32, qRgba(255, 255, 255, 255));
    const QImage clearWhite = filled(QImage::Format_ARGB32, qRgba(255, 255, 255, 0));

    QTest::newRow("null") << QPixmap() << false;
    QTest::newRow("opaque white") << QPixmap::fromImage(white) << true;
    QTest::newRow("white without alpha channel")
        << QPixmap::fromImage(filled(QImage::Format_RGB32, 0xffffffff)) << true;
    QTest::newRow("white with alpha 0") << QPixmap::fromImage(clearWhite, Qt::NoFormatConversion) << true;
    QTest::newRow("half transparent white")
        << QPixmap::fromImage(filled(QImage::Format_ARGB32, qRgba(255, 255, 255, 128))) << true;
    QTest::newRow("transparent black")
        << QPixmap::fromImage(filled(QImage::Format_ARGB32, qRgba(0, 0, 0, 0))) << false;
    QTest::newRow("last pixel off white in blue")
        << QPixmap::fromImage(withPixel(white, QPoint(134, 134), qRgb(255, 255, 254))) << false;
    QTest::newRow("first pixel off white in red")
        << QPixmap::fromImage(withPixel(white, QPoint(0, 0), qRgb(254, 255, 255))) << false;
    QTest::newRow("one pixel off white in green")
        << QPixmap::fromImage(withPixel(white, QPoint(70, 3), qRgb(255, 254, 255))) << false;
    QTest::newRow("clear white with one clear grey pixel") << QPixmap::fromImage(
        withPixel(clearWhite, QPoint(5, 100), qRgba(200, 200, 200, 0)), Qt::NoFormatConversion)
                                                           << false;
    QTest::newRow("grey scale white")
        << QPixmap::fromImage(filled(QImage::Format_Grayscale8, 0xffffffff)) << true;
    QTest::newRow("one by one white")
        << QPixmap::fromImage(filled(QImage::Format_RGB32, 0xffffffff, QSize(1, 1))) << true;
    QTest::newRow("one by one black")
        << QPixmap::fromImage(filled(QImage::Format_RGB32, 0xff000000, QSize(1, 1))) << false;
}

void TestQrStateFrame::isPureWhite()
{
    QFETCH(QPixmap, pixmap);
    QFETCH(bool, white);

    QrStateFrame frame;
    QCOMPARE(frame.isPureWhite(pixmap), white);
}

void TestQrStateFrame::setNullWebView()
{
    QrStateFrame frame;
    auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("qrcodeStack"));
    frame.setWebView(nullptr);
    QCOMPARE(m_log->count(QtWarningMsg, QStringLiteral("webview is null")), 1);
    QCOMPARE(stack->count(), 1);

    // Nothing was adopted: a changed code only logs.
    frame.onQrcodeChanged();
    QCOMPARE(stack->currentIndex(), 0);
}

void TestQrStateFrame::adoptWebView()
{
    QrStateFrame frame;
    auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("qrcodeStack"));
    auto* label = frame.findChild<QLabel*>(QStringLiteral("qrcodeLabel"));
    QCOMPARE(stack->size(), QSize(135, 135));
    QCOMPARE(label->size(), QSize(135, 135));

    QPointer<WebView> view = new WebView;
    frame.setWebView(view);
    QCOMPARE(stack->count(), 2);
    QCOMPARE(stack->widget(1), view.data());
    QCOMPARE(view->parentWidget(), stack);
    QCOMPARE(stack->currentWidget(), label);
    QCOMPARE(m_log->count(QtWarningMsg, QStringLiteral("webview is null")), 0);
    // Until the engine has drawn into it, a grab of the view shows only its
    // background, which must count as white so that the snapshot waits.
    QVERIFY(frame.isPureWhite(view->grab()));

    // The frame owns the adopted view through its widget tree.
    {
        QrStateFrame* owner = new QrStateFrame;
        QPointer<WebView> owned = new WebView;
        owner->setWebView(owned);
        delete owner;
        QVERIFY(owned.isNull());
    }
}

void TestQrStateFrame::withoutWebView()
{
    auto frame = makeFrame();
    QVERIFY(frame);
    auto* timer = frame->findChild<QTimer*>(QStringLiteral("refreshTimer"));
    QCOMPARE(timer->interval(), 100);
    QVERIFY(!timer->isSingleShot());
    QVERIFY(!timer->isActive());

    frame->onQrcodeChanged();
    QCOMPARE(m_log->count(QtInfoMsg, QStringLiteral("Handle qrcode changed")), 1);

    // A tick with nothing to grab ends the retry quietly.
    QSignalSpy ticks(timer, &QTimer::timeout);
    timer->start();
    QVERIFY(ticks.wait(1000));
    QVERIFY(!timer->isActive());
    QCOMPARE(m_log->completions(), QStringList());
    QCOMPARE(m_log->count(QtWarningMsg, QStringLiteral("Grab qrcode failed")), 0);
}

void TestQrStateFrame::scanShowsLiveViewThenSnapshot()
{
    Harness h;
    QVERIFY(makeHarness(h));
    QVERIFY(showLiveUntil(h, true));
    runScript(h, QStringLiteral("drawCode()"));
    QVERIFY(showLiveUntil(h, false));
    const QImage drawn = h.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    h.stack->setCurrentWidget(h.label);
    auto* spinner = h.frame->findChild<Zek::Widget::ZSpinner*>(QStringLiteral("spinner"));

    h.frame->setState(HT_GETTING_QRCODE);
    QVERIFY(spinner->isAnimating());
    m_log->clear();
    QElapsedTimer elapsed;
    elapsed.start();
    h.frame->setState(HT_SCAN_QRCODE);

    // At once: the spinner stops and the live page is on screen.
    QVERIFY(!spinner->isRunning());
    QVERIFY(!spinner->isAnimating());
    QCOMPARE(h.stack->currentWidget(), h.view.data());
    QCOMPARE(m_log->count(QtInfoMsg, QStringLiteral("Handle qrcode changed")), 1);

    // 200 ms later the snapshot replaces it, with no retry.
    QTRY_COMPARE_WITH_TIMEOUT(h.stack->currentWidget(), h.label, 5000);
    QVERIFY2(elapsed.elapsed() >= 195, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(m_log->completions(), QStringList());
    QVERIFY(!h.timer->isActive());

    // The label shows the grab unscaled; the code is what the page drew.
    const QPixmap shown = h.label->pixmap(Qt::ReturnByValue);
    QCOMPARE(shown.size(), QSize(135, 135));
    QVERIFY(!h.frame->isPureWhite(shown));
    QCOMPARE(shown.toImage().convertToFormat(QImage::Format_RGB32), drawn);

    // On screen, inside the white rounded background: page pixel (7, 7) is
    // dark and sits at (11, 11), the stack being centred at (4, 4).
    const QImage image = render(h.frame.get());
    VERIFY_PIXEL(image, QPoint(11, 11), QColor(0, 0, 0));
    VERIFY_PIXEL(image, QPoint(2, 72), White);

    // Nothing keeps running between cycles.
    const QList<QTimer*> timers = h.frame->findChildren<QTimer*>();
    for (QTimer* timer : timers)
        QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));

    // Scan twice in a row: two cycles, each ending in a snapshot.
    m_log->clear();
    h.frame->setState(HT_SCAN_QRCODE);
    h.frame->setState(HT_SCAN_QRCODE);
    QCOMPARE(m_log->count(QtInfoMsg, QStringLiteral("Handle qrcode changed")), 2);
    QCOMPARE(h.stack->currentWidget(), h.view.data());
    QTRY_COMPARE_WITH_TIMEOUT(h.stack->currentWidget(), h.label, 5000);
    QCOMPARE(m_log->completions(), QStringList());

    // Success keeps the code on screen.
    h.frame->setState(HT_AUTH_SUCCESS);
    QCOMPARE(h.stack->currentWidget(), h.label);
    VERIFY_PIXEL(render(h.frame.get()), QPoint(11, 11), QColor(0, 0, 0));
}

void TestQrStateFrame::retryCount_data()
{
    // Each sequence: the tick after which the page draws its code (0: before
    // the sequence starts, -1: never).
    // The draw is asked for from the tick itself, so the grab of that tick is
    // still white and the next one, 100 ms after the page has drawn, sees the code.
    QTest::addColumn<QList<int>>("drawAfterTick");
    QTest::addColumn<QStringList>("expectedCompletions");

    QTest::newRow("drawn by the 3rd tick") << QList<int> { 2 } << QStringList { completion(3) };
    QTest::newRow("drawn by the 1st tick") << QList<int> { 0 } << QStringList {};
    QTest::newRow("white for ever, then the next counts from 1")
        << QList<int> { -1, 2 } << QStringList { completion(10), completion(3) };
    QTest::newRow("drawn by the 9th tick") << QList<int> { 8 } << QStringList { completion(9) };
    QTest::newRow("drawn by the 10th tick") << QList<int> { 9 } << QStringList { completion(10) };
    QTest::newRow("white for ever twice")
        << QList<int> { -1, -1 } << QStringList { completion(10), completion(10) };
}

void TestQrStateFrame::retryCount()
{
    QFETCH(QList<int>, drawAfterTick);
    QFETCH(QStringList, expectedCompletions);
    Harness h;
    QVERIFY(makeHarness(h));

    QStringList completions;
    for (int drawAfter : drawAfterTick) {
        const bool draws = drawAfter >= 0;
        int ticks = 0;
        bool drawnInTime = true;
        QMetaObject::Connection onTick = connect(h.timer, &QTimer::timeout, this, [&] {
            ++ticks;
            if (ticks != drawAfter)
                return;
            // The page draws between this tick and the next: the frame's retries wait while the renderer
            // draws, which on a loaded machine takes longer than the 100 ms between two ticks.
            h.timer->stop();
            runScript(h, QStringLiteral("drawCode()"));
            drawnInTime = showLiveUntil(h, false);
            h.timer->start();
        });
        const int linesBefore = m_log->completions().size();
        if (drawAfter == 0) {
            // Drawn before the first grab: no tick at all.
            runScript(h, QStringLiteral("drawCode()"));
            QVERIFY(showLiveUntil(h, false));
            h.stack->setCurrentWidget(h.label);
        }

        QSignalSpy failed(h.frame.get(), &QrStateFrame::snapshotFailed);
        QElapsedTimer elapsed;
        elapsed.start();
        h.frame->onQrcodeChanged();
        QCOMPARE(h.stack->currentWidget(), h.view.data());
        if (draws)
            QTRY_COMPARE_WITH_TIMEOUT(h.stack->currentWidget(), h.label, 15000);
        else
            QVERIFY(failed.wait(15000));
        disconnect(onTick);
        QVERIFY(drawnInTime);

        const int expectedTicks = drawAfter == 0 ? 0 : (draws ? drawAfter + 1 : 10);
        QCOMPARE(ticks, expectedTicks);
        QVERIFY(!h.timer->isActive());
        // 200 ms, then 100 ms per tick; timers may fire up to 5 % early.
        QVERIFY2(elapsed.elapsed() >= 190 + 95 * expectedTicks,
                 qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(m_log->completions().size(), linesBefore + (expectedTicks > 0 ? 1 : 0));
        completions = m_log->completions();

        // The last grab is shown when it holds the code; a page still white after ten ticks is never
        // shown as the code: the frame reports it instead.
        const QPixmap shown = h.label->pixmap(Qt::ReturnByValue);
        QCOMPARE(failed.count(), draws ? 0 : 1);
        if (draws) {
            QCOMPARE(shown.size(), QSize(135, 135));
            QVERIFY(!h.frame->isPureWhite(shown));
        } else {
            QCOMPARE(h.stack->currentWidget(), h.view.data());
            QVERIFY(!h.frame->isPureWhite(shown));
        }

        if (draws) {
            // Back to a white page for the next sequence.
            runScript(h, QStringLiteral("clearCode()"));
            QVERIFY(showLiveUntil(h, true));
            h.stack->setCurrentWidget(h.label);
        }
    }
    QCOMPARE(completions, expectedCompletions);
}

void TestQrStateFrame::changeDuringRetryContinuesCount()
{
    Harness h;
    QVERIFY(makeHarness(h));
    QSignalSpy ticks(h.timer, &QTimer::timeout);
    bool changedAgain = false;
    connect(h.timer, &QTimer::timeout, this, [&] {
        if (ticks.count() == 3 && !changedAgain) {
            changedAgain = true;
            h.frame->onQrcodeChanged();
        }
    });

    QSignalSpy failed(h.frame.get(), &QrStateFrame::snapshotFailed);
    h.frame->onQrcodeChanged();
    QVERIFY(failed.wait(5000));
    QVERIFY(changedAgain);
    QCOMPARE(m_log->count(QtInfoMsg, QStringLiteral("Handle qrcode changed")), 2);
    // The second change restarted the timer but not the count: one sequence
    // of ten ticks in all.
    QCOMPARE(m_log->completions(), QStringList { completion(10) });
    QCOMPARE(ticks.count(), 10);
    QVERIFY(!h.timer->isActive());
    QVERIFY(!ticks.wait(400));
}

// A new page cancels the sequence of the page before: its pending grab and its retries end without a
// snapshot or a report, and the next sequence counts its own grabs.
void TestQrStateFrame::cancelDropsTheSequence()
{
    Harness h;
    QVERIFY(makeHarness(h));
    QSignalSpy ticks(h.timer, &QTimer::timeout);
    QSignalSpy failed(h.frame.get(), &QrStateFrame::snapshotFailed);
    connect(h.timer, &QTimer::timeout, this, [&] {
        if (ticks.count() == 3)
            h.frame->cancelSnapshot();
    });

    h.frame->onQrcodeChanged();
    QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), 3, 5000);
    QVERIFY(!ticks.wait(400));
    QVERIFY(!h.timer->isActive());
    QCOMPARE(failed.count(), 0);
    QCOMPARE(m_log->completions(), QStringList());

    // Ten grabs of its own, not the seven left of the cancelled count.
    h.frame->onQrcodeChanged();
    QVERIFY(failed.wait(5000));
    QCOMPARE(m_log->completions(), QStringList { completion(10) });
    QCOMPARE(ticks.count(), 13);

    // Cancelled before its first grab: no grab at all.
    h.frame->onQrcodeChanged();
    h.frame->cancelSnapshot();
    QVERIFY(!ticks.wait(500));
    QCOMPARE(ticks.count(), 13);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(h.stack->currentWidget(), h.view.data());
}

void TestQrStateFrame::nullGrab_data()
{
    QTest::addColumn<int>("emptyAfterTick");
    QTest::addColumn<QStringList>("expectedCompletions");

    QTest::newRow("at the snapshot") << 0 << QStringList {};
    QTest::newRow("at the 2nd tick") << 1 << QStringList { completion(2) };
}

void TestQrStateFrame::nullGrab()
{
    QFETCH(int, emptyAfterTick);
    QFETCH(QStringList, expectedCompletions);
    Harness h;
    QVERIFY(makeHarness(h));

    // A view without area grabs as a null pixmap.
    const auto collapse = [&h] {
        h.view->setFixedSize(0, 0);
    };
    int ticks = 0;
    connect(h.timer, &QTimer::timeout, this, [&] {
        if (++ticks == emptyAfterTick)
            collapse();
    });
    if (emptyAfterTick == 0)
        collapse();

    h.frame->onQrcodeChanged();
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QtWarningMsg, QStringLiteral("Grab qrcode failed")), 1, 5000);
    QCOMPARE(m_log->completions(), expectedCompletions);
    // The view stays on screen; the label got nothing.
    QCOMPARE(h.stack->currentWidget(), h.view.data());
    QVERIFY(h.label->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!h.timer->isActive());
}

void TestQrStateFrame::tickCounterIsEachFramesOwn()
{
    {
        Harness first;
        QVERIFY(makeHarness(first));
        // The frame goes (with its view) in the middle of a sequence, right
        // after its 3rd tick; nothing of it runs afterwards.
        QPointer<QrStateFrame> frame = first.frame.get();
        int ticks = 0;
        connect(first.timer, &QTimer::timeout, this, [&] {
            if (++ticks == 3)
                first.frame.release()->deleteLater();
        });
        frame->onQrcodeChanged();
        QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), 5000);
        QCOMPARE(ticks, 3);
        QVERIFY(first.view.isNull());
    }
    QCOMPARE(m_log->completions(), QStringList());

    // The next frame counts its own sequence: ten ticks, not what the first one left.
    Harness second;
    QVERIFY(makeHarness(second));
    QSignalSpy ticks(second.timer, &QTimer::timeout);
    QSignalSpy failed(second.frame.get(), &QrStateFrame::snapshotFailed);
    second.frame->onQrcodeChanged();
    QVERIFY(failed.wait(5000));
    QCOMPARE(m_log->completions(), QStringList { completion(10) });
    QCOMPARE(ticks.count(), 10);
}

PVO_WEBENGINE_TEST_MAIN(TestQrStateFrame)
#include "tst_qr_state_frame.moc"
