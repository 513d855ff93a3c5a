// Text, number, date and field formats. No database, no state.
#include "domain/TFormatos.h"

#include "platform/core/Cnpj.h"

#include <QVariantMap>

using zorv::Money;

namespace {

// Firebird's SQL types of exact numbers (as the database layer reports them).
constexpr int kSqlShort = 500;
constexpr int kSqlLong = 496;

const QDate kDataZero(1899, 12, 30);

const char* const kPropriedadeFormatos = "zorvFormatosCampos";

bool textoEmBranco(const QString& s)
{
    for (const QChar c : s)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

} // namespace

QString TFormatos::AlinhaEsquerda(const QString& Texto, int Tamanho)
{
    if (Tamanho <= 0) return {};
    return (Texto + QString(Tamanho, QLatin1Char(' '))).left(Tamanho);
}

QString TFormatos::AlinhaDireita(const QString& Texto, int Tamanho)
{
    if (Tamanho <= 0) return {};
    return (QString(Tamanho, QLatin1Char(' ')) + Texto).right(Tamanho);
}

QString TFormatos::ZeroEsquerda(const QString& Valor, int Tamanho)
{
    if (Valor.size() >= Tamanho) return Valor;
    return QString(Tamanho - Valor.size(), QLatin1Char('0')) + Valor;
}

QString TFormatos::Formata_CNPJ_CPF(const QString& texto)
{
    // Digits, and the letters of an alphanumeric CNPJ; everything else is punctuation.
    QString d;
    for (const QChar c : texto.toUpper())
        if (zorv::cnpj::isCnpjCharacter(c)) d += c;
    if (d.size() > 15) return QStringLiteral("0");
    if (d.size() == 11 && EhNumero(d))
        return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    return {};
}

bool TFormatos::EhNumero(const QString& S)
{
    for (const QChar c : S)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

Money TFormatos::StringParaFloat(const QString& aValor)
{
    QString t = aValor;
    t.remove(QLatin1Char('.'));
    // The first comma is the decimal separator; the program's separator is the comma, so a
    // second comma leaves the text unreadable, as it should.
    return Money::tryParse(t).value_or(Money());
}

Money TFormatos::ValorComDesconto(Money Valor, Money nDesconto)
{
    if (nDesconto <= Money()) return Money();
    return Valor.percent(Money(100) - nDesconto);
}

Money TFormatos::ValorComAcrescimo(Money Valor, Money nAcrescimo)
{
    if (nAcrescimo <= Money()) return Money();
    return Valor.percent(Money(100) + nAcrescimo);
}

Money TFormatos::GetValorPercentual(Money aValor, Money aPercentual)
{
    if (aValor <= Money() || aPercentual <= Money()) return Money();
    if (aPercentual > Money(100)) return aValor;
    return aValor.percent(aPercentual);
}

int TFormatos::Dia(const QDate& vData)
{
    return vData.day();
}
int TFormatos::Mes(const QDate& vData)
{
    return vData.month();
}
int TFormatos::Ano(const QDate& vData)
{
    return vData.year();
}

QString TFormatos::SubstituirCampoTexto(const QString& Text, const QString& oldstring, const QString& newstring)
{
    if (oldstring.isEmpty()) return Text;
    QString r = Text;
    return r.replace(oldstring, newstring, Qt::CaseSensitive);
}

bool TFormatos::Empty(const zorv::db::Value& v)
{
    using K = zorv::db::Value::Kind;
    switch (v.kind()) {
    case K::Null: return true;
    case K::Number: return v.toScaled().raw == 0;
    case K::Double: return v.toDouble() == 0.0;
    case K::Text: return textoEmBranco(v.toString());
    case K::Date: return v.toDate() == kDataZero;
    case K::DateTime: return v.toDateTime().date() == kDataZero;
    default: return false;
    }
}

bool TFormatos::Empty(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return v.toLongLong() == 0;
    case QMetaType::Float:
    case QMetaType::Double: return v.toDouble() == 0.0;
    case QMetaType::QString: return textoEmBranco(v.toString());
    case QMetaType::QDate: return !v.toDate().isValid() || v.toDate() == kDataZero;
    case QMetaType::QDateTime: return !v.toDateTime().isValid() || v.toDateTime().date() == kDataZero;
    default:
        if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>().isZero();
        return false;
    }
}

TFormatoCampo TFormatos::FormatoPara(const zorv::db::DatasetField& f)
{
    using K = zorv::db::Value::Kind;
    TFormatoCampo r;
    switch (f.kind) {
    case K::Text: {
        const QString nome = f.name.toUpper();
        // A column that holds a CPF or a CNPJ (CPF_CNPJ) is stored punctuated as either: no
        // mask of one kind may be forced on it.
        if (nome.contains(QLatin1String("CPF")) && nome.contains(QLatin1String("CNPJ"))) break;
        if (nome.contains(QLatin1String("CPF")))
            r.EditMask = QStringLiteral("000\\.000\\.000\\-00;0;_");
        else if (nome.contains(QLatin1String("CNPJ")))
            r.EditMask = QStringLiteral(">AA\\.AAA\\.AAA\\/AAAA\\-00;0;_"); // letters too: alphanumeric CNPJ
        else if (nome.contains(QLatin1String("CEP")))
            r.EditMask = QStringLiteral("00000\\-000;0;_");
        else if (nome.contains(QLatin1String("TELEFONE")) || nome.contains(QLatin1String("CELULAR")))
            r.EditMask = QStringLiteral("\\(00\\)00000\\-0000;0;_");
        break;
    }
    case K::Number:
        if (f.scale > 0) {
            r.DisplayFormat = QStringLiteral("#,##0.00");
            r.EditFormat = QStringLiteral("0.00");
        } else if (f.sqlType == kSqlShort || f.sqlType == kSqlLong || f.sqlType == 0) {
            // Large integers (BIGINT) are left alone.
            r.DisplayFormat = QStringLiteral("#,##0");
            r.EditFormat = QStringLiteral("0");
        }
        break;
    case K::Double:
        r.DisplayFormat = QStringLiteral("#,##0.00");
        r.EditFormat = QStringLiteral("0.00");
        break;
    case K::Date:
        r.DisplayFormat = QStringLiteral("dd/mm/yyyy");
        r.EditMask = QStringLiteral("!99/99/0000;1;_");
        break;
    case K::Time: r.DisplayFormat = QStringLiteral("hh:nn:ss"); break;
    case K::DateTime: r.DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss"); break;
    default: break;
    }
    return r;
}

void TFormatos::FormataCampo(zorv::db::Dataset* aDataSet)
{
    if (!aDataSet || !aDataSet->isActive()) return;
    QVariantMap formatos;
    try {
        for (int i = 0; i < aDataSet->fieldCount(); ++i) {
            const zorv::db::DatasetField& f = aDataSet->field(i);
            const TFormatoCampo fmt = FormatoPara(f);
            if (fmt == TFormatoCampo()) continue;
            formatos.insert(f.name.toUpper(), QStringList{fmt.DisplayFormat, fmt.EditFormat, fmt.EditMask});
        }
    } catch (...) {
        // An error stops the walk; what was set stays.
    }
    aDataSet->setProperty(kPropriedadeFormatos, formatos);
}

TFormatoCampo TFormatos::FormatoCampo(const zorv::db::Dataset& aDataSet, const QString& aCampo)
{
    const QStringList v = aDataSet.property(kPropriedadeFormatos).toMap().value(aCampo.toUpper()).toStringList();
    if (v.size() != 3) return {};
    return {v[0], v[1], v[2]};
}

QString TFormatos::TextoData(const QDate& aData)
{
    return aData.isValid() ? aData.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString TFormatos::TextoValor(zorv::Money aValor)
{
    return aValor.format(2);
}

QString TFormatos::TextoReais(zorv::Money aValor)
{
    return QStringLiteral("R$ ") + aValor.format(2);
}
