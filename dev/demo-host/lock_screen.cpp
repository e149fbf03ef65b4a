// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "lock_screen.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Draws a shell-like lock screen of fixed size and keeps the current choice of login method in its
// child widgets. The constructor builds a stack of two pages, one for the plugin's content and one
// with a password field, and showPluginMethod() picks between them for the toggle button as well
// as for code. setPluginEnabled() decides whether the plugin's page may be picked at all.
// setContent() and releaseContent() lend a widget to the content page and take it off again, which
// has to happen before the screen's own children are deleted.
constexpr int ScreenWidth = 400;
constexpr int ScreenHeight = 480;
constexpr int MethodWidth = 320;
constexpr int AvatarSize = 64;

const QColor BackgroundTop(0x24, 0x3b, 0x55);
const QColor BackgroundBottom(0x0d, 0x16, 0x24);
const QColor AvatarColour(0x3d, 0x7e, 0xa6);
const QColor AuthenticatedColour(0x7c, 0xe3, 0x8b);

} // namespace

// The user's picture: a circle with the first letter of the name, as screens show for users without one.
class AvatarWidget : public QWidget
{
public:
    explicit AvatarWidget(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(AvatarSize, AvatarSize);
    }

    void setName(const QString& name)
    {
        // An empty name gives an empty letter, so the circle is drawn with nothing in it.
        m_letter = name.left(1).toUpper();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
        painter.setBrush(AvatarColour);
        // The pen is 2 pixels wide and centred on the outline. Taking one pixel off each side
        // makes the 64 x 64 widget hold a 62 x 62 ellipse whose line is not clipped at the edges.
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
        QFont letterFont = font();
        letterFont.setPixelSize(AvatarSize / 2);
        letterFont.setBold(true);
        painter.setFont(letterFont);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

LockScreen::LockScreen(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(ScreenWidth, ScreenHeight);
    // A shell draws light text on its dark background; the plugin's labels take the colour from here.
    QPalette screenPalette = palette();
    screenPalette.setColor(QPalette::WindowText, Qt::white);
    screenPalette.setColor(QPalette::Text, Qt::white);
    screenPalette.setColor(QPalette::ButtonText, Qt::white);
    setPalette(screenPalette);

    m_avatar = new AvatarWidget(this);
    m_userName = new QLabel(this);
    QFont nameFont = m_userName->font();
    nameFont.setPixelSize(20);
    nameFont.setWeight(QFont::DemiBold);
    m_userName->setFont(nameFont);
    m_userName->setAlignment(Qt::AlignCenter);

    m_methods = new QStackedWidget(this);
    m_methods->setFixedWidth(MethodWidth);

    m_contentPage = new QWidget(m_methods);
    auto* contentLayout = new QVBoxLayout(m_contentPage);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the height left over; setContent() inserts at index 0, above it, which
    // keeps the content at the top.
    contentLayout->addStretch(1);
    // The first page added to a stack becomes the current one, so the screen starts on the
    // plugin's page. That agrees with the button being checked and m_pluginEnabled being true.
    m_methods->addWidget(m_contentPage);

    m_passwordPage = new QWidget(m_methods);
    auto* passwordLayout = new QVBoxLayout(m_passwordPage);
    passwordLayout->setContentsMargins(30, 40, 30, 0);
    auto* password = new QLineEdit(m_passwordPage);
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("Password"));
    // The field inherits the white text set on the screen above, so it needs a text colour of its
    // own.
    QPalette fieldPalette = password->palette();
    fieldPalette.setColor(QPalette::Text, Qt::black);
    password->setPalette(fieldPalette);
    auto* passwordNote
        = new QLabel(QStringLiteral("(the shell's own login; not part of the demo)"), m_passwordPage);
    passwordNote->setAlignment(Qt::AlignCenter);
    passwordNote->setWordWrap(true);
    passwordLayout->addWidget(password);
    passwordLayout->addWidget(passwordNote);
    passwordLayout->addStretch(1);
    m_methods->addWidget(m_passwordPage);

    m_switchButton = new QToolButton(this);
    m_switchButton->setCheckable(true);
    // Done before the signal is connected below, so that setting the initial state does not call
    // showPluginMethod().
    m_switchButton->setChecked(true);
    m_switchButton->setAutoRaise(true);
    m_switchButton->setIconSize(QSize(24, 24));
    m_switchButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 18px; padding: 6px; background: rgba(255, "
                       "255, 255, 28); }"
                       "QToolButton:checked { background: rgba(255, 255, 255, 64); }"
                       "QToolButton:disabled { background: transparent; }"));
    m_switchButton->setToolTip(QStringLiteral("Switch between the password and the WeChat login"));
    connect(m_switchButton, &QToolButton::toggled, this, [this](bool checked) {
        showPluginMethod(checked);
    });

    m_lockButton = new QToolButton(this);
    m_lockButton->setText(QStringLiteral("Lock"));
    m_lockButton->setAutoRaise(true);
    m_lockButton->hide();

    m_status = new QLabel(this);
    QFont statusFont = m_status->font();
    statusFont.setPixelSize(15);
    statusFont.setBold(true);
    m_status->setFont(statusFont);
    QPalette statusPalette = m_status->palette();
    statusPalette.setColor(QPalette::WindowText, AuthenticatedColour);
    m_status->setPalette(statusPalette);
    m_status->setAlignment(Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_switchButton);
    buttons->addWidget(m_lockButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 28, 20, 16);
    layout->setSpacing(0);
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(m_userName);
    layout->addSpacing(18);
    // The stack alone has a stretch factor, so it gets the spare height.
    layout->addWidget(m_methods, 1, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->addSpacing(6);
    layout->addWidget(m_status);
}

LockScreen::~LockScreen()
{
    // The base class deletes the children after this body. Content still parented to the page
    // would be deleted with them, although the plugin owns it.
    releaseContent();
}

void LockScreen::setContent(QWidget* content)
{
    // Content set earlier is handed back before the pointer to it is overwritten. Passing null
    // therefore just empties the page.
    releaseContent();
    m_content = content;
    // At its own height, as a shell lays out a login method: the plugin's texts sit right under its code.
    if (content)
        static_cast<QVBoxLayout*>(m_contentPage->layout())->insertWidget(0, content, 0, Qt::AlignTop);
}

void LockScreen::releaseContent()
{
    // The guarded pointer also reads null once the owner has deleted the widget, so a late or
    // repeated call does nothing.
    if (!m_content)
        return;
    m_contentPage->layout()->removeWidget(m_content);
    // Clearing the parent turns the content into a top-level window, so it is hidden first.
    m_content->hide();
    m_content->setParent(nullptr);
    m_content.clear();
}

void LockScreen::setSwitchIcon(const QIcon& icon)
{
    m_switchButton->setIcon(icon);
}

void LockScreen::setUser(const QString& displayName)
{
    m_userName->setText(displayName);
    m_avatar->setName(displayName);
}

void LockScreen::applyConfigs(const QJsonObject& configs)
{
    // A key that is missing or not a boolean takes the default given to toBool(). An empty object
    // thus shows the avatar, the name and the switch button and hides the lock button.
    m_avatar->setVisible(configs.value(QLatin1String("ShowAvatar")).toBool(true));
    m_userName->setVisible(configs.value(QLatin1String("ShowUserName")).toBool(true));
    m_switchButton->setVisible(configs.value(QLatin1String("ShowSwitchButton")).toBool(true));
    m_lockButton->setVisible(configs.value(QLatin1String("ShowLockButton")).toBool(false));
}

void LockScreen::setPluginEnabled(bool enabled)
{
    // A shell offers the method only to users who have it enabled, and offers it first again once they do.
    const bool wasEnabled = m_pluginEnabled;
    // Stored before showPluginMethod() runs, because that method reads it.
    m_pluginEnabled = enabled;
    m_switchButton->setEnabled(enabled);
    // Only a change moves the stack. A user who chose the password field stays there when
    // "enabled" is reported again, while going to false and back to true brings the plugin's page
    // up.
    if (enabled != wasEnabled)
        showPluginMethod(enabled);
}

void LockScreen::showAuthenticated(const QString& account)
{
    m_status->setText(QStringLiteral("Authenticated: %1").arg(account));
}

void LockScreen::clearAuthenticated()
{
    m_status->clear();
}

QString LockScreen::authenticatedText() const
{
    return m_status->text();
}

void LockScreen::showPluginMethod(bool show)
{
    // Asking for the plugin's method while it is disabled ends on the password page, and the
    // button is set to match.
    const bool plugin = show && m_pluginEnabled;
    m_methods->setCurrentWidget(plugin ? m_contentPage : m_passwordPage);
    // setChecked() emits toggled, which is connected to this method; without the blocker a call
    // from code would enter it a second time.
    const QSignalBlocker blocker(m_switchButton);
    m_switchButton->setChecked(plugin);
}

bool LockScreen::pluginMethodShown() const
{
    // Tells which page is current, even if no content has been set on it.
    return m_methods->currentWidget() == m_contentPage;
}

void LockScreen::presentAgain()
{
    clearAuthenticated();
    if (!pluginMethodShown())
        return;
    // Going to the other page and straight back gives the content of a visible screen a hide event
    // and then a show event. The stack is switched directly, so the button keeps its state. With
    // the password page up, only the status text is cleared.
    m_methods->setCurrentWidget(m_passwordPage);
    m_methods->setCurrentWidget(m_contentPage);
}

void LockScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, BackgroundTop);
    gradient.setColorAt(1, BackgroundBottom);
    painter.fillRect(rect(), gradient);
}
