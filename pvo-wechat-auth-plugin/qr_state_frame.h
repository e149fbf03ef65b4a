// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "hint_type.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTimer;
class CircleWidget;
class RoundWidget;
class SingleContentWidget;
class WebView;

namespace Zek {
namespace Widget {
class ZSpinner;
} // namespace Widget
} // namespace Zek

// The square QR area of the login view. It shows a busy spinner, the QR code
// (a still snapshot taken from the adopted web view, which is shown live only
// while the page renders a new code), a placeholder code under a dimmed mask
// with a refresh or information button, or the no-network picture.
class QrStateFrame : public QWidget
{
    Q_OBJECT

public:
    explicit QrStateFrame(QWidget* parent = nullptr);
    ~QrStateFrame() override;

    // Adopts the view as a page of the QR stack; the frame becomes its owner
    // through the widget tree.
    void setWebView(WebView* webView);

    void setState(QR_AUTH::HintType state);
    QR_AUTH::HintType state() const { return m_state; }

    // 0: refresh icon, a click asks for a reload; 1: information icon;
    // anything else: refresh icon, clicks do nothing.
    void updateIcon(int type);

    // Whether every pixel's colour is white; alpha is not looked at.
    bool isPureWhite(const QPixmap& pixmap) const;
    // Whether a grab is no code to scan: almost no dark area (white, a light
    // colour, a dot, a broken-image icon) or almost no light one (black).
    // Real codes of every version the page may draw, from half the view to
    // all of it, are 6 % to 50 % dark. A null grab is not blank.
    Q_INVOKABLE bool isBlankSnapshot(const QPixmap& pixmap) const;

    // Drops the snapshot sequence under way (a new page is coming): its
    // pending grab and retries end, and the next sequence counts from 1.
    void cancelSnapshot();

signals:
    void requestReload();
    // A snapshot sequence ran out on blank grabs: nothing was shown.
    void snapshotFailed();

public slots:
    void onQrcodeChanged();
    void showQrcode(const QPixmap& pix);
    void onRefreshQrCodeTimeout();

private:
    void initUI();
    QPixmap grabWebView() const;

    SingleContentWidget* m_contentWidget = nullptr;
    QPointer<WebView> m_webView;
    QLabel* m_qrcodeLabel = nullptr;
    QStackedWidget* m_qrcodeStack = nullptr;
    RoundWidget* m_qrcodeWidget = nullptr;
    QWidget* m_maskWidget = nullptr;
    QLabel* m_defaultQrcodeLabel = nullptr;
    CircleWidget* m_refreshButton = nullptr;
    bool m_canRefresh = false;
    QLabel* m_networkErrorLabel = nullptr;
    Zek::Widget::ZSpinner* m_spinner = nullptr;
    QR_AUTH::HintType m_state = QR_AUTH::HT_NONE;
    QTimer* m_refreshTimer = nullptr;
    // Grabs of the current retry sequence; reset when it completes or is
    // cancelled, so a change during a sequence continues its count while a new
    // page's sequence counts its own grabs.
    int m_refreshCount = 0;
    quint64 m_snapshotSequence = 0;
};
