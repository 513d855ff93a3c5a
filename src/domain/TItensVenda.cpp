// The rows of a sale, its items with their fiscal snapshot, order statuses and the stock
// movements of sales.
#include "domain/TItensVenda.h"

#include "domain/TClienteRecord.h"
#include "domain/TConsultas.h"
#include "domain/TErrosDominio.h"
#include "domain/TEstoqueController.h"
#include "domain/TIBPT.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSituacaoVenda.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"
#include "platform/fiscal/DocumentGroups.h"

#include <QDateTime>

#include <algorithm>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Value;

namespace {

// A field of the product row; NULL when the dataset lacks the column.
Value campo(const zorv::db::Dataset& ds, const char* nome)
{
    const QString n = QString::fromLatin1(nome);
    // A column name that the dataset does not have reads as NULL instead of failing, so a mistyped
    // name here shows up only as an empty value further on.
    return ds.hasField(n) ? ds.value(n) : Value();
}

// Flags are stored as text. SIM counts as yes in any letter case and with blanks around it; any
// other text counts as no.
bool ehSim(const Value& v)
{
    return v.toString().trimmed().toUpper() == u"SIM";
}

} // namespace

TItensVenda::TItensVenda(zorv::db::Connection& aConexao, TContextoOperacao aContexto)
    : m_conexao(aConexao), m_contexto(std::move(aContexto))
{}

// The item's own percentage replaces the promotion, even when it is the smaller of the two. On a
// gross of 200.00 with a 10% promotion, an item percentage of 0 gives 20.00, while one of 5 gives
// 10.00.
Money TItensVenda::DescontoItem(Money aBruto, bool aPromocao, Money aPromocaoDesconto, Money aAliqDesconto)
{
    Money desconto;
    if (aPromocao && aPromocaoDesconto > Money()) desconto = aBruto.percent(aPromocaoDesconto, 2);
    if (aAliqDesconto > Money()) desconto = aBruto.percent(aAliqDesconto, 2);
    // The discount stops at the gross rounded to two places, the same figure VLR_TOTAL is computed
    // from, so a percentage above 100 cannot make the total negative: 120% of 50.00 gives 60.00,
    // cut to 50.00, and the total is zero.
    const Money teto = aBruto.rounded(2);
    if (desconto > teto) desconto = teto;
    return desconto;
}

// Here the promotion and the item's percentage add up, each taken on the full gross and not one on
// the remainder of the other. On 200.00, a 10% promotion and 5% give 20.00 + 10.00 = 30.00. On
// 100.00, 60% and 50% give 110.00, cut to 100.00.
Money TItensVenda::DescontoItemAcumulado(Money aBruto, bool aPromocao, Money aPromocaoDesconto, Money aAliqDesconto)
{
    Money desconto;
    if (aPromocao && aPromocaoDesconto > Money()) desconto += aBruto.percent(aPromocaoDesconto, 2);
    if (aAliqDesconto > Money()) desconto += aBruto.percent(aAliqDesconto, 2);
    const Money teto = aBruto.rounded(2);
    if (desconto > teto) desconto = teto;
    return desconto;
}

// Deletes the sale's VENDAS row and does no stock movement of its own; returning the stock is the
// work of CancelarEstoqueVenda. A code that matches no row passes without an error.
void TItensVenda::SQLExcluirVenda(int aID)
{
    if (aID == 0) return;
    m_conexao.execute(QStringLiteral("DELETE FROM VENDAS WHERE CODIGO=:ID"), {{QStringLiteral("ID"), aID}});
}

// Removes the row without giving its stock back; CancelarItemVenda does both together.
void TItensVenda::SQLCancelarItemVenda(int aID, int aItemSeq)
{
    const qint64 n = m_conexao.execute(QStringLiteral("DELETE FROM VENDAS_ITENS WHERE CODIGO=:ID AND ITEM=:ITEM"),
                                       {{QStringLiteral("ID"), aID}, {QStringLiteral("ITEM"), aItemSeq}});
    // The count of deleted rows is what reveals a missing item. Inside CancelarItemVenda this
    // exception comes before the commit, so no stock return is kept for an item that was not
    // deleted.
    if (n == 0) throw TErroNaoEncontrado(QStringLiteral("Item %1 não encontrado na venda %2").arg(aItemSeq).arg(aID));
}

// Renumbers the items of a sale from 1 without gaps, keeping their order. It relies on the numbers
// being unique within the sale and not below 1, because each row is found again by its old number.
void TItensVenda::SQLUpdateNumItem(int aIDVenda)
{
    if (aIDVenda <= 0) return;
    zorv::db::TransactionGuard posting(m_conexao);
    std::vector<int> itens;
    {
        // The numbers are read into a list first, so the updates do not change the rows a cursor
        // is still walking through.
        zorv::db::Query q(m_conexao, QStringLiteral("SELECT CODIGO, ITEM FROM VENDAS_ITENS WHERE CODIGO=:ID ORDER BY ITEM"));
        q.bind(QStringLiteral("ID"), aIDVenda);
        q.open();
        while (q.next()) itens.push_back(q.value(1).toInt());
    }
    // In ascending order a new number never meets a row not yet renumbered.
    zorv::db::Query q(m_conexao, QStringLiteral("UPDATE VENDAS_ITENS SET ITEM=:NOVO WHERE CODIGO=:ID AND ITEM=:ITEM"));
    // With items 1, 3 and 4 left after a removal, 1 already matches and is skipped, 3 becomes 2,
    // then 4 becomes 3.
    for (size_t i = 0; i < itens.size(); ++i) {
        const int novo = int(i) + 1;
        if (itens[i] == novo) continue;
        q.bind(QStringLiteral("NOVO"), novo).bind(QStringLiteral("ID"), aIDVenda).bind(QStringLiteral("ITEM"), itens[i]);
        q.exec();
    }
    posting.commit();
}

// Changes the customer of a sale together with whatever is owed under it, in one transaction: if
// the instalments may not pass to the new customer, ParcelasDoCliente throws and the sale keeps
// the old one.
void TItensVenda::SQLUpdateVendaIDCliente(zorv::db::Connection& aConexao, int aIDVenda, int aIDCliente, const QString& aCPF)
{
    if (aIDVenda == 0) return;
    zorv::db::TransactionGuard posting(aConexao);
    // This must come before the UPDATE of VENDAS. ParcelasDoCliente compares the new customer with
    // the one still stored in the sale; run afterwards, it would see no change and leave the
    // receivables with the old customer.
    ParcelasDoCliente(aConexao, aIDVenda, aIDCliente);
    // No customer (zero or negative) and an empty document are both written as NULL.
    aConexao.execute(
        QStringLiteral("UPDATE VENDAS SET ID_CLIENTE = :IDCLIENTE, CLIENTE_CPFCNPJ = :CDOCUMENTO WHERE CODIGO=:IDVENDA"),
        {{QStringLiteral("IDCLIENTE"), aIDCliente > 0 ? Value(aIDCliente) : Value()},
         {QStringLiteral("CDOCUMENTO"), aCPF.isEmpty() ? Value() : Value(aCPF)},
         {QStringLiteral("IDVENDA"), aIDVenda}});
    posting.commit();
}

// Moves the sale's receivables and card rows to another customer, or refuses with an exception. It
// does not write VENDAS.ID_CLIENTE itself; SQLUpdateVendaIDCliente does that right after it.
void TItensVenda::ParcelasDoCliente(zorv::db::Connection& aConexao, int aIDVenda, int aIDCliente)
{
    if (aIDVenda <= 0) return;
    const QString titulo = QStringLiteral("Contas a Receber");
    // The row lock taken below lasts until the transaction ends, so the reading, the checks and
    // the updates must all stay within this guard.
    zorv::db::TransactionGuard posting(aConexao);
    const Params v = {{QStringLiteral("V"), aIDVenda}};
    int empresa = 0, atual = 0;
    // The sale's row first: two changes of its customer, or a change and the generation of its
    // instalments, come one after the other. A lock that waited for another terminal's commit is
    // taken again on the committed row.
    const bool achou = zorv::db::retryOnUpdateConflict([&] {
        // A sale without a company counts as company 1 and one without a customer as customer 0,
        // which lets the comparison further down treat NULL and 0 alike.
        zorv::db::Query q(aConexao, QStringLiteral("SELECT COALESCE(EMPRESA, 1), COALESCE(ID_CLIENTE, 0) FROM VENDAS "
                                                   "WHERE CODIGO = :V WITH LOCK"));
        q.bind(v).open();
        if (!q.next()) return false;
        empresa = q.value(0).toInt();
        atual = q.value(1).toInt();
        return true;
    });
    // A sale that does not exist has nothing to move and is not treated as an error.
    if (!achou) {
        posting.commit();
        return;
    }
    // Zero and negative codes all mean no customer. A call with -1 on a sale whose ID_CLIENTE is
    // NULL compares 0 with 0 and ends without touching anything.
    const int cliente = std::max(aIDCliente, 0);
    if (cliente == atual) {
        posting.commit();
        return;
    }
    // Counts the sale's receivables whatever their state, open or settled. With none, the checks
    // below do not apply and the sale may pass to any customer, or to none.
    const int titulos = aConexao
                            .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V"),
                                    {{QStringLiteral("E"), empresa}, {QStringLiteral("V"), aIDVenda}})
                            .toInt();
    // The refusals go from received money, to a missing customer, to credit not granted, and they
    // all come before the first UPDATE, so a refused change has written nothing.
    if (titulos > 0) {
        // Received money stays with whoever paid it: the customer is not changed under it.
        if (const auto paga = TMovimentosFinanceiros::ParcelaPaga(aConexao, empresa, aIDVenda, true))
            throw TErroValorInvalido(
                QStringLiteral("A parcela %1 desta venda já foi recebida (R$ %2): o cliente da venda não pode ser trocado.\r\n"
                               "Estorne antes o recebimento em Contas a Receber.")
                    .arg(paga->Documento.isEmpty() ? QString::number(paga->Codigo) : paga->Documento, paga->ValorPago.format(2)),
                titulo);
        // They go only to someone who may owe them: a customer who may buy on credit.
        const auto credito = TClienteRecord::Credito(aConexao, cliente);
        if (credito.SemCliente())
            throw TErroValorInvalido(
                QStringLiteral("Esta venda tem parcelas a receber (crediário ou cheques), devidas pelo cliente: troque-o por "
                               "outro cliente identificado, nunca por nenhum nem pelo consumidor padrão.\r\n"
                               "Para vender sem cliente, exclua antes as parcelas na tela de pagamento (F5)."),
                titulo);
        if (!credito.Liberado())
            throw TErroValorInvalido(credito.Mensagem()
                                         + QStringLiteral("\r\nEsta venda tem parcelas a receber (crediário ou cheques): "
                                                          "elas não passam a este cliente, e nada foi alterado."),
                                     titulo);
    }
    // The condition is the same as in the count above, so the rows that move are the ones that
    // made the checks necessary.
    if (titulos > 0)
        aConexao.execute(QStringLiteral("UPDATE FIN_CTARECEBER SET CLIENTE = :C, DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                                        "WHERE EMPRESA = :E AND IDVENDA = :V"),
                         {{QStringLiteral("C"), cliente > 0 ? Value(cliente) : Value()},
                          {QStringLiteral("E"), empresa},
                          {QStringLiteral("V"), aIDVenda}});
    // Card rows follow the customer even when the sale has no receivables, and the credit checks
    // do not apply to them.
    aConexao.execute(QStringLiteral("UPDATE FIN_CARTAO SET CLIENTE = :C WHERE IDVENDA = :V"),
                     {{QStringLiteral("C"), cliente > 0 ? Value(cliente) : Value()}, {QStringLiteral("V"), aIDVenda}});
    posting.commit();
}

// Uses the accumulating rule, unlike SQLInserirItemVenda, which uses DescontoItem. For a gross of
// 200.00, a 10% promotion and 5% on the item, the insert stores a discount of 10.00 and this gives
// 30.00.
Money TBaseDescontoItem::Desconto(Money aPercentual) const
{
    return TItensVenda::DescontoItemAcumulado(Bruto, Promocao, PromocaoDesconto, aPercentual);
}

// Gathers what a discount is computed from: the promotion as the product has it now, and the
// quantity and price as the sale's item stored them. An unknown product gives false, while a
// missing item throws.
bool TItensVenda::BaseDescontoItem(int mIDVenda, int mItem, const QString& mIDProduto, TBaseDescontoItem& aBase)
{
    zorv::db::Query p(m_conexao,
                      QStringLiteral("SELECT PROMOCAO, PROMOCAODESCONTO FROM CAD_PRODUTOS WHERE REFERENCIA=:REFERENCIA "
                                     "AND EMPRESA=:EMPRESA"));
    // The product is looked up by its reference within the current company, not by its code, so
    // mIDProduto must carry the reference.
    p.bind(QStringLiteral("REFERENCIA"), mIDProduto.trimmed()).bind(QStringLiteral("EMPRESA"), m_contexto.IDEmpresa());
    p.exec();
    if (!p.hasRow()) return false;
    aBase.Promocao = ehSim(p.value(0));
    aBase.PromocaoDesconto = p.value(1).toMoney();

    zorv::db::Query i(m_conexao, QStringLiteral("SELECT QUANTIDADE, VLR_UNIT FROM VENDAS_ITENS WHERE CODIGO=:ID AND ITEM=:ITEM"));
    i.bind(QStringLiteral("ID"), mIDVenda).bind(QStringLiteral("ITEM"), mItem);
    i.exec();
    if (!i.hasRow()) throw TErroNaoEncontrado(QStringLiteral("Item não encontrado na venda"));
    // The gross stays unrounded here; the discount and the total each round it to two places where
    // they use it.
    aBase.Bruto = i.value(0).toMoney() * i.value(1).toMoney();
    return true;
}

// Recomputes the discount and total of an item already in the sale. Returns false, with nothing
// written, when the product is not found in the company.
bool TItensVenda::SQLUpdateDescontoItem(int mIDVenda, int mItem, const QString& mIDProduto, Money aPercDesc)
{
    TBaseDescontoItem base;
    if (!BaseDescontoItem(mIDVenda, mItem, mIDProduto, base)) return false;
    const Money desconto = base.Desconto(aPercDesc);
    // DESCONTO keeps the percentage given, while VLR_DESCONTO also includes the promotion, so one
    // cannot be derived from the other. With 200.00, a 10% promotion and 5%, the row gets 5, 30.00
    // and a total of 170.00.
    m_conexao.execute(
        QStringLiteral("UPDATE VENDAS_ITENS SET DESCONTO=:DESCONTO, VLR_DESCONTO=:VLR_DESCONTO, VLR_TOTAL=:VLR_TOTAL "
                       "WHERE CODIGO=:ID AND ITEM=:ITEM"),
        {{QStringLiteral("DESCONTO"), aPercDesc},
         {QStringLiteral("VLR_DESCONTO"), desconto},
         {QStringLiteral("VLR_TOTAL"), base.Bruto.rounded(2) - desconto},
         {QStringLiteral("ID"), mIDVenda},
         {QStringLiteral("ITEM"), mItem}});
    return true;
}

Value TItensVenda::CodigoBarrasItem(const zorv::db::Dataset& aProduto)
{
    // The product's main GTIN; a product registered by hand keeps its GTIN only among its
    // barcodes, the first of which its register shows.
    const Value principal = campo(aProduto, "CODIGO_BARRA");
    if (!principal.toString().trimmed().isEmpty()) return principal;
    // Rows holding the text SEM GTIN are passed over so that a real code is preferred, and the
    // lowest ID makes the choice the same every time.
    const Value primeiro = m_conexao.scalar(QStringLiteral("SELECT FIRST 1 COD_BARRAS FROM CAD_PRODUTOS_CODBARRAS "
                                                           "WHERE ID_PRODUTO = :P AND COD_BARRAS <> 'SEM GTIN' ORDER BY ID"),
                                            {{QStringLiteral("P"), campo(aProduto, "CODIGO")}});
    // With no usable barcode, the item gets the product's main field just as it is, blank or NULL.
    return primeiro.isNull() ? principal : primeiro;
}

// Writes the item row, copying the product's price, cost and tax data into it so that later
// changes to the product do not alter the sale. It moves no stock and does not refuse a zero
// price; RegistrarItemVenda adds both around it.
void TItensVenda::SQLInserirItemVenda(const TItemVendaNovo& aItem)
{
    if (!aItem.Produto) throw zorv::ArgumentError(QStringLiteral("Produto do item não informado"));
    const zorv::db::Dataset& p = *aItem.Produto;
    const Money aQtde = aItem.Quantidade;
    // Zero is accepted: such an item is recorded with a zero value.
    if (aQtde.isNegative()) throw zorv::ArgumentError(QStringLiteral("Quantidade inválida: %1").arg(aQtde.format(4, false)));
    const TDadosEmpresa& emp = m_contexto.Empresa;
    // A price given with the item wins; otherwise the product's sale price is used.
    // RegistrarItemVenda applies the same rule before its checks, and the two must stay equal, or
    // the price checked and posted to stock would differ from the one stored.
    const Money unitario = aItem.ValorUnitario > Money() ? aItem.ValorUnitario : campo(p, "PRC_VENDA").toMoney();
    const Money bruto = aQtde * unitario;
    const Money desconto =
        DescontoItem(bruto, ehSim(campo(p, "PROMOCAO")), campo(p, "PROMOCAODESCONTO").toMoney(), aItem.AliqDesconto);

    const bool reforma = emp.GERA_REFORMA_TRIBUTARIA.trimmed().toUpper() == u"SIM";
    const Value idCst = campo(p, "CUSTOM_ID_CST_IBS_CBS");
    // With the reform switched on, a product without a positive IBS/CBS configuration stops the
    // sale here, before any row is written. With it switched off, the missing configuration is
    // ignored.
    if (reforma && (idCst.isNull() || idCst.toInt() <= 0))
        throw TErroConfiguracaoObrigatoria(
            QStringLiteral("Produto \"%1\" sem configuração de IBS/CBS.\r\nConfigure em: Cadastros "
                           "> Produtos > Aba Reforma Tributária\r\nA venda não pode prosseguir.")
                .arg(campo(p, "DESCRICAO").toString()),
            QStringLiteral("Configuração Obrigatória"));

    TIBPT ibpt;
    // Fetches the approximate tax percentages for the product's NCM, EXTIPI and origin. The IN_VL
    // values below apply them to the gross, not to the total after discount: 10% on a gross of
    // 200.00 is 20.00 even if the item was discounted to 150.00.
    ibpt.GetIBPT(m_conexao, campo(p, "ID_NCM").toString(), campo(p, "EXTIPI").toString(), campo(p, "ID_CST_ORIGEM").toInt());

    // The product's own CFOP is used when it is 1 or more; otherwise the company's default for
    // NFC-e within the state applies.
    const int cfopProduto = campo(p, "CFOP_DENTRO_ESTADO").toInt();
    // Each name in this list is both a column of VENDAS_ITENS and the parameter bound to it,
    // because the INSERT is built from the list. The company's tax regime decides whether
    // IDCSTCSOSN receives the product's CSOSN or its CST.
    Params v = {
        {QStringLiteral("CODIGO"), aItem.Venda},
        {QStringLiteral("EMPRESA"), m_contexto.IDEmpresa()},
        {QStringLiteral("ITEM"), aItem.Item},
        {QStringLiteral("STATUS"), QString()},
        {QStringLiteral("ID_PRODUTO"), campo(p, "CODIGO")},
        {QStringLiteral("REFERENCIA_PRODUTO"), campo(p, "REFERENCIA")},
        {QStringLiteral("BALANCA"), campo(p, "BALANCA")},
        {QStringLiteral("DESCRICAO"), campo(p, "DESCRICAO")},
        {QStringLiteral("UND"), campo(p, "UNIDADE")},
        {QStringLiteral("QUANTIDADE"), aQtde},
        {QStringLiteral("VLR_UNIT"), unitario},
        {QStringLiteral("VLR_BRUTO"), bruto.rounded(2)},
        {QStringLiteral("DESCONTO"), aItem.AliqDesconto},
        {QStringLiteral("VLR_DESCONTO"), desconto},
        {QStringLiteral("VLR_TOTAL"), bruto.rounded(2) - desconto},
        {QStringLiteral("NCM"), campo(p, "ID_NCM")},
        {QStringLiteral("EXTIPI"), campo(p, "EXTIPI")},
        {QStringLiteral("CEST"), campo(p, "ID_CEST")},
        {QStringLiteral("CFOP"), cfopProduto >= 1 ? cfopProduto : emp.NFCE_CFOP_DENTRO_ET},
        {QStringLiteral("SERIE"), emp.NFCE_SERIE},
        {QStringLiteral("MODELO"), QStringLiteral("65")},
        {QStringLiteral("CODIGOBARRA"), CodigoBarrasItem(p)},
        {QStringLiteral("VLR_CUSTO_PRODUTO"), campo(p, "PRC_CUSTO").toMoney()},
        {QStringLiteral("ICMS"), campo(p, "ALIQ_ICMS").toMoney()},
        {QStringLiteral("IPI"), campo(p, "ALIQ_IPI").toMoney()},
        {QStringLiteral("PPIS"), campo(p, "ALIQ_PIS").toMoney()},
        {QStringLiteral("PCOFINS"), campo(p, "ALIQ_COFINS").toMoney()},
        {QStringLiteral("IDCSTCSOSN"),
         zorv::fiscal::crtTakesCsosn(emp.REGIME_TRIB) ? campo(p, "ID_CSOSN_ICMS") : campo(p, "ID_CST_ICMS")},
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
    // These columns enter the INSERT only with the reform on; otherwise the statement does not
    // name them and they keep the table's default. The id is known to be positive because of the
    // check at the top.
    if (reforma) {
        const int id = idCst.toInt();
        const TConsultas consultas(m_conexao, emp);
        v.emplace_back(QStringLiteral("ID_CST_IBS_CBS"), Value(id));
        v.emplace_back(QStringLiteral("CST_IBS_CBS"), Value(consultas.GetCSTIBSCBSCampo(id, QStringLiteral("CST_CODIGO"))));
        v.emplace_back(QStringLiteral("CCLASS_TRIB"), Value(consultas.GetCSTIBSCBSCampo(id, QStringLiteral("CCLASSTRIB"))));
        v.emplace_back(QStringLiteral("ALIQ_IBS_UF"), Value(campo(p, "CUSTOM_ALIQ_IBS_UF").toMoney()));
        v.emplace_back(QStringLiteral("ALIQ_IBS_MUN"), Value(campo(p, "CUSTOM_ALIQ_IBS_MUN").toMoney()));
        v.emplace_back(QStringLiteral("ALIQ_CBS"), Value(campo(p, "CUSTOM_ALIQ_CBS").toMoney()));
        v.emplace_back(QStringLiteral("ALIQ_IS"), Value(campo(p, "CUSTOM_ALIQ_IS").toMoney()));
    }
    // The caller's hook sees the complete list before the statement is built, so it can change
    // values or add columns. A column already in the list must be changed in place, since
    // appending it again would name it twice in the INSERT.
    if (aItem.Colunas) aItem.Colunas(v);
    QStringList colunas, valores;
    // Names and placeholders are gathered in the same pass, which keeps them in step: CODIGO,
    // EMPRESA on one side and :CODIGO, :EMPRESA on the other.
    for (const auto& [nome, valor] : v) {
        colunas << nome;
        valores << QLatin1Char(':') + nome;
    }
    m_conexao.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (%1) VALUES (%2)").arg(colunas.join(u", "), valores.join(u", ")),
                      v);
}

// Posts the stock exit of a sold item. It opens no transaction here, so RegistrarItemVenda wraps
// it together with the insert of the item.
void TItensVenda::MovimentarEstoqueVenda(int aProdutoID, Money aQuantidade, Money aValorUnitario, const QString& aNumeroVenda,
                                         const QString& aOrigemTela)
{
    try {
        TEstoqueController controle(m_conexao, m_contexto.IDEmpresa());
        TMovimentacaoEstoque m;
        m.ProdutoID = aProdutoID;
        m.Quantidade = aQuantidade;
        m.TipoMovimento = TTipoMovimento::tmSaida;
        m.SubtipoMovimento = TSubtipoMovimento::stVenda;
        m.ValorUnitario = aValorUnitario;
        // CancelarEstoqueVenda recognises a sale's exits by the VENDA- prefix, so it must not
        // change on one side alone. The screen PDV gives VENDA-PDV.
        m.Documento = QStringLiteral("VENDA-") + aOrigemTela;
        m.NumeroDocumento = aNumeroVenda;
        m.Observacao = QStringLiteral("Venda realizada via ") + aOrigemTela;
        m.UsuarioID = m_contexto.Usuario;
        m.LocalEstoque = QStringLiteral("LOJA");
        m.OrigemMovimento = TOrigemMovimento::omVenda;
        // The cancellation finds the movements through this number. Text that is not a number
        // becomes 0 and would not be matched to its sale.
        m.ReferenciaID = aNumeroVenda.trimmed().toInt();
        controle.MovimentarEstoque(m);
    } catch (const std::exception& e) {
        // Any failure leaves as TErroEstoque with the original message appended, so callers have
        // one type to handle but no longer see the original one.
        throw TErroEstoque(QStringLiteral("Erro ao movimentar estoque: ") + zorv::messageOf(e));
    }
}

// The counterpart of MovimentarEstoqueVenda for one removed item: an entry of the same quantity
// and price. Deleting the item row is left to the caller.
void TItensVenda::EstornarEstoque(int aProdutoID, Money aQuantidade, Money aValorUnitario, const QString& aNumeroVenda,
                                  int aItemVenda)
{
    try {
        TEstoqueController controle(m_conexao, m_contexto.Empresa.PermiteEstoqueNegativo(), true, m_contexto.IDEmpresa());
        TMovimentacaoEstoque m;
        m.ProdutoID = aProdutoID;
        m.Quantidade = aQuantidade;
        m.TipoMovimento = TTipoMovimento::tmEntrada;
        m.SubtipoMovimento = TSubtipoMovimento::stDevolucao;
        m.ValorUnitario = aValorUnitario;
        // CancelarEstoqueVenda matches this exact text to subtract what was already given back.
        m.Documento = QStringLiteral("CANCELAMENTO-ITEM");
        // Item 2 of sale 55 gives 55-ITEM-2, while ReferenciaID below stays the plain 55 so that
        // the movement still belongs to the sale.
        m.NumeroDocumento = aNumeroVenda + QStringLiteral("-ITEM-") + QString::number(aItemVenda);
        m.Observacao = QStringLiteral("Cancelamento do item %1 da venda %2").arg(aItemVenda).arg(aNumeroVenda);
        m.UsuarioID = m_contexto.Usuario;
        m.LocalEstoque = QStringLiteral("LOJA");
        m.OrigemMovimento = TOrigemMovimento::omVenda;
        m.ReferenciaID = aNumeroVenda.trimmed().toInt();
        controle.MovimentarEstoque(m);
    } catch (const std::exception& e) {
        throw TErroEstoque(QStringLiteral("Erro ao estornar estoque: ") + zorv::messageOf(e));
    }
}

// Refuses a product whose NCM is not in CAD_NCM. A NULL NCM equals no row in SQL, so it counts
// zero and is refused as well. RegistrarItemVenda does not call this check or
// VerificarEstoqueItem; a caller that needs them runs them first.
void TItensVenda::VerificarNCMProduto(const zorv::db::Dataset& aProduto)
{
    const int cadastrado = m_conexao
                               .scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_NCM WHERE CODIGO = :N"),
                                       {{QStringLiteral("N"), campo(aProduto, "ID_NCM")}})
                               .toInt();
    if (cadastrado == 0)
        throw TErroConfiguracaoObrigatoria(QStringLiteral("Produto: \"") + campo(aProduto, "DESCRICAO").toString().trimmed()
                                               + QStringLiteral("\"\rCorrija no cadastro do produto."),
                                           QStringLiteral("Código NCM do produto Inválido!"));
}

void TItensVenda::VerificarEstoqueItem(const zorv::db::Dataset& aProduto, Money aQuantidade)
{
    // When the company allows negative stock, the balance is not even read.
    if (m_contexto.Empresa.PermiteEstoqueNegativo()) return;
    TEstoqueController estoque(m_conexao, false, true);
    const Money disponivel = estoque.ConsultarEstoqueDisponivel(campo(aProduto, "CODIGO").toInt());
    // Asking for exactly what is available passes: 3 of 3 is accepted, 3.001 of 3 is refused.
    // Nothing is reserved, so the balance may still change before the movement is posted.
    if (disponivel < aQuantidade)
        throw TErroEstoque(
            QStringLiteral("Estoque insuficiente para o produto \"%1\".\rDisponível: %2, Solicitado: %3")
                .arg(campo(aProduto, "REFERENCIA").toString().trimmed(), disponivel.format(3), aQuantidade.format(3)),
            QStringLiteral("ESTOQUE INSUFICIENTE"));
}

// Adds an item to a sale: settles the price, checks price and limits, then posts the stock exit,
// the item row and the caller's extra step as one transaction.
void TItensVenda::RegistrarItemVenda(const TItemVendaNovo& aItem)
{
    if (!aItem.Produto) throw zorv::ArgumentError(QStringLiteral("Produto do item não informado"));
    const Money unitario = aItem.ValorUnitario > Money() ? aItem.ValorUnitario : campo(*aItem.Produto, "PRC_VENDA").toMoney();
    // Both checks run before the transaction begins, so a refused item has nothing to undo.
    VerificarPrecoItem(*aItem.Produto, unitario);
    VerificarLimitesItem(aItem.Quantidade, unitario);
    zorv::db::TransactionGuard posting(m_conexao);
    MovimentarEstoqueVenda(campo(*aItem.Produto, "CODIGO").toInt(), aItem.Quantidade, unitario, QString::number(aItem.Venda),
                           aItem.OrigemTela);
    SQLInserirItemVenda(aItem);
    // Runs before the commit, so an exception from the caller's step keeps the stock exit and the
    // item from being committed.
    if (aItem.Depois) aItem.Depois();
    posting.commit();
}

// Dividing the maximum by the quantity avoids a product too large to hold, and the test for a
// positive quantity avoids dividing by zero. If the maximum were 1000.00, 4 units at 250.00 would
// pass and 4 at 250.01 would be refused.
void TItensVenda::VerificarLimitesItem(Money aQuantidade, Money aUnitario)
{
    if (aQuantidade.isNegative() || aQuantidade > QuantidadeMaxima)
        throw TErroValorInvalido(QStringLiteral("Quantidade inválida: %1. Informe uma quantidade de 0 a %2.")
                                     .arg(aQuantidade.format(3), QuantidadeMaxima.format(0)));
    // The item's value within what a sale's totals hold, decided without multiplying.
    if (aUnitario > Money() && aQuantidade > Money() && aUnitario > TotalMaximoItem / aQuantidade)
        throw TErroValorInvalido(QStringLiteral("O valor do item (%1 x R$ %2) passa do máximo de R$ %3 por item.")
                                     .arg(aQuantidade.format(3), aUnitario.format(2), TotalMaximoItem.format(2)));
}

void TItensVenda::VerificarPrecoItem(const zorv::db::Dataset& aProduto, Money aUnitario)
{
    // The price arrives already settled by RegistrarItemVenda, so reaching the error means neither
    // the item nor the product's PRC_VENDA offered a price above zero.
    if (aUnitario > Money()) return;
    throw TErroValorInvalido(QStringLiteral("O produto \"%1\" está sem preço de venda (R$ %2): um item não entra na venda "
                                            "sem preço.\rCadastre o preço de venda do produto. Nada foi adicionado à venda.")
                                 .arg(campo(aProduto, "DESCRICAO").toString().trimmed(), aUnitario.format(2)),
                             QStringLiteral("Produto sem preço"));
}

// Undoes RegistrarItemVenda for one item, stock and row together. The other items keep their
// numbers; closing the gap is left to SQLUpdateNumItem.
void TItensVenda::CancelarItemVenda(int aIDVenda, int aItemSeq)
{
    zorv::db::TransactionGuard posting(m_conexao);
    // Product, quantity and price must be read before the row is deleted, as the stock return is
    // built from them.
    zorv::db::Query q(m_conexao, QStringLiteral("SELECT ID_PRODUTO, QUANTIDADE, VLR_UNIT FROM VENDAS_ITENS "
                                                "WHERE CODIGO=:ID AND ITEM=:ITEM"));
    q.bind(QStringLiteral("ID"), aIDVenda).bind(QStringLiteral("ITEM"), aItemSeq);
    q.exec();
    if (!q.hasRow()) throw TErroNaoEncontrado(QStringLiteral("Item %1 não encontrado na venda %2").arg(aItemSeq).arg(aIDVenda));
    const Money quantidade = q.value(1).toMoney();
    // An item of no quantity moved no stock.
    if (quantidade > Money())
        EstornarEstoque(q.value(0).toInt(), quantidade, q.value(2).toMoney(), QString::number(aIDVenda), aItemSeq);
    SQLCancelarItemVenda(aIDVenda, aItemSeq);
    posting.commit();
}

// Returns the stock of a whole sale once, however often it is called. True means the return was
// made now or earlier; false means there was nothing to return. aSoMovimentado chooses between the
// recorded stock movements and the sale's item rows as the source.
bool TItensVenda::CancelarEstoqueVenda(int aIDVenda, const QString& aOrigemCancelamento, const QString& aMotivoCancelamento,
                                       bool aSoMovimentado)
{
    const QString origem = aOrigemCancelamento.toUpper();
    try {
        zorv::db::Connection& c = m_conexao;
        zorv::db::TransactionGuard posting(c);

        // Terminals cancelling the same sale queue on its row; the second finds the return done.
        zorv::db::Query trava(c, QStringLiteral("SELECT CODIGO FROM VENDAS WHERE CODIGO = :ID WITH LOCK"));
        trava.bind(QStringLiteral("ID"), aIDVenda);
        // The lock must be held before the earlier returns are counted; otherwise two terminals
        // could both count zero and both return the stock.
        zorv::db::retryOnUpdateConflict([&] { trava.exec(); });

        struct Item {
            int produto;
            bool existe;
            Money quantidade;
            Money unitario;
        };
        std::vector<Item> itens;
        {
            // What the sale's own movements took out of each product: its exits ("VENDA-..."), less
            // what the removal of an item gave back.
            const QString movimentado = QStringLiteral(
                "SELECT M.PRODUTO_CODIGO, SUM(CASE WHEN M.TIPO_MOVIMENTO = 'S' THEN M.QUANTIDADE ELSE -M.QUANTIDADE END), "
                "MAX(CASE WHEN M.TIPO_MOVIMENTO = 'S' THEN M.VALOR_UNITARIO END), MAX(P.CODIGO) FROM MOV_ESTOQUE M "
                "LEFT JOIN CAD_PRODUTOS P ON P.CODIGO = M.PRODUTO_CODIGO WHERE M.REFERENCIA_ID = :ID "
                "AND (M.DOCUMENTO STARTING WITH 'VENDA-' OR M.DOCUMENTO = 'CANCELAMENTO-ITEM') "
                "GROUP BY M.PRODUTO_CODIGO HAVING SUM(CASE WHEN M.TIPO_MOVIMENTO = 'S' THEN M.QUANTIDADE "
                "ELSE -M.QUANTIDADE END) > 0 ORDER BY MIN(M.ID)");
            // By movements, a product with exits of 5 and 2 given back by a removed item returns
            // 3, at its highest exit price, and one fully given back drops out. By items, each row
            // still in the sale is returned with its own quantity and price, so a product on two
            // rows gets two entries.
            zorv::db::Query q(
                c, aSoMovimentado
                       ? movimentado
                       : QStringLiteral(
                           "SELECT VI.ID_PRODUTO, VI.QUANTIDADE, VI.VLR_UNIT, P.CODIGO FROM VENDAS_ITENS VI "
                           "LEFT JOIN CAD_PRODUTOS P ON P.CODIGO = VI.ID_PRODUTO WHERE VI.CODIGO = :ID ORDER BY VI.ITEM"));
            q.bind(QStringLiteral("ID"), aIDVenda);
            q.open();
            while (q.next())
                itens.push_back({q.value(0).toInt(), !q.value(3).isNull(), q.value(1).toMoney(), q.value(2).toMoney()});
        }
        // The movement query leaves out earlier CANCEL- returns, so a repeated call still finds
        // its products, passes this test and answers true below.
        if (itens.empty()) return false;

        // The hyphen in the prefix matters: CANCELAMENTO-ITEM, the return of a single item, does
        // not start with CANCEL- and so does not pass for a return of the whole sale.
        const int devolvidos = c.scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :ID AND "
                                                       "SUBTIPO_MOVIMENTO = 'DEVOLUCAO' AND DOCUMENTO STARTING WITH 'CANCEL-'"),
                                        {{QStringLiteral("ID"), aIDVenda}})
                                   .toInt();
        if (devolvidos > 0) {
            posting.commit();
            return true;
        }

        // "CANCEL-PDV-55", "CANCEL-NFCE-55"...: every origin follows the one format.
        const QString documento = QStringLiteral("CANCEL-%1-%2").arg(origem).arg(aIDVenda);
        // Built once before the loop, so all the entries of one cancellation carry the same time.
        const QString observacao = QStringLiteral("%1 - %2 (ID: %3) - Terminal: %4 - Usuario: %5 - Data: %6")
                                       .arg(aMotivoCancelamento, aOrigemCancelamento)
                                       .arg(aIDVenda)
                                       .arg(m_contexto.Terminal, m_contexto.NomeUsuario,
                                            QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));

        // An entry needs no negative-stock rule; the balance is still read locked.
        TEstoqueController controle(c, true, false, m_contexto.IDEmpresa());
        for (const Item& i : itens) {
            // A product no longer in CAD_PRODUTOS, found by the NULL from the LEFT JOIN, has no
            // stock to return to and is skipped without stopping the others.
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
            m.UsuarioID = m_contexto.Usuario;
            m.OrigemTexto = origem;
            m.ReferenciaID = aIDVenda;
            controle.MovimentarEstoque(m);
        }
        posting.commit();
        return true;
    } catch (const std::exception& e) {
        // An error in any product leaves before the commit, so a sale is not left with part of its
        // stock returned.
        throw TErroEstoque(QStringLiteral("Erro ao cancelar estoque: ") + zorv::messageOf(e), QStringLiteral("Erro"));
    }
}

// Writes the status alone; returning stock and settling open receivables are separate steps for
// the caller.
void TItensVenda::SQLUpdateVendaStatus(int aIDVenda, const QString& aStatus)
{
    if (aIDVenda == 0) return;
    // A cancelled sale is marked in both STATUS and OPERACAO, because readers such as the
    // financial invariants accept either as the sign. STATUS keeps the text as passed, while
    // OPERACAO gets the standard wording.
    if (SituacaoDoTexto(aStatus) == TSituacaoVenda::Cancelado)
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET STATUS=:VSTATUS, OPERACAO=:VOPERACAO WHERE CODIGO=:IDVENDA"),
                          {{QStringLiteral("VSTATUS"), aStatus},
                           {QStringLiteral("VOPERACAO"), TextoSituacao(TSituacaoVenda::Cancelado)},
                           {QStringLiteral("IDVENDA"), aIDVenda}});
    else
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET STATUS=:VSTATUS WHERE CODIGO=:IDVENDA"),
                          {{QStringLiteral("VSTATUS"), aStatus}, {QStringLiteral("IDVENDA"), aIDVenda}});
}

void TItensVenda::SQLUpdatePedidoStatus(zorv::db::Connection& aConexao, int aIDPedido, const QString& aStatus)
{
    if (aIDPedido == 0) return;
    aConexao.execute(QStringLiteral("UPDATE PEDIDOS SET STATUS = :STATUS WHERE CODIGO = :CODIGO"),
                     {{QStringLiteral("STATUS"), aStatus}, {QStringLiteral("CODIGO"), aIDPedido}});
}

// Recomputes the customer's last sale from the stored rows instead of taking today's date. The
// latest date is sought only among the given origin, orders or sales, and with no row there it
// becomes NULL.
void TItensVenda::prcRegistrarUltimaVenda(int lnCliente, const QString& lsOrigem)
{
    QString ultima;
    if (lsOrigem == u"PEDIDO")
        ultima = QStringLiteral("SELECT MAX(PEDIDOS.DATA) AS DATA FROM PEDIDOS WHERE PEDIDOS.EMPRESA=:NEMPRESA AND "
                                "PEDIDOS.CLIENTE=:NCLIENTE");
    else if (lsOrigem == u"NFE")
        ultima = QStringLiteral("SELECT MAX(VENDAS.EMISSAO) AS EMISSAO FROM VENDAS WHERE VENDAS.EMPRESA=:NEMPRESA AND "
                                "VENDAS.ID_CLIENTE=:NCLIENTE");
    else
        throw zorv::ArgumentError(QStringLiteral("Origem de venda inválida: %1").arg(lsOrigem));
    // The chosen SELECT is placed inside the UPDATE as a subquery, so NCLIENTE serves both the
    // search and the row to update.
    m_conexao.execute(
        QStringLiteral("UPDATE CAD_CLIENTES SET ULTIMAVENDA_DATA= (%1), ULTIMAVENDA_ORIGEM=:SORIGEM WHERE CODIGO=:NCLIENTE")
            .arg(ultima),
        {{QStringLiteral("NEMPRESA"), m_contexto.IDEmpresa()},
         {QStringLiteral("NCLIENTE"), lnCliente},
         {QStringLiteral("SORIGEM"), lsOrigem.toUpper()}});
}

// Loads the invoice instalments of a sale into the caller's dataset, replacing its previous query,
// and leaves it open for the caller to read.
void TItensVenda::GetFaturaNFe(zorv::db::Dataset& aQuery, int aIDEmpresa, int aIDVenda)
{
    aQuery.close();
    aQuery.setSql(QStringLiteral("SELECT * FROM VIEW_FATURAS WHERE EMPRESA=:EMPRESA AND ID_VENDA=:IDVENDA "
                                 "ORDER BY DATA_EMISSAO, VENCIMENTO, DOCUMENTO"));
    aQuery.bind(QStringLiteral("EMPRESA"), aIDEmpresa).bind(QStringLiteral("IDVENDA"), aIDVenda);
    aQuery.open();
}
