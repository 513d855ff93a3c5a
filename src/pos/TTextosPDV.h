#pragma once
// The plain texts the point of sale prints on its 64-column receipt printer: the sale receipt
// of a non-fiscal terminal ("COMPROVANTE DE VENDA") and the cash summary ("RESUMO
// FINANCEIRO"). Each is a list of lines read from the database; the receipt preview
// (TUtilitarios::PDVVisualizar, through MostrarCupom of pos/ui/TSessaoPDV.h) shows and prints
// them.
//
// Columns: "left in n" pads with blanks and cuts to n (TFormatos::AlinhaEsquerda), "right
// in n" pads on the left and keeps the last n (AlinhaDireita); amounts "###,##0.00".
#include "platform/core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TTextosPDV {
public:
    // What the receipt's footer and heading take from the session.
    struct TContexto {
        QDateTime Agora = QDateTime::currentDateTime();
        int IdCaixa = 0; // the operator's open cash register on this terminal
        QString Operador; // the operator's name
    };

    // The receipt of sale aCodigoVenda (VENDAS.CODIGO) with its items, payments and, when
    // the sale has store credit or cheques, the instalment block with the signature line; the
    // company from the sale's row. Raises "Venda <n> não encontrada." when there is none.
    static QStringList CupomNaoFiscal(zorv::db::Connection& aConexao, int aCodigoVenda, const TContexto& aContexto);

    // The cash summary of register aIdCaixa (when above 0; otherwise the sales of aData, today
    // when invalid) of company aEmpresa, and of user aIdUsuario when above 0. It counts the
    // completed sales only (TRANSMITIDO, CONTIGENCIA, FATURADO) and the cancelled ones apart;
    // cash is the cash kept (cash handed in less change), cards are counted once and never
    // in the drawer, and the drawer holds the opening balance, the cash, supplies less bleeds.
    // The ICMS block shows the rates of those sales' items, and is left out when they have none.
    static QStringList ResumoCaixa(zorv::db::Connection& aConexao, int aEmpresa, int aIdUsuario, int aIdCaixa, QDate aData,
                                   const QDateTime& aAgora = QDateTime::currentDateTime());

    // Centred in 64 columns: cut to 64, (64 - length) / 2 fill characters on the left
    // (half rounded to even), the right filled up to 64.
    static QString Centralizar(const QString& aTexto, QChar aPreenchimento = u' ');
    // "###,##0.00".
    static QString Valor(zorv::Money aValor);
};
