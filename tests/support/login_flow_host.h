// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "log_capture.h"
#include "shell_stand_in.h"
#include "stand_in_services.h"
#include "translation_texts.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QTemporaryDir;
class QWidget;

namespace pvo {
namespace module_v2 {
class LoginModuleInterfaceV2;
} // namespace module_v2
} // namespace pvo

namespace PvoTest {

class OnlineLoginService;

// How NetworkManager reports a change: Debian 12's 1.42 (and every release since 1.32) only with the
// standard org.freedesktop.DBus.Properties.PropertiesChanged; before 1.32 also with its own
// "PropertiesChanged", for the same change.
enum class NetworkManagerSignals { Standard, StandardAndLegacy };

// The column "flavour" with one row per way of NetworkManager, for a test's _data() function.
void addNetworkManagerRows();

struct LoginFlowOptions
{
    // The system network service's "Connectivity" when the plugin starts.
    unsigned int connectivity = 4;
    // What the sync helper answers as UBID (empty: the template's default).
    QString ubid;
    // The shell's current user; an empty name answers the properties request without a user.
    QString userName = QStringLiteral("alice");
    unsigned int uid = 1000;
    NetworkManagerSignals networkManagerSignals = NetworkManagerSignals::Standard;
};

// A shell for flow tests: through the shell stand-in it loads the built plugin by file name and interface,
// answers the plugin's properties request and records the authentication callbacks; it shows the plugin's
// content in a window of its own. Around it run a private system bus with the five D-Bus stand-ins and the
// development online-login service, and the plugin's configuration points the QR page (HTTP, 127.0.0.1) and
// the check (HTTPS, trusted through Qt's default SSL configuration) at that service.
//
// What the view shows is read from the widget tree only (public Qt object APIs): the title and tip labels,
// the QR frame's visible content and overlay, and the QR snapshot. One host per process.
class LoginFlowHost : public QObject
{
    Q_OBJECT

public:
    using Options = LoginFlowOptions;

    using AuthCall = ShellStandIn::AuthCall;

    // What the QR frame shows.
    enum class Look { Unknown, Spinner, QrCode, Placeholder, NetworkError };
    Q_ENUM(Look)

    explicit LoginFlowHost(QObject* parent = nullptr);
    ~LoginFlowHost() override;

    // Starts everything and loads the plugin (no init yet); false with errorString() on failure.
    bool start(const Options& options = Options());
    QString errorString() const { return m_errorString; }

    PrivateSystemBus* bus() const { return m_services.bus(); }
    MockService* accounts() const { return m_services.accounts(); }
    MockService* syncHelper() const { return m_services.syncHelper(); }
    MockService* systemNetwork() const { return m_services.systemNetwork(); }
    MockService* networkManager() const { return m_services.networkManager(); }
    MockService* logind() const { return m_services.logind(); }
    // Starts the NetworkManager stand-in anew when it reports changes otherwise (while the plugin runs, as
    // a NetworkManager restarted after an upgrade); its "Connectivity" is 4 again.
    bool useNetworkManager(NetworkManagerSignals kind);
    NetworkManagerSignals networkManagerSignals() const { return m_options.networkManagerSignals; }
    // Sets "Connectivity" of the system network service and of NetworkManager, as both follow the same
    // network; NetworkManager reports it by its signals.
    bool setNetwork(unsigned int connectivity);
    OnlineLoginService* service() const { return m_service.get(); }
    // Exists from start() on.
    LogCapture& log() { return *m_log; }

    ShellStandIn& shell() { return m_shell; }
    QObject* pluginObject() const;
    pvo::module_v2::LoginModuleInterfaceV2* module() const { return m_shell.module(); }
    // Destroys the plugin's root object, as a shell that unloads it does.
    void destroyPlugin();
    // Destroys the root object and the host's window, then takes a fresh root object from the loader, as
    // a shell that starts its login screen anew does (connectShell() and init() again after it).
    bool reloadPlugin();

    // The shell's side: callbacks and app data, init(), and the content in a shown window.
    void connectShell();
    bool initAndShow(int timeoutMs = 5000);
    // Embeds the content (after init()) in the host's window and shows it.
    bool showInWindow(int timeoutMs = 5000);
    QWidget* window() const { return m_window; }
    QWidget* content() const;
    void showContent();
    void hideContent();
    void* appData() const;
    QList<AuthCall> authCalls() const;
    // The report of a login of account, as the shell receives it with its app data.
    AuthCall loginOf(const QString& account) const;
    void clearAuthCalls();
    // Sends the shell's "CurrentUserChanged" message; the plugin's answer.
    QString changeUser(const QString& name, unsigned int uid);

    // The view, read from the widget tree.
    QString title() const;
    QString tip() const;
    bool tipShown() const;
    QWidget* frame() const;
    Look look() const;
    bool overlayShown() const;
    bool spinnerRunning() const;
    // The snapshot on screen when the QR stack shows its label (null otherwise).
    QPixmap qrSnapshot() const;
    // The plugin's own verdict (its QR frame's) whether a snapshot is no code to scan.
    bool isBlank(const QPixmap& pixmap) const;
    // Every pixel white: the benchmark's bare view, which has no plugin to ask.
    static bool isPureWhite(const QPixmap& pixmap);
    QObject* webChannelClient() const;
    QWidget* refreshButton() const;
    // Clicks the frame's round button the way a user does.
    void clickRefresh();

    // Waits (event loop running) until the view shows the title, the QR code as a snapshot that is no blank,
    // or the service has served count page loads.
    bool waitForTitle(const QString& title, int timeoutMs = 15000);
    // The title over the QR code as a snapshot that is no blank, now.
    bool qrCodeShown(const QString& title = Hint::scanQrCode()) const;
    bool waitForQrCode(int timeoutMs = 15000, const QString& title = Hint::scanQrCode());
    // The same where the code is only the start of a test: a load that a loaded machine keeps past its 10 s
    // ends at the server failure hint, a code drawn later than the snapshot's last try at the QR code
    // failure hint; the refresh button, the user's way back, is pressed then (twice at most).
    bool waitForQrCodeOrRefresh(int timeoutMs = 15000, const QString& title = Hint::scanQrCode());
    bool waitForPageLoads(int count, int timeoutMs = 15000);
    // Waits until the shell has heard of count logins or failures in all (its authenticated signal).
    bool waitForAuthCalls(int count, int timeoutMs = 15000);
    // Confirms a scan of the last page the service served and waits until the shell has heard of exactly one
    // more login or failure.
    bool scanLogsIn(int timeoutMs = 15000);
    // Waits until the service has seen count result checks in all.
    bool waitForCheckRequests(int count, int timeoutMs = 15000);
    // Waits until the title is one of titles; the title shown then, empty on time-out.
    QString waitForTitleOf(const QStringList& titles, int timeoutMs = 15000);
    // Hides and shows the content, which loads a new page, and waits for its code on screen under title.
    bool showFreshPage(int timeoutMs = 15000, const QString& title = Hint::scanQrCode());
    int pageLoadCount() const;
    // The session state of the last page load the service served.
    QString lastPageState() const;

    // The plugin's log lines, category "org.orvane.kal.shell.qr-auth".
    bool hasLine(QtMsgType type, const QString& text,
                 LogCapture::Match match = LogCapture::Match::Exact) const;
    int lineCount(QtMsgType type, const QString& text,
                  LogCapture::Match match = LogCapture::Match::Exact) const;
    bool waitForLine(QtMsgType type, const QString& text, LogCapture::Match match = LogCapture::Match::Exact,
                     int count = 1, int timeoutMs = 15000);
    // Texts of the plugin's lines of one level that start with prefix, in order.
    QStringList lines(QtMsgType type, const QString& prefix) const;

    static QString pluginCategory() { return QStringLiteral("org.orvane.kal.shell.qr-auth"); }

private:
    bool fail(const QString& message);
    bool writeConfiguration();
    QWidget* frameChild(const char* name) const;

    Options m_options;
    std::unique_ptr<LogCapture> m_log;
    StandInServices m_services;
    std::unique_ptr<OnlineLoginService> m_service;
    std::unique_ptr<QTemporaryDir> m_configDir;
    ShellStandIn m_shell;
    QWidget* m_window = nullptr;
    QString m_errorString;
};

} // namespace PvoTest

Q_DECLARE_METATYPE(PvoTest::NetworkManagerSignals)

// Shows both sides when QCOMPARE of two reports fails.
char* toString(const ShellStandIn::AuthCall& call);
