// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "demo_window.h"

#include "host_log.h"
#include "lock_screen.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The plugin copies its QR code out of the page 200 ms after the page has drawn, and tries again
// every 100 ms while the copy is white: a view that has kept its hint this long has settled.
constexpr int ShotSettleMs = 450;
// The same number as the history limit in host_log.cpp, so a full history of one-line entries fits
// the pane.
constexpr int LogPaneLines = 400;
// The plugin's hint for a confirmed login.
constexpr int AuthSuccessHint = 1;

} // namespace

// Expects a host that has been through load() and start(), since title, icon and content are read
// once here. Later changes arrive through the signals connected below. The screen, the enabled
// label and the shot timer must exist before those connections, because the slots use them without
// a check.
DemoWindow::DemoWindow(DemoHost* host, const QString& shotsDir, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_shotsDir(shotsDir)
{
    setWindowTitle(QStringLiteral("pvo-demo-host: %1").arg(host->key()));
    setWindowIcon(QIcon(host->icon()));

    m_screen = new LockScreen(this);
    m_screen->setSwitchIcon(QIcon(host->icon()));
    m_screen->setUser(host->currentAccount().displayName);
    m_screen->setContent(host->content());

    m_switchUserButton = new QPushButton(this);
    // The next account is worked out at the click, so it follows switches made through the control
    // socket too.
    connect(m_switchUserButton, &QPushButton::clicked, this, [this] {
        const QString next = nextAccountName();
        if (!next.isEmpty())
            switchUser(next);
    });
    auto* configsButton = new QPushButton(QStringLiteral("GetConfigs"), this);
    // The answer is not used here: it reaches the screen through configsReceived, as it does for a
    // request from the control socket.
    connect(configsButton, &QPushButton::clicked, this, [this] {
        m_host->getConfigs();
    });
    auto* enabledButton = new QPushButton(QStringLiteral("IsPluginEnabled"), this);
    connect(enabledButton, &QPushButton::clicked, this, [this] {
        m_host->isPluginEnabled();
    });
    auto* reinitButton = new QPushButton(QStringLiteral("init() again"), this);
    reinitButton->setToolTip(
        QStringLiteral("The plugin asks for the properties again and rereads the locale"));
    connect(reinitButton, &QPushButton::clicked, this, [this] {
        m_host->reinit();
    });
    auto* presentButton = new QPushButton(QStringLiteral("Show login anew"), this);
    presentButton->setToolTip(QStringLiteral("Hide the plugin's content and show it again"));
    connect(presentButton, &QPushButton::clicked, this, [this] {
        presentAgain();
    });
    updateSwitchUserButton();

    m_enabledLabel = new QLabel(this);

    m_logPane = new QPlainTextEdit(this);
    m_logPane->setReadOnly(true);
    m_logPane->setMaximumBlockCount(LogPaneLines);
    m_logPane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont logFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    logFont.setPointSizeF(logFont.pointSizeF() * 0.85);
    m_logPane->setFont(logFont);
    m_logPane->setMinimumHeight(180);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_switchUserButton);
    buttons->addWidget(configsButton);
    buttons->addWidget(enabledButton);
    buttons->addWidget(reinitButton);
    buttons->addWidget(presentButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_screen, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    layout->addWidget(m_enabledLabel);
    // The only item with a stretch factor, so extra height goes to the log.
    layout->addWidget(m_logPane, 1);
    resize(720, 820);

    m_shotTimer = new QTimer(this);
    // Single shot: one picture for each wait, until a hint or a login starts the timer again.
    m_shotTimer->setSingleShot(true);
    m_shotTimer->setInterval(ShotSettleMs);
    connect(m_shotTimer, &QTimer::timeout, this, [this] {
        takeAutomaticShot();
    });

    // Lines logged before the window existed are filled in from the history; from here on
    // lineAdded appends them.
    m_logPane->setPlainText(HostLog::instance()->history().join(QLatin1Char('\n')));
    m_logPane->moveCursor(QTextCursor::End);
    connect(HostLog::instance(), &HostLog::lineAdded, m_logPane, &QPlainTextEdit::appendPlainText);
    connect(HostLog::instance(), &HostLog::pluginHintApplied, this, [this](int hint) {
        onHintApplied(hint);
    });
    connect(host, &DemoHost::authenticated, this, [this](const QString& account, int result) {
        onAuthenticated(account, result);
    });
    connect(host, &DemoHost::configsReceived, this, [this](const QJsonObject& configs) {
        m_screen->applyConfigs(configs);
    });
    connect(host, &DemoHost::pluginEnabledReceived, this, [this](bool enabled) {
        onPluginEnabled(enabled);
    });
    // The answers from start() were emitted before the connections above existed, so the stored
    // ones are applied by hand.
    m_screen->applyConfigs(host->lastConfigs());
    onPluginEnabled(host->lastPluginEnabled());
    connect(host, &DemoHost::currentUserChanged, this, [this](const DemoHost::Account& account) {
        m_screen->setUser(account.displayName);
        updateSwitchUserButton();
    });

    // An empty folder name turns automatic pictures off; saveShot() with an explicit path still
    // works.
    if (!m_shotsDir.isEmpty())
        QDir().mkpath(m_shotsDir);
}

DemoWindow::~DemoWindow()
{
    // The plugin deletes its content itself.
    m_screen->releaseContent();
}

bool DemoWindow::shotPending() const
{
    return m_shotTimer->isActive();
}

QString DemoWindow::saveShot(const QString& path, bool wholeWindow)
{
    // The casts give both branches one type; the two classes do not convert to each other.
    QWidget* source = wholeWindow ? static_cast<QWidget*>(this) : static_cast<QWidget*>(m_screen);
    // grab() renders the widget itself, so windows lying on top do not show in the picture.
    const QPixmap picture = source->grab();
    if (picture.isNull())
        return QStringLiteral("nothing to grab");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Quality 0 is the strongest compression for PNG.
    if (!picture.toImage().convertToFormat(QImage::Format_RGB888).save(path, "PNG", 0))
        return QStringLiteral("cannot write %1").arg(path);
    // The size is in device pixels: at a scale factor of 2, a window 720 wide is logged as 1440.
    HostLog::instance()->host(
        QStringLiteral("picture %1 (%2 x %3)").arg(path).arg(picture.width()).arg(picture.height()));
    return QString();
}

void DemoWindow::flushShot()
{
    if (m_shotTimer->isActive()) {
        // Stopped first, or the timer would take the same picture again later.
        m_shotTimer->stop();
        takeAutomaticShot();
    }
}

bool DemoWindow::switchUser(const QString& name)
{
    // The host goes first: an unknown name returns here and leaves the screen as it was.
    if (!m_host->switchUser(name))
        return false;
    presentAgain();
    // Asked again for the new account; onPluginEnabled() puts the current account's name in the
    // label, so this must follow the switch.
    m_host->isPluginEnabled();
    return true;
}

void DemoWindow::presentAgain()
{
    HostLog::instance()->host(QStringLiteral("showing the login anew"));
    m_screen->presentAgain();
}

QStringList DemoWindow::contentTexts() const
{
    QWidget* content = m_screen->content();
    if (!content)
        return {};
    QList<QLabel*> labels;
    const QList<QLabel*> all = content->findChildren<QLabel*>();
    for (QLabel* label : all) {
        // isVisibleTo() ignores whether the content itself is shown, so the texts can be read
        // while it is hidden; labels hidden inside it are left out.
        if (label->isVisibleTo(content) && !label->text().isEmpty())
            labels.append(label);
    }
    // Labels can sit in different parents, so their positions are mapped to the content before
    // comparing. Only the height counts: labels at the same height come in no fixed order.
    std::sort(labels.begin(), labels.end(), [content](QLabel* a, QLabel* b) {
        return a->mapTo(content, QPoint()).y() < b->mapTo(content, QPoint()).y();
    });
    QStringList texts;
    for (QLabel* label : qAsConst(labels))
        texts.append(label->text());
    return texts;
}

QString DemoWindow::hintName(int hint)
{
    // The position in the list is the hint number, so the order must not change: 3 gives
    // "scan-qrcode". Numbers outside the list are spelled out, as "hint-12" for 12.
    static const QStringList names {
        QStringLiteral("none"),
        QStringLiteral("auth-success"),
        QStringLiteral("getting-qrcode"),
        QStringLiteral("scan-qrcode"),
        QStringLiteral("reserved"),
        QStringLiteral("network-failure"),
        QStringLiteral("server-abnormal"),
        QStringLiteral("qrcode-failed"),
        QStringLiteral("yraid-unbound-local"),
        QStringLiteral("yraid-unbound-wechat"),
        QStringLiteral("wechat-mismatch"),
        QStringLiteral("verify-failed"),
    };
    return hint >= 0 && hint < names.size() ? names.at(hint) : QStringLiteral("hint-%1").arg(hint);
}

void DemoWindow::onHintApplied(int hint)
{
    m_hint = hint;
    // Counts repeats of the same hint as well, so a client polling the status can notice them.
    ++m_hintCount;
    // The shell's reaction belongs to the login just reported; any other hint starts a new one.
    if (hint != AuthSuccessHint)
        m_screen->clearAuthenticated();
    // Starting a running timer begins the wait anew: hints at 0 and 300 ms give one picture at
    // about 750 ms.
    if (!m_shotsDir.isEmpty())
        m_shotTimer->start();
}

void DemoWindow::onPluginEnabled(bool enabled)
{
    m_screen->setPluginEnabled(enabled);
    m_enabledLabel->setText(
        QStringLiteral("IsPluginEnabled for %1: %2")
            .arg(m_host->currentAccount().name, enabled ? QStringLiteral("true") : QStringLiteral("false")));
}

void DemoWindow::onAuthenticated(const QString& account, int result)
{
    // Other results leave the last account, the count and the screen untouched.
    if (result != 1)
        return;
    m_authenticatedAccount = account;
    ++m_authenticationCount;
    m_screen->showAuthenticated(account);
    // Restarts a wait begun by a hint, so the hint and the login reaction end up in one picture.
    if (!m_shotsDir.isEmpty())
        m_shotTimer->start();
}

void DemoWindow::takeAutomaticShot()
{
    // With two pictures saved and hint 3 showing, the name is "03-scan-qrcode.png". Numbers start
    // at 01 in each run, so a reused folder has files of the same name overwritten.
    const QString path = QDir(m_shotsDir)
                             .filePath(QStringLiteral("%1-%2.png")
                                           .arg(m_shots.size() + 1, 2, 10, QLatin1Char('0'))
                                           .arg(hintName(m_hint)));
    // Only saved pictures are listed, so a failed one leaves its number to the next.
    if (saveShot(path, true).isEmpty())
        m_shots.append(path);
}

QString DemoWindow::nextAccountName() const
{
    const QList<DemoHost::Account> accounts = m_host->accounts();
    if (accounts.size() < 2)
        return QString();
    const QString current = m_host->currentAccount().name;
    for (int i = 0; i < accounts.size(); ++i) {
        // The remainder wraps round: the last of three accounts gives (2 + 1) % 3 = 0, the first.
        if (accounts.at(i).name == current)
            return accounts.at((i + 1) % accounts.size()).name;
    }
    return accounts.first().name;
}

void DemoWindow::updateSwitchUserButton()
{
    // Depends on the current account, so it has to run after each switch. The button shows the
    // display name, while the switch itself goes by account name.
    const QString next = nextAccountName();
    m_switchUserButton->setEnabled(!next.isEmpty());
    QString shown = next;
    const QList<DemoHost::Account> accounts = m_host->accounts();
    for (const DemoHost::Account& account : accounts) {
        if (account.name == next)
            shown = account.displayName;
    }
    m_switchUserButton->setText(next.isEmpty() ? QStringLiteral("Switch user")
                                               : QStringLiteral("Switch user to %1").arg(shown));
}
