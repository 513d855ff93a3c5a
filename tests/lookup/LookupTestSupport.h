#pragma once
// Helpers of the lookup tests: a shown window to put edits in, typing as a user types
// (characters one by one, so non-ASCII text works), and the user's settings in a temporary
// folder.
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTest>
#include <QWidget>

namespace zorv::test {

// Types each character of `text` into `w` as key presses (Backspace for '\b').
inline void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        if (c == u'\b') {
            QTest::keyClick(w, Qt::Key_Backspace);
            continue;
        }
        int key = Qt::Key_unknown;
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            key = Qt::Key_A + (c.unicode() - 'a');
        else if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            key = Qt::Key_A + (c.unicode() - 'A');
        else if (c.unicode() >= '0' && c.unicode() <= '9')
            key = Qt::Key_0 + (c.unicode() - '0');
        else if (c == u'-')
            key = Qt::Key_Minus;
        else if (c == u',')
            key = Qt::Key_Comma;
        else if (c == u'.')
            key = Qt::Key_Period;
        else if (c == u' ')
            key = Qt::Key_Space;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), QString(c), Qt::NoModifier);
    }
}

// Shows a window and waits until it is the active one (focus events need it).
inline bool showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, 2000);
}

// Points the user's settings at a fresh temporary folder for the life of the object.
class TempUserSettings {
public:
    TempUserSettings()
    {
        m_dir = makeTempDir(QStringLiteral("settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir);
    }
    const QString& dir() const { return m_dir; }

private:
    QString m_dir;
};

} // namespace zorv::test
