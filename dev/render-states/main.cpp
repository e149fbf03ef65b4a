// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

// Renders the QR state frame in every hint from 0 to 12 into PNG files, one
// per hint plus a contact sheet "states.png", so that the whole set can be
// looked at at a glance. The QR code of hint 3 is drawn by a local stand-in
// page in a real web view.
//
//   pvo-render-states <output folder> [--scale <device pixel ratio>]
//
// Needs a display (run it under xvfb-run -a). Keep the output out of the
// repository.

#include "hint_type.h"
#include "qr_state_frame.h"
#include "qr_test_page.h"
#include "web_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTextStream>
#include <QWebEnginePage>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

const char* const HintNames[] = {
    "HT_NONE",
    "HT_AUTH_SUCCESS",
    "HT_GETTING_QRCODE",
    "HT_SCAN_QRCODE",
    "HT_RESERVED",
    "HT_NETWORK_FAILURE",
    "HT_SERVER_ABNORMAL",
    "HT_QRCODE_FAILED",
    "HT_YRAID_UNBOUND_LOCAL",
    "HT_YRAID_UNBOUND_WECHAT",
    "HT_WECHAT_MISMATCH",
    "HT_VERIFY_FAILED",
    "unknown",
};
constexpr int HintCount = 13;

// Lets the event loop run: page loads, timers, repaints.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void pause(int ms)
{
    waitFor(
        [] {
            return false;
        },
        ms);
}

QImage renderFrame(QWidget* frame)
{
    const qreal ratio = frame->devicePixelRatioF();
    QImage image(frame->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    frame->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void usage()
{
    std::fprintf(stderr, "usage: pvo-render-states <output folder> [--scale <device pixel ratio>]\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QString outputDir;
    QByteArray scale;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--scale" && i + 1 < argc)
            scale = argv[++i];
        else if (!arg.startsWith("-") && outputDir.isEmpty())
            outputDir = QString::fromLocal8Bit(arg);
        else {
            usage();
            return 2;
        }
    }
    if (outputDir.isEmpty()) {
        usage();
        return 2;
    }
    if (!scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", scale);
    // The web engine refuses to run as root with its sandbox on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    if (!QDir().mkpath(outputDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outputDir));
        return 1;
    }
    QDir out(outputDir);

    QrStateFrame frame;
    frame.setFixedSize(145, 145);
    auto* view = new WebView;
    frame.setWebView(view);
    frame.show();

    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, &frame, [&loaded](bool ok) {
        loaded = ok;
    });
    view->setHtml(QString::fromUtf8(PvoTest::qrTestPageHtml()), QUrl(QStringLiteral("qrc:/render-states/")));
    if (!waitFor(
            [&loaded] {
                return loaded;
            },
            20000)) {
        std::fprintf(stderr, "the QR page did not load\n");
        return 1;
    }
    view->page()->runJavaScript(QStringLiteral("drawCode()"));

    auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("qrcodeStack"));
    auto* label = frame.findChild<QLabel*>(QStringLiteral("qrcodeLabel"));
    const auto showCode = [&] {
        frame.setState(QR_AUTH::HT_SCAN_QRCODE);
        // The snapshot replaces the live view within 1.2 s.
        return waitFor(
            [&] {
                return stack->currentWidget() == label;
            },
            5000);
    };

    const qreal ratio = frame.devicePixelRatioF();
    // Cells wide enough for the longest hint name under a 145 x 145 picture.
    const int cellWidth = 200;
    const int cellHeight = 145 + 18 + 16;
    const int columns = 5;
    const int rows = (HintCount + columns - 1) / columns;
    QImage sheet(QSize(columns * cellWidth + 8, rows * cellHeight + 8) * ratio,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QColor(0x5a, 0x64, 0x70));
    QPainter sheetPainter(&sheet);
    QFont font = sheetPainter.font();
    font.setPixelSize(11);
    sheetPainter.setFont(font);
    sheetPainter.setPen(Qt::white);

    QTextStream report(stdout);
    for (int hint = 0; hint < HintCount; ++hint) {
        // Every look starts from the QR code on screen, as after a scan: the
        // hints that keep the content show what they keep.
        if (!showCode()) {
            std::fprintf(stderr, "no snapshot of the QR page\n");
            return 1;
        }
        frame.setState(QR_AUTH::HintType(hint));
        if (hint == QR_AUTH::HT_SCAN_QRCODE
            && !waitFor(
                [&] {
                    return stack->currentWidget() == label;
                },
                5000)) {
            std::fprintf(stderr, "no snapshot of the QR page\n");
            return 1;
        }
        pause(150); // a few spinner steps

        const QImage image = renderFrame(&frame);
        const QString name
            = QStringLiteral("state-%1-%2.png").arg(hint, 2, 10, QLatin1Char('0')).arg(HintNames[hint]);
        if (!image.save(out.filePath(name))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(name)));
            return 1;
        }
        report << out.filePath(name) << '\n';

        const int x = 8 + (hint % columns) * cellWidth;
        const int y = 8 + (hint / columns) * cellHeight;
        sheetPainter.drawText(QRect(x, y, cellWidth - 8, 16), Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("%1 %2").arg(hint).arg(HintNames[hint]));
        sheetPainter.drawImage(QPoint(x, y + 18), image);
    }
    sheetPainter.end();
    sheet.save(out.filePath(QStringLiteral("states.png")));
    report << out.filePath(QStringLiteral("states.png")) << '\n';
    return 0;
}
