#pragma once
// What the back office's lists of issued documents share (the NF-e list and the NFC-e
// maintenance list): the customer, period and search-column filters with their order, the items
// of a document and the customers offered in the customer filter. Every value typed reaches
// the database as a parameter; a search text is matched from the start of its column, an
// apostrophe being a letter like any other.
//
// The list's own statement names VENDAS as V and CAD_CLIENTES (joined on ID_CLIENTE) as C.
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

#include <utility>

// The search and sort column of a list.
enum class TColunaDocumento { Numero, Emissao, Saida, Cliente, Chave, Protocolo, Total };

struct TFiltroDocumento {
    int Cliente = 0; // 0: every customer
    QDate De, Ate; // EMISSAO; an invalid date (a partly typed one) sets no bound
    TColunaDocumento Coluna = TColunaDocumento::Numero;
    QString Busca; // from the start of the column; a number for Total
    bool Descendente = false;
};

// What a text in "Total" that is not a number does: the NFC-e list shows nothing, the NF-e list
// leaves the search out (the text is still being typed).
enum class TTotalInvalido { NadaListado, Ignorado };

// Appends " AND ..." for the customer, the period and the search column, then " ORDER BY" the
// column in the direction asked (the document's code last, so equal values keep one order).
// The "Saida" column also bounds DATA_ENTRADASAIDA by the period, whatever the search text.
// "Total" takes "1.234,5", "150,5" or "150.5" and lists the totals from that value up.
void AcrescentarFiltroDocumentos(QString& aSql, zorv::db::Params& aParametros, const TFiltroDocumento& aFiltro,
                                 TTotalInvalido aTotalInvalido);

// An item of a document, as the items tab shows it.
struct TItemDocumento {
    int Item = 0;
    QString CodigoBarra, Descricao, Und;
    zorv::Money Quantidade, Preco, Total;
};
// The items of the sale aVenda in their order; the product's description (the item's own when
// the product is gone).
QList<TItemDocumento> ItensDoDocumento(zorv::db::Connection& aConexao, int aVenda);

// The active customers as "NAME | CPF/CNPJ" (aSemDocumento when it has none), by code, or by
// name when aPorNome.
QList<std::pair<int, QString>> ClientesDoFiltro(zorv::db::Connection& aConexao, const QString& aSemDocumento, bool aPorNome);
