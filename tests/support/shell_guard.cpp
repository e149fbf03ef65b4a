// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "shell_guard.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace PvoTest {

namespace {

// Plants a line edit in the given window, sends keys to that window as a user would, and closes
// foreign top-level windows from a timer. Focus and typing are judged by the window's own focus
// widget, so a plugin that grabs the focus shows up as text missing from the edit. The static
// helpers find a web page by class name among the descendants of the content and read its
// properties, which needs no web engine types here.
QObject* webPage(QWidget* content)
{
    if (!content)
        return nullptr;
    const QList<QObject*> objects = content->findChildren<QObject*>();
    for (QObject* object : objects) {
        if (object->inherits("QWebEnginePage") && object->parent()
            && object->parent()->inherits("QWebEngineView")) {
            return object;
        }
    }
    return nullptr;
}

} // namespace

ShellGuard::ShellGuard(QWidget* window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    // The window owns the edit, so both can vanish before this object. The QPointer members then
    // turn null, which the methods test before use.
    m_lineEdit = new QLineEdit(window);
    m_lineEdit->setObjectName(QStringLiteral("shellPasswordEdit"));
    if (window->layout())
        window->layout()->addWidget(m_lineEdit);
    m_lineEdit->show();

    m_timer = new QTimer(this);
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, &ShellGuard::sweep);
    m_timer->start();
}

ShellGuard::~ShellGuard() = default;

QLineEdit* ShellGuard::lineEdit() const
{
    return m_lineEdit;
}

bool ShellGuard::focusLineEdit(int timeoutMs)
{
    if (!m_window || !m_lineEdit)
        return false;
    m_window->activateWindow();
    (void)QTest::qWaitForWindowActive(m_window, timeoutMs);
    // The outcome of the activation wait is ignored, as the focus check decides. The two waits
    // together can take twice timeoutMs.
    m_lineEdit->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor(
        [this] {
            return lineEditHasFocus();
        },
        timeoutMs);
}

bool ShellGuard::lineEditHasFocus() const
{
    // The window's focus widget, which gets the keys once the window is active: other test programs
    // on the same display may hold the activation for a moment.
    return m_window && m_lineEdit && m_window->focusWidget() == m_lineEdit;
}

bool ShellGuard::typeIntoShell(const QString& text)
{
    if (!m_window || !m_lineEdit)
        return false;
    QWindow* window = m_window->windowHandle();
    if (!window)
        return false;
    m_window->activateWindow();
    (void)QTest::qWaitForWindowActive(m_window, 2000);
    if (!lineEditHasFocus())
        return false;
    const QString before = m_lineEdit->text();
    // toLatin1() gives 0 for a character outside Latin-1, so text has to stay within that range.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    // Expects the cursor at the end: with "ab" present, typing "c" has to give "abc". Focus that
    // moved away during typing also counts as failure.
    return m_lineEdit->text() == before + text && lineEditHasFocus();
}

qint64 ShellGuard::renderProcessPid(QWidget* content)
{
    QObject* page = webPage(content);
    return page ? page->property("renderProcessPid").toLongLong() : 0;
}

QString ShellGuard::pageUrl(QWidget* content)
{
    QObject* page = webPage(content);
    return page ? page->property("url").toUrl().toString() : QString();
}

void ShellGuard::sweep()
{
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget* widget : topLevels) {
        if (widget == m_window || !widget->isVisible())
            continue;
        // Recorded before closing, and on each sweep, so a window that refuses to close adds an
        // entry every time.
        m_strays.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
                        + widget->windowTitle());
        // reject() ends a dialog's exec(), whose nested event loop is what keeps this timer firing
        // while the test is blocked.
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else
            widget->close();
    }
}

} // namespace PvoTest
