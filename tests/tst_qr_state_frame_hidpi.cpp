// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "circle_widget.h"
#include "qr_state_frame.h"
#include "render_check.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <memory>

// The frame's pictures on a screen of device pixel ratio 2: each is rendered
// for the ratio from its vector source, so it is as sharp as at ratio 1.

namespace {

// Has to agree with the QT_SCALE_FACTOR that main() sets; the device sizes written as plain
// numbers below are worked out for it too.
constexpr qreal Ratio = 2.0;

// QImage counts two images of different formats as unequal, whatever their pixels, so the pixmap's
// image is brought to one known format before the exact comparison.
QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestQrStateFrameHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureAtDeviceResolution_data();
    void pictureAtDeviceResolution();
    void buttonIconAtDeviceResolution_data();
    void buttonIconAtDeviceResolution();

private:
    std::unique_ptr<QrStateFrame> m_frame;
};

// Builds the single frame that the tests share and checks the ratio twice, for the application and
// for the exposed window, because the pixel sizes below hold at ratio 2 only.
void TestQrStateFrameHiDpi::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), Ratio);
    m_frame.reset(new QrStateFrame);
    // The icon test crops at fixed offsets, which depend on this size: a centred square of 32
    // starts at (145 - 32) / 2, rounded down to 56.
    m_frame->setFixedSize(145, 145);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    QCOMPARE(m_frame->devicePixelRatioF(), Ratio);
}

void TestQrStateFrameHiDpi::pictureAtDeviceResolution_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("labelName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("deviceSide");

    // Sides are in device pixels: 270 is 135 logical pixels at ratio 2, and 288 is 144.
    QTest::newRow("placeholder") << int(QR_AUTH::HT_SERVER_ABNORMAL) << "defaultQrcodeLabel"
                                 << ":/images/default.svg" << 270;
    QTest::newRow("no network") << int(QR_AUTH::HT_NETWORK_FAILURE) << "networkErrorLabel"
                                << ":/images/network-error.svg" << 288;
}

void TestQrStateFrameHiDpi::pictureAtDeviceResolution()
{
    QFETCH(int, state);
    QFETCH(QString, labelName);
    QFETCH(QString, path);
    QFETCH(int, deviceSide);

    m_frame->setState(QR_AUTH::HintType(state));
    auto* label = m_frame->findChild<QLabel*>(labelName);
    QVERIFY(label);
    // True only while the frame itself is shown, which initTestCase() saw to.
    QVERIFY(label->isVisible());

    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    QCOMPARE(pixmap.size(), QSize(deviceSide, deviceSide));
    QCOMPARE(pixmap.devicePixelRatio(), Ratio);

    // Sharp: it matches the picture drawn straight at that size, and is far
    // from the blur of a ratio-1 picture doubled.
    const QImage shown = pixmap.toImage();
    const QSize side(deviceSide, deviceSide);
    const double toDirect = PvoTest::meanColourDifference(shown, PvoTest::svgImage(path, side));
    const double toDoubled = PvoTest::meanColourDifference(shown, PvoTest::svgImageDoubled(path, side));
    // Both bounds are needed: a picture with little detail would be close to the direct and the
    // doubled drawing alike, and the first bound alone would then prove nothing about sharpness.
    QVERIFY2(toDirect < 1.0 && toDoubled > 2.0,
             qPrintable(QStringLiteral("direct %1, doubled %2").arg(toDirect).arg(toDoubled)));

    // On screen the label shows it pixel for pixel.
    const QImage onScreen = PvoTest::renderOnTransparent(label);
    QCOMPARE(onScreen.size(), QSize(deviceSide, deviceSide));
    QCOMPARE(onScreen, argb(shown));
}

void TestQrStateFrameHiDpi::buttonIconAtDeviceResolution_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("path");

    QTest::newRow("refresh") << int(QR_AUTH::HT_VERIFY_FAILED) << ":/images/refresh.svg";
    QTest::newRow("info") << int(QR_AUTH::HT_YRAID_UNBOUND_LOCAL) << ":/images/info.svg";
}

void TestQrStateFrameHiDpi::buttonIconAtDeviceResolution()
{
    QFETCH(int, state);
    QFETCH(QString, path);

    m_frame->setState(QR_AUTH::HintType(state));
    auto* button = m_frame->findChild<CircleWidget*>(QStringLiteral("refreshButton"));
    QVERIFY(button);
    QCOMPARE(button->pixmap().devicePixelRatio(), Ratio);
    // The icon need not be square, so its longer side is checked: 104 device pixels, or 52 logical
    // ones.
    QCOMPARE(qMax(button->pixmap().width(), button->pixmap().height()), 104);

    // The 32 x 32 icon square at (56, 56) covers 64 x 64 device pixels.
    const QImage shown = PvoTest::renderOnTransparent(m_frame.get()).copy(112, 112, 64, 64);
    // Both reference drawings take the same colour, so the two differences set sharpness apart,
    // not tint.
    const QColor grey(0x9a, 0x9a, 0x9a);
    const double toDirect
        = PvoTest::meanColourDifference(shown, PvoTest::svgImage(path, QSize(64, 64), grey));
    const double toDoubled
        = PvoTest::meanColourDifference(shown, PvoTest::svgImageDoubled(path, QSize(64, 64), grey));
    QVERIFY2(toDirect < 1.5 && toDoubled > 2.5,
             qPrintable(QStringLiteral("direct %1, doubled %2").arg(toDirect).arg(toDoubled)));
}

int main(int argc, char* argv[])
{
    // Qt reads the variable while the application object is being made, so it must be set first;
    // hence a main() written out here in place of QTEST_MAIN.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestQrStateFrameHiDpi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qr_state_frame_hidpi.moc"
