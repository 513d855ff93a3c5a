#include "platform/ui/Widgets.h"

#include <QLineEdit>
#include <QValidator>

namespace zorv::ui {

namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int&) const override
    {
        text = text.toUpper();
        return Acceptable;
    }
};

} // namespace

namespace {
constexpr const char* kFormProperty = "zorvForm";
}

void markAsForm(QWidget* form)
{
    form->setProperty(kFormProperty, true);
}

QWidget* formOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->isWindow() || w->property(kFormProperty).toBool()) return const_cast<QWidget*>(w);
    return nullptr;
}

void upperCase(QLineEdit* edit)
{
    edit->setValidator(new UpperCaseValidator(edit));
}

} // namespace zorv::ui
