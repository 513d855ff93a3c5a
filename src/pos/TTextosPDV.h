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
        QDateTime Agora = QDateTime::currentDateTime(); // the time printed when the sale has none stored
        int IdCaixa = 0; // the operator's open cash register on this terminal
        QString Operador; // the operator's name
        // The receipt's width in characters: the terminal's (ColunasCupom); 0 takes 64.
        int Colunas = 0;
    };

    // The receipt of sale aCodigoVenda (VENDAS.CODIGO) with its items, payments and, when
    // the sale has store credit or cheques, the instalment block with the signature line; the
    // company from the sale's row. Its date and time are the sale's own (EMISSAO, HORA), so a
    // reprint shows when the sale was made. An item's code is its barcode, else the product's
    // barcode, else its reference. At 64 columns the lines are laid out as above; narrower, each
    // item takes two lines (code and description, then quantity, price and total), amounts
    // stand in the last 12 columns and long texts wrap. Raises "Venda <n> não encontrada."
    // when there is none.
    static QStringList CupomNaoFiscal(zorv::db::Connection& aConexao, int aCodigoVenda, const TContexto& aContexto);

    // The receipt's width of a terminal by its print format (CONFIG_TERMINAIS.NFCE_DANFE):
    // "PDV" ("Bobina (40 Colunas)") 40, the page ("TELA") 64.
    static int ColunasCupom(const QString& aNfceDanfe);

    // The cash summary of register aIdCaixa (when above 0; otherwise the sales of aData, today
    // when invalid) of company aEmpresa, and of user aIdUsuario when above 0. It counts the
    // completed sales only (TRANSMITIDO, CONTIGENCIA, FATURADO) and the cancelled ones apart.
    // The payment registers are the sales by form: cash kept (cash handed in less change),
    // credit and debit cards, PIX, store credit ("Crediario"), cheques, and "Outros" for what
    // the sales took in none of these; under them their "TOTAL", which is always the net sales.
    // The drawer ("TOTAL DA GAVETA", after the opening balance) holds the opening balance, the
    // cash, supplies less bleeds: cards, PIX, store credit and cheques never count in it.
    // The ICMS block shows the rates of those sales' items, and is left out when they have none.
    static QStringList ResumoCaixa(zorv::db::Connection& aConexao, int aEmpresa, int aIdUsuario, int aIdCaixa, QDate aData,
                                   const QDateTime& aAgora = QDateTime::currentDateTime());

    // Centred in 64 columns: cut to 64, (64 - length) / 2 fill characters on the left
    // (half rounded to even), the right filled up to 64.
    static QString Centralizar(const QString& aTexto, QChar aPreenchimento = u' ');
    // The same in aLargura columns.
    static QString CentralizarEm(const QString& aTexto, int aLargura, QChar aPreenchimento = u' ');
    // "###,##0.00".
    static QString Valor(zorv::Money aValor);
};
