/*
 * Builds the company and terminal records from two macro field lists, so that one line of a list
 * yields the member and its initial value here, and its reading and resetting in the
 * implementation. A loader returns its records by value; from then on they are plain copies that
 * do not follow later changes in the table. The small predicates of each record answer from those
 * copies alone. The card-payment and scale records stand apart: they are written out by hand,
 * without a list, and carry their own initial values.
 */
#pragma once
// The company the user works in and the terminal the program runs on, as plain records every
// module reads: TDadosEmpresa (one CONFIG_EMPRESAS row) and TDadosTerminal (one
// CONFIG_TERMINAIS row), their loaders; besides them the scale settings and a card-payment
// record.
//
// The program keeps the chosen company and terminal in its session (foundation/TSessaoEmpresa);
// the rules take the records as arguments.
#include "platform/core/Money.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

namespace zorv::db {
// A forward declaration is enough because the loaders below take the connection by reference. Code
// that calls them needs the full definition from the database headers to have a connection to
// pass.
class Connection;
} // namespace zorv::db

// Field lists: F(kind, column, value after Limpar). Kinds: Str text, Int integer, Dbl
// floating point (the DOUBLE PRECISION columns), DtH date and time, Sim Boolean read from a
// "SIM"/"NAO" column, Blob bytes, Fixo a field without column.
#define ZORV_CAMPOS_TDADOSEMPRESA(F)                                                                                             \
    /* identity */                                                                                                               \
    F(Int, EMPRESA, 0)                                                                                                           \
    F(Str, RAZAO_SOCIAL, {})                                                                                                     \
    F(Str, NOME_FANTASIA, {})                                                                                                    \
    F(Str, CNPJ, {})                                                                                                             \
    F(Str, ATIVIDADE_CNAE, {})                                                                                                   \
    F(DtH, DATA_ABERTURA, {})                                                                                                    \
    F(Str, SITE, {})                                                                                                             \
    F(Str, EMAIL, {})                                                                                                            \
    F(Str, TELEFONE, {})                                                                                                         \
    F(Str, INSC_ESTADUAL, {})                                                                                                    \
    F(Str, INSC_MUNICIPAL, {})                                                                                                   \
    F(Int, REGIME_TRIB, 1)                                                                                                       \
    F(Str, EMP_CARNE_MSG, {})                                                                                                    \
    F(Str, TIPO, {})                                                                                                             \
    F(Str, GERA_REFORMA_TRIBUTARIA, QStringLiteral("NAO"))                                                                       \
    /* address */                                                                                                                \
    F(Str, END_CIDADE, {})                                                                                                       \
    F(Int, END_IDCIDADE, 0)                                                                                                      \
    F(Str, END_CEP, {})                                                                                                          \
    F(Str, END_UF, {})                                                                                                           \
    F(Int, END_IDUF, 0)                                                                                                          \
    F(Str, END_ENDERECO, {})                                                                                                     \
    F(Str, END_NUMERO, {})                                                                                                       \
    F(Str, END_COMPLEMENTO, {})                                                                                                  \
    F(Str, END_BAIRRO, {})                                                                                                       \
    F(Str, END_NOMEPAIS, QStringLiteral("BRASIL"))                                                                               \
    F(Int, END_IDPAIS, 1058)                                                                                                     \
    /* e-mail */                                                                                                                 \
    F(Str, EMAIL_POP3HOST, {})                                                                                                   \
    F(Int, EMAIL_POP3PORTA, 0)                                                                                                   \
    F(Str, EMAIL_SMTPHOST, {})                                                                                                   \
    F(Int, EMAIL_SMTPPORTA, 0)                                                                                                   \
    F(Str, EMAIL_USUARIO, {})                                                                                                    \
    F(Str, EMAIL_SENHA, {})                                                                                                      \
    F(Sim, EMAIL_SSLTSL, false)                                                                                                  \
    F(Str, EMAIL_NOME, {})                                                                                                       \
    F(Str, EMAIL_ENVIA_XML, QStringLiteral("NAO"))                                                                               \
    F(Str, EMAIL_NFE_ENVIA, QStringLiteral("NAO"))                                                                               \
    F(Str, EMAIL_ENVIA_XML_EMAIL, {})                                                                                            \
    /* NF-e */                                                                                                                   \
    F(Str, NFE_IMG_LOGO, {})                                                                                                     \
    F(Str, NFE_SSL_TIPO, {})                                                                                                     \
    F(Str, NFE_TSL_TIPO, QStringLiteral("LT_TLSv1_2"))                                                                           \
    F(Str, NFE_CERTIFICADO_LOCAL, {})                                                                                            \
    F(Str, NFE_CERTIFICADO_SENHA, {})                                                                                            \
    F(Str, NFE_CERTIFICADO_NUMSERIE, {})                                                                                         \
    F(Str, NFE_AMBIENTE, {})                                                                                                     \
    F(Str, NFE_FORMAEMISSAO, {})                                                                                                 \
    F(Str, NFE_TIPODANFE, {})                                                                                                    \
    F(Str, NFE_TIPOTRANSMISSAO, {})                                                                                              \
    F(Int, NFE_CFOP_DENTRO_ET, 0)                                                                                                \
    F(Int, NFE_CFOP_FORA_ET, 0)                                                                                                  \
    F(Int, NFE_MODELO, 0)                                                                                                        \
    F(Int, NFE_SERIE, 0)                                                                                                         \
    F(Int, NFE_SEQUENCIA, 0)                                                                                                     \
    F(Int, NFE_LOTE, 0)                                                                                                          \
    F(Int, NFE_FRETEPADRAO, 0)                                                                                                   \
    F(Int, NFE_VERSAONFE, 400)                                                                                                   \
    F(Str, NFE_CONTAB_CNPJ, {})                                                                                                  \
    F(Str, NFE_ULTNSU, {})                                                                                                       \
    F(Fixo, GeradorDANFE, {})                                                                                                    \
    F(Str, MFE_CHAVEACESSO, {})                                                                                                  \
    /* NFC-e */                                                                                                                  \
    F(Int, NFCE_SEQUENCIA, 0)                                                                                                    \
    F(Str, NFCE_IDCSC, {})                                                                                                       \
    F(Str, NFCE_CSC, {})                                                                                                         \
    F(Int, NFCE_CFOP, 0)                                                                                                         \
    F(Int, NFCE_QRCODE, 0)                                                                                                       \
    F(Int, NFCE_LOTE, 0)                                                                                                         \
    F(Str, NFCE_SERIE, QStringLiteral("1"))                                                                                      \
    F(Int, NFCE_CFOP_DENTRO_ET, 0)                                                                                               \
    F(Int, NFCE_CFOP_FORA_ET, 0)                                                                                                 \
    /* rules and defaults */                                                                                                     \
    F(Str, CONF_ESTOQUENEGATIVO, QStringLiteral("NAO"))                                                                          \
    F(Str, SATNFCE, {})                                                                                                          \
    F(Int, FK_CONTADOR, 0)                                                                                                       \
    F(Int, FK_CLIENTEPADRAO, 0)                                                                                                  \
    F(Int, FK_VENDPADRAO, 0)                                                                                                     \
    F(Int, FK_ADMINISTRADOR, 0)                                                                                                  \
    /* PIX */                                                                                                                    \
    F(Int, PIX_IDBANCO, 0)                                                                                                       \
    F(Str, PIX_CHAVE, {})                                                                                                        \
    F(Int, API_PIX_BANCO, 0)                                                                                                     \
    F(Int, API_PIX_AMBIENTE, 0)                                                                                                  \
    F(Str, CHAVE_PIX_BB, {})                                                                                                     \
    F(Int, API_PIX_TIPO_CHAVE_PIX, 0)                                                                                            \
    F(Str, USAAPIPIX_BB, QStringLiteral("NAO"))                                                                                  \
    F(Str, BASICTOKEN_BB, {})                                                                                                    \
    F(Str, APPKEY_BB, {})                                                                                                        \
    F(Str, CLIENTID_BB, {})                                                                                                      \
    F(Str, CLIENTSECRET_BB, {})                                                                                                  \
    F(Str, USAAPIPIX_MERCADOPAGO, QStringLiteral("NAO"))                                                                         \
    F(Str, ACCESSTOKEN_MERCADOPAGO, {})                                                                                          \
    /* finance */                                                                                                                \
    F(Str, FIN_PAG_COMISSAO, {})                                                                                                 \
    F(Int, PLA_CONTAS_COMISSAO, 0)                                                                                               \
    F(Int, PLA_CONTAS_VENDASPADRAO, 0)                                                                                           \
    F(Int, PLA_CONTAS_FORNECEDOR, 0)                                                                                             \
    F(Int, PLA_CONTAS_VENDACANCELADA, 0)                                                                                         \
    F(Int, PLA_CONTAS_RECEBJUROS, 0)                                                                                             \
    F(Int, PLA_CONTAS_RECEBEMULTA, 0)                                                                                            \
    F(Int, PLA_CONTAS_PGTOJUROS, 0)                                                                                              \
    F(Int, PLA_CONTAS_PGTOMULTA, 0)                                                                                              \
    F(Int, PLA_CONTAS_DESC_RECEBIDO, 0)                                                                                          \
    F(Int, PLA_CONTAS_DESC_CONCEDIDO, 0)                                                                                         \
    /* image */                                                                                                                  \
    F(Blob, IMG_LOGO, {})

// Each line must name a column of CONFIG_TERMINAIS exactly, because the name is turned into text
// for the lookup and a missing column makes the load throw. The third argument is an expression,
// evaluated anew for each record and each Limpar, so the two date fields get the moment of that
// call rather than a fixed one. Its commas must stand inside parentheses, as in QTime(0, 0), or
// the preprocessor would split the argument. Notes inside the list have to be block comments: a
// line comment would swallow the continued lines after it.
#define ZORV_CAMPOS_TDADOSTERMINAL(F)                                                                                            \
    /* identity */                                                                                                               \
    F(Str, IP, {})                                                                                                               \
    F(Str, NOME, {})                                                                                                             \
    F(Int, EMPRESA, 0)                                                                                                           \
    F(Str, VERSAO, QStringLiteral("NAO"))                                                                                        \
    F(Str, TIPO_BROWSER, {})                                                                                                     \
    F(Str, DT_VERSAO, {})                                                                                                        \
    F(DtH, DT_ULTIMA_ATUALIZACAO, QDateTime::currentDateTime())                                                                  \
    F(DtH, DATA_SISTEMA, QDateTime(QDate::currentDate(), QTime(0, 0)))                                                           \
    /* printer */                                                                                                                \
    F(Str, IMPRIME, QStringLiteral("NAO"))                                                                                       \
    F(Str, USAGAVETA, QStringLiteral("NAO"))                                                                                     \
    F(Str, FABIMPRESSORA, {})                                                                                                    \
    F(Str, MODELO, {})                                                                                                           \
    F(Str, PORTA, QStringLiteral("USB"))                                                                                         \
    F(Int, VELOCIDADE, 9600)                                                                                                     \
    F(Int, NVIAS, 1)                                                                                                             \
    F(Str, TIPOIMPRESSORA, QStringLiteral("NAO"))                                                                                \
    F(Str, IMPRIME_FECHAMENTO, QStringLiteral("NAO"))                                                                            \
    F(Str, DESTINO_IMPRESSAO, QStringLiteral("IMPRESSORA"))                                                                      \
    F(Str, ESC_POS_DIRETO, QStringLiteral("NAO"))                                                                                \
    F(Str, PAGINA_CODIGO, QStringLiteral("CP850"))                                                                               \
    F(Int, TAMANHO_FONTE, 12)                                                                                                    \
    F(Dbl, MARGEM_DIREITA, 0)                                                                                                    \
    F(Dbl, MARGEM_ESQUERDA, 0)                                                                                                   \
    F(Dbl, MARGEM_INFERIOR, 0)                                                                                                   \
    F(Dbl, MARGEM_SUPERIOR, 0)                                                                                                   \
    F(Int, LARGURA_BOBINA, 80)                                                                                                   \
    F(Str, IMPRIME_DUAS_LINHAS, QStringLiteral("NAO"))                                                                           \
    F(Str, ESPACO_ENTRE_LINHAS, QStringLiteral("NAO"))                                                                           \
    F(Str, LINHAS_ENTRE_CUPOM, QStringLiteral("NAO"))                                                                            \
    F(Str, SERIE, QStringLiteral("NAO"))                                                                                         \
    F(Int, NUMERACAO_INICIAL, 1)                                                                                                 \
    /* state */                                                                                                                  \
    F(Str, CONTINGENCIA, QStringLiteral("NAO"))                                                                                  \
    F(Str, LOGADO, QStringLiteral("NAO"))                                                                                        \
    F(Str, EH_CAIXA, QStringLiteral("NAO"))                                                                                      \
    F(Str, FLAG, QStringLiteral("NAO"))                                                                                          \
    /* scale */                                                                                                                  \
    F(Str, BALANCA_PORTA, QStringLiteral("NAO"))                                                                                 \
    F(Str, BALANCA_MARCA, QStringLiteral("NAO"))                                                                                 \
    F(Str, BALANCA_PARIDADE, QStringLiteral("NONE"))                                                                             \
    F(Str, BALANCA_STOPBITS, QStringLiteral("NAO"))                                                                              \
    F(Str, BALANCA_HANDSHAKING, QStringLiteral("NONE"))                                                                          \
    F(Str, BALANCA_VELOCIDADE, QStringLiteral("NAO"))                                                                            \
    F(Str, BALANCA_DATABITS, QStringLiteral("NAO"))                                                                              \
    /* tax defaults (stored only; nothing computes with them) */                                                                 \
    F(Dbl, VBCUFDEST, 0)                                                                                                         \
    F(Dbl, PFCPUFDEST, 0)                                                                                                        \
    F(Dbl, PICMSUFDEST, 0)                                                                                                       \
    F(Dbl, PICMSINTER, 0)                                                                                                        \
    F(Dbl, PICMSINTERPART, 0)                                                                                                    \
    F(Dbl, VFCPUFDEST, 0)                                                                                                        \
    F(Dbl, VICMSUFDEST, 0)                                                                                                       \
    F(Dbl, VICMSUFREMET, 0)                                                                                                      \
    F(Str, CALCULA_ST, QStringLiteral("NAO"))                                                                                    \
    F(Dbl, IVA_ST, 0)                                                                                                            \
    F(Dbl, ICMS_ST, 0)                                                                                                           \
    F(Dbl, BICMS_ST, 0)                                                                                                          \
    F(Dbl, VLR_ICMS_ST, 0)                                                                                                       \
    F(Dbl, BCICMS, 0)                                                                                                            \
    /* NFC-e and point of sale */                                                                                                \
    F(Str, NFCE_DANFE, QStringLiteral("ESCPOS"))                                                                                 \
    F(Str, MODELOESCPOS, {})                                                                                                     \
    F(Str, PORTAESCPOS, {})                                                                                                      \
    F(Str, ABRIRGAVETA, QStringLiteral("NAO"))                                                                                   \
    F(Str, PDVTIPOFISCAL, QStringLiteral("FISCAL"))                                                                              \
    F(Int, NFCE_CFOP, 5102)                                                                                                      \
    F(Int, NFCE_QRCODE, 1)                                                                                                       \
    F(Int, SAT_CFOP, 5102)                                                                                                       \
    F(Str, SATASSINATURA, {})                                                                                                    \
    F(Str, SATCODATIV, {})                                                                                                       \
    F(Str, SATDLL, {})                                                                                                           \
    F(Str, CREDIARIO, {})                                                                                                        \
    F(Str, TIPO_PDV, QStringLiteral("NORMAL"))

// These macros translate the kind of a list entry into the C++ type of its member. They are needed
// only while the two structs expand and are undefined after them, so they do not leak into the
// files that include this header. A new kind needs a line here, its #undef below and a ZORV_LER_
// macro where rows are read.
#define ZORV_TIPO_CAMPO_Str QString
// Text like Str, but a separate kind so that the row reader can skip it: such a field has no
// column, and looking one up would throw.
#define ZORV_TIPO_CAMPO_Fixo QString
#define ZORV_TIPO_CAMPO_Int int
// Binary floating point, used for the margins and tax defaults of the terminal list. Amounts of
// money elsewhere in this header use zorv::Money instead.
#define ZORV_TIPO_CAMPO_Dbl double
#define ZORV_TIPO_CAMPO_DtH QDateTime
// The member is a bool although the column holds text. The flags declared as Str, such as IMPRIME
// or EH_CAIXA, stay text and are compared with "SIM" by their readers, so the two sorts of flag
// are not interchangeable in code that uses them.
#define ZORV_TIPO_CAMPO_Sim bool
#define ZORV_TIPO_CAMPO_Blob QByteArray
// The kind is pasted onto ZORV_TIPO_CAMPO_ to find the type, so F(Int, NVIAS, 1) becomes "int
// NVIAS = 1;" and F(Str, IP, {}) becomes "QString IP = {};". The same third argument is what
// Limpar assigns, which keeps a new record and a cleared one in step. It must therefore be valid
// both as an initializer and on the right of an assignment.
#define ZORV_DECLARA_CAMPO(kind, name, padrao) ZORV_TIPO_CAMPO_##kind name = padrao;

// One CONFIG_EMPRESAS row. A new record holds the values of Limpar. GeradorDANFE has no
// column: loading sets it to "FORTESREPORT". EMAIL_SSLTSL is true when the column holds "SIM".
// NFE_CERTIFICADO_SENHA holds the cipher text as stored (TCriptografia::Descriptografar).
struct TDadosEmpresa {
    // Expands to one public member per list entry, in the order of the list. The members carry the
    // column names unchanged because the reader uses the same word for the member and for the
    // lookup; renaming a member means renaming the column. The values given in the list hold just
    // until a row is loaded: a loaded NULL does not bring them back.
    ZORV_CAMPOS_TDADOSEMPRESA(ZORV_DECLARA_CAMPO)

    void Limpar();
    // Goes by the company number alone, which is 0 in a new or cleared record. It says nothing
    // about whether the other fields were filled in.
    bool EstaPreenchido() const { return EMPRESA > 0; }
    // "street, number - complement - district - city/UF - CEP: cep", each part only when filled.
    QString EnderecoCompleto() const;
    // Gives the number exactly as stored, with no punctuation added or removed. Callers that go
    // through here rather than the field would follow a change of format made in this one place.
    QString TelefoneFormatado() const { return TELEFONE; }
    // NN.NNN.NNN/NNNN-NN when 14 characters remain without punctuation; else CNPJ as stored.
    QString CNPJFormatado() const;
    // Looks at the outgoing side: SMTP host, port and user. The POP3 fields play no part and
    // neither does the password, so true means there is enough to attempt a connection, not that
    // the server will accept it.
    bool EmailConfigurado() const;
    // Needs a certificate location, an environment and a series above zero. The certificate's
    // password and the NFCE_ fields are not looked at, and neither is whether the certificate can
    // actually be opened.
    bool NFeConfigurada() const;
    // Needs the key and a bank id above zero. The fields of the bank interfaces, such as
    // USAAPIPIX_BB or ACCESSTOKEN_MERCADOPAGO, are not considered, so true does not say that one
    // of them is switched on.
    bool PixConfigurado() const;
    // The company's negative-stock setting (CONF_ESTOQUENEGATIVO, "Permite venda com estoque
    // megativo"): a sale may leave a balance below zero exactly when it holds "SIM", whatever
    // its case and surrounding spaces. "NAO", an empty or NULL value and anything else refuse it,
    // as the unchecked box of the company's settings shows them; such a company also searches
    // only products with stock. Every rule reads the setting through here.
    bool PermiteEstoqueNegativo() const { return PermiteEstoqueNegativo(CONF_ESTOQUENEGATIVO); }
    // The same rule for code that holds just the setting's text and no whole record. The member
    // form above passes its own field here, so both give one answer for one text; a change of the
    // rule belongs in this function.
    static bool PermiteEstoqueNegativo(const QString& aConfEstoqueNegativo);
};

// One CONFIG_TERMINAIS row. A record not loaded from a row holds the values of Limpar; a
// loaded one takes every field from its column (NULL gives an empty text or 0).
struct TDadosTerminal {
    // The initial values describe a terminal that has not been set up: nothing is printed, no
    // drawer, no scale, not a cash terminal. Most flags start as the text "NAO" rather than empty.
    // Two initial values depend on the clock, so two new records made at different moments can
    // differ in DT_ULTIMA_ATUALIZACAO, and comparing records field by field must allow for that.
    ZORV_CAMPOS_TDADOSTERMINAL(ZORV_DECLARA_CAMPO)

    void Limpar();
    // Goes by the name, where the company record goes by its number. EMPRESA is not consulted, so
    // a record with a company but no name counts as empty.
    bool EstaPreenchido() const { return !NOME.isEmpty(); }
    // The text must be exactly "SIM": "sim" or "SIM " gives false, and so does the empty text a
    // NULL leaves. This differs from DanfceFormatoA4 below, which ignores case and surrounding
    // spaces.
    bool EhCaixa() const { return EH_CAIXA == u"SIM"; }
    // Answers from the record as it was loaded. A change of LOGADO in the table afterwards is seen
    // only by loading the terminal again.
    bool EstaLogado() const { return LOGADO == u"SIM"; }
    // Reads the general switch alone. IMPRIME_FECHAMENTO, ESC_POS_DIRETO and DESTINO_IMPRESSAO are
    // separate settings that this answer does not take into account.
    bool ImprimeDocumento() const { return IMPRIME == u"SIM"; }
    // Either field holding "NAO" is enough to switch the scale off: a port of "COM1" with the
    // brand "NAO" gives false, and "COM1" with a brand gives true. Both fields start as "NAO", so
    // a new record uses no scale. The remaining BALANCA_ fields are not checked here.
    bool UsaBalanca() const { return BALANCA_PORTA != u"NAO" && BALANCA_MARCA != u"NAO"; }
    // How the NFC-e is printed: "TELA" ("Tela (Formato A4)") the A4/PDF DANFCe; "PDV"
    // ("Bobina (40 Colunas)") and any other value the receipt printer's ESC/POS DANFCe.
    bool DanfceFormatoA4() const { return NFCE_DANFE.trimmed().compare(u"TELA", Qt::CaseInsensitive) == 0; }
    // "NOME (IP) - TIPO_PDV", then " [CAIXA]" for a cash terminal.
    QString DescricaoCompleta() const;
    // "Impressora: FAB MODELO - Porta: PORTA - Bobina: 80mm".
    QString ConfiguracaoImpressao() const;
};

#undef ZORV_DECLARA_CAMPO
#undef ZORV_TIPO_CAMPO_Str
#undef ZORV_TIPO_CAMPO_Fixo
#undef ZORV_TIPO_CAMPO_Int
#undef ZORV_TIPO_CAMPO_Dbl
#undef ZORV_TIPO_CAMPO_DtH
#undef ZORV_TIPO_CAMPO_Sim
#undef ZORV_TIPO_CAMPO_Blob

// Card brands and payment forms of the fiscal documents (tBand and tPag codes in order).
enum class TBandeiraCartao {
    // Values count from 0 in the order written, while the fiscal codes begin at 01. The number of
    // an enumerator is therefore not its tBand code: bcVisa is 0 here and 01 in the document. A
    // conversion has to map the two, and inserting an entry in the middle shifts the value of each
    // one after it.
    bcVisa,
    bcMasterCard,
    bcAmericanExpress,
    bcSorocred,
    bcDinersClub,
    bcElo,
    bcHipercard,
    bcAura,
    bcCabal,
    // Has the value 9 here but the code 99 in the fiscal table, so adding 1 to the value works up
    // to bcCabal and fails for this entry. It is also the initial brand of a card payment, which
    // means that a brand nobody set looks the same as one set to "other".
    bcOutros
};
// The order follows the tPag codes, but those codes have gaps and the enumerators do not, so
// convert by an explicit mapping and never by a cast or a fixed offset.
enum class TFormaPagamento {
    // Value 0, code 01. Because this is the zero value, a variable of this type that is
    // value-initialized means cash; the card record avoids that by naming fpOutro as its initial
    // value.
    fpDinheiro,
    fpCheque,
    fpCartaoCredito,
    fpCartaoDebito,
    // The last entry for which the code is simply the value plus 1: value 4, code 05.
    fpCreditoLoja,
    // The first gap: value 5 here, code 10 in the document. The four voucher entries from here to
    // fpValeCombustivel have the codes 10 to 13.
    fpValeAlimentacao,
    fpValeRefeicao,
    fpValePresente,
    fpValeCombustivel,
    // The second gap: value 9 here, code 15, since code 14 has no enumerator. From here to
    // fpProgramaFidelidade the codes run from 15 to 19 without a break.
    fpBoletoBancario,
    fpDepositoBancario,
    // The instant payment form, code 17, under which PIX is reported in the fiscal documents.
    fpPagamentoInstantaneo,
    fpTransfBancario,
    fpProgramaFidelidade,
    // Code 90, for documents that carry no payment. It is not the same as "not set": a card record
    // whose form nobody assigned holds fpOutro.
    fpSemPagamento,
    // Code 99 in the document, value 15 here. It is the initial value of the three payment-form
    // members of TCartaoPagamento.
    fpOutro
};

// The data of one card payment, with its debit and credit parts.
struct TCartaoPagamento {
    // The ids start at 0, which stands for "not assigned yet". They are plain numbers: nothing in
    // this record checks that a sale, register or operator with that id exists.
    int IDVenda = 0;
    int IDCaixa = 0;
    int IDOperador = 0;
    // Null until assigned, so test isValid before formatting it. The type can carry a time of its
    // own, and Hora below holds one separately; nothing here keeps the two equal, so code that
    // sets one must see to the other.
    QDateTime Data;
    QTime Hora;
    // The brand is described by four members: this id, the name, the enumerator and the CNPJ. They
    // are independent of one another in this record, so whoever changes the brand must set all
    // four or they will contradict each other.
    int IDBandeiraCartao = 0;
    QString BandeiraNome;
    TBandeiraCartao BandeiraCartao = TBandeiraCartao::bcOutros;
    QString BandeiraCNPJ;
    QString TipoPagto;
    // Starts at zero. No rule in this record ties it to DebitoValor and CreditoValor below; the
    // code that fills the record is responsible for making the parts and the whole agree.
    zorv::Money ValorTransacao;
    // A flag kept as text and initially empty, like EnviadaServidor, TEF, POS and Conferido below.
    // Code that tests one has to reckon with the empty text besides the values it expects.
    QString Enviado;
    // Text rather than a number, so leading zeros are kept: "000123" stays as it is. The same goes
    // for the authorisation and for the copies in the debit and credit parts.
    QString Documento_NSU;
    QString CodigoCartao;
    QString Autorizacao;
    QString DebitoCredito;
    // Starts as fpOutro instead of a card form, so a caller that needs credit or debit in the
    // fiscal document must set it explicitly. It does not follow from DebitoCredito, which is a
    // separate text.
    TFormaPagamento FormaPagamento = TFormaPagamento::fpOutro;
    QString EnviadaServidor;
    QString TEF;
    QString POS;
    QString Conferido;
    // From here on comes the debit part, with its own brand, amount, document and authorisation,
    // so that one record can describe a debit and a credit payment side by side. The general
    // members above are not filled from it.
    int DebitoIDBandeiraCartao = 0;
    zorv::Money DebitoValor;
    QString DebitoBandeiraNome;
    // Starts as bcOutros like the general brand, and is not derived from DebitoIDBandeiraCartao or
    // the name. A zero DebitoValor, not this member, is the sign that the debit part is unused in
    // a new record.
    TBandeiraCartao DebitoBandeiraCartao = TBandeiraCartao::bcOutros;
    QString DebitoBandeiraCNPJ;
    QString DebitoDocumento_NSU;
    TFormaPagamento DebitoFormaPagamento = TFormaPagamento::fpOutro;
    QString DebitoAutorizacao;
    // The credit part mirrors the debit part member for member, though in a slightly different
    // order: here the amount comes before the brand id. Initializing the record by position would
    // therefore be easy to get wrong; assign by name.
    zorv::Money CreditoValor;
    int CreditoIDBandeiraCartao = 0;
    QString CreditoBandeiraNome;
    TBandeiraCartao CreditoBandeiraCartao = TBandeiraCartao::bcOutros;
    QString CreditoBandeiraCNPJ;
    QString CreditoDocumento_NSU;
    TFormaPagamento CreditoFormaPagamento = TFormaPagamento::fpOutro;
    QString CreditoAutorizacao;

    // Replaces the whole record with a new one, so a member added later is cleared as well,
    // provided it has an initial value of its own or a type with a defined empty state. The ids
    // return to 0, the texts to empty, and the brands and payment forms to their "other" entries.
    void LimparCampos() { *this = TCartaoPagamento(); }
};

// The scale settings of the device file's BALANCA section (TInfFile::GetConfigBalanca).
struct TParametrosBalanca {
    // The initial values of this struct are those of a record nobody has filled. Model and port
    // are plain text here, not enumerators, so a misspelt model is not caught by the compiler.
    QString FBalancaModelo = QStringLiteral("balNenhum");
    QString FBalancaPorta = QStringLiteral("COM1");
    int FBalancaTimeOut = 2000;
    // A number here, whereas BALANCA_VELOCIDADE of the terminal record is text that may hold
    // "NAO". Moving a value from one to the other needs a conversion that handles that case.
    int FBalancaVelocidade = 4800;
    QString FBalancaMascara = QStringLiteral("2CCCC0TTTTTTDV");
};

// The record of the CONFIG_EMPRESAS row of the company; throws "Empresa não encontrada!"
// when there is none, and names a column the table lacks.
TDadosEmpresa CarregarDadosEmpresa(zorv::db::Connection& AConexao, int AEmpresaID);
// The company's CONFIG_TERMINAIS rows by NOME; throws on failure.
std::vector<TDadosTerminal> CarregarTerminais(zorv::db::Connection& AConexao, int AEmpresaID);
