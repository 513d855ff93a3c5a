/*
 * Lays out cash vouchers as a list of fixed-width text lines. TextoSangria and TextoSuprimento
 * both go through Texto, which differs between them in the title and the caption of the value;
 * Texto builds its centred and two-sided lines with TImpressaoHelper at the width Largura.
 */
#include "TImpressaoComprovante.h"

#include <algorithm>

using zorv::Money;

QString TImpressaoHelper::PadRight(const QString& aTexto, int aLargura)
{
    return aTexto.size() >= aLargura ? aTexto.left(aLargura) : aTexto + QString(aLargura - aTexto.size(), u' ');
}

QString TImpressaoHelper::PadLeft(const QString& aTexto, int aLargura)
{
    return aTexto.size() >= aLargura ? aTexto.right(aLargura) : QString(aLargura - aTexto.size(), u' ') + aTexto;
}

QString TImpressaoHelper::CentralizarTexto(const QString& aTexto, int aLargura)
{
    if (aTexto.size() >= aLargura) return aTexto.left(aLargura);
    // "COMPROVANTE DE SANGRIA" has 22 characters, so at 48 columns it gets (48 - 22) / 2 = 13
    // blanks before it.
    return QString((aLargura - aTexto.size()) / 2, u' ') + aTexto;
}

QString TImpressaoHelper::LinhaSeparadora(int aLargura, QChar aCaracter)
{
    return QString(aLargura, aCaracter);
}

QString TImpressaoHelper::FormatarLinhaDupla(const QString& aTextoEsquerda, const QString& aTextoDireita, int aLargura)
{
    // "Nº Operacao:" (12) with "123" (3) leaves 48 - 15 = 33 blanks. When the two texts do not
    // fit, one blank still parts them and the cut takes the end of the right one.
    const int espacos = std::max<int>(1, aLargura - aTextoEsquerda.size() - aTextoDireita.size());
    return (aTextoEsquerda + QString(espacos, u' ') + aTextoDireita).left(aLargura);
}

QString TImpressaoHelper::FormatarMoeda(Money aValor)
{
    return QStringLiteral("R$ ") + aValor.format(2);
}

// Runs of blanks count as one, and a text without words gives no lines. The 1 in the test is the
// joining blank: at width 7, "um dois tres" gives "um dois" (2 + 1 + 4 = 7) and then "tres".
QStringList TImpressaoHelper::QuebrarTexto(const QString& aTexto, int aLarguraMax)
{
    QStringList linhas;
    QString linha;
    for (const QString& palavra : aTexto.split(u' ', Qt::SkipEmptyParts)) {
        if (linha.isEmpty()) {
            linha = palavra;
        } else if (linha.size() + 1 + palavra.size() <= aLarguraMax) {
            linha += u' ';
            linha += palavra;
        } else {
            linhas << linha;
            linha = palavra;
        }
    }
    if (!linha.isEmpty()) linhas << linha;
    return linhas;
}

QStringList TImpressaoComprovante::TextoSangria(const TDadosComprovante& aDados)
{
    return Texto(aDados, true);
}

QStringList TImpressaoComprovante::TextoSuprimento(const TDadosComprovante& aDados)
{
    return Texto(aDados, false);
}

QStringList TImpressaoComprovante::Texto(const TDadosComprovante& d, bool aSangria)
{
    using H = TImpressaoHelper;
    // Largura is a static constant, so these lambdas need no capture.
    const auto centro = [](const QString& t) { return H::CentralizarTexto(t, Largura); };
    const auto par = [](const QString& e, const QString& dir) { return H::FormatarLinhaDupla(e, dir, Largura); };
    const QString iguais = H::LinhaSeparadora(Largura, u'=');
    const QString tracos = H::LinhaSeparadora(Largura, u'-');
    QStringList l;
    l << QString() << iguais
      << centro(aSangria ? QStringLiteral("COMPROVANTE DE SANGRIA") : QStringLiteral("COMPROVANTE DE SUPRIMENTO")) << iguais
      << QString() << centro(d.Empresa);
    // Trimming serves the blank test alone; the number is printed as it came.
    if (!d.CNPJ.trimmed().isEmpty()) l << centro(QStringLiteral("CNPJ: ") + d.CNPJ);
    l << QString() << tracos << QString();
    l << par(QStringLiteral("Nº Operacao:"), QString::number(d.NumeroOperacao))
      << par(QStringLiteral("Data/Hora:"), d.DataHora.toString(QStringLiteral("dd/MM/yyyy hh:mm"))) << QString();
    l << par(QStringLiteral("Operador:"), QString::number(d.OperadorID)) << par(QStringLiteral("Nome:"), d.OperadorNome);
    l << QString() << tracos << QString();
    l << QStringLiteral("Origem: ") + d.Origem << QStringLiteral("Destino: ") + d.Destino << QString();
    l << centro(aSangria ? QStringLiteral("VALOR DA SANGRIA") : QStringLiteral("VALOR DO SUPRIMENTO"))
      << centro(H::FormatarMoeda(d.Valor)) << QString();
    // The separator belongs to this block, so a voucher without a reason does not show two rules
    // in a row.
    if (!d.Motivo.trimmed().isEmpty()) l << tracos << QString() << QStringLiteral("Motivo:") << d.Motivo << QString();
    l << tracos << QString() << QString() << QString();
    l << QString(40, u'_') << centro(QStringLiteral("Assinatura do Operador")) << QString();
    l << iguais << centro(QStringLiteral("Sistema de Gestão"))
      << centro(d.Impressao.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))) << iguais << QString() << QString();
    return l;
}
