#pragma once
// The standard error box of the lookup controls: an error raised by a user action (a search,
// a button, a shortcut) ends there, as the old platform's application-wide handler showed it.
#include <exception>

class QWidget;

namespace zorv::lookup {

void showError(const std::exception& e, QWidget* parent = nullptr);

// Runs a user action and shows its error, if any, in the standard error box. True when it
// ended without an error.
template <typename F>
bool guarded(QWidget* parent, F&& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        showError(e, parent);
        return false;
    }
}

} // namespace zorv::lookup
