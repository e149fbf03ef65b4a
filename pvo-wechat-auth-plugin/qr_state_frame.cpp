// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "qr_state_frame.h"

#include "circle_widget.h"
#include "qr_auth_logging.h"
#include "round_widget.h"
#include "single_content_widget.h"
#include "web_view.h"
#include "zhidpi_helper.h"
#include "zspinner.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPalette>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEnginePage>

using namespace QR_AUTH;
using Zek::Widget::ZHiDPIHelper;
using Zek::Widget::ZSpinner;

namespace {

enum Content {
    SpinnerContent = 0,
    QrcodeContent = 1,
    PlaceholderContent = 2,
    NetworkErrorContent = 3,
};

constexpr int SnapshotDelayMs = 200;
constexpr int RefreshIntervalMs = 100;
constexpr int MaxRefreshTicks = 10;
// Measured on real codes (versions 1 to 18, every error correction level,
// quiet zones of 1 to 4 modules, drawn at half the view to all of it, at
// device pixel ratios 1, 1.5 and 2): 6 % to 50 % of the pixels are dark
// (grey level below 128); the engine's broken-image icon with its text is
// 1.4 %. The bounds leave a margin on both sides.
constexpr double MinDarkFraction = 0.03;
constexpr double MinLightFraction = 0.20;

constexpr int FrameSide = 144;
constexpr int QrcodeSide = 135;
constexpr int ButtonSide = 52;
constexpr int IconSide = 32;
constexpr int SpinnerSide = 32;

// Error hints whose button only marks the state; every other error hint
// offers a refresh.
const QList<int>& infoHints()
{
    static const QList<int> hints { HT_YRAID_UNBOUND_WECHAT, HT_YRAID_UNBOUND_LOCAL };
    return hints;
}

// A picture for the current device pixel ratio, fitted into width x height
// logical pixels, that is truncate(ratio x width) x truncate(ratio x height)
// device pixels. The loader draws it from its vector source at that size, so
// the scaling only corrects rounding at fractional ratios.
QPixmap devicePixmap(const QString& path, const QSize& size)
{
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap = ZHiDPIHelper::loadNxPixmap(path, size)
                         .scaled(int(ratio * size.width()), int(ratio * size.height()), Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

RoundWidget* whiteBackground(QWidget* parent, const QString& name)
{
    auto* widget = new RoundWidget(parent);
    widget->setObjectName(name);
    widget->setColor(Qt::white);
    widget->setFixedSize(FrameSide, FrameSide);
    widget->move(0, 0);
    return widget;
}

} // namespace

QrStateFrame::QrStateFrame(QWidget* parent)
    : QWidget(parent)
    , m_contentWidget(new SingleContentWidget)
    , m_maskWidget(new QWidget(this))
    , m_refreshButton(new CircleWidget(this))
    , m_canRefresh(false)
    , m_networkErrorLabel(new QLabel(this))
    , m_spinner(new ZSpinner(this))
    , m_refreshTimer(new QTimer(this))
{
    m_contentWidget->setObjectName(QStringLiteral("contentWidget"));
    m_maskWidget->setObjectName(QStringLiteral("maskWidget"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_networkErrorLabel->setObjectName(QStringLiteral("networkErrorLabel"));
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_refreshTimer->setObjectName(QStringLiteral("refreshTimer"));

    initUI();

    connect(m_refreshButton, &CircleWidget::clicked, this, [this] {
        if (m_canRefresh)
            emit requestReload();
    });

    m_refreshTimer->setInterval(RefreshIntervalMs);
    m_refreshTimer->setSingleShot(false);
    connect(m_refreshTimer, &QTimer::timeout, this, &QrStateFrame::onRefreshQrCodeTimeout);
}

QrStateFrame::~QrStateFrame()
{
    m_refreshTimer->stop();
}

void QrStateFrame::initUI()
{
    auto* frameLayout = new QHBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);

    // The overlay floats over the content area, outside any layout.
    m_maskWidget->setFixedSize(FrameSide, FrameSide);
    m_maskWidget->move(0, 0);

    auto* mask = new RoundWidget(m_maskWidget);
    mask->setObjectName(QStringLiteral("mask"));
    mask->setFixedSize(FrameSide, FrameSide);
    mask->move(0, 0);
    mask->setColor(QColor(0, 0, 0, 76));

    auto* maskLayout = new QVBoxLayout(m_maskWidget);
    maskLayout->setContentsMargins(0, 0, 0, 0);
    maskLayout->setSpacing(0);
    m_refreshButton->setIconSize(QSize(IconSide, IconSide));
    m_refreshButton->setFixedSize(ButtonSide, ButtonSide);
    m_refreshButton->setColor(QColor(QStringLiteral("#9A9A9A")));
    m_refreshButton->setFocusPolicy(Qt::NoFocus);
    updateIcon(0);
    maskLayout->addWidget(m_refreshButton, 0, Qt::AlignCenter);
    // Only siblings can be restacked: the button joins the overlay above.
    mask->stackUnder(m_refreshButton);

    m_qrcodeWidget = whiteBackground(this, QStringLiteral("qrcodeWidget"));
    auto* qrcodeLayout = new QVBoxLayout(m_qrcodeWidget);
    qrcodeLayout->setContentsMargins(0, 0, 0, 0);
    qrcodeLayout->setSpacing(0);
    m_qrcodeStack = new QStackedWidget(m_qrcodeWidget);
    m_qrcodeStack->setObjectName(QStringLiteral("qrcodeStack"));
    m_qrcodeStack->setFixedSize(QrcodeSide, QrcodeSide);
    // Until the engine has delivered a frame after being shown, a grab of the
    // view is only its background; white makes that count as not yet drawn.
    QPalette stackPalette = m_qrcodeStack->palette();
    stackPalette.setColor(QPalette::Window, Qt::white);
    m_qrcodeStack->setPalette(stackPalette);
    qrcodeLayout->addWidget(m_qrcodeStack, 0, Qt::AlignCenter);
    m_qrcodeLabel = new QLabel(m_qrcodeWidget);
    m_qrcodeLabel->setObjectName(QStringLiteral("qrcodeLabel"));
    m_qrcodeLabel->setFixedSize(QrcodeSide, QrcodeSide);
    m_qrcodeStack->addWidget(m_qrcodeLabel);
    m_contentWidget->addContent(QrcodeContent, m_qrcodeWidget);

    RoundWidget* placeholder = whiteBackground(this, QStringLiteral("placeholderWidget"));
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->setContentsMargins(0, 0, 0, 0);
    placeholderLayout->setSpacing(0);
    m_defaultQrcodeLabel = new QLabel(placeholder);
    m_defaultQrcodeLabel->setObjectName(QStringLiteral("defaultQrcodeLabel"));
    m_defaultQrcodeLabel->setFixedSize(QrcodeSide, QrcodeSide);
    m_defaultQrcodeLabel->setPixmap(
        devicePixmap(QStringLiteral(":/images/default.svg"), QSize(QrcodeSide, QrcodeSide)));
    placeholderLayout->addWidget(m_defaultQrcodeLabel, 0, Qt::AlignCenter);
    m_contentWidget->addContent(PlaceholderContent, placeholder);

    m_networkErrorLabel->setAlignment(Qt::AlignCenter);
    m_networkErrorLabel->setFixedSize(FrameSide, FrameSide);
    m_networkErrorLabel->setPixmap(
        devicePixmap(QStringLiteral(":/images/network-error.svg"), QSize(FrameSide, FrameSide)));
    m_contentWidget->addContent(NetworkErrorContent, m_networkErrorLabel);

    m_spinner->setFixedSize(SpinnerSide, SpinnerSide);
    m_contentWidget->addContent(SpinnerContent, m_spinner);
    frameLayout->addWidget(m_contentWidget, 1);
}

void QrStateFrame::setWebView(WebView* webView)
{
    if (!webView) {
        qCWarning(PVO_QR_ATUH) << "webview is null";
        return;
    }
    m_webView = webView;
    m_qrcodeStack->addWidget(webView);
}

void QrStateFrame::setState(HintType state)
{
    m_state = state;

    switch (state) {
    case HT_NONE:
    case HT_GETTING_QRCODE:
        m_maskWidget->hide();
        m_spinner->start();
        m_contentWidget->showContent(SpinnerContent);
        break;
    case HT_SCAN_QRCODE:
        m_spinner->stop();
        m_maskWidget->hide();
        onQrcodeChanged();
        m_contentWidget->showContent(QrcodeContent);
        break;
    case HT_NETWORK_FAILURE:
        m_spinner->stop();
        m_maskWidget->hide();
        m_contentWidget->showContent(NetworkErrorContent);
        break;
    case HT_SERVER_ABNORMAL:
    case HT_QRCODE_FAILED:
    case HT_YRAID_UNBOUND_LOCAL:
    case HT_YRAID_UNBOUND_WECHAT:
    case HT_WECHAT_MISMATCH:
    case HT_VERIFY_FAILED:
        m_contentWidget->showContent(PlaceholderContent);
        updateIcon(infoHints().contains(state) ? 1 : 0);
        m_spinner->stop();
        m_maskWidget->show();
        // The content area joined the frame after the overlay and lies above it.
        m_maskWidget->raise();
        break;
    default:
        m_spinner->stop();
        m_maskWidget->hide();
        break;
    }

    update();
}

void QrStateFrame::updateIcon(int type)
{
    m_canRefresh = type == 0;

    const QString path
        = type == 1 ? QStringLiteral(":/images/info.svg") : QStringLiteral(":/images/refresh.svg");
    // Fitted to the button's size in device pixels, so that it stays sharp
    // when painted into the icon rectangle on a high-density screen.
    m_refreshButton->setPixmap(devicePixmap(path, m_refreshButton->size()));

    update();
}

void QrStateFrame::onQrcodeChanged()
{
    qCInfo(PVO_QR_ATUH) << "Handle qrcode changed";
    if (!m_webView)
        return;

    m_qrcodeStack->setCurrentWidget(m_webView);
    const quint64 sequence = m_snapshotSequence;
    QTimer::singleShot(SnapshotDelayMs, this, [this, sequence] {
        if (!m_webView || sequence != m_snapshotSequence)
            return;
        const QPixmap grab = grabWebView();
        if (isBlankSnapshot(grab))
            m_refreshTimer->start();
        else
            showQrcode(grab);
    });
}

void QrStateFrame::showQrcode(const QPixmap& pix)
{
    if (pix.isNull()) {
        qCWarning(PVO_QR_ATUH) << "Grab qrcode failed";
        return;
    }
    m_qrcodeLabel->setPixmap(pix);
    m_qrcodeStack->setCurrentWidget(m_qrcodeLabel);
}

void QrStateFrame::onRefreshQrCodeTimeout()
{
    if (!m_webView) {
        m_refreshTimer->stop();
        return;
    }

    const QPixmap grab = grabWebView();
    ++m_refreshCount;
    const bool white = isBlankSnapshot(grab);
    if (m_refreshCount < MaxRefreshTicks && white)
        return;

    qCInfo(PVO_QR_ATUH) << "QrCode refresh completed. Count is " << m_refreshCount;
    m_refreshCount = 0;
    m_refreshTimer->stop();
    // A blank is never shown as the code to scan.
    if (white) {
        qCWarning(PVO_QR_ATUH) << "Qrcode snapshot is still blank";
        emit snapshotFailed();
        return;
    }
    showQrcode(grab);
}

void QrStateFrame::cancelSnapshot()
{
    ++m_snapshotSequence;
    m_refreshTimer->stop();
    m_refreshCount = 0;
}

bool QrStateFrame::isPureWhite(const QPixmap& pixmap) const
{
    if (pixmap.isNull())
        return false;

    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0x00ffffff) != 0x00ffffff)
                return false;
        }
    }
    return true;
}

bool QrStateFrame::isBlankSnapshot(const QPixmap& pixmap) const
{
    if (pixmap.isNull())
        return false;

    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < 128)
                ++dark;
        }
    }
    const double pixels = double(image.width()) * image.height();
    return dark < MinDarkFraction * pixels || pixels - dark < MinLightFraction * pixels;
}

QPixmap QrStateFrame::grabWebView() const
{
    // The page's view is the widget that shows it: the web view itself.
    QWidget* view = m_webView->page()->view();
    return view ? view->grab() : QPixmap();
}
