// TUtilitarios: the rows of a sale, its items with their fiscal snapshot, order statuses and
// the stock movements of sales.
#include "TUtilitarios.h"
#include "TUtilitariosBanco.h"

#include "TEstoqueController.h"
#include "TIBPT.h"
#include "TSessaoEmpresa.h"
#include "TSessaoUsuario.h"
#include "TSistemaMensagens.h"
#include "TdmConexao.h"

#include "platform/core/Exceptions.h"

#include <QDateTime>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Value;

using utilitarios::conexao;
using utilitarios::escrever;
using utilitarios::executar;

namespace {

// Without a session the reference points to a static default record, which lives as long as the
// program, so callers can read fields without testing for a session.
const TDadosEmpresa& empresa()
{
    static const TDadosEmpresa vazia;
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : vazia;
}

// A field of the product row; NULL when the dataset lacks the column.
Value campo(const zorv::db::Dataset& ds, const char* nome)
{
    const QString n = QString::fromLatin1(nome);
    return ds.hasField(n) ? ds.value(n) : Value();
}

// Case and surrounding blanks do not matter; whatever else the column holds counts as no.
bool ehSim(const Value& v) { return v.toString().trimmed().toUpper() == u"SIM"; }

// The row of a locked select, retried while the lock wait ends in the other transaction's
// commit (read committed then sees the committed row).
void executarComBloqueio(zorv::db::Query& q)
{
    // Only an update conflict is tried again, without a pause, because the waiting takes place in
    // the lock itself. The fiftieth conflict in a row, or any other error at once, goes to the
    // caller.
    for (int tentativa = 1;; ++tentativa) {
        try {
            q.exec();
            return;
        } catch (const zorv::db::Error& e) {
            if (!e.isUpdateConflict() || tentativa >= 50) throw;
        }
    }
}

} // namespace

// The item's own percentage replaces the promotion; the two are not added, nor is the larger one
// chosen. On a gross of 200.00 with a 10% promotion and 5% on the item, the promotion first gives
// 20.00, then the item's rate sets 10.00. Percentages of zero or below have no effect.
Money TUtilitarios::DescontoItem(Money aBruto, bool aPromocao, Money aPromocaoDesconto, Money aAliqDesconto)
{
    Money desconto;
    if (aPromocao && aPromocaoDesconto > Money()) desconto = aBruto.percent(aPromocaoDesconto, 2);
    if (aAliqDesconto > Money()) desconto = aBruto.percent(aAliqDesconto, 2);
    // The cap keeps the line total from going below zero: 120% of 50.00 would be 60.00 and is cut
    // to 50.00. It uses the rounded gross because the callers subtract the discount from that same
    // rounded value.
    const Money teto = aBruto.rounded(2);
    if (desconto > teto) desconto = teto;
    return desconto;
}

// An ID of 0 means no sale and is ignored. The statement names VENDAS only and no stock is booked
// here; returning the goods is the work of CancelarEstoqueVenda.
void TUtilitarios::SQLExcluirVenda(int aID)
{
    if (aID == 0) return;
    escrever("SQLExcluirVenda", [&] { executar(QStringLiteral("DELETE FROM VENDAS WHERE CODIGO=:ID"), {{QStringLiteral("ID"), aID}}); });
}

// Sale and item number alone pick the row. This removes the row without touching the stock, so
// cancelling an item goes through CancelarItemVenda, which books the return in the same
// transaction.
void TUtilitarios::SQLCancelarItemVenda(int aID, int aItemSeq, const QString& aCodigo, const QString& aDescricao)
{
    Q_UNUSED(aCodigo);
    Q_UNUSED(aDescricao);
    escrever("SQLCancelarItemVenda", [&] {
        const qint64 n = executar(QStringLiteral("DELETE FROM VENDAS_ITENS WHERE CODIGO=:ID AND ITEM=:ITEM"),
                                  {{QStringLiteral("ID"), aID}, {QStringLiteral("ITEM"), aItemSeq}});
        // Deleting nothing counts as an error, for instance when the item was already removed
        // elsewhere.
        if (n == 0) throw zorv::Exception(QStringLiteral("Item %1 não encontrado na venda %2").arg(aItemSeq).arg(aID));
    });
}

// Closes the gaps that deleted items leave in the numbering. Items 1, 3 and 4 become 1, 2 and 3:
// the first is skipped, 3 is written as 2, then 4 as 3. All updates share one transaction, so a
// sale is not left half renumbered.
void TUtilitarios::SQLUpdateNumItem(int aIDVenda)
{
    if (aIDVenda <= 0) return;
    escrever("SQLUpdateNumItem", [&] {
        zorv::db::TransactionGuard posting(conexao());
        std::vector<int> itens;
        {
            // The numbers are read completely before the first update, so no open cursor walks
            // over rows that are being changed.
            auto q = QueryCriar();
            q->setSql(QStringLiteral("SELECT CODIGO, ITEM FROM VENDAS_ITENS WHERE CODIGO=:ID ORDER BY ITEM"));
            q->bind(QStringLiteral("ID"), aIDVenda);
            q->open();
            while (q->next()) itens.push_back(q->value(1).toInt());
        }
        // In ascending order a new number never meets a row not yet renumbered.
        auto q = QueryCriar();
        q->setSql(QStringLiteral("UPDATE VENDAS_ITENS SET ITEM=:NOVO WHERE CODIGO=:ID AND ITEM=:ITEM"));
        for (size_t i = 0; i < itens.size(); ++i) {
            const int novo = int(i) + 1;
            if (itens[i] == novo) continue;
            // The row is found by its old number, so itens must hold the values as read. The one
            // statement is reused with new values on each pass.
            q->bind(QStringLiteral("NOVO"), novo).bind(QStringLiteral("ID"), aIDVenda).bind(QStringLiteral("ITEM"), itens[i]);
            q->exec();
        }
        posting.commit();
    });
}

// Works on the shared connection; the overload below takes the caller's connection, so that the
// update belongs to the transaction open there.
void TUtilitarios::SQLUpdateVendaIDCliente(int aIDVenda, int aIDCliente, const QString& aCPF)
{
    if (aIDVenda == 0) return;
    SQLUpdateVendaIDCliente(conexao(), aIDVenda, aIDCliente, aCPF);
}

// Both columns are written on every call: a customer of 0 or less and an empty document are stored
// as NULL. Calling it with those values therefore clears the customer of the sale, and passing
// only one of the two erases the other.
void TUtilitarios::SQLUpdateVendaIDCliente(zorv::db::Connection& aConexao, int aIDVenda, int aIDCliente, const QString& aCPF)
{
    if (aIDVenda == 0) return;
    escrever("SQLUpdateVendaIDCliente", [&] {
        aConexao.execute(QStringLiteral("UPDATE VENDAS SET ID_CLIENTE = :IDCLIENTE, CLIENTE_CPFCNPJ = :CDOCUMENTO WHERE CODIGO=:IDVENDA"),
                 {{QStringLiteral("IDCLIENTE"), aIDCliente > 0 ? Value(aIDCliente) : Value()},
                  {QStringLiteral("CDOCUMENTO"), aCPF.isEmpty() ? Value() : Value(aCPF)},
                  {QStringLiteral("IDVENDA"), aIDVenda}});
    });
}

// Recalculates a stored item from its own quantity and unit price, but with the promotion the
// product has now. For 3 units at 10.00 and 5% the gross is 30.00, the discount 1.50 and the total
// 28.50. An unknown product returns false without a message, a missing item shows one.
bool TUtilitarios::SQLUpdateDescontoItem(int mIDVenda, int mItem, const QString& mIDProduto, Money aPercDesc)
{
    try {
        auto p = QueryCriar();
        // The product is looked up by its reference within the company, not by its numeric code,
        // so mIDProduto must carry the reference.
        p->setSql(QStringLiteral("SELECT PROMOCAO, PROMOCAODESCONTO FROM CAD_PRODUTOS WHERE REFERENCIA=:REFERENCIA "
                                 "AND EMPRESA=:EMPRESA"));
        p->bind(QStringLiteral("REFERENCIA"), mIDProduto.trimmed()).bind(QStringLiteral("EMPRESA"), empresa().EMPRESA);
        p->exec();
        if (!p->hasRow()) return false;
        const bool promocao = ehSim(p->value(0));
        const Money promocaoDesconto = p->value(1).toMoney();

        auto i = QueryCriar();
        i->setSql(QStringLiteral("SELECT QUANTIDADE, VLR_UNIT FROM VENDAS_ITENS WHERE CODIGO=:ID AND ITEM=:ITEM"));
        i->bind(QStringLiteral("ID"), mIDVenda).bind(QStringLiteral("ITEM"), mItem);
        i->exec();
        if (!i->hasRow()) {
            TSistemaMensagens::Erro(QStringLiteral("Item não encontrado na venda"));
            return false;
        }
        const Money bruto = i->value(0).toMoney() * i->value(1).toMoney();
        const Money desconto = DescontoItem(bruto, promocao, promocaoDesconto, aPercDesc);
        // DESCONTO keeps the percentage passed in, while VLR_DESCONTO holds the amount applied.
        // With 0 passed and a promotion of 10% on 30.00, they are 0 and 3.00.
        executar(QStringLiteral("UPDATE VENDAS_ITENS SET DESCONTO=:DESCONTO, VLR_DESCONTO=:VLR_DESCONTO, VLR_TOTAL=:VLR_TOTAL "
                                "WHERE CODIGO=:ID AND ITEM=:ITEM"),
                 {{QStringLiteral("DESCONTO"), aPercDesc},
                  {QStringLiteral("VLR_DESCONTO"), desconto},
                  {QStringLiteral("VLR_TOTAL"), bruto.rounded(2) - desconto},
                  {QStringLiteral("ID"), mIDVenda},
                  {QStringLiteral("ITEM"), mItem}});
        return true;
    } catch (const std::exception& e) {
        TratarErroSQL(QStringLiteral("SQLUpdateDescontoItem"), e);
        return false;
    }
}

// Copies price, fiscal codes and tax rates from the product row into the item, so later changes to
// the product do not alter the sale. No stock is moved here; RegistrarItemVenda joins both steps.
// Failures come back as false, so the caller must test the result before committing.
bool TUtilitarios::SQLInserirItemVenda(int aIDEmpresa, int aIDVenda, int aItemSeq, Money aQtde,
                                       const zorv::db::Dataset& aTblProduto, bool aBalanca, Money aValorUnit,
                                       Money aAliqDesconto, const std::function<void(Params&)>& aColunas)
{
    Q_UNUSED(aBalanca);
    try {
        const zorv::db::Dataset& p = aTblProduto;
        // Zero is accepted, only a negative quantity is refused; CancelarItemVenda accordingly
        // returns no stock for an item of zero.
        if (aQtde.isNegative())
            throw zorv::ArgumentError(QStringLiteral("Quantidade inválida: %1").arg(aQtde.format(4, false)));
        const TDadosEmpresa& emp = empresa();
        // A price above zero from the caller wins over the product's price. RegistrarItemVenda
        // makes the same choice for the stock movement, so a change here must be made there too.
        const Money unitario = aValorUnit > Money() ? aValorUnit : campo(p, "PRC_VENDA").toMoney();
        // The gross stays unrounded until each amount is derived from it. For 0.333 at 9.99 it is
        // 3.32667: VLR_BRUTO becomes 3.33, a 10% discount 0.33 and the total 3.00.
        const Money bruto = aQtde * unitario;
        const Money desconto = DescontoItem(bruto, ehSim(campo(p, "PROMOCAO")), campo(p, "PROMOCAODESCONTO").toMoney(), aAliqDesconto);

        // The rates fetched here fill the IN_ columns below, both as percentages and as amounts.
        // Those amounts are taken from the gross before discount.
        TIBPT ibpt;
        ibpt.GetIBPT(campo(p, "ID_NCM").toString(), campo(p, "EXTIPI").toString(), campo(p, "ID_CST_ORIGEM").toInt());

        const bool reforma = emp.GERA_REFORMA_TRIBUTARIA.trimmed().toUpper() == u"SIM";
        // With the reform switched on, the product needs a positive id here. NULL, 0 and a dataset
        // without the column are all refused, before anything is written.
        const Value idCst = campo(p, "CUSTOM_ID_CST_IBS_CBS");
        if (reforma && (idCst.isNull() || idCst.toInt() <= 0)) {
            TSistemaMensagens::Informar(QStringLiteral("Produto \"%1\" sem configuração de IBS/CBS.\r\nConfigure em: Cadastros "
                                                       "> Produtos > Aba Reforma Tributária\r\nA venda não pode prosseguir.")
                                            .arg(campo(p, "DESCRICAO").toString()),
                                        QStringLiteral("Configuração Obrigatória"));
            // The exception leads to the common handler below, so the caller sees the same false
            // as for any other failure.
            throw zorv::Exception(QStringLiteral("Produto sem configuração de IBS/CBS: %1").arg(campo(p, "DESCRICAO").toString()));
        }

        // A product whose CFOP is below 1 takes the company's default instead.
        const int cfopProduto = campo(p, "CFOP_DENTRO_ESTADO").toInt();
        // Each name serves twice, as column of VENDAS_ITENS and as parameter, so it must match the
        // table exactly. The tax situation depends on the regime: REGIME_TRIB 1 stores the
        // product's CSOSN, any other value its CST.
        Params v = {
            {QStringLiteral("CODIGO"), aIDVenda},
            {QStringLiteral("EMPRESA"), aIDEmpresa},
            {QStringLiteral("ITEM"), aItemSeq},
            {QStringLiteral("STATUS"), QString()},
            {QStringLiteral("ID_PRODUTO"), campo(p, "CODIGO")},
            {QStringLiteral("REFERENCIA_PRODUTO"), campo(p, "REFERENCIA")},
            {QStringLiteral("BALANCA"), campo(p, "BALANCA")},
            {QStringLiteral("DESCRICAO"), campo(p, "DESCRICAO")},
            {QStringLiteral("UND"), campo(p, "UNIDADE")},
            {QStringLiteral("QUANTIDADE"), aQtde},
            {QStringLiteral("VLR_UNIT"), unitario},
            {QStringLiteral("VLR_BRUTO"), bruto.rounded(2)},
            {QStringLiteral("DESCONTO"), aAliqDesconto},
            {QStringLiteral("VLR_DESCONTO"), desconto},
            {QStringLiteral("VLR_TOTAL"), bruto.rounded(2) - desconto},
            {QStringLiteral("NCM"), campo(p, "ID_NCM")},
            {QStringLiteral("EXTIPI"), campo(p, "EXTIPI")},
            {QStringLiteral("CEST"), campo(p, "ID_CEST")},
            {QStringLiteral("CFOP"), cfopProduto >= 1 ? cfopProduto : emp.NFCE_CFOP_DENTRO_ET},
            {QStringLiteral("SERIE"), emp.NFCE_SERIE},
            {QStringLiteral("MODELO"), QStringLiteral("65")},
            {QStringLiteral("CODIGOBARRA"), campo(p, "CODIGO_BARRA")},
            {QStringLiteral("VLR_CUSTO_PRODUTO"), campo(p, "PRC_CUSTO").toMoney()},
            {QStringLiteral("ICMS"), campo(p, "ALIQ_ICMS").toMoney()},
            {QStringLiteral("IPI"), campo(p, "ALIQ_IPI").toMoney()},
            {QStringLiteral("PPIS"), campo(p, "ALIQ_PIS").toMoney()},
            {QStringLiteral("PCOFINS"), campo(p, "ALIQ_COFINS").toMoney()},
            {QStringLiteral("IDCSTCSOSN"), emp.REGIME_TRIB == 1 ? campo(p, "ID_CSOSN_ICMS") : campo(p, "ID_CST_ICMS")},
            {QStringLiteral("IDCSTORIGEM"), campo(p, "ID_CST_ORIGEM")},
            {QStringLiteral("IDCSTIPI"), campo(p, "ID_CST_IPI")},
            {QStringLiteral("IDCSTPIS"), campo(p, "ID_CST_PIS")},
            {QStringLiteral("IDCSTCOFINS"), campo(p, "ID_CST_COFINS")},
            {QStringLiteral("IN_ALIQ_MUNICIPAL"), ibpt.AliquotaMunicipal},
            {QStringLiteral("IN_ALIQ_ESTADUAL"), ibpt.AliquotaEstadual},
            {QStringLiteral("IN_ALIQ_FEDERAL"), ibpt.ALiquotaFederal},
            {QStringLiteral("IN_VL_MUNICIPAL"), bruto.percent(ibpt.AliquotaMunicipal, 2)},
            {QStringLiteral("IN_VL_ESTADUAL"), bruto.percent(ibpt.AliquotaEstadual, 2)},
            {QStringLiteral("IN_VL_FEDERAL"), bruto.percent(ibpt.ALiquotaFederal, 2)},
        };
        // These columns are named in the insert only when the reform is on; otherwise they are
        // left to the database. The id was checked above, so it is positive here.
        if (reforma) {
            const int id = idCst.toInt();
            v.push_back({QStringLiteral("ID_CST_IBS_CBS"), id});
            v.push_back({QStringLiteral("CST_IBS_CBS"), GetCSTIBSCBSCampo(id, QStringLiteral("CST_CODIGO"))});
            v.push_back({QStringLiteral("CCLASS_TRIB"), GetCSTIBSCBSCampo(id, QStringLiteral("CCLASSTRIB"))});
            v.push_back({QStringLiteral("ALIQ_IBS_UF"), campo(p, "CUSTOM_ALIQ_IBS_UF").toMoney()});
            v.push_back({QStringLiteral("ALIQ_IBS_MUN"), campo(p, "CUSTOM_ALIQ_IBS_MUN").toMoney()});
            v.push_back({QStringLiteral("ALIQ_CBS"), campo(p, "CUSTOM_ALIQ_CBS").toMoney()});
            v.push_back({QStringLiteral("ALIQ_IS"), campo(p, "CUSTOM_ALIQ_IS").toMoney()});
        }
        // Runs last, so the caller sees the finished values and can change them. To replace a
        // value, edit its entry: a second entry of the same name would put the column into the
        // insert twice.
        if (aColunas) aColunas(v);
        QStringList colunas, valores;
        // The statement is built from the list: CODIGO and EMPRESA give "(CODIGO, EMPRESA) VALUES
        // (:CODIGO, :EMPRESA)". Names become SQL text and only values are bound, so aColunas must
        // add fixed column names, never user input.
        for (const auto& [nome, valor] : v) {
            colunas << nome;
            valores << QLatin1Char(':') + nome;
        }
        executar(QStringLiteral("INSERT INTO VENDAS_ITENS (%1) VALUES (%2)").arg(colunas.join(u", "), valores.join(u", ")), v);
        return true;
    } catch (const std::exception& e) {
        TratarErroSQL(QStringLiteral("SQLInserirItemVenda"), e);
        return false;
    }
}

// Books the goods of one item as leaving the stock. An error is shown to the user here and comes
// back as false, which is why RegistrarItemVenda adds no message of its own for it.
bool TUtilitarios::MovimentarEstoqueVenda(int aProdutoID, Money aQuantidade, Money aValorUnitario,
                                          const QString& aNumeroVenda, int aUsuarioID, const QString& aOrigemTela)
{
    try {
        TEstoqueController controle(conexao());
        TMovimentacaoEstoque m;
        m.ProdutoID = aProdutoID;
        m.Quantidade = aQuantidade;
        m.TipoMovimento = TTipoMovimento::tmSaida;
        m.SubtipoMovimento = TSubtipoMovimento::stVenda;
        m.ValorUnitario = aValorUnitario;
        m.Documento = QStringLiteral("VENDA-") + aOrigemTela;
        m.NumeroDocumento = aNumeroVenda;
        m.Observacao = QStringLiteral("Venda realizada via ") + aOrigemTela;
        m.UsuarioID = aUsuarioID;
        m.LocalEstoque = QStringLiteral("LOJA");
        m.OrigemMovimento = TOrigemMovimento::omVenda;
        // The sale number arrives as text and is turned back into a number for the reference; text
        // that is not a number gives 0.
        m.ReferenciaID = aNumeroVenda.trimmed().toInt();
        controle.MovimentarEstoque(m);
        return true;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao movimentar estoque: ") + zorv::messageOf(e));
        return false;
    }
}

// The counterpart of MovimentarEstoqueVenda for a single cancelled item: an entry of the same
// goods at the same price. Item 3 of sale 55 gets the number "55-ITEM-3".
bool TUtilitarios::EstornarEstoque(int aProdutoID, Money aQuantidade, Money aValorUnitario, const QString& aNumeroVenda,
                                   int aItemVenda, int aUsuarioID)
{
    try {
        TEstoqueController controle(conexao(), empresa().CONF_ESTOQUENEGATIVO.trimmed().toUpper() == u"SIM", true);
        TMovimentacaoEstoque m;
        m.ProdutoID = aProdutoID;
        m.Quantidade = aQuantidade;
        m.TipoMovimento = TTipoMovimento::tmEntrada;
        m.SubtipoMovimento = TSubtipoMovimento::stDevolucao;
        m.ValorUnitario = aValorUnitario;
        // This text does not begin with "CANCEL-", the prefix CancelarEstoqueVenda searches for.
        // The return of one item therefore does not make the whole sale look returned; keep the
        // two texts distinct.
        m.Documento = QStringLiteral("CANCELAMENTO-ITEM");
        m.NumeroDocumento = aNumeroVenda + QStringLiteral("-ITEM-") + QString::number(aItemVenda);
        m.Observacao = QStringLiteral("Cancelamento do item %1 da venda %2").arg(aItemVenda).arg(aNumeroVenda);
        m.UsuarioID = aUsuarioID;
        m.LocalEstoque = QStringLiteral("LOJA");
        m.OrigemMovimento = TOrigemMovimento::omVenda;
        m.ReferenciaID = aNumeroVenda.trimmed().toInt();
        controle.MovimentarEstoque(m);
        return true;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao estornar estoque: ") + zorv::messageOf(e));
        return false;
    }
}

// Stock movement, item row and the caller's extra step succeed or fail together. The two helpers
// report failure as false rather than by exception, so each result is tested and the method leaves
// before the commit.
bool TUtilitarios::RegistrarItemVenda(int aIDEmpresa, int aIDVenda, int aItemSeq, Money aQtde,
                                      const zorv::db::Dataset& aTblProduto, bool aBalanca, Money aValorUnit,
                                      Money aAliqDesconto, int aUsuarioID, const QString& aOrigemTela,
                                      const std::function<void(Params&)>& aColunas, const std::function<void()>& aDepois)
{
    try {
        zorv::db::TransactionGuard posting(conexao());
        const Money unitario = aValorUnit > Money() ? aValorUnit : campo(aTblProduto, "PRC_VENDA").toMoney();
        if (!MovimentarEstoqueVenda(campo(aTblProduto, "CODIGO").toInt(), aQtde, unitario, QString::number(aIDVenda),
                                    aUsuarioID, aOrigemTela))
            return false;
        if (!SQLInserirItemVenda(aIDEmpresa, aIDVenda, aItemSeq, aQtde, aTblProduto, aBalanca, aValorUnit, aAliqDesconto,
                                 aColunas))
            return false;
        // The callback runs inside the open transaction. An exception from it skips the commit, so
        // neither the item nor its stock movement is kept.
        if (aDepois) aDepois();
        posting.commit();
        return true;
    } catch (const std::exception& e) {
        TratarErroSQL(QStringLiteral("RegistrarItemVenda"), e);
        return false;
    }
}

// The row is read first, because the return needs its product, quantity and price and the delete
// removes them. The remaining items keep their numbers; closing the gap is left to
// SQLUpdateNumItem.
bool TUtilitarios::CancelarItemVenda(int aIDVenda, int aItemSeq, int aUsuarioID)
{
    try {
        zorv::db::TransactionGuard posting(conexao());
        auto q = QueryCriar();
        q->setSql(QStringLiteral("SELECT ID_PRODUTO, QUANTIDADE, VLR_UNIT, CODIGOBARRA, DESCRICAO FROM VENDAS_ITENS "
                                 "WHERE CODIGO=:ID AND ITEM=:ITEM"));
        q->bind(QStringLiteral("ID"), aIDVenda).bind(QStringLiteral("ITEM"), aItemSeq);
        q->exec();
        if (!q->hasRow()) throw zorv::Exception(QStringLiteral("Item %1 não encontrado na venda %2").arg(aItemSeq).arg(aIDVenda));
        const Money quantidade = q->value(1).toMoney();
        // An item of no quantity moved no stock.
        if (quantidade > Money()
            && !EstornarEstoque(q->value(0).toInt(), quantidade, q->value(2).toMoney(), QString::number(aIDVenda), aItemSeq,
                                aUsuarioID))
            return false;
        SQLCancelarItemVenda(aIDVenda, aItemSeq, q->value(3).toString(), q->value(4).toString());
        // Reached only when both the return and the delete went through.
        posting.commit();
        return true;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao cancelar item: ") + zorv::messageOf(e));
        return false;
    }
}

// Returns the goods of a whole sale, once. True also means that an earlier call had already done
// it, so repeating the call is harmless; false means that the sale has no items or that an error
// was shown. The item rows and the sale's status are not changed.
bool TUtilitarios::CancelarEstoqueVenda(int aIDVenda, const QString& aOrigemCancelamento, const QString& aMotivoCancelamento)
{
    const QString origem = aOrigemCancelamento.toUpper();
    try {
        zorv::db::Connection& c = conexao();
        zorv::db::TransactionGuard posting(c);

        // Terminals cancelling the same sale queue on its row; the second finds the return done.
        zorv::db::Query trava(c, QStringLiteral("SELECT CODIGO FROM VENDAS WHERE CODIGO = :ID WITH LOCK"));
        trava.bind(QStringLiteral("ID"), aIDVenda);
        // The lock must come before the count of earlier returns. In the reverse order two
        // terminals could both count zero and both put the goods back.
        executarComBloqueio(trava);

        struct Item {
            int produto;
            // False when the left join finds no product for the item any more; the loop below then
            // skips it instead of failing the whole cancellation.
            bool existe;
            Money quantidade;
            Money unitario;
        };
        std::vector<Item> itens;
        {
            auto q = QueryCriar();
            q->setSql(QStringLiteral("SELECT VI.ID_PRODUTO, VI.QUANTIDADE, VI.VLR_UNIT, P.CODIGO FROM VENDAS_ITENS VI "
                                     "LEFT JOIN CAD_PRODUTOS P ON P.CODIGO = VI.ID_PRODUTO WHERE VI.CODIGO = :ID ORDER BY VI.ITEM"));
            q->bind(QStringLiteral("ID"), aIDVenda);
            q->open();
            while (q->next())
                itens.push_back({q->value(0).toInt(), !q->value(3).isNull(), q->value(1).toMoney(), q->value(2).toMoney()});
        }
        if (itens.empty()) return false;

        // The marker of a finished return is the movement itself: sale number, return subtype and
        // a document beginning with "CANCEL-". The document text and ReferenciaID set below must
        // keep matching this query, or a second call would return the goods again.
        const int devolvidos = c.scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :ID AND "
                                                       "SUBTIPO_MOVIMENTO = 'DEVOLUCAO' AND DOCUMENTO STARTING WITH 'CANCEL-'"),
                                       {{QStringLiteral("ID"), aIDVenda}})
                                   .toInt();
        if (devolvidos > 0) {
            // Nothing was written on this path; the commit ends the transaction and with it the
            // lock on the sale.
            posting.commit();
            return true;
        }

        // "CANCEL-PDV-55", "CANCEL-NFCE-55"...: every origin follows the one format.
        const QString documento = QStringLiteral("CANCEL-%1-%2").arg(origem).arg(aIDVenda);
        // Terminal and user only describe the movement. Without a session the texts stay empty and
        // the user ID is 0, and the return still goes ahead.
        const QString terminal = SessaoEmpresa ? SessaoEmpresa->TerminalAtual().NOME : QString();
        const QString usuario = SessaoUsuario ? SessaoUsuario->NomeUsuario() : QString();
        const int usuarioID = SessaoUsuario ? SessaoUsuario->UsuarioID() : 0;
        const QString observacao = QStringLiteral("%1 - %2 (ID: %3) - Terminal: %4 - Usuario: %5 - Data: %6")
                                       .arg(aMotivoCancelamento, aOrigemCancelamento)
                                       .arg(aIDVenda)
                                       .arg(terminal, usuario, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));

        // An entry needs no negative-stock rule; the balance is still read locked.
        TEstoqueController controle(c, true, false);
        for (const Item& i : itens) {
            // Items without a product or with no positive quantity have nothing to put back. If
            // this applies to all of them, the method still returns true, though no movement marks
            // the sale as returned.
            if (!i.existe || i.quantidade <= Money()) continue;
            TMovimentacaoEstoque m;
            m.ProdutoID = i.produto;
            m.Quantidade = i.quantidade;
            m.TipoMovimento = TTipoMovimento::tmEntrada;
            m.SubtipoMovimento = TSubtipoMovimento::stDevolucao;
            m.ValorUnitario = i.unitario;
            m.Documento = documento;
            m.NumeroDocumento = QString::number(aIDVenda);
            m.Observacao = observacao;
            m.UsuarioID = usuarioID;
            m.OrigemTexto = origem;
            m.ReferenciaID = aIDVenda;
            controle.MovimentarEstoque(m);
        }
        // One commit after the loop: an error at any item keeps the earlier ones from being
        // returned alone.
        posting.commit();
        return true;
    } catch (const std::exception& e) {
        TSistemaMensagens::Informar(QStringLiteral("Erro ao cancelar estoque: ") + zorv::messageOf(e), QStringLiteral("Erro"));
        return false;
    }
}

// Only the exact text "CANCELADO" also sets OPERACAO. Other statuses leave that column alone, so
// changing a cancelled sale to another status does not reset it. The stock is not touched here.
void TUtilitarios::SQLUpdateVendaStatus(int aIDVenda, const QString& aStatus)
{
    if (aIDVenda == 0) return;
    escrever("SQLUpdateVendaStatus", [&] {
        if (aStatus == u"CANCELADO")
            executar(QStringLiteral("UPDATE VENDAS SET STATUS=:VSTATUS, OPERACAO=:VOPERACAO WHERE CODIGO=:IDVENDA"),
                     {{QStringLiteral("VSTATUS"), aStatus},
                      {QStringLiteral("VOPERACAO"), QStringLiteral("CANCELADO")},
                      {QStringLiteral("IDVENDA"), aIDVenda}});
        else
            executar(QStringLiteral("UPDATE VENDAS SET STATUS=:VSTATUS WHERE CODIGO=:IDVENDA"),
                     {{QStringLiteral("VSTATUS"), aStatus}, {QStringLiteral("IDVENDA"), aIDVenda}});
    });
}

void TUtilitarios::SQLUpdatePedidoStatus(int aIDPedido, const QString& aStatus)
{
    if (aIDPedido == 0) return;
    SQLUpdatePedidoStatus(conexao(), aIDPedido, aStatus);
}

// Takes the caller's connection so that the change can share its transaction. The ID is tested
// here as well because this overload can be called directly.
void TUtilitarios::SQLUpdatePedidoStatus(zorv::db::Connection& aConexao, int aIDPedido, const QString& aStatus)
{
    if (aIDPedido == 0) return;
    escrever("SQLUpdatePedidoStatus", [&] {
        aConexao.execute(QStringLiteral("UPDATE PEDIDOS SET STATUS = :STATUS WHERE CODIGO = :CODIGO"),
                 {{QStringLiteral("STATUS"), aStatus}, {QStringLiteral("CODIGO"), aIDPedido}});
    });
}

// The date is worked out again from the stored orders or sales instead of being passed in, so the
// call can be repeated and must come after the new record is written. If the customer has none for
// this company, MAX gives NULL and the date is cleared. The origin must be exactly "PEDIDO" or
// "NFE".
void TUtilitarios::prcRegistrarUltimaVenda(int lnCliente, const QString& lsOrigem)
{
    escrever("prcRegistrarUltimaVenda", [&] {
        QString ultima;
        if (lsOrigem == u"PEDIDO")
            ultima = QStringLiteral("SELECT MAX(PEDIDOS.DATA) AS DATA FROM PEDIDOS WHERE PEDIDOS.EMPRESA=:NEMPRESA AND "
                                    "PEDIDOS.CLIENTE=:NCLIENTE");
        else if (lsOrigem == u"NFE")
            ultima = QStringLiteral("SELECT MAX(VENDAS.EMISSAO) AS EMISSAO FROM VENDAS WHERE VENDAS.EMPRESA=:NEMPRESA AND "
                                    "VENDAS.ID_CLIENTE=:NCLIENTE");
        else
            throw zorv::ArgumentError(QStringLiteral("Origem de venda inválida: %1").arg(lsOrigem));
        // Only the fixed subselect chosen above is inserted as text; the values are bound.
        // NCLIENTE occurs in both the subselect and the outer condition, so one value serves both.
        executar(QStringLiteral("UPDATE CAD_CLIENTES SET ULTIMAVENDA_DATA= (%1), ULTIMAVENDA_ORIGEM=:SORIGEM WHERE CODIGO=:NCLIENTE")
                     .arg(ultima),
                 {{QStringLiteral("NEMPRESA"), empresa().EMPRESA},
                  {QStringLiteral("NCLIENTE"), lnCliente},
                  {QStringLiteral("SORIGEM"), lsOrigem.toUpper()}});
    });
}

// The result is delivered through the caller's dataset, which stays open on the invoices of the
// sale, ordered by issue date, due date and document. The caller owns it and closes it.
void TUtilitarios::GetFaturaNFe(zorv::db::Dataset& aQuery, int aIDEmpresa, int aIDVenda)
{
    escrever("GetFaturaNFe", [&] {
        // The dataset may still be open from an earlier use, so it is closed before it gets a new
        // statement, and the values are bound only after that.
        aQuery.close();
        aQuery.setSql(QStringLiteral("SELECT * FROM VIEW_FATURAS WHERE EMPRESA=:EMPRESA AND ID_VENDA=:IDVENDA "
                                     "ORDER BY DATA_EMISSAO, VENCIMENTO, DOCUMENTO"));
        aQuery.bind(QStringLiteral("EMPRESA"), aIDEmpresa).bind(QStringLiteral("IDVENDA"), aIDVenda);
        aQuery.open();
    });
}
