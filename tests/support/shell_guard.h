// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QLineEdit;
class QTimer;
class QWidget;

namespace PvoTest {

// The shell's side of the lock screen around a plugin's content: a line edit of the shell's own (the
// password field) that holds the keyboard focus, and a watch for top-level windows that are not the
// shell's. Every 20 ms the watch records and closes any other visible top-level window, so that a test
// provoking a modal dialog still ends.
class ShellGuard : public QObject
{
    Q_OBJECT

public:
    // Adds the line edit to window's layout and starts the watch.
    explicit ShellGuard(QWidget* window, QObject* parent = nullptr);
    ~ShellGuard() override;

    QLineEdit* lineEdit() const;
    // Gives the line edit the focus in the active shell window.
    bool focusLineEdit(int timeoutMs = 5000);
    // The line edit is the focus widget of the shell's window.
    bool lineEditHasFocus() const;
    // Types text as a user does: into the focused window, wherever its focus is. True when it landed in
    // the line edit.
    bool typeIntoShell(const QString& text);
    // The class names and titles of the windows the watch found and closed.
    QStringList strayWindows() const { return m_strays; }
    void clearStrayWindows() { m_strays.clear(); }

    // The process id of the renderer of the web page inside content (0 if none).
    static qint64 renderProcessPid(QWidget* content);
    // The address the web page inside content shows.
    static QString pageUrl(QWidget* content);

private:
    void sweep();

    QPointer<QWidget> m_window;
    QPointer<QLineEdit> m_lineEdit;
    QTimer* m_timer = nullptr;
    QStringList m_strays;
};

} // namespace PvoTest
