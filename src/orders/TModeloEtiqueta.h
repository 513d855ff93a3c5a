#pragma once
// Label layouts: one ETIQUETAS row (the label's size, columns, margins, barcode bars and the
// label printer's settings) with its fields (ETIQUETA_CAMPOS rows, at most six: which product
// value goes where, in which font, cut to how many characters), as the layout window edits
// them in memory and the printing uses them. No widget and no database here: the rules of the
// layout (the field names and the product column each prints, the checks, the built-in layouts
// and the spreading of fields, the ini layout files) and the way a layout becomes labels for
// the label layer of platform/devices (settings, paper, each label's texts and barcode).
//
// Positions (LINHA, COLUNA) and sizes are millimetres from the label's top-left corner. A
// field's font (FONTES) is the height of its letters in millimetres, or on a ZPL II printer
// one of its fonts by letter. The field named "CÓDIGO DE BARRA" is the layout's barcode: an
// EAN-13 when its value is one, else a Code 128 of the value.
#include "platform/core/Money.h"
#include "platform/devices/LabelPrinter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct TCampoEtiqueta {
    int CODIGO = 0; // 0 until stored
    QString DESCRICAO; // the field's name: one of TModeloEtiqueta::NomesCampos()
    QString CAMPO; // the print queue's column the field prints (from DESCRICAO)
    int LINHA = 0;
    int COLUNA = 0;
    QString FONTES = QStringLiteral("2");
    int CARACTERES = 0; // 0: no limit
    QString NEGRITO = QStringLiteral("NAO");
    QString ITALICO = QStringLiteral("NAO");
    QString SUBLINHADO = QStringLiteral("NAO");

    bool EhCodigoBarras() const;
};

// One product of the print queue: the values a layout's fields print, by CAMPO.
struct TItemFilaEtiqueta {
    int CODIGO = 0;
    int FK_PRODUTO = 0;
    int FK_EMPRESA = 0;
    int QTD = 0;
    QString DESCRICAO;
    QString UNIDADE;
    QString REFERENCIA;
    QString CODIGO_BARRA;
    QString LOCAL_ESTOQUE;
    QString GRUPO;
    zorv::Money PRC_VENDA;
    std::optional<zorv::Money> PRECO_ATACADO;

    // The text of the column `ACampo` names: prices as "R$ 1.234,50", the product's code as
    // a number, other columns as they are; empty for a column the queue does not have.
    QString Valor(const QString& ACampo) const;
};

struct TModeloEtiqueta {
    static constexpr int MaximoCampos = 6;

    int CODIGO = 0; // 0 until stored
    QString DESCRICAO;
    double LARGURA = 50;
    double ALTURA = 30;
    double ESQUERDA = 0;
    double TOPO = 0;
    int COLUNAS = 1;
    double ESPACAMENTO = 0;
    double BARRA_ALTURA = 8;
    double BARRA_LARGURA = 2;
    double BARRA_FINA = 1;
    QString MODELO = QStringLiteral("etqZPLII");
    QString PORTA;
    QString DPI = QStringLiteral("dpi203");
    QString BACKFEED = QStringLiteral("bfOn");
    QString ORIGEM = QStringLiteral("ogTop");
    QString PAG_CODIGO = QStringLiteral("pce850");
    QString TIPO_ETIQUETA = QStringLiteral("PRODUTO"); // "PRODUTO", or "CAIXA" for box labels
    QString ORIENTACAO = QStringLiteral("RETRATO");
    QString UNIDADE_MEDIDA = QStringLiteral("MM");
    QString OBSERVACOES;
    QString ATIVO = QStringLiteral("SIM");
    std::vector<TCampoEtiqueta> Campos;

    // A new layout as "Novo" makes it: 50 x 30 mm, one column, bars 8/2/1, a ZPL II printer at
    // 203 dpi on the first USB printer, origin at the top.
    static TModeloEtiqueta Novo();

    // The nine field names, in the order the field list offers them.
    static const QStringList& NomesCampos();
    // The queue column a field name prints; `AAtual` for a name not listed.
    static QString CampoDaDescricao(const QString& ADescricao, const QString& AAtual = {});

    // Appends a field (CAMPO set from its name). Throws zorv::InvalidOperation with
    // "Máximo de 6 campos por etiqueta!" when the layout has six already.
    void AdicionarCampo(TCampoEtiqueta ACampo);
    // The first failed check before a save or a test print ("Dimensões da etiqueta devem ser
    // maiores que zero.", columns other than 1 to 3, "Configure pelo menos um campo para a
    // etiqueta.", "Posições dos campos devem ser positivas."); empty when the layout passes.
    QString Verificar() const;

    // The wizard's layouts "PRODUTO", "PRECO", "PROMOCAO" (case ignored): the fields replaced
    // and the layout's size, columns and bars applied. False for any other name.
    bool AplicarAssistente(const QString& ATipo);
    // The templates "PADRAO", "COMPACTO" (case ignored): size and columns applied, their fields
    // added to those there. False for any other name; throws as AdicionarCampo at a seventh.
    bool AplicarTemplate(const QString& ATemplate);
    // Spreads the fields down the label: the field in place p at line (height / fields) x
    // (p - 1) + 2, column 2.
    void AjustarCamposAutomaticamente();

    // The layout file (ini): sizes, columns, bars and fields (name, line, column, font), numbers
    // written with a point. Throws zorv::InOutError when the file cannot be written.
    void Exportar(const QString& AArquivo) const;
    // Reads a layout file into this layout: its values (defaults for what is missing), then its
    // fields in place of these. Returns the message to show: "Configuração importada com
    // sucesso!", or the limit message when the file holds more than six fields (the first six
    // are kept). Throws zorv::InOutError when the file does not exist.
    QString Importar(const QString& AArquivo);

    // The label printer of this layout: language, resolution, back feed, origin and table by
    // their stored names (a name that is none of them keeps the printer's own), the port, the
    // darkness 10, and the left margin ESQUERDA (0 for the test print).
    zorv::devices::LabelPrinterSettings Impressora(bool ATestePrint = false) const;
    zorv::devices::LabelFormat Formato() const;
    // The port names a PDF printer or a PDF file ("PDF" in its text, case ignored): the labels
    // then go through the page path, drawn as the label printer would print them.
    bool PortaPdf() const;

    // One label: each field at its place, a text with the value of its CAMPO cut to its
    // CARACTERES, the barcode as EAN-13 when the value is one, else Code 128 (nothing when the
    // value is empty or "SEM GTIN").
    zorv::devices::LabelContent Conteudo(const std::function<QString(const QString& ACampo)>& AValor) const;
    zorv::devices::LabelContent Conteudo(const TItemFilaEtiqueta& AItem) const;
    // The test print's row: one sample label per column, each field showing its own name and
    // the barcode the sample EAN-13 9788543105932.
    std::vector<zorv::devices::LabelContent> AmostrasTeste() const;
};
