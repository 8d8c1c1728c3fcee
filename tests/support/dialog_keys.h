#pragma once

// Driving a shown window with the keyboard alone: each key goes to the control that holds the window's
// keyboard focus, as a user's key press does.

#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

// Makes window the active window, as the user's own window is, so its controls get the focus events that
// real key presses give them; false when it did not become active.
inline bool activate(QWidget &window)
{
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The control of window that the keyboard reaches now (the window itself when none has the focus).
inline QWidget *keyboardTarget(QWidget &window)
{
    QWidget *focus = window.focusWidget();
    return focus ? focus : &window;
}

// Presses key where the keyboard focus of window is (the window made active first).
inline void pressKey(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!window.isActiveWindow()) {
        EXPECT_TRUE(activate(window));
    }
    QTest::keyClick(keyboardTarget(window), key, modifiers);
}

// Types text where the keyboard focus of window is (the window made active first).
inline void typeKeys(QWidget &window, const QString &text)
{
    if (!window.isActiveWindow()) {
        EXPECT_TRUE(activate(window));
    }
    QTest::keyClicks(keyboardTarget(window), text);
}

// The name of the control that holds window's keyboard focus.
inline QString focusName(QWidget &window)
{
    return window.focusWidget() ? window.focusWidget()->objectName() : QString();
}

// The names of the controls the Tab key visits, from the focused one on until it comes back to it (at most
// 50 steps); the focus ends where it started.
inline QStringList tabCycle(QWidget &window)
{
    const QWidget *start = window.focusWidget();
    QStringList names{focusName(window)};
    for (int step = 0; step < 50; ++step) {
        pressKey(window, Qt::Key_Tab);
        if (window.focusWidget() == start)
            break;
        names << focusName(window);
    }
    return names;
}

} // namespace testsupport
