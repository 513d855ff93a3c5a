/*
 * Builds the one-field weight dialog on TDialogoPDV, taking its edit as EditPeso; the validator
 * also lets an empty text through.
 */
#include "pos/ui/TFrmInformarPesoManual.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

TFrmInformarPesoManual::TFrmInformarPesoManual(QWidget* parent)
    : TDialogoPDV(QStringLiteral("Peso do Produto"), QStringLiteral("Informe o Peso"), "EditPeso", parent)
{
    FF5Confirma = true;
    EditPeso = Edit();
    EditPeso->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), EditPeso));
}
