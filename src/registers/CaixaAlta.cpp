/*
 * Makes a line edit upper-case its text through a validator that rewrites it and accepts
 * everything, so no input is refused.
 */
#include "CaixaAlta.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class CaixaAltaValidator : public QValidator {
public:
    explicit CaixaAltaValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& texto, int&) const override
    {
        texto = texto.toUpper();
        return Acceptable;
    }
};

} // namespace

void CaixaAlta(QLineEdit* aEdit)
{
    aEdit->setValidator(new CaixaAltaValidator(aEdit));
}
