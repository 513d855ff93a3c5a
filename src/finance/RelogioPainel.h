#pragma once
// The day the dashboard and the demonstratives take their periods from: today, or the day a
// test sets.
#include <QDate>

#include <functional>

namespace zorv::finance {

// Empty: the computer's date.
inline std::function<QDate()>& relogio()
{
    static std::function<QDate()> r;
    return r;
}

inline QDate hoje()
{
    return relogio() ? relogio()() : QDate::currentDate();
}

} // namespace zorv::finance
