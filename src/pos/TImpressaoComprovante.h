#pragma once
// The 48-column vouchers of a cash bleed and a cash supply, and the fixed-width text helpers
// they are laid out with. Plain text only: the preview (pos/ui/TFrmVisualizarImpressao) shows,
// prints and saves it.
#include "platform/core/Money.h"

#include <QDateTime>
#include <QStringList>

class TImpressaoHelper {
public:
    TImpressaoHelper() = delete;

    // Padded with blanks on the right to aLargura; a longer text keeps its first aLargura.
    static QString PadRight(const QString& aTexto, int aLargura);
    // Padded on the left; a longer text keeps its last aLargura.
    static QString PadLeft(const QString& aTexto, int aLargura);
    // (aLargura - length) div 2 blanks before a shorter text, none after; a longer one is cut.
    static QString CentralizarTexto(const QString& aTexto, int aLargura);
    static QString LinhaSeparadora(int aLargura, QChar aCaracter);
    // The left text, blanks (at least one) and the right text ending at column aLargura; cut
    // to aLargura when longer.
    static QString FormatarLinhaDupla(const QString& aTextoEsquerda, const QString& aTextoDireita, int aLargura);
    // "R$ " and the value as "#,##0.00".
    static QString FormatarMoeda(zorv::Money aValor);
    // The words joined into lines of at most aLarguraMax (a longer word alone on its line).
    static QStringList QuebrarTexto(const QString& aTexto, int aLarguraMax);
};

// What a voucher prints.
struct TDadosComprovante {
    int NumeroOperacao = 0; // "Nº Operacao": the register session's id (CAIXA.ID)
    QDateTime DataHora; // of the operation
    int OperadorID = 0;
    QString OperadorNome;
    zorv::Money Valor;
    QString Origem; // "CAIXA <operator's id>" for a bleed, the safe or account for a supply
    QString Destino;
    QString Motivo; // blank: no "Motivo:" block
    QString Empresa; // the company's RAZAO_SOCIAL
    QString CNPJ; // blank: no CNPJ line
    QDateTime Impressao = QDateTime::currentDateTime(); // the footer's time
};

class TImpressaoComprovante {
public:
    TImpressaoComprovante() = delete;

    static constexpr int Largura = 48;
    // The lines of "COMPROVANTE DE SANGRIA" / "COMPROVANTE DE SUPRIMENTO".
    static QStringList TextoSangria(const TDadosComprovante& aDados);
    static QStringList TextoSuprimento(const TDadosComprovante& aDados);

private:
    static QStringList Texto(const TDadosComprovante& aDados, bool aSangria);
};
