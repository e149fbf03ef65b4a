// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTimer;
class QWebEngineView;

namespace PvoBench {

class BareClient;

// The least that shows the development QR page's code as a still picture: a QWebEngineView with the
// web channel script and an object "client", in a 135 x 135 stack with a label. When the page reports
// its code, the live view is shown, 200 ms later it is grabbed (again every 100 ms, ten times at most,
// while the grab is white) and the grab replaces it: the plugin's snapshot rule without the plugin.
class BareView : public QWidget
{
    Q_OBJECT

public:
    // Takes over view (constructed by the caller, who times it).
    explicit BareView(QWebEngineView* view, QWidget* parent = nullptr);

    void load(const QUrl& url);
    QLabel* label() const { return m_label; }
    BareClient* client() const { return m_client; }
    QWebEngineView* view() const { return m_view; }

private:
    void snapshot();
    void showGrab(const QPixmap& grab);

    QWebEngineView* m_view = nullptr;
    BareClient* m_client = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_label = nullptr;
    QTimer* m_retryTimer = nullptr;
    int m_retries = 0;
};

} // namespace PvoBench
