/*
 * Builds the widgets and cells that document lists share and reads back the dates typed in them.
 * The two Criar functions create widgets under the caller's parent, place them in the caller's
 * layout and hand back the ones the caller must reach later through reference parameters. The grid
 * is refilled whole from a list of items, with every cell made by the same helper.
 */
#include "TGradeDocumentos.h"

#include "platform/ui/Widgets.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

QTableWidgetItem* CelulaDocumento(const QString& aTexto, bool aDireita)
{
    auto* i = new QTableWidgetItem(aTexto);
    // Leaving out ItemIsEditable is what makes the cell read-only, whatever edit triggers the grid
    // has.
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (aDireita) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

void MostrarItensDocumento(QTableWidget* aGrade, const QList<TItemDocumento>& aItens)
{
    // An empty list leaves no rows. The column count is not set here, so the grid must already
    // have seven, and sorting must be off, because setItem could otherwise move a row while it is
    // being filled.
    aGrade->setRowCount(int(aItens.size()));
    for (int i = 0; i < aItens.size(); ++i) {
        const TItemDocumento& it = aItens[i];
        aGrade->setItem(i, 0, CelulaDocumento(QString::number(it.Item)));
        aGrade->setItem(i, 1, CelulaDocumento(it.CodigoBarra));
        aGrade->setItem(i, 2, CelulaDocumento(it.Descricao));
        aGrade->setItem(i, 3, CelulaDocumento(it.Quantidade.format(3), true));
        aGrade->setItem(i, 4, CelulaDocumento(it.Und));
        aGrade->setItem(i, 5, CelulaDocumento(it.Preco.format(2), true));
        aGrade->setItem(i, 6, CelulaDocumento(it.Total.format(2), true));
    }
}

QDate DataDigitada(const QLineEdit* aEdit)
{
    // With nothing typed the mask leaves only "//", which does not parse; nor does an impossible
    // day such as 31/02. Callers must check isValid() before using the result.
    return QDate::fromString(aEdit->text(), QStringLiteral("dd/MM/yyyy"));
}

QGroupBox* CriarPeriodoDocumentos(QWidget* aPai, QBoxLayout* aLinha, QLineEdit*& aInicio, QLineEdit*& aFim,
                                  QPushButton*& aFiltrar)
{
    auto* periodo = new QGroupBox(QStringLiteral("Informe o Período"), aPai);
    auto* lp = new QHBoxLayout(periodo);
    // Close margins: the row of buttons it sits in is full at 1024 px.
    lp->setContentsMargins(4, 2, 4, 2);
    lp->setSpacing(3);
    aInicio = new QLineEdit(periodo);
    aInicio->setObjectName(QStringLiteral("maskInicio"));
    aFim = new QLineEdit(periodo);
    aFim->setObjectName(QStringLiteral("maskFim"));
    for (QLineEdit* e : {aInicio, aFim}) {
        // Each 9 demands a digit and "_" marks the blanks. The mask checks digits only, so
        // 99/99/9999 can be typed and is refused later by DataDigitada.
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        zorv::ui::widthForText(e, QStringLiteral("00/00/0000"));
        lp->addWidget(e);
    }
    aFiltrar = new QPushButton(QStringLiteral("Filtrar"), periodo);
    aFiltrar->setObjectName(QStringLiteral("btnFiltrar"));
    // In a dialog, Enter would otherwise be able to press this button while the focus is in
    // another field.
    aFiltrar->setAutoDefault(false);
    lp->addWidget(aFiltrar);
    aLinha->addWidget(periodo);
    return periodo;
}

void CriarRodapeDocumentos(QWidget* aPai, QBoxLayout* aColuna, QLabel*& aChave, QLabel*& aTotal)
{
    auto* rodape = new QHBoxLayout();
    auto* tituloChave = new QLabel(QStringLiteral("CHAVE NF-e:"), aPai);
    tituloChave->setObjectName(QStringLiteral("lblTituloChave"));
    aChave = new QLabel(aPai);
    aChave->setObjectName(QStringLiteral("lblChave"));
    aChave->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* tituloTotal = new QLabel(QStringLiteral("TOTAL DE NF-E  |"), aPai);
    tituloTotal->setObjectName(QStringLiteral("lblTituloTotal"));
    aTotal = new QLabel(QStringLiteral("0,00"), aPai);
    aTotal->setObjectName(QStringLiteral("lblTotal"));
    rodape->addWidget(tituloChave);
    // The stretch of 1 gives the key all the spare width and pushes the total to the right edge.
    rodape->addWidget(aChave, 1);
    rodape->addWidget(tituloTotal);
    rodape->addWidget(aTotal);
    aColuna->addLayout(rodape);
}
