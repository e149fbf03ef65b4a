// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "login_flow_host.h"

#include "plugin_configuration.h"

#include "mock_service.h"
#include "online_login_service.h"
#include "private_system_bus.h"
#include "test_environment.h"

#include "login_module_interface_v2.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace PvoTest {

LoginFlowHost::LoginFlowHost(QObject* parent)
    : QObject(parent)
{
}

LoginFlowHost::~LoginFlowHost()
{
    // The service's output is printed on request only, and before the service is stopped.
    // m_service is null when start() failed early or was not called.
    if (m_service && qEnvironmentVariableIsSet("PVO_TEST_SERVICE_LOG"))
        m_service->printStandardError();
    destroyPlugin();
    delete m_window;
    if (m_service)
        m_service->stop();
    m_services.stop();
}

// Returns false so that a failing step can store its reason and leave in one statement: return
// fail(...).
bool LoginFlowHost::fail(const QString& message)
{
    m_errorString = message;
    return false;
}

namespace {

QVariantMap networkManagerParameters(NetworkManagerSignals kind)
{
    if (kind == NetworkManagerSignals::StandardAndLegacy)
        return { { QStringLiteral("legacySignal"), true } };
    return {};
}

// The two ends of a load that a loaded machine can meet: the page not loaded within its 10 s, or its code
// not drawn by the snapshot's last try.
bool isLoadedMachineHint(const QString& title)
{
    return title == Hint::serverAbnormal() || title == Hint::qrcodeFailed();
}

} // namespace

// A test reads the column with QFETCH under the same name and type. The type works as a column
// because the header declares it as a metatype.
void addNetworkManagerRows()
{
    QTest::addColumn<NetworkManagerSignals>("flavour");
    QTest::newRow("NetworkManager 1.42: standard signal") << NetworkManagerSignals::Standard;
    QTest::newRow("NetworkManager 1.30: both signals") << NetworkManagerSignals::StandardAndLegacy;
}

bool LoginFlowHost::useNetworkManager(NetworkManagerSignals kind)
{
    if (kind == m_options.networkManagerSignals)
        return true;
    m_options.networkManagerSignals = kind;
    if (!m_services.restart(MockService::NetworkManager, networkManagerParameters(kind)))
        return fail(m_services.errorString());
    return true;
}

// The two services are set one after the other. When the second one fails, the first already has
// the new value.
bool LoginFlowHost::setNetwork(unsigned int connectivity)
{
    if (!systemNetwork()->setConnectivity(connectivity))
        return fail(systemNetwork()->errorString());
    if (!networkManager()->setConnectivity(connectivity))
        return fail(networkManager()->errorString());
    return true;
}

bool LoginFlowHost::start(const Options& options)
{
    m_options = options;
    // Installed here, after QtTest has installed its own handler, to which it passes every line on.
    m_log.reset(new LogCapture);

    QVariantMap syncParameters;
    // An empty ubid is left out instead of being sent as an empty string; otherwise it would
    // replace the template's default.
    if (!options.ubid.isEmpty())
        syncParameters.insert(QStringLiteral("ubid"), options.ubid);
    const StandInServices::Parameters parameters {
        { MockService::SyncHelper, syncParameters },
        { MockService::SystemNetwork, { { QStringLiteral("connectivity"), options.connectivity } } },
        { MockService::NetworkManager, networkManagerParameters(options.networkManagerSignals) },
    };
    // Accounts and Logind have no entry in parameters, so they start with none.
    if (!m_services.start({ MockService::Accounts, MockService::SyncHelper, MockService::SystemNetwork,
                            MockService::NetworkManager, MockService::Logind },
                          parameters))
        return fail(m_services.errorString());

    m_service.reset(new OnlineLoginService);
    if (!m_service->start())
        return fail(QStringLiteral("online-login service: ") + m_service->errorString());
    // Needed before the plugin runs its check over HTTPS: the service's certificate is accepted
    // through the CA added to Qt's default SSL configuration.
    if (!m_service->trustCaForQt())
        return fail(QStringLiteral("online-login service CA: ") + m_service->errorString());

    // Comes after the service's start because it writes the addresses the service reports.
    if (!writeConfiguration())
        return false;
    // Set before the plugin is loaded, so the translations of this build are in its environment
    // from the beginning.
    qputenv("PVO_WECHAT_AUTH_TRANSLATIONS_DIR", QFile::encodeName(buildTranslationsDir()));

    m_shell.setAppType(2);
    // Without a name no user is set at all, which is how a test gets the answer without a user.
    if (!options.userName.isEmpty())
        m_shell.setCurrentUser({ options.userName, options.uid });
    if (!m_shell.load(pluginPath()))
        return fail(QStringLiteral("plugin: ") + m_shell.errorString());
    return true;
}

// The configuration declares both addresses with the service's as defaults: the QR page over HTTP (the web
// engine does not use Qt's SSL configuration), the check over HTTPS.
bool LoginFlowHost::writeConfiguration()
{
    // Held as a member because QTemporaryDir deletes its folder when destroyed, and the plugin's
    // configuration lies in it.
    m_configDir.reset(new QTemporaryDir);
    if (!m_configDir->isValid())
        return fail(QStringLiteral("no temporary folder for the configuration"));
    const QString error = usePluginConfiguration(m_configDir->path(), m_service->qrcodeUrl().toString(),
                                                 m_service->checkUrl().toString());
    if (!error.isEmpty())
        return fail(error);
    return true;
}

QObject* LoginFlowHost::pluginObject() const
{
    return m_shell.pluginObject();
}

void LoginFlowHost::destroyPlugin()
{
    m_shell.destroyPlugin();
}

bool LoginFlowHost::reloadPlugin()
{
    destroyPlugin();
    delete m_window;
    // Cleared because the load below may fail, and the destructor deletes m_window again.
    m_window = nullptr;
    if (!m_shell.load(pluginPath()))
        return fail(QStringLiteral("plugin: ") + m_shell.errorString());
    return true;
}

void LoginFlowHost::connectShell()
{
    m_shell.connectCallbacks();
}

// The order matters: showInWindow() takes the content from the plugin and reports a failure if
// init() has not produced one.
bool LoginFlowHost::initAndShow(int timeoutMs)
{
    m_shell.connectAndInit();
    return showInWindow(timeoutMs);
}

bool LoginFlowHost::showInWindow(int timeoutMs)
{
    QWidget* widget = m_shell.content();
    if (!widget)
        return fail(QStringLiteral("content() is null after init()"));

    m_window = new QWidget;
    m_window->setWindowTitle(QStringLiteral("login flow host"));
    auto* layout = new QVBoxLayout(m_window);
    // Adding the content to the layout makes the window its parent, so deleting the window also
    // deletes content that is still in it.
    layout->addWidget(widget, 0, Qt::AlignCenter);
    m_window->resize(360, 320);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window, timeoutMs))
        return fail(QStringLiteral("the host window was not exposed"));
    return true;
}

QWidget* LoginFlowHost::content() const
{
    return m_shell.content();
}

void LoginFlowHost::showContent()
{
    if (QWidget* widget = content())
        widget->show();
}

void LoginFlowHost::hideContent()
{
    if (QWidget* widget = content())
        widget->hide();
}

void* LoginFlowHost::appData() const
{
    return m_shell.appData();
}

QList<LoginFlowHost::AuthCall> LoginFlowHost::authCalls() const
{
    return m_shell.authCalls();
}

// Builds the expected value for a comparison with authCalls(). The reserved texts keep their
// defaults, and the app data is the shell's at the time of this call.
LoginFlowHost::AuthCall LoginFlowHost::loginOf(const QString& account) const
{
    AuthCall call;
    call.result = 1;
    call.account = account;
    call.appData = appData();
    return call;
}

void LoginFlowHost::clearAuthCalls()
{
    m_shell.clearRecords();
}

QString LoginFlowHost::changeUser(const QString& name, unsigned int uid)
{
    return m_shell.changeUser({ name, uid });
}

// An empty text can mean an empty label or no label at all, for instance before there is any
// content.
QString LoginFlowHost::title() const
{
    QLabel* label = ShellStandIn::titleLabel(content());
    return label ? label->text() : QString();
}

QString LoginFlowHost::tip() const
{
    QLabel* label = ShellStandIn::tipLabel(content());
    return label ? label->text() : QString();
}

bool LoginFlowHost::tipShown() const
{
    QLabel* label = ShellStandIn::tipLabel(content());
    // isHidden() asks about the label itself, so a tip in a hidden window still counts as shown.
    return label && !label->isHidden();
}

QWidget* LoginFlowHost::frame() const
{
    return ShellStandIn::qrStateFrame(content());
}

QWidget* LoginFlowHost::frameChild(const char* name) const
{
    return ShellStandIn::frameChild(content(), name);
}

// Goes through the four possible contents and accepts a result only when exactly one is visible.
// None gives Unknown, and so do two at once, such as spinner and qrcodeWidget.
LoginFlowHost::Look LoginFlowHost::look() const
{
    const struct
    {
        const char* name;
        Look look;
    } contents[] = {
        { "spinner", Look::Spinner },
        { "qrcodeWidget", Look::QrCode },
        { "placeholderWidget", Look::Placeholder },
        { "networkErrorLabel", Look::NetworkError },
    };
    QWidget* f = frame();
    Look shown = Look::Unknown;
    for (const auto& c : contents) {
        QWidget* child = frameChild(c.name);
        // Visibility is judged relative to the frame, so the result does not depend on whether the
        // host's window is on screen.
        if (child && !child->isHidden() && child->isVisibleTo(f)) {
            if (shown != Look::Unknown)
                return Look::Unknown;
            shown = c.look;
        }
    }
    return shown;
}

bool LoginFlowHost::overlayShown() const
{
    QWidget* mask = frameChild("maskWidget");
    return mask && !mask->isHidden();
}

bool LoginFlowHost::spinnerRunning() const
{
    // The spinner's animation timer runs exactly while it is started and visible.
    QWidget* spinner = frameChild("spinner");
    auto* timer = spinner ? spinner->findChild<QTimer*>() : nullptr;
    return timer && timer->isActive();
}

QPixmap LoginFlowHost::qrSnapshot() const
{
    QWidget* f = frame();
    auto* stack = f ? f->findChild<QStackedWidget*>() : nullptr;
    // The stack may be showing something other than a label, such as the live view. The cast then
    // gives null, and the caller gets a null pixmap.
    auto* shown = stack ? qobject_cast<QLabel*>(stack->currentWidget()) : nullptr;
    if (!shown)
        return QPixmap();
    return shown->pixmap(Qt::ReturnByValue);
}

// A null pixmap is not white: nothing was drawn, which differs from a page drawn blank.
bool LoginFlowHost::isPureWhite(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return false;
    // The fixed format gives one 32-bit value per pixel, which the cast to QRgb below relies on.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the top byte and compares red, green and blue: 0xffffffff passes,
            // 0xfffffffe does not, and the first such pixel ends the search.
            if ((line[x] & 0xffffff) != 0xffffff)
                return false;
        }
    }
    return true;
}

// Asks the frame by method name, as the host knows no plugin classes. Without a frame, or when the
// call fails, the answer is true, so that a wait for the code cannot succeed on a snapshot nobody
// judged.
bool LoginFlowHost::isBlank(const QPixmap& pixmap) const
{
    QWidget* f = frame();
    bool blank = true;
    if (!f
        || !QMetaObject::invokeMethod(f, "isBlankSnapshot", Qt::DirectConnection, Q_RETURN_ARG(bool, blank),
                                      Q_ARG(QPixmap, pixmap)))
        return true;
    return blank;
}

QObject* LoginFlowHost::webChannelClient() const
{
    QWidget* widget = content();
    if (!widget)
        return nullptr;
    for (QObject* child : widget->children()) {
        // The name must match exactly, and only direct children of the content are looked at.
        if (qstrcmp(child->metaObject()->className(), "WebChannelClient") == 0)
            return child;
    }
    return nullptr;
}

QWidget* LoginFlowHost::refreshButton() const
{
    return frameChild("refreshButton");
}

// Does nothing without a button. The click is a real mouse event at the button's centre, so it
// takes the same path as a user's click.
void LoginFlowHost::clickRefresh()
{
    if (QWidget* button = refreshButton())
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

bool LoginFlowHost::waitForTitle(const QString& text, int timeoutMs)
{
    return QTest::qWaitFor(
        [this, &text] {
            return title() == text;
        },
        timeoutMs);
}

bool LoginFlowHost::qrCodeShown(const QString& title) const
{
    // The parameter hides the method of the same name, hence this->. Title and look are compared
    // first; the snapshot is fetched and judged only when both fit.
    if (this->title() != title || look() != Look::QrCode)
        return false;
    const QPixmap snapshot = qrSnapshot();
    return !snapshot.isNull() && !isBlank(snapshot);
}

bool LoginFlowHost::waitForQrCode(int timeoutMs, const QString& title)
{
    return QTest::qWaitFor(
        [this, &title] {
            return qrCodeShown(title);
        },
        timeoutMs);
}

// Each round waits for the code or for a failure hint with a visible refresh button. A time-out
// without either ends it with false. Each wait has the full timeoutMs, so the whole call can take
// up to five times that: three rounds and two waits for the hint to go.
bool LoginFlowHost::waitForQrCodeOrRefresh(int timeoutMs, const QString& title)
{
    for (int refreshes = 0;; ++refreshes) {
        bool offered = false;
        const bool settled = QTest::qWaitFor(
            [this, &title, &offered] {
                const QWidget* button = refreshButton();
                // The button must be on screen as well, since the click below is sent to it.
                offered = isLoadedMachineHint(this->title()) && button && button->isVisible();
                return offered || qrCodeShown(title);
            },
            timeoutMs);
        // Either the time ran out (false) or the code is shown (true); in both cases there is
        // nothing to refresh.
        if (!settled || !offered)
            return settled;
        // Rounds 0 and 1 each end with a click; a hint in round 2 means that two refreshes did not
        // help.
        if (refreshes == 2)
            return false;
        clickRefresh();
        // The hint goes at once; until it has, it is the one the refresh answers.
        if (!QTest::qWaitFor(
                [this] {
                    return !isLoadedMachineHint(this->title());
                },
                timeoutMs))
            return false;
    }
}

bool LoginFlowHost::showFreshPage(int timeoutMs, const QString& title)
{
    // Counted before hiding, so that the code of the old page cannot pass for the new one: after 3
    // loads the wait is for the 4th, and only then for the code.
    const int loads = pageLoadCount();
    hideContent();
    showContent();
    return waitForPageLoads(loads + 1, timeoutMs) && waitForQrCodeOrRefresh(timeoutMs, title);
}

// Needs a service, so it may be called only after start() has created it; the same holds for the
// other queries of the service.
int LoginFlowHost::pageLoadCount() const
{
    return m_service->pageLoads().size();
}

bool LoginFlowHost::waitForPageLoads(int count, int timeoutMs)
{
    return QTest::qWaitFor(
        [this, count] {
            return pageLoadCount() >= count;
        },
        timeoutMs);
}

// Takes the count before confirming, so a login that arrives at once is not missed. The last
// comparison rejects a second report that came along with the first: from 2 calls, 3 is right and
// 4 is not.
bool LoginFlowHost::scanLogsIn(int timeoutMs)
{
    const int before = authCalls().size();
    return m_service->confirm(lastPageState()).ok && waitForAuthCalls(before + 1, timeoutMs)
        && authCalls().size() == before + 1;
}

// The signal only wakes the loop; the recorded calls decide. Each round waits for the time still
// left, for example 11000 ms when 4000 of 15000 have passed, so several signals do not lengthen
// the total.
bool LoginFlowHost::waitForAuthCalls(int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (authCalls().size() < count) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        QSignalSpy heard(&m_shell, &ShellStandIn::authenticated);
        // Looks again now that the spy is connected: a call recorded after the loop's test but
        // before the connection would otherwise be waited for in vain.
        if (authCalls().size() >= count)
            break;
        heard.wait(int(left));
    }
    return true;
}

bool LoginFlowHost::waitForCheckRequests(int count, int timeoutMs)
{
    return QTest::qWaitFor(
        [this, count] {
            return m_service->checkRequests().size() >= count;
        },
        timeoutMs);
}

QString LoginFlowHost::waitForTitleOf(const QStringList& titles, int timeoutMs)
{
    QString shown;
    const bool found = QTest::qWaitFor(
        [this, &titles, &shown] {
            // Kept from the very check that succeeded. Reading the title again afterwards could
            // give a later one.
            shown = title();
            return titles.contains(shown);
        },
        timeoutMs);
    return found ? shown : QString();
}

// Empty before the first page load.
QString LoginFlowHost::lastPageState() const
{
    const QList<PageLoad> loads = m_service->pageLoads();
    return loads.isEmpty() ? QString() : loads.constLast().state;
}

bool LoginFlowHost::hasLine(QtMsgType type, const QString& text, LogCapture::Match match) const
{
    return m_log->contains(pluginCategory(), type, text, match);
}

int LoginFlowHost::lineCount(QtMsgType type, const QString& text, LogCapture::Match match) const
{
    return m_log->count(pluginCategory(), type, text, match);
}

// Counts all lines in the log, those written before this call too. To wait for a new one, pass the
// earlier lineCount() plus one.
bool LoginFlowHost::waitForLine(QtMsgType type, const QString& text, LogCapture::Match match, int count,
                                int timeoutMs)
{
    return QTest::qWaitFor(
        [this, type, &text, match, count] {
            return lineCount(type, text, match) >= count;
        },
        timeoutMs);
}

QStringList LoginFlowHost::lines(QtMsgType type, const QString& prefix) const
{
    QStringList texts;
    // Walks a copy of the entries, so the plugin may log from another thread meanwhile.
    for (const LogCapture::Entry& entry : m_log->entries()) {
        if (entry.category == pluginCategory() && entry.type == type && entry.message.startsWith(prefix))
            texts.append(entry.message);
    }
    return texts;
}

} // namespace PvoTest

char* toString(const ShellStandIn::AuthCall& call)
{
    // The markers are filled in order: the first call takes %1, the call with four texts takes %2
    // to %5, and the last writes the pointer as a hexadecimal number into %6.
    const QString text
        = QStringLiteral("result %1, account \"%2\", reserved \"%3\" \"%4\" \"%5\", app data %6")
              .arg(call.result)
              .arg(call.account, call.reserved1, call.reserved2, call.reserved3)
              .arg(quintptr(call.appData), 0, 16);
    // QtTest frees the returned text with delete[], so it must be a copy from qstrdup() and not a
    // pointer into the temporary byte array.
    return qstrdup(text.toUtf8().constData());
}
