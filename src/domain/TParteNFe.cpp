/*
 * Reduces party documents and postal codes to plain characters and fills a TParteNFe from the
 * current row of a query. FormatarCPFCNPJ builds on DocumentoSemMascara, so punctuation in a
 * document does not affect which mask is chosen.
 */
#include "domain/TParteNFe.h"

#include "platform/db/Query.h"

QString DocumentoSemMascara(const QString& aDocumento)
{
    QString s;
    for (const QChar c : aDocumento)
        if (c.isDigit() || (c.isLetter() && c.unicode() < 128)) s += c.toUpper();
    return s;
}

QString FormatarCPFCNPJ(const QString& aDocumento)
{
    const QString d = DocumentoSemMascara(aDocumento);
    if (d.size() == 11) return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    return aDocumento;
}

int CEPNumero(const QString& aCEP)
{
    QString d;
    for (const QChar c : aCEP)
        if (c.isDigit()) d += c;
    // Nine digits fit an int, while a longer run could overflow and make toInt return 0;
    // "01310-100" gives 1310100, its leading zero lost.
    return d.left(9).toInt();
}

void TParteNFe::CarregarEndereco(const zorv::db::Query& q)
{
    auto txt = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString(); };
    xNome = txt("NOME");
    xLgr = txt("END_ENDERECO");
    nro = txt("END_NUMERO");
    xCpl = txt("END_COMPLEMENTO");
    xBairro = txt("END_BAIRRO");
    cMun = q.value(QStringLiteral("END_IDCIDADE")).toInt();
    xMun = txt("END_CIDADE");
    cUF = q.value(QStringLiteral("END_IDUF")).toInt();
    UF = txt("END_UF");
    CEP = CEPNumero(txt("END_CEP"));
    fone = txt("FONE");
    IE = txt("RG_IE");
    email = txt("EMAIL");
    // The country is fixed and the foreign id wiped whatever the row holds; CNPJCPF, indIEDest,
    // ISUF and IM keep their earlier values.
    cPais = 1058;
    xPais = QStringLiteral("BRASIL");
    idEstrangeiro.clear();
}
