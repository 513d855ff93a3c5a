/*
 * Turns a label layout into what the label printer layer takes, and holds the built-in layouts and
 * the ini file form. Built-in and imported fields enter through one method, which enforces the
 * field limit and derives the queue column from the field's name. When labels are made, that
 * column is the key a value is looked up by, in a queue item or through a caller's function.
 * Names, column map and built-in tables therefore have to agree to the letter. The methods that
 * change or print a layout do not run its checks; the caller asks for them first.
 */
#include "TModeloEtiqueta.h"

#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/devices/ShopBarcode.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>

using namespace zorv;
using namespace zorv::devices;

namespace {

// EhCodigoBarras compares with this text exactly, so changing it would turn the barcode fields of
// layout files already exported into plain texts.
const QString kCodigoBarras = QStringLiteral("CÓDIGO DE BARRA");
const QString kLimite = QStringLiteral("Máximo de 6 campos por etiqueta!");

// A field of a built-in layout: name, line, column, font.
struct CampoPronto {
    const char* nome;
    int linha;
    int coluna;
    const char* fonte;
};

struct LayoutPronto {
    const char* nome;
    double largura;
    double altura;
    int colunas;
    bool barras; // the bars 8/2/1 applied too
    std::vector<CampoPronto> campos;
};

const std::vector<LayoutPronto>& assistentes()
{
    // Built on the first call and never changed, so the pointers procurar returns into it stay
    // valid.
    static const std::vector<LayoutPronto> l = {
        {"PRODUTO",
         50,
         30,
         1,
         true,
         {{"CÓDIGO", 2, 2, "2"}, {"DESCRIÇÃO", 5, 2, "3"}, {"PREÇO", 8, 2, "4"}, {"CÓDIGO DE BARRA", 12, 2, "2"}}},
        {"PRECO", 40, 25, 2, false, {{"DESCRIÇÃO", 2, 2, "2"}, {"PREÇO", 6, 2, "5"}}},
        {"PROMOCAO", 60, 40, 1, false, {{"DESCRIÇÃO", 2, 2, "3"}, {"PREÇO", 8, 2, "6"}, {"CÓDIGO DE BARRA", 15, 2, "2"}}},
    };
    return l;
}

const std::vector<LayoutPronto>& templates()
{
    // AplicarTemplate does not read the bars flag, so a template leaves the layout's own bars as
    // they are.
    static const std::vector<LayoutPronto> l = {
        {"PADRAO", 50, 30, 1, false, {{"CÓDIGO", 2, 2, "2"}, {"DESCRIÇÃO", 5, 2, "3"}, {"PREÇO", 8, 2, "4"}}},
        {"COMPACTO", 30, 20, 2, false, {{"DESCRIÇÃO", 2, 2, "2"}, {"PREÇO", 6, 2, "3"}}},
    };
    return l;
}

// Surrounding spaces and case are ignored, so " preco " finds PRECO. The nullptr for an unknown
// name lets the callers return false before they change anything.
const LayoutPronto* procurar(const std::vector<LayoutPronto>& l, const QString& nome)
{
    for (const LayoutPronto& p : l)
        if (nome.trimmed().compare(QLatin1String(p.nome), Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

TCampoEtiqueta campoPronto(const CampoPronto& c)
{
    TCampoEtiqueta f;
    // The names carry accented letters, so they are decoded as UTF-8; read as Latin-1, "CÓDIGO"
    // would match no entry of the column map. CAMPO stays empty here because AdicionarCampo fills
    // it.
    f.DESCRICAO = QString::fromUtf8(c.nome);
    f.LINHA = c.linha;
    f.COLUNA = c.coluna;
    f.FONTES = QString::fromLatin1(c.fonte);
    return f;
}

// Bar widths are kept as fractions but handed on as whole numbers: 1.5 becomes 2 and 0.4 becomes
// 0.
int pontos(double v)
{
    return int(std::lround(v));
}

} // namespace

bool TCampoEtiqueta::EhCodigoBarras() const
{
    // An exact match: other case or a stray space makes the field a plain text.
    return DESCRICAO == kCodigoBarras;
}

QString TItemFilaEtiqueta::Valor(const QString& ACampo) const
{
    // The key is normalised once, so the comparisons below need only the upper-case names.
    const QString c = ACampo.trimmed().toUpper();
    const auto preco = [](Money m) { return QStringLiteral("R$ ") + m.format(2, true); };
    if (c == u"FK_PRODUTO") return QString::number(FK_PRODUTO);
    if (c == u"DESCRICAO") return DESCRICAO;
    if (c == u"UNIDADE") return UNIDADE;
    if (c == u"REFERENCIA") return REFERENCIA;
    if (c == u"CODIGO_BARRA") return CODIGO_BARRA;
    if (c == u"LOCAL_ESTOQUE") return LOCAL_ESTOQUE;
    if (c == u"GRUPO") return GRUPO;
    if (c == u"PRC_VENDA") return preco(PRC_VENDA);
    // A product without a wholesale price prints nothing here, not a price of zero.
    if (c == u"PRECO_ATACADO") return PRECO_ATACADO ? preco(*PRECO_ATACADO) : QString();
    if (c == u"CODIGO") return QString::number(CODIGO);
    if (c == u"FK_EMPRESA") return QString::number(FK_EMPRESA);
    if (c == u"QTD") return QString::number(QTD);
    return {};
}

// Size, bars and printer settings come from the member defaults, so changing a default also
// changes new layouts.
TModeloEtiqueta TModeloEtiqueta::Novo()
{
    TModeloEtiqueta m;
    m.DESCRICAO = QStringLiteral("Nova Etiqueta Elgin L42 Pro");
    m.PORTA = QStringLiteral("/dev/usb/lp0");
    m.OBSERVACOES = QStringLiteral("Etiqueta configurada para impressora Elgin L42 Pro");
    return m;
}

const QStringList& TModeloEtiqueta::NomesCampos()
{
    // Each of these names has its entry in CampoDaDescricao. A name added here alone would leave
    // its field without a column, and Valor answers an empty text for that.
    static const QStringList n = {QStringLiteral("CÓDIGO"),      QStringLiteral("DESCRIÇÃO"), kCodigoBarras,
                                  QStringLiteral("REFERÊNCIA"),  QStringLiteral("PREÇO"),     QStringLiteral("PREÇO ATACADO"),
                                  QStringLiteral("LOCALIZAÇÃO"), QStringLiteral("UNIDADE"),   QStringLiteral("GRUPO")};
    return n;
}

QString TModeloEtiqueta::CampoDaDescricao(const QString& ADescricao, const QString& AAtual)
{
    // "CÓDIGO" leads to FK_PRODUTO, the product's number, and not to the queue's own CODIGO
    // column.
    static const QHash<QString, QString> mapa = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("FK_PRODUTO")},
        {QStringLiteral("DESCRIÇÃO"), QStringLiteral("DESCRICAO")},
        {kCodigoBarras, QStringLiteral("CODIGO_BARRA")},
        {QStringLiteral("REFERÊNCIA"), QStringLiteral("REFERENCIA")},
        {QStringLiteral("PREÇO"), QStringLiteral("PRC_VENDA")},
        {QStringLiteral("PREÇO ATACADO"), QStringLiteral("PRECO_ATACADO")},
        {QStringLiteral("UNIDADE"), QStringLiteral("UNIDADE")},
        {QStringLiteral("GRUPO"), QStringLiteral("GRUPO")},
        {QStringLiteral("LOCALIZAÇÃO"), QStringLiteral("LOCAL_ESTOQUE")},
    };
    return mapa.value(ADescricao, AAtual);
}

void TModeloEtiqueta::AdicionarCampo(TCampoEtiqueta ACampo)
{
    // Checked before anything is touched, so a refused field leaves the layout as it was.
    if (int(Campos.size()) >= MaximoCampos) throw InvalidOperation(kLimite);
    ACampo.CAMPO = CampoDaDescricao(ACampo.DESCRICAO, ACampo.CAMPO);
    Campos.push_back(std::move(ACampo));
}

QString TModeloEtiqueta::Verificar() const
{
    // Written as a negated "greater than" so that a NaN size fails too, which a test for "<= 0"
    // would let through.
    if (!(LARGURA > 0) || !(ALTURA > 0)) return QStringLiteral("Dimensões da etiqueta devem ser maiores que zero.");
    if (COLUNAS < 1 || COLUNAS > 3) return QStringLiteral("Número de colunas inválido (%1): use 1, 2 ou 3.").arg(COLUNAS);
    if (Campos.empty()) return QStringLiteral("Configure pelo menos um campo para a etiqueta.");
    for (const TCampoEtiqueta& c : Campos)
        if (c.LINHA < 0 || c.COLUNA < 0) return QStringLiteral("Posições dos campos devem ser positivas.");
    return {};
}

bool TModeloEtiqueta::AplicarAssistente(const QString& ATipo)
{
    const LayoutPronto* p = procurar(assistentes(), ATipo);
    if (!p) return false;
    // Emptied first, so the limit cannot be met below: the largest of these layouts has four
    // fields.
    Campos.clear();
    LARGURA = p->largura;
    ALTURA = p->altura;
    COLUNAS = p->colunas;
    if (p->barras) {
        BARRA_ALTURA = 8;
        BARRA_LARGURA = 2;
        BARRA_FINA = 1;
    }
    for (const CampoPronto& c : p->campos) AdicionarCampo(campoPronto(c));
    return true;
}

bool TModeloEtiqueta::AplicarTemplate(const QString& ATemplate)
{
    const LayoutPronto* p = procurar(templates(), ATemplate.toUpper());
    if (!p) return false;
    LARGURA = p->largura;
    ALTURA = p->altura;
    COLUNAS = p->colunas;
    // Added after the fields already there: PADRAO on a layout of two gives five, while on a
    // layout of four its third field meets the limit and the exception leaves this method.
    for (const CampoPronto& c : p->campos) AdicionarCampo(campoPronto(c));
    return true;
}

void TModeloEtiqueta::AjustarCamposAutomaticamente()
{
    if (Campos.empty()) return;
    int h = int(ALTURA);
    if (Campos.size() > 1) h /= int(Campos.size());
    for (size_t p = 0; p < Campos.size(); ++p) {
        Campos[p].LINHA = h * int(p) + 2;
        Campos[p].COLUNA = 2;
    }
}

void TModeloEtiqueta::Exportar(const QString& AArquivo) const
{
    // A new file each time: sections of a longer layout written there before do not linger.
    if (QFile::exists(AArquivo) && !QFile::remove(AArquivo))
        throw InOutError(QStringLiteral("Não foi possível substituir o arquivo %1.").arg(AArquivo));
    IniFile ini(AArquivo);
    const QString e = QStringLiteral("Etiqueta");
    ini.writeFloat(e, QStringLiteral("Largura"), LARGURA);
    ini.writeFloat(e, QStringLiteral("Altura"), ALTURA);
    ini.writeInteger(e, QStringLiteral("Colunas"), COLUNAS);
    ini.writeFloat(e, QStringLiteral("Esquerda"), ESQUERDA);
    ini.writeFloat(e, QStringLiteral("Topo"), TOPO);
    ini.writeFloat(e, QStringLiteral("BarraAltura"), BARRA_ALTURA);
    ini.writeFloat(e, QStringLiteral("BarraLargura"), BARRA_LARGURA);
    ini.writeFloat(e, QStringLiteral("BarraFina"), BARRA_FINA);
    // Importar reads as many sections as this count says, numbered from 1, so both have to keep
    // the same numbering.
    ini.writeInteger(QStringLiteral("Campos"), QStringLiteral("Quantidade"), int(Campos.size()));
    for (size_t i = 0; i < Campos.size(); ++i) {
        const QString s = QStringLiteral("Campo%1").arg(i + 1);
        // CAMPO is not written, since on import AdicionarCampo derives it again from this name.
        ini.writeString(s, QStringLiteral("Descricao"), Campos[i].DESCRICAO);
        ini.writeInteger(s, QStringLiteral("Linha"), Campos[i].LINHA);
        ini.writeInteger(s, QStringLiteral("Coluna"), Campos[i].COLUNA);
        ini.writeString(s, QStringLiteral("Fonte"), Campos[i].FONTES);
    }
}

QString TModeloEtiqueta::Importar(const QString& AArquivo)
{
    // Tested before any value is read, so a wrong path leaves this layout untouched; a directory
    // is refused as well.
    if (!QFileInfo(AArquivo).isFile()) throw InOutError(QStringLiteral("Arquivo não encontrado: %1").arg(AArquivo));
    const IniFile ini(AArquivo);
    const QString e = QStringLiteral("Etiqueta");
    // A missing key takes the fixed default given here, not the value the layout had before.
    LARGURA = ini.readFloat(e, QStringLiteral("Largura"), 50);
    ALTURA = ini.readFloat(e, QStringLiteral("Altura"), 30);
    COLUNAS = ini.readInteger(e, QStringLiteral("Colunas"), 1);
    ESQUERDA = ini.readFloat(e, QStringLiteral("Esquerda"), 0);
    TOPO = ini.readFloat(e, QStringLiteral("Topo"), 0);
    BARRA_ALTURA = ini.readFloat(e, QStringLiteral("BarraAltura"), 8);
    BARRA_LARGURA = ini.readFloat(e, QStringLiteral("BarraLargura"), 2);
    BARRA_FINA = ini.readFloat(e, QStringLiteral("BarraFina"), 1);
    Campos.clear();
    const int n = ini.readInteger(QStringLiteral("Campos"), QStringLiteral("Quantidade"), 0);
    for (int i = 1; i <= n; ++i) {
        const QString s = QStringLiteral("Campo%1").arg(i);
        TCampoEtiqueta c;
        c.DESCRICAO = ini.readString(s, QStringLiteral("Descricao"));
        c.LINHA = ini.readInteger(s, QStringLiteral("Linha"), 0);
        c.COLUNA = ini.readInteger(s, QStringLiteral("Coluna"), 0);
        c.FONTES = ini.readString(s, QStringLiteral("Fonte"), QStringLiteral("2"));
        // Tested ahead of AdicionarCampo so that the limit comes back as a message and not as its
        // exception: with a count of 8, six fields are kept and the seventh pass returns.
        if (int(Campos.size()) >= MaximoCampos) return kLimite;
        AdicionarCampo(std::move(c));
    }
    return QStringLiteral("Configuração importada com sucesso!");
}

LabelPrinterSettings TModeloEtiqueta::Impressora(bool ATestePrint) const
{
    LabelPrinterSettings s;
    // A stored name the printer layer does not know gives no value, and the fallback beside it is
    // used.
    s.language = labelLanguageFromName(MODELO).value_or(LabelLanguage::None);
    s.dpi = labelDpiFromName(DPI).value_or(LabelDpi::Dpi203);
    s.backFeed = labelBackFeedFromName(BACKFEED).value_or(LabelBackFeed::None);
    s.origin = labelOriginFromName(ORIGEM).value_or(LabelOrigin::None);
    s.codePage = labelCodePageFromName(PAG_CODIGO).value_or(LabelCodePage::None);
    s.port = PORTA.trimmed();
    s.darkness = 10;
    s.speed = -1;
    // A negative margin counts as 0.
    s.leftMarginMm = ATestePrint ? 0 : std::max(0.0, ESQUERDA);
    s.jobTitle = QStringLiteral("Etiquetas");
    return s;
}

LabelFormat TModeloEtiqueta::Formato() const
{
    return {LARGURA, ALTURA, COLUNAS};
}

bool TModeloEtiqueta::PortaPdf() const
{
    return PORTA.toUpper().contains(QLatin1String("PDF"));
}

// The labels' elements follow the order of Campos, and AValor is asked once for each field, the
// barcode included.
LabelContent TModeloEtiqueta::Conteudo(const std::function<QString(const QString&)>& AValor) const
{
    LabelContent out;
    for (const TCampoEtiqueta& c : Campos) {
        const QString valor = AValor(c.CAMPO);
        if (c.EhCodigoBarras()) {
            const QString codigo = valor.trimmed();
            // Only the barcode is left out; the label's other fields still print.
            if (codigo.isEmpty() || codigo.compare(QLatin1String("SEM GTIN"), Qt::CaseInsensitive) == 0) continue;
            bool ean = false;
            try {
                // Called only to see whether it throws: its result is dropped, and the trimmed
                // value itself goes to the barcode.
                ean13WithCheckDigit(codigo);
                ean = true;
            } catch (const ArgumentError&) {
                ean = false; // not an EAN-13 (an internal code, a typed reference): Code 128
            }
            // BARRA_FINA goes before BARRA_LARGURA, here and in AmostrasTeste. Both are plain
            // integers, so the compiler would not notice a swap.
            out.push_back(LabelElement::barcodeOf(ean ? LabelBarcodeType::Ean13 : LabelBarcodeType::Code128, c.COLUNA, c.LINHA,
                                                  codigo, BARRA_ALTURA, pontos(BARRA_FINA), pontos(BARRA_LARGURA)));
            continue;
        }
        // A limit of 10 cuts "REFRIGERANTE COLA" to "REFRIGERAN"; zero or less prints the whole
        // value.
        out.push_back(LabelElement::text(c.COLUNA, c.LINHA, c.CARACTERES > 0 ? valor.left(c.CARACTERES) : valor, c.FONTES));
    }
    return out;
}

LabelContent TModeloEtiqueta::Conteudo(const TItemFilaEtiqueta& AItem) const
{
    return Conteudo([&](const QString& campo) { return AItem.Valor(campo); });
}

std::vector<LabelContent> TModeloEtiqueta::AmostrasTeste() const
{
    std::vector<LabelContent> out;
    // Keeps the row between one and three labels even for a layout that has not passed Verificar:
    // 0 gives one, 9 gives three.
    const int colunas = std::clamp(COLUNAS, 1, 3);
    for (int k = 0; k < colunas; ++k) {
        LabelContent l;
        for (const TCampoEtiqueta& c : Campos) {
            if (c.EhCodigoBarras())
                l.push_back(LabelElement::barcodeOf(LabelBarcodeType::Ean13, c.COLUNA, c.LINHA, QStringLiteral("9788543105932"),
                                                    BARRA_ALTURA, pontos(BARRA_FINA), pontos(BARRA_LARGURA)));
            else
                l.push_back(LabelElement::text(c.COLUNA, c.LINHA, c.DESCRICAO, c.FONTES));
        }
        out.push_back(std::move(l));
    }
    return out;
}
