#include "invoices/TEntradaNFe.h"

#include "invoices/TImpostoNFe.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

using zorv::Money;

TEntradaNFe::TEntradaNFe(zorv::db::Connection& aConexao, TContextoOperacao aContexto)
    : m_conexao(aConexao), m_contexto(std::move(aContexto))
{
}

std::vector<TProdutoPesquisa> TEntradaNFe::PesquisarProdutos(const QString& aTexto, int aLimite) const
{
    std::vector<TProdutoPesquisa> lista;
    QString termo = aTexto.trimmed();
    if (const qsizetype estrela = termo.indexOf(QLatin1Char('*')); estrela >= 0) termo = termo.mid(estrela + 1).trimmed();
    bool digitos = true;
    for (const QChar c : termo)
        if (!c.isDigit()) digitos = false;
    const bool semEstoque = m_contexto.Empresa.CONF_ESTOQUENEGATIVO.trimmed().toUpper() == u"NAO";
    // One row per product: the barcodes are looked at through EXISTS.
    const QString filtro = digitos ? QStringLiteral("(PRO.REFERENCIA STARTING WITH :T OR EXISTS (SELECT 1 FROM CAD_PRODUTOS_CODBARRAS CB "
                                                    "WHERE CB.ID_PRODUTO = PRO.CODIGO AND CB.COD_BARRAS STARTING WITH :T))")
                                   : QStringLiteral("(UPPER(PRO.DESCRICAO) STARTING WITH UPPER(:T) OR UPPER(PRO.REFERENCIA) STARTING WITH UPPER(:T))");
    zorv::db::Query q(m_conexao, QStringLiteral("SELECT FIRST %1 PRO.CODIGO, PRO.REFERENCIA, PRO.DESCRICAO, PRO.UNIDADE, PRO.ESTOQUESALDO, "
                                                "PRO.PRC_VENDA FROM CAD_PRODUTOS PRO WHERE PRO.EMPRESA = :EMP AND PRO.ATIVO = 'SIM' %2 AND %3 "
                                                "ORDER BY PRO.DESCRICAO")
                                     .arg(std::max(1, aLimite))
                                     .arg(semEstoque ? QStringLiteral("AND PRO.ESTOQUESALDO > 0") : QString(), filtro));
    q.bind(QStringLiteral("EMP"), m_contexto.IDEmpresa()).bind(QStringLiteral("T"), termo).open();
    while (q.next())
        lista.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toMoney(),
                         q.value(5).toMoney()});
    return lista;
}

void TEntradaNFe::ExcluirItem(int aVenda, int aItem)
{
    zorv::db::TransactionGuard posting(m_conexao);
    m_conexao.execute(QStringLiteral("DELETE FROM VENDAS_ITENS WHERE CODIGO = :V AND ITEM = :I"),
                      {{QStringLiteral("V"), aVenda}, {QStringLiteral("I"), aItem}});
    // In ascending order, each number is free when its item moves down to it.
    m_conexao.execute(QStringLiteral("UPDATE VENDAS_ITENS SET ITEM = ITEM - 1 WHERE CODIGO = :V AND ITEM > :I ORDER BY ITEM"),
                      {{QStringLiteral("V"), aVenda}, {QStringLiteral("I"), aItem}});
    TNotaNFe(m_conexao, aVenda).AtualizarTotaisNota();
    posting.commit();
}

QDate TEntradaNFe::Vencimento(const QDate& aEmissao, int aDias, int aVencimentoDia)
{
    QDate d = aEmissao.addDays(aDias);
    if (aVencimentoDia > 0) d = QDate(d.year(), d.month(), std::min(aVencimentoDia, d.daysInMonth()));
    return d;
}

Money TEntradaNFe::SomarParcelas(int aVenda) const
{
    return m_conexao
        .scalar(QStringLiteral("SELECT COALESCE(SUM(VALOR), 0) FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V "
                               "AND ESPECIE IN ('CREDITOLOJA', 'FBOLETO')"),
                {{QStringLiteral("E"), m_contexto.IDEmpresa()}, {QStringLiteral("V"), aVenda}})
        .toMoney();
}

void TEntradaNFe::ExcluirParcelas(int aVenda)
{
    m_conexao.execute(QStringLiteral("DELETE FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V AND ESPECIE IN ('CREDITOLOJA', 'FBOLETO') "
                                     "AND COALESCE(VALOR_PAGO, 0) = 0"),
                      {{QStringLiteral("E"), m_contexto.IDEmpresa()}, {QStringLiteral("V"), aVenda}});
}

TResultadoParcelas TEntradaNFe::GerarParcelas(int aVenda)
{
    TResultadoParcelas r;
    const QString contas = QStringLiteral("Contas a Receber");
    int forma = 0, cliente = 0, vendedor = 0, numero = 0;
    Money total;
    QDate emissao;
    {
        zorv::db::Query q(m_conexao, QStringLiteral("SELECT COALESCE(ID_FORMAPAGTO, 0), COALESCE(ID_CLIENTE, 0), COALESCE(ID_VENDEDOR, 0), "
                                                    "COALESCE(NUMERO_NOTAFISCAL, 0), COALESCE(TOTAL_NF, 0), EMISSAO FROM VENDAS "
                                                    "WHERE EMPRESA = :E AND CODIGO = :V"));
        q.bind(QStringLiteral("E"), m_contexto.IDEmpresa()).bind(QStringLiteral("V"), aVenda).open();
        if (!q.next()) {
            r.Mensagem = QStringLiteral("Selecione uma NFe.");
            return r;
        }
        forma = q.value(0).toInt();
        cliente = q.value(1).toInt();
        vendedor = q.value(2).toInt();
        numero = q.value(3).toInt();
        total = q.value(4).toMoney().rounded(2);
        emissao = q.value(5).toDate();
    }
    if (!emissao.isValid()) emissao = QDate::currentDate();
    if (total <= Money()) {
        r.Mensagem = QStringLiteral("Não há saldo disponivel para gerar faturas.");
        return r;
    }
    if (SomarParcelas(aVenda) > Money() ||
        m_conexao
                .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V "
                                       "AND ESPECIE IN ('CREDITOLOJA', 'FBOLETO')"),
                        {{QStringLiteral("E"), m_contexto.IDEmpresa()}, {QStringLiteral("V"), aVenda}})
                .toInt()
            > 0) {
        r.Mensagem = QStringLiteral("Fatura já existe");
        return r;
    }
    if (forma <= 0) {
        r.Mensagem = QStringLiteral("É necessário informar a forma de pagamento");
        r.Titulo = contas;
        return r;
    }
    if (cliente <= 0) {
        r.Mensagem = QStringLiteral("É necessário informar um cliente");
        r.Titulo = contas;
        return r;
    }
    std::vector<int> dias;
    Money minima;
    int diaVencimento = 0;
    {
        zorv::db::Query q(m_conexao, QStringLiteral("SELECT B.DIAS, COALESCE(A.PARCELAMINIMA, 0), COALESCE(A.VENCIMENTO_DIA, 0) "
                                                    "FROM CAD_FORMAPAGTO A, CAD_FORMAPAGTODIAS B WHERE B.CODIGO = A.CODIGO "
                                                    "AND A.CODIGO = :F ORDER BY B.DIAS"));
        q.bind(QStringLiteral("F"), forma).open();
        while (q.next()) {
            dias.push_back(q.value(0).toInt());
            minima = q.value(1).toMoney();
            diaVencimento = q.value(2).toInt();
        }
    }
    const int n = int(dias.size());
    if (n < 1) {
        r.Mensagem = QStringLiteral(" Quantidades de parcelas abaixo de 1. Não é possivel prosseguir.\r\n\r\n"
                                    "Verique o cadastro da forma de pagamento, no campo \"PRAZOS\" ");
        r.Titulo = contas;
        return r;
    }
    // The note's total, shared: vPag must equal vNF.
    const Money parcela = (total / std::int64_t(n)).rounded(2);
    const Money resto = total - parcela * std::int64_t(n);
    if (minima > Money() && minima > parcela) {
        r.Mensagem = QStringLiteral("Não atingiu parcela minima exigida pelo sistema. \r\n\r\nParcela minima exigida...: R$ %1\r\n"
                                    "Parcela do cliente.......: R$ %2")
                         .arg(minima.format(2), parcela.format(2));
        r.Titulo = contas;
        return r;
    }
    zorv::db::TransactionGuard posting(m_conexao);
    for (int i = 0; i < n; ++i) {
        TParcelaNFe p;
        p.Parcela = i + 1;
        p.Vencimento = Vencimento(emissao, dias[size_t(i)], diaVencimento);
        p.Valor = i == n - 1 ? parcela + resto : parcela;
        p.Documento = QStringLiteral("%1/%2").arg(aVenda).arg(p.Parcela, 3, 10, QLatin1Char('0'));
        m_conexao.execute(
            QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, IDOPERADOR, CLIENTE, NOTAFISCAL, DATA, HISTORICO, VALOR, "
                           "VALOR_SALDO, FORMA_PAGTO, VENDEDOR, PARCELA, DOCUMENTO, VENCIMENTO, QUITADO, ESPECIE, TIPO, "
                           "DATA_CRIACAO, DATA_ATUALIZACAO) VALUES (:E, :V, :O, :C, :NF, :D, :H, :VALOR, :VALOR, :F, :VEND, :P, :DOC, "
                           ":VENC, 'NAO', 'CREDITOLOJA', 'RECEBER', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"),
            {{QStringLiteral("E"), m_contexto.IDEmpresa()},
             {QStringLiteral("V"), aVenda},
             {QStringLiteral("O"), m_contexto.Usuario},
             {QStringLiteral("C"), cliente},
             {QStringLiteral("NF"), numero > 0 ? zorv::db::Value(QString::number(numero)) : zorv::db::Value()},
             {QStringLiteral("D"), emissao},
             {QStringLiteral("H"), QStringLiteral("ORIGEM: NF-e | CÓDIGO DA VENDA: %1").arg(aVenda)},
             {QStringLiteral("VALOR"), p.Valor},
             {QStringLiteral("F"), forma},
             {QStringLiteral("VEND"), vendedor > 0 ? zorv::db::Value(vendedor) : zorv::db::Value()},
             {QStringLiteral("P"), p.Parcela},
             {QStringLiteral("DOC"), p.Documento},
             {QStringLiteral("VENC"), p.Vencimento}});
        r.Parcelas.push_back(p);
    }
    posting.commit();
    r.Gerou = true;
    return r;
}
