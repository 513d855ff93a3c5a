/*
 * Keeps the FIN_CTAPAGAR rows of an entry note tied to the supplier row of the note's person, and
 * decides when they may be re-assigned, deleted, cancelled or paid. The methods that change
 * payables open a TransactionGuard, lock the rows first, judge what the locked rows hold and only
 * then write and commit, so a refusal thrown midway leaves before the commit. The Recusa methods
 * only read, and answer with a message or an empty text. People are compared through MesmaPessoa,
 * which rests on Documento, while the questions about payment in Excluir and RecusaCancelamento go
 * through ParcelaPaga. The fragments kAbertas and kNaoCanceladas settle which rows a statement
 * touches.
 */
#include "domain/TContasPagarNFe.h"

#include "domain/TClienteRecord.h"
#include "domain/TErrosDominio.h"

#include "platform/core/Cnpj.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <QDateTime>

#include <algorithm>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::Value;

namespace {

// Blank text, spaces alone included, becomes an empty Value, so the INSERT in Credor does not
// store blanks as if they were data; other text is stored trimmed.
Value textoOuNulo(const Value& v)
{
    const QString t = v.toString().trimmed();
    return t.isEmpty() ? Value() : Value(t);
}

// Both tests are needed: a row with R$ 10,00 paid out of R$ 100,00 may still read 'NAO', and only
// the VALOR_PAGO test keeps it out. A null QUITADO counts as 'NAO' and a null VALOR_PAGO as 0.
const QString kAbertas = QStringLiteral("TRIM(COALESCE(QUITADO, 'NAO')) = 'NAO' AND COALESCE(VALOR_PAGO, 0) = 0");
// The spelling 'CENCELADO' is the one CancelarAbertas stores, so the two must stay alike. Without
// the COALESCE a null QUITADO would make the comparison unknown and the row would vanish from each
// statement that uses this.
const QString kNaoCanceladas = QStringLiteral("TRIM(COALESCE(QUITADO, 'NAO')) <> 'CENCELADO'");

// The supplier rows holding the document aDocumento (TContasPagarNFe::Documento), in code
// order. The stored text holds its characters in that order with any mask between them: the
// LIKE finds the candidates, Documento decides.
std::vector<int> fornecedoresDoDocumento(Connection& c, const QString& aDocumento)
{
    // For "123" the pattern is "%1%2%3%": it finds "1.2-3" but also "91823", which the comparison
    // with Documento then drops. aDocumento must not be empty: the pattern would be "%" and the
    // supplier rows without a digit, such as "ISENTO", would pass as one person. Credor tests for
    // this before it calls.
    QString padrao = QStringLiteral("%");
    for (const QChar ch : aDocumento) padrao += ch + QStringLiteral("%");
    std::vector<int> r;
    Query q(
        c,
        QStringLiteral(
            "SELECT CODIGO, CPF_CNPJ FROM CAD_FORNECEDOR WHERE UPPER(CPF_CNPJ) LIKE CAST(:P AS VARCHAR(100)) ORDER BY CODIGO"));
    q.bind(QStringLiteral("P"), padrao).open();
    while (q.next())
        if (TContasPagarNFe::Documento(q.value(1).toString()) == aDocumento) r.push_back(q.value(0).toInt());
    return r;
}

// A person as the payables name him: his document as stored and, for a supplier row, the
// customer it was written for.
struct Pessoa {
    QString nome, documento;
    // For a customer this is his own code; for a supplier row it is ID_CLIENTE, 0 when there is
    // none. MesmaPessoa falls back on it when the customer has no document.
    int cliente = 0;
    // For messages only: a person with neither value reads "sem nome (sem CPF/CNPJ)". Both texts
    // go into one arg call, so a "%2" inside a name is not taken for a placeholder.
    QString descricao() const
    {
        return QStringLiteral("%1 (%2)").arg(nome.isEmpty() ? QStringLiteral("sem nome") : nome,
                                             documento.isEmpty() ? QStringLiteral("sem CPF/CNPJ") : documento);
    }
};

// Raises nothing for a customer that is missing: the name and document stay empty and the code is
// kept as given.
Pessoa cliente(Connection& c, int aCliente)
{
    Pessoa p;
    p.cliente = aCliente;
    if (aCliente <= 0) return p;
    Query q(c,
            QStringLiteral("SELECT TRIM(COALESCE(NOME, '')), TRIM(COALESCE(CPF_CNPJ, '')) FROM CAD_CLIENTES WHERE CODIGO = :C"));
    q.bind(QStringLiteral("C"), aCliente).open();
    if (q.next()) {
        p.nome = q.value(0).toString();
        p.documento = q.value(1).toString();
    }
    return p;
}

// A supplier code that is not found gives an empty document and customer 0, which MesmaPessoa
// matches to nobody. A payable without a supplier therefore counts as owed to someone else.
Pessoa fornecedor(Connection& c, int aFornecedor)
{
    Pessoa p;
    Query q(c, QStringLiteral("SELECT TRIM(COALESCE(NOME, '')), TRIM(COALESCE(CPF_CNPJ, '')), COALESCE(ID_CLIENTE, 0) FROM "
                              "CAD_FORNECEDOR WHERE CODIGO = :F"));
    q.bind(QStringLiteral("F"), aFornecedor).open();
    if (q.next()) {
        p.nome = q.value(0).toString();
        p.documento = q.value(1).toString();
        p.cliente = q.value(2).toInt();
    }
    return p;
}

bool credorDe(const Pessoa& aFornecedor, const Pessoa& aCliente)
{
    return TContasPagarNFe::MesmaPessoa(aFornecedor.documento, aFornecedor.cliente, aCliente.documento, aCliente.cliente);
}

} // namespace

QString TContasPagarNFe::Documento(const QString& aCpfCnpj)
{
    // An alphanumeric CNPJ: twelve characters 0-9/A-Z, then its two check digits.
    const QString cnpj = zorv::cnpj::strip(aCpfCnpj);
    // The letter test sends a purely numeric CNPJ to the loop below, which gives its 14 digits
    // anyway. A stripped text such as 12ABC34501DE35 has 14 characters, ends in two digits and
    // holds letters, so it is returned whole. A text with letters that fails the length or the
    // final digits is reduced to its digits.
    if (cnpj.size() == 14 && cnpj.at(12).isDigit() && cnpj.at(13).isDigit()
        && std::any_of(cnpj.begin(), cnpj.end(), [](QChar ch) { return ch.isLetter(); }))
        return cnpj;
    // Neither length nor check digits are tested, so a mistyped document still counts as one and
    // is compared as it stands. The range '0' to '9' leaves out digits of other scripts, which
    // isDigit would accept.
    QString digitos;
    for (const QChar ch : aCpfCnpj)
        if (ch >= u'0' && ch <= u'9') digitos += ch;
    return digitos;
}

bool TContasPagarNFe::MesmaPessoa(const QString& aDocumentoFornecedor, int aClienteDoFornecedor, const QString& aDocumentoCliente,
                                  int aCliente)
{
    const QString documento = Documento(aDocumentoCliente);
    // Once the customer has a document it alone decides: a supplier row written for customer 7 but
    // holding another document, or none, is not customer 7.
    if (!documento.isEmpty()) return Documento(aDocumentoFornecedor) == documento;
    // The test above 0 keeps "no customer" from matching the supplier rows that have no
    // ID_CLIENTE, since both sides would be 0.
    return aCliente > 0 && aClienteDoFornecedor == aCliente;
}

int TContasPagarNFe::Credor(Connection& aConexao, int aCliente)
{
    zorv::db::TransactionGuard posting(aConexao);
    std::vector<Value> c;
    // The row is copied whole and replaced on a retry. The positions read further down follow this
    // SELECT (2 is CPF_CNPJ, 3 INSC_ESTADUAL, 4 RG_IE), so a column added in the middle shifts
    // them all.
    zorv::db::retryOnUpdateConflict([&] {
        Query q(aConexao, QStringLiteral("SELECT NOME, TIPO, CPF_CNPJ, INSC_ESTADUAL, RG_IE, FONE, CELULAR, EMAIL, END_CEP, "
                                         "END_ENDERECO, END_NUMERO, END_COMPLEMENTO, END_BAIRRO, END_IDCIDADE, END_CIDADE, "
                                         "END_IDUF, END_UF FROM CAD_CLIENTES WHERE CODIGO = :C WITH LOCK"));
        q.bind(QStringLiteral("C"), aCliente).open();
        if (!q.next()) throw TErroValorInvalido(QStringLiteral("Cliente %1 não encontrado.").arg(aCliente));
        c = q.row();
    });
    const QString documento = Documento(c[2].toString());
    // The person's own row: the one of his document, or, without a document, the one written
    // for him.
    int existente = 0;
    if (!documento.isEmpty()) {
        const std::vector<int> achados = fornecedoresDoDocumento(aConexao, documento);
        if (!achados.empty()) existente = achados.front();
    } else {
        existente = aConexao
                        .scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM CAD_FORNECEDOR WHERE ID_CLIENTE = :C ORDER BY CODIGO"),
                                {{QStringLiteral("C"), aCliente}})
                        .toInt();
    }
    if (existente > 0) {
        posting.commit();
        return existente;
    }
    const QString ie = c[3].toString().trimmed();
    // TIPO becomes 'J' when the customer reads JURIDICA or his document has 14 characters, so a
    // 14-digit document prevails over a customer marked otherwise; an 11-digit CPF without that
    // mark gives 'F'. RG_IE takes the state registration, or the customer's RG_IE when that is
    // blank. The document is stored with the mask it was typed with, which the search in
    // fornecedoresDoDocumento allows for. ID_CLIENTE is written in either case, because the
    // look-up without a document depends on it.
    const int fornecedor =
        aConexao
            .scalar(QStringLiteral("INSERT INTO CAD_FORNECEDOR (DATA_CADASTRO, NOME, TIPO, ATIVO, CPF_CNPJ, RG_IE, FONE, "
                                   "CELULAR, EMAIL, END_CEP, END_ENDERECO, END_NUMERO, END_COMPLEMENTO, END_BAIRRO, "
                                   "END_IDCIDADE, END_CIDADE, END_IDUF, END_UF, ID_CLIENTE) VALUES (CURRENT_DATE, :NOME, :TIPO, "
                                   "'SIM', :DOC, :IE, :FONE, :CELULAR, :EMAIL, :CEP, :LGR, :NRO, :CPL, :BAIRRO, :IDCIDADE, "
                                   ":CIDADE, :IDUF, :UF, :CLIENTE) RETURNING CODIGO"),
                    {{QStringLiteral("NOME"), c[0].toString().trimmed().toUpper()},
                     {QStringLiteral("TIPO"), c[1].toString().trimmed().toUpper() == u"JURIDICA" || documento.size() == 14
                                                  ? QStringLiteral("J")
                                                  : QStringLiteral("F")},
                     {QStringLiteral("DOC"), textoOuNulo(c[2])},
                     {QStringLiteral("IE"), textoOuNulo(ie.isEmpty() ? c[4] : c[3])},
                     {QStringLiteral("FONE"), textoOuNulo(c[5])},
                     {QStringLiteral("CELULAR"), textoOuNulo(c[6])},
                     {QStringLiteral("EMAIL"), textoOuNulo(c[7])},
                     {QStringLiteral("CEP"), textoOuNulo(c[8])},
                     {QStringLiteral("LGR"), textoOuNulo(c[9])},
                     {QStringLiteral("NRO"), textoOuNulo(c[10])},
                     {QStringLiteral("CPL"), textoOuNulo(c[11])},
                     {QStringLiteral("BAIRRO"), textoOuNulo(c[12])},
                     {QStringLiteral("IDCIDADE"), c[13]},
                     {QStringLiteral("CIDADE"), textoOuNulo(c[14])},
                     {QStringLiteral("IDUF"), c[15]},
                     {QStringLiteral("UF"), textoOuNulo(c[16])},
                     {QStringLiteral("CLIENTE"), aCliente}})
            .toInt();
    posting.commit();
    return fornecedor;
}

// The order of the tests matters. Whether a payable is owed to another person is asked before
// whether one was paid, so saving a note again with the same person passes even after a payment.
void TContasPagarNFe::MudarCredor(Connection& aConexao, int aEmpresa, int aVenda, int aCliente)
{
    if (aVenda <= 0) return;
    const QString titulo = QStringLiteral("Contas a Pagar");
    zorv::db::TransactionGuard posting(aConexao);
    struct Conta {
        int codigo = 0, fornecedor = 0;
        QString documento;
        Money pago;
        bool quitada = false;
    };
    std::vector<Conta> contas;
    // Their locks first: a payment being written is waited for and then seen.
    zorv::db::retryOnUpdateConflict([&] {
        // An attempt that ended in a conflict may already have added rows; without the clear they
        // would be listed twice.
        contas.clear();
        Query q(aConexao, QStringLiteral("SELECT CODIGO, COALESCE(FORNECEDOR, 0), TRIM(COALESCE(DOCUMENTO, '')), "
                                         "COALESCE(VALOR_PAGO, 0), TRIM(COALESCE(QUITADO, 'NAO')) FROM FIN_CTAPAGAR WHERE "
                                         "EMPRESA = :E AND ID_VENDA = :V AND %1 ORDER BY CODIGO WITH LOCK")
                              .arg(kNaoCanceladas));
        q.bind(QStringLiteral("E"), aEmpresa).bind(QStringLiteral("V"), aVenda).open();
        while (q.next())
            contas.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toMoney(),
                              q.value(4).toString() == u"SIM"});
    });
    // A negative code becomes 0 and gives a person who matches no supplier row, so a note with
    // payables goes on to the refusals below, while a note without any leaves at the next test.
    const Pessoa novo = cliente(aConexao, std::max(aCliente, 0));
    const auto deOutro = [&](const Conta& conta) { return !credorDe(fornecedor(aConexao, conta.fornecedor), novo); };
    if (std::none_of(contas.begin(), contas.end(), deOutro)) {
        posting.commit();
        return;
    }
    // Each payable is tested, not only those owed to another: a paid one already owed to the new
    // person still refuses the change, since the UPDATE below would touch it too.
    for (const Conta& conta : contas)
        if (conta.pago > Money() || conta.quitada)
            throw TErroValorInvalido(
                QStringLiteral("A parcela %1 desta NF-e de entrada já foi paga (R$ %2) a %3: a pessoa da nota não pode ser "
                               "trocada.\r\nEstorne antes o pagamento em Contas a Pagar. Nada foi alterado.")
                    .arg(conta.documento.isEmpty() ? QString::number(conta.codigo) : conta.documento, conta.pago.format(2),
                         fornecedor(aConexao, conta.fornecedor).descricao()),
                titulo);
    // Asked before Credor, so that no supplier row is written for a default consumer.
    if (TClienteRecord::SemCliente(aConexao, aCliente))
        throw TErroValorInvalido(
            QStringLiteral("Esta NF-e de entrada tem parcelas a pagar à pessoa da nota: troque-a por outra pessoa identificada, "
                           "nunca por nenhuma nem pelo consumidor padrão.\r\nPara tirar a pessoa, exclua antes as parcelas na "
                           "aba de pagamento. Nada foi alterado."),
            titulo);
    const int credor = Credor(aConexao, aCliente);
    // The WHERE is that of the locking SELECT, so the rows changed are those just tested. Rows
    // already owed to him are written again with the same supplier.
    aConexao.execute(QStringLiteral("UPDATE FIN_CTAPAGAR SET FORNECEDOR = :F, DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                                    "WHERE EMPRESA = :E AND ID_VENDA = :V AND %1")
                         .arg(kNaoCanceladas),
                     {{QStringLiteral("F"), credor}, {QStringLiteral("E"), aEmpresa}, {QStringLiteral("V"), aVenda}});
    posting.commit();
}

// Reads without locks and names only the first offending payable in code order. A note without
// payables passes; a sale without a customer reads as customer 0, so its first payable is refused.
QString TContasPagarNFe::RecusaCredor(Connection& aConexao, int aEmpresa, int aVenda)
{
    if (aVenda <= 0) return {};
    const Pessoa pessoa =
        cliente(aConexao, aConexao
                              .scalar(QStringLiteral("SELECT COALESCE(ID_CLIENTE, 0) FROM VENDAS WHERE CODIGO = :V"),
                                      {{QStringLiteral("V"), aVenda}})
                              .toInt());
    Query q(aConexao, QStringLiteral("SELECT CODIGO, TRIM(COALESCE(DOCUMENTO, '')), COALESCE(FORNECEDOR, 0) FROM FIN_CTAPAGAR "
                                     "WHERE EMPRESA = :E AND ID_VENDA = :V AND %1 ORDER BY CODIGO")
                          .arg(kNaoCanceladas));
    q.bind(QStringLiteral("E"), aEmpresa).bind(QStringLiteral("V"), aVenda).open();
    while (q.next()) {
        const Pessoa credor = fornecedor(aConexao, q.value(2).toInt());
        if (credorDe(credor, pessoa)) continue;
        return QStringLiteral("A parcela %1 desta NF-e de entrada é devida a %2, e a pessoa da nota é %3: o valor seria "
                              "pago a outra pessoa.\r\nGrave a nota novamente (as parcelas passam à pessoa da nota) ou "
                              "exclua as parcelas e gere-as de novo.")
            .arg(q.value(1).toString().isEmpty() ? QString::number(q.value(0).toInt()) : q.value(1).toString(),
                 credor.descricao(), pessoa.descricao());
    }
    return {};
}

// Contar and Somar must keep the same filters, so that the number and the sum speak of the same
// instalments.
int TContasPagarNFe::Contar(Connection& aConexao, int aEmpresa, int aVenda)
{
    if (aVenda <= 0) return 0;
    return aConexao
        .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND ID_VENDA = :V AND %1 AND %2")
                    .arg(kNaoCanceladas, TMovimentosFinanceiros::SqlParcelaPropria()),
                {{QStringLiteral("E"), aEmpresa}, {QStringLiteral("V"), aVenda}})
        .toInt();
}

// SUM over no rows is null in SQL; the COALESCE turns it into 0. What is added is the face value
// VALOR, whatever was already paid.
Money TContasPagarNFe::Somar(Connection& aConexao, int aEmpresa, int aVenda)
{
    if (aVenda <= 0) return {};
    return aConexao
        .scalar(QStringLiteral("SELECT COALESCE(SUM(VALOR), 0) FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND ID_VENDA = :V AND %1 "
                               "AND %2")
                    .arg(kNaoCanceladas, TMovimentosFinanceiros::SqlParcelaPropria()),
                {{QStringLiteral("E"), aEmpresa}, {QStringLiteral("V"), aVenda}})
        .toMoney();
}

// SqlParcelaPropria is left out here, so balances of partial payments are examined and locked
// along with the instalments.
std::optional<TMovimentosFinanceiros::TParcelaPaga> TContasPagarNFe::ParcelaPaga(Connection& aConexao, int aEmpresa, int aVenda,
                                                                                 bool aBloquear)
{
    if (aVenda <= 0) return std::nullopt;
    const QString sql = QStringLiteral("SELECT CODIGO, TRIM(COALESCE(DOCUMENTO, '')), COALESCE(VALOR_PAGO, 0), "
                                       "TRIM(COALESCE(QUITADO, 'NAO')) FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND ID_VENDA = :V "
                                       "AND %1 ORDER BY CODIGO")
                            .arg(kNaoCanceladas)
                        + (aBloquear ? QStringLiteral(" WITH LOCK") : QString());
    return zorv::db::retryOnUpdateConflict([&]() -> std::optional<TMovimentosFinanceiros::TParcelaPaga> {
        Query q(aConexao, sql);
        q.bind(QStringLiteral("E"), aEmpresa).bind(QStringLiteral("V"), aVenda).open();
        std::optional<TMovimentosFinanceiros::TParcelaPaga> paga;
        // The loop goes on after the first paid row is found, so that with WITH LOCK each of the
        // note's rows is fetched and locked, not just those up to it. A row marked 'SIM' counts as
        // paid even with VALOR_PAGO 0.
        while (q.next())
            if (!paga && (q.value(2).toMoney() > Money() || q.value(3).toString() == u"SIM"))
                paga = TMovimentosFinanceiros::TParcelaPaga{q.value(0).toInt(), q.value(1).toString(), q.value(2).toMoney()};
        return paga;
    });
}

int TContasPagarNFe::Excluir(Connection& aConexao, int aEmpresa, int aVenda)
{
    if (aVenda <= 0) return 0;
    // The posting must be open before ParcelaPaga locks the rows: the locks then last until the
    // DELETE is committed, and no payment can slip in between the test and the deletion.
    zorv::db::TransactionGuard posting(aConexao);
    if (const auto paga = ParcelaPaga(aConexao, aEmpresa, aVenda, true))
        throw TErroValorInvalido(
            QStringLiteral("A parcela %1 já foi paga (R$ %2) e não pode ser excluída.\r\nEstorne antes o pagamento em Contas a "
                           "Pagar.")
                .arg(paga->Documento.isEmpty() ? QString::number(paga->Codigo) : paga->Documento, paga->ValorPago.format(2)));
    // The number returned may be above that of Contar, because balances of partial payments are
    // deleted too.
    const int n = int(aConexao.execute(
        QStringLiteral("DELETE FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND ID_VENDA = :V AND %1").arg(kNaoCanceladas),
        {{QStringLiteral("E"), aEmpresa}, {QStringLiteral("V"), aVenda}}));
    posting.commit();
    return n;
}

int TContasPagarNFe::CancelarAbertas(Connection& aConexao, int aEmpresa, int aVenda)
{
    if (aVenda <= 0) return 0;
    zorv::db::TransactionGuard posting(aConexao);
    // Their locks first: a payment being written is waited for, and a payment committed
    // meanwhile keeps its row as it is.
    ParcelaPaga(aConexao, aEmpresa, aVenda, true);
    // The answer of ParcelaPaga is not needed, since kAbertas itself leaves paid rows out: of
    // three instalments with R$ 50,00 paid on one, two are cancelled and 2 is returned. Rows
    // cancelled earlier no longer read 'NAO', so a second call returns 0 and does not add the text
    // to OBSERVACAO again.
    const int n = int(aConexao.execute(
        QStringLiteral("UPDATE FIN_CTAPAGAR SET QUITADO = 'CENCELADO', VALOR_SALDO = 0, OBSERVACAO = COALESCE(OBSERVACAO, '') "
                       "|| :OBS, DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE EMPRESA = :E AND ID_VENDA = :V AND %1")
            .arg(kAbertas),
        {{QStringLiteral("OBS"), QStringLiteral(" - NF-E %1 CANCELADA EM %2")
                                     .arg(aVenda)
                                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")))},
         {QStringLiteral("E"), aEmpresa},
         {QStringLiteral("V"), aVenda}}));
    posting.commit();
    return n;
}

// No lock is taken, so the answer holds only for the moment it is given; CancelarAbertas looks
// again under locks. A code not above 0 gives an empty text through ParcelaPaga.
QString TContasPagarNFe::RecusaCancelamento(Connection& aConexao, int aEmpresa, int aVenda)
{
    const auto paga = ParcelaPaga(aConexao, aEmpresa, aVenda, false);
    if (!paga) return {};
    return QStringLiteral("A parcela %1 desta NF-e de entrada já foi paga (R$ %2): a nota não pode ser cancelada.\r\n"
                          "Estorne antes o pagamento em Contas a Pagar.")
        .arg(paga->Documento.isEmpty() ? QString::number(paga->Codigo) : paga->Documento, paga->ValorPago.format(2));
}

QString TContasPagarNFe::RecusaPagamento(Connection& aConexao, int aEmpresa, int aCodigo)
{
    Query q(aConexao, QStringLiteral("SELECT P.ID_VENDA, TRIM(COALESCE(P.DOCUMENTO, '')), TRIM(COALESCE(V.STATUS, '')), "
                                     "COALESCE(V.NUMERO_NOTAFISCAL, 0) FROM FIN_CTAPAGAR P JOIN VENDAS V ON "
                                     "V.CODIGO = P.ID_VENDA WHERE P.EMPRESA = :E AND P.CODIGO = :C"));
    q.bind(QStringLiteral("E"), aEmpresa).bind(QStringLiteral("C"), aCodigo).open();
    // The inner JOIN gives no row for a payable without a sale or for an unknown code, and both
    // pass. next() has to come first in the condition, as the status can be read only once a row
    // is there.
    if (!q.next() || q.value(2).toString().toUpper() == u"FECHADO") return {};
    return QStringLiteral("O documento %1 é de uma NF-e de entrada ainda não autorizada (venda %2): ele só pode ser pago "
                          "depois de autorizada a nota.")
        .arg(q.value(1).toString())
        .arg(q.value(0).toInt());
}
