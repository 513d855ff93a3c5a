#pragma once
// Box labels (shipping labels of an issued NF-e): the note's recipients from VIEW_ROMANEIO,
// the sender from the company's own row, and the label itself (the recipient block under
// "  DESTINATÁRIO:  " white on black, the note's number and the number of volumes, then the
// sender under "REMETENTE:") laid out on a label of any size, for the label printers and for
// the page path (preview, printers, PDF).
#include "platform/db/Connection.h"
#include "platform/devices/LabelPrinter.h"

#include <QString>

#include <optional>
#include <vector>

namespace zorv::db {
class Dataset;
} // namespace zorv::db

struct TDestinatarioCaixa {
    int NUMERO_NOTAFISCAL = 0;
    QString CLIENTE_NOME;
    QString CLIENTE_FONE;
    QString CLIENTE_ENDERECO;
    QString CLIENTE_BAIRRO;
    QString CLIENTE_NOMECIDADE;
    QString CLIENTE_UF;
    QString CLIENTE_CEP;
    std::optional<int> TRANSPORTADORA_VOLUME; // none when the note has no volume count
};

struct TRemetenteCaixa {
    QString EMP_NOME;
    QString EMP_ENDERECO;
    QString EMP_BAIRRO;
    QString EMP_CIDADE;
    QString EMP_UF;
    QString EMP_CEP;
    QString EMP_FONE;
};

class TEtiquetaCaixaDados {
public:
    TEtiquetaCaixaDados() = delete;

    // The notes of the company with that number, for the window's grid, with the recipient's
    // phone as "(11) 5555-1234" (CLIENTE_FONE_FORMATADO: the DDD in front when there is one,
    // "NÃO INFORMADO" without a phone) and the total as text (VLR_TOTAL_FORMATADO).
    static void AbrirNota(zorv::db::Dataset& ADataset, int AEmpresa, int ANumeroNota);
    // The recipients of the company's note (one label each).
    static std::vector<TDestinatarioCaixa> Destinatarios(zorv::db::Connection& AConexao, int AEmpresa, int ANumeroNota);
    // The sender: the company's name, address, district, city, state, CEP and phone from its
    // CONFIG_EMPRESAS row. Throws zorv::InvalidOperation when the company does not exist.
    static TRemetenteCaixa Remetente(zorv::db::Connection& AConexao, int AEmpresa);

    // The page path's label when no box label layout is set: 100 x 150 mm, one across.
    static zorv::devices::LabelFormat FormatoPadrao();
    // The label, scaled to the format's size; texts longer than the label is wide are cut.
    static zorv::devices::LabelContent Conteudo(const TDestinatarioCaixa& ADestinatario, const TRemetenteCaixa& ARemetente,
                                                const zorv::devices::LabelFormat& AFormato);
};
