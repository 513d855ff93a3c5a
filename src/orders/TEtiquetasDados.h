#pragma once
// The label tables, for the label windows: the layouts (ETIQUETAS with their ETIQUETA_CAMPOS),
// the print queue of a company and terminal (ETIQUETA_IMPRESSAO) and the products it is filled
// from. Every routine takes its connection; every value reaches SQL as a parameter. A change of
// several rows is one posting (all or nothing).
#include "TModeloEtiqueta.h"

#include "platform/db/Connection.h"

#include <QString>

#include <vector>

namespace zorv::db {
class Dataset;
} // namespace zorv::db

// How the queue is searched: by the queue row's code, the product's barcode, description or
// group (the three texts by their beginning, case ignored).
enum class TBuscaFila { bfCodigo, bfCodigoBarra, bfDescricao, bfGrupo };
// How the products are searched: not at all, by code, reference, barcode, description, group.
enum class TBuscaProduto { bpNenhuma, bpCodigo, bpReferencia, bpCodigoBarra, bpDescricao, bpGrupo };

struct TResumoModeloEtiqueta {
    int CODIGO = 0;
    QString DESCRICAO;
    QString TIPO_ETIQUETA;
};

class TEtiquetasDados {
public:
    TEtiquetasDados() = delete;

    // ---- layouts ----
    // Every layout (layouts belong to no company), by code.
    static std::vector<TResumoModeloEtiqueta> ListarModelos(zorv::db::Connection& AConexao);
    // A layout with its fields in their order. Throws zorv::InvalidOperation when it is gone.
    static TModeloEtiqueta CarregarModelo(zorv::db::Connection& AConexao, int ACodigo);
    // The first layout of the kind ("CAIXA"); nothing when there is none.
    static std::optional<TModeloEtiqueta> ModeloDoTipo(zorv::db::Connection& AConexao, const QString& ATipo);
    // Stores the layout and its fields in one posting: a new layout and new fields get their
    // codes (written back into AModelo only once committed), fields no longer in the layout are
    // deleted, each field's CAMPO follows its name. Throws zorv::InvalidOperation with the limit
    // message for more than six fields, or the database's error (nothing stored then).
    static void GravarModelo(zorv::db::Connection& AConexao, TModeloEtiqueta& AModelo, const QString& AUsuario);

    // ---- print queue ----
    // The queue of the company and terminal, searched (an empty text lists it all; a code that
    // is no number finds nothing), with the product's values.
    static std::vector<TItemFilaEtiqueta> CarregarFila(zorv::db::Connection& AConexao, int AEmpresa, const QString& ATerminal,
                                                       TBuscaFila AModo = TBuscaFila::bfCodigo, const QString& ATexto = {});
    // The same rows into a dataset, for the queue grid.
    static void AbrirFila(zorv::db::Dataset& ADataset, int AEmpresa, const QString& ATerminal, TBuscaFila AModo,
                          const QString& ATexto);
    // The rows a queue dataset holds, first to last.
    static std::vector<TItemFilaEtiqueta> ItensDaFila(const zorv::db::Dataset& ADataset);
    // Queues AQuantidade labels of each product of the company (one row of QTD 1 per label),
    // then clears the label marks of the company's products, in one posting. Returns the rows
    // queued. Throws zorv::ArgumentError with "Informe a quantidade" (below 1) or "Selecione
    // pelo menos um produto para adicionar" (none).
    static int AdicionarFila(zorv::db::Connection& AConexao, int AEmpresa, const QString& ATerminal,
                             const std::vector<int>& AProdutos, int AQuantidade);
    // The same for every product of the company marked for a label (ETQ "SIM"). Throws
    // zorv::ArgumentError with "Nenhum produto marcado para etiqueta." when none is.
    static int AdicionarMarcados(zorv::db::Connection& AConexao, int AEmpresa, const QString& ATerminal, int AQuantidade);
    // Empties the queue of the company and terminal; other queues stay.
    static void LimparFila(zorv::db::Connection& AConexao, int AEmpresa, const QString& ATerminal);

    // ---- products ----
    // The company's products for the product grid: CODIGO, DESCRICAO, REFERENCIA,
    // CODIGO_BARRA, UNIDADE, LOCAL_ESTOQUE, PRC_VENDA, ETQ, GRUPO_SL.
    static void AbrirProdutos(zorv::db::Dataset& ADataset, int AEmpresa, TBuscaProduto AModo, const QString& ATexto);
};
