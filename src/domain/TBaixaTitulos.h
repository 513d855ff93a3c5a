#pragma once
// Settling and reversing a receivable (FIN_CTARECEBER) or payable (FIN_CTAPAGAR) title.
//
// A settlement is one posting: the title is taken under lock and checked as it is now (a
// second terminal settling it meanwhile is refused), its settlement columns are written, the
// database's procedure (SPFIN_CTARECEBER_BAIXAR / SPCTAPAGAR_MOVTO) writes the money row of the
// amount paid and closes the title, a bank row is made effective through the balance rule
// (TSaldosFinanceiros), and the rest, when the user wants it, becomes a balance instalment
// "<doc>-(P)" / "<doc>-[P]" due 30 days after the payment, keyed to its title. A failure
// anywhere leaves the title open and no money moved. A receivable of a counter sale still
// open ("ABERTO") is refused with the reason: the counter may still take its payments back, and
// the sale's money is posted when it is concluded; it is received after that.
//
// The amount a payment covers is what was paid plus the discount granted, on both sides: a
// discounted full payment leaves no rest (the discount is not owed again), and the charges
// (interest, fine, notary and other costs) are what the payment brings on top of the value,
// never a debt of their own: a title paid at its face value is settled whole, whatever fine
// it carried. Every amount stored is in centavos.
//
// A reversal is one posting too: the title must be settled, its balance instalment (found by
// key, in its company) still open; the instalment is deleted, the money row is countered
// ("ESTORNO" in the open register of the user, the opposite entry in the bank account) and
// the title reopened with its whole value open. A title of a cancelled sale, or of a purchase
// whose note its supplier cancelled, is not reversed: it would be owed again for what nobody
// bought (the sale, or the purchase, is taken with a lock first, so a cancellation running at
// another terminal is waited for and then seen). A payable of an entry NF-e the shop issued and
// the authority cancelled is reversed: the money paid for it comes back and the title, reopened,
// is cancelled again with its note, in the same posting.
//
// A payable of an entry NF-e is paid under the note's lock, and not while the note is being
// cancelled or once it is (TCancelamentoEmCurso).
//
// A balance instalment belongs to its title's sale or purchase (TParcelaComplementar).
#include "domain/TMovimentacaoBancaria.h"

#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include "domain/TErrosDominio.h"

#include <QDate>
#include <QString>

enum class TLadoTitulo { Receber, Pagar };

// Where the money of a settlement goes: the index of the dialog's "Conta Para Recebimento".
enum class TDestinoBaixa { Caixa = 0, Banco = 1, Nenhum = 2 };

// The figures of a settlement as the dialog edits them.
struct TValoresBaixa {
    zorv::Money Valor; // VALOR of the title
    zorv::Money Desconto; // DESCONTO, percent of VALOR
    zorv::Money Juros; // DESPESAS_JUROS, percent of VALOR, whatever the delay
    zorv::Money Multa; // DESPESAS_MULTA
    zorv::Money Cartorio; // DESPESAS_CARTORIO
    zorv::Money Boleto; // DESPESAS_BOLETO ("Outras Despesas")
    zorv::Money DescontoValor; // DESCONTOVALOR
    zorv::Money JurosValor; // DESPESAS_JUROSVALOR
    zorv::Money DespesasTotal; // DESPESAS_TOTAL
    zorv::Money ValorPago; // VALOR_PAGO: the money handed over (the user may overwrite it)
};

// What a payment does to the title's value, every figure rounded to 2 decimals.
struct TApuracaoBaixa {
    zorv::Money Valor;
    zorv::Money Coberto; // paid + discount
    zorv::Money Saldo; // Valor - Coberto, 0 when covered
    bool Integral() const { return Saldo.isZero(); }
};

// The field of the settlement dialog a refusal is about, so the dialog can put the cursor there.
enum class TCampoBaixa { Nenhum, DataPagamento, ValorPago, Destino, ContaCredito };

// A settlement refused because of one of the dialog's fields.
class TErroCampoBaixa : public TErroValorInvalido {
public:
    TErroCampoBaixa(QString aMensagem, TCampoBaixa aCampo) : TErroValorInvalido(std::move(aMensagem)), m_campo(aCampo) {}
    TCampoBaixa Campo() const { return m_campo; }

private:
    TCampoBaixa m_campo;
};

struct TDadosBaixa {
    TLadoTitulo Lado = TLadoTitulo::Receber;
    int Codigo = 0;
    QDate DataPagamento;
    TValoresBaixa Valores; // Valor is the title's own; the charges are computed again
    int PlanoConta = 0; // ID_PLANO_CONTA; 0 keeps the title's
    TDestinoBaixa Destino = TDestinoBaixa::Caixa;
    int ContaCredito = 0; // the bank account (Destino Banco)
    int Caixa = 0; // the user's open register (PAR_CAIXAID)
    QString Historico; // HISTORICO; a null text keeps the title's
    QString Observacao; // OBSERVACAO; a null text keeps the title's
    QString NomePessoa; // the customer's text of the bank history (receivables)
    bool GerarParcela = false; // the rest as a balance instalment
    bool AceitarValorZero = false; // payables: settle with nothing paid (the user said yes)
};

struct TResultadoBaixa {
    QString Documento;
    TApuracaoBaixa Apuracao;
    bool Quitado = false; // QUITADO "SIM" read back
    int Parcela = 0; // the balance instalment's CODIGO; 0: none
    int MovimentoCaixa = 0;
    int MovimentoBanco = 0;
};

struct TDadosEstorno {
    TLadoTitulo Lado = TLadoTitulo::Receber;
    int Codigo = 0;
    int Caixa = 0; // the user's open register, for a settlement made in cash
    QString NomePessoa; // receivables: the customer's text of the bank history
};

struct TResultadoEstorno {
    QString Documento;
    bool Aberto = false; // QUITADO "NAO" read back
    int ParcelaExcluida = 0; // the balance instalment deleted; 0: none
    int MovimentoCaixa = 0;
    int MovimentoBanco = 0;
    bool Cancelado = false; // a payable of a cancelled entry NF-e: the money back, the title cancelled
    QString Mensagem; // what the dialog tells ("Documento <doc> foi reaberto.")
};

class TBaixaTitulos {
public:
    TBaixaTitulos() = delete;

    // The dialog's arithmetic: discount and interest as percentages of the value (4 decimals,
    // the whole value above 100 %, 0 for a rate not above 0), the charges' total, and the
    // amount to pay = value - discount + charges. Negative amounts count as 0.
    static TValoresBaixa CalcularValorPago(TValoresBaixa aValores);
    static TApuracaoBaixa Apurar(zorv::Money aValor, zorv::Money aDescontoValor, zorv::Money aValorPago);

    // The checks of a settlement on the title as it is now, without writing: the outcome the
    // dialog asks about before settling. Raises the refusal (TErroValorInvalido /
    // TErroNaoEncontrado) with the dialog's message.
    static TApuracaoBaixa Conferir(zorv::db::Connection& aConexao, const TContextoFinanceiro& aContexto,
                                   const TDadosBaixa& aDados);
    static TResultadoBaixa Baixar(zorv::db::Connection& aConexao, const TContextoFinanceiro& aContexto,
                                  const TDadosBaixa& aDados);
    static TResultadoEstorno Estornar(zorv::db::Connection& aConexao, const TContextoFinanceiro& aContexto,
                                      const TDadosEstorno& aDados);

    // "TITULO A RECEBER BAIXADO - DOCUMENTO....: <doc> - <name>" and the other three texts.
    static QString HistoricoBanco(TLadoTitulo aLado, bool aEstorno, const QString& aDocumento, const QString& aNome);
    // The question about the rest ("...Deseja gerar uma parcela complementar?...").
    static QString PerguntaParcela(TLadoTitulo aLado, const TApuracaoBaixa& aApuracao);
    // The balance instalment's document: the title's, cut to fit, followed by "-(P)" / "-[P]".
    static QString DocumentoParcela(TLadoTitulo aLado, const QString& aDocumento);
};
