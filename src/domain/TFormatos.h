#pragma once
// The text, number, date and field formats every module shares (the format routines of
// TUtilitarios, which windows reach through it). Static members of a class without state.
#include "platform/core/Money.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <QVariant>

// The formats FormataCampo gives a field (texts as the grids and edits of the program read
// them: "#,##0.00", "dd/mm/yyyy", edit masks "000\.000\.000\-00;0;_"). Empty = none.
struct TFormatoCampo {
    QString DisplayFormat;
    QString EditFormat;
    QString EditMask;
    bool operator==(const TFormatoCampo&) const = default;
};

class TFormatos {
public:
    TFormatos() = delete;

    // A date as the screens and printouts show it, "dd/mm/yyyy"; empty for no date.
    static QString TextoData(const QDate& aData);
    // An amount as the screens and printouts show it: two decimals, decimal comma and
    // thousands point ("1.234,50").
    static QString TextoValor(zorv::Money aValor);
    // The same after "R$ ".
    static QString TextoReais(zorv::Money aValor);

    // Left-aligned column: Texto padded with blanks, cut to Tamanho characters.
    static QString AlinhaEsquerda(const QString& Texto, int Tamanho);
    // Right-aligned column: blanks before Texto, cut to its last Tamanho characters.
    static QString AlinhaDireita(const QString& Texto, int Tamanho);
    // "0" prepended until Valor has Tamanho characters; a longer value is kept whole.
    static QString ZeroEsquerda(const QString& Valor, int Tamanho);
    // The digits of texto as a CPF (11 digits) or CNPJ (14); "0" for more than 15 digits;
    // empty for any other count.
    static QString Formata_CNPJ_CPF(const QString& texto);
    // True when every character is a digit 0-9 (so also for empty text).
    static bool EhNumero(const QString& S);
    // A typed amount: every "." (thousands) removed, the first "," the decimal comma; 0 when
    // the text is no number. More than four decimals are rounded (ABNT NBR 5891).
    static zorv::Money StringParaFloat(const QString& aValor);
    // Valor less nDesconto percent, at four decimals; 0 when nDesconto is not above 0.
    static zorv::Money ValorComDesconto(zorv::Money Valor, zorv::Money nDesconto);
    // Valor plus nAcrescimo percent, at four decimals; 0 when nAcrescimo is not above 0.
    static zorv::Money ValorComAcrescimo(zorv::Money Valor, zorv::Money nAcrescimo);
    // aPercentual percent of aValor rounded to four decimals (ABNT NBR 5891); 0 when either is
    // not above 0; aValor itself when aPercentual is above 100.
    static zorv::Money GetValorPercentual(zorv::Money aValor, zorv::Money aPercentual);
    static int Dia(const QDate& vData);
    static int Mes(const QDate& vData);
    static int Ano(const QDate& vData);
    // Every occurrence of oldstring replaced (case-sensitive, left to right, no overlaps); an
    // empty oldstring changes nothing.
    static QString SubstituirCampoTexto(const QString& Text, const QString& oldstring, const QString& newstring);
    // True for a null value, a number equal to 0, a date on 30/12/1899 (the zero date) and a
    // text that is empty once its blanks are removed; false for anything else (Booleans,
    // bytes, times of day, other dates).
    static bool Empty(const zorv::db::Value& xValue);
    static bool Empty(const QVariant& xValue);
    // Sets the display and edit formats of every field of an open dataset (nothing for a null
    // or closed one); read them back with FormatoCampo.
    static void FormataCampo(zorv::db::Dataset* aDataSet);
    // The formats FormataCampo set on a field; empty when none.
    static TFormatoCampo FormatoCampo(const zorv::db::Dataset& aDataSet, const QString& aCampo);
    // The formats of one field by its name and type.
    static TFormatoCampo FormatoPara(const zorv::db::DatasetField& aCampo);
};
