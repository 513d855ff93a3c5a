/*
 * Supplies the data for delivering an order and stores the delivery. BuscarRota picks a route for
 * an address and ValorEntrega prices it, while the list methods and EnderecoCliente fill the
 * choices. Gravar validates the entered data, checks the order and route again inside a
 * transaction, inserts the row and returns its key. A delivery saved before its sale exists has no
 * sale code; AssociarVenda fills it in later. The functions keep no state between calls and work
 * on the connection they are given.
 */
#include "TEntregaDados.h"

#include "TPedidoVendaDados.h"

#include "platform/db/Query.h"

#include <QDateTime>

#include <tuple>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;

namespace {

// Trimming here lets callers compare the text directly, as Gravar does with STATUS, and lets a
// column of blanks count as empty.
QString texto(const Query& q, const char* campo)
{
    return q.value(QString::fromLatin1(campo)).toString().trimmed();
}

// A neighbourhood as names are compared: blanks around and repeated inside dropped, upper case.
QString chaveBairro(const QString& ABairro)
{
    return ABairro.simplified().toUpper();
}

// An empty text is stored as NULL.
Value valorTexto(const QString& ATexto)
{
    const QString t = ATexto.trimmed();
    return t.isEmpty() ? Value() : Value(t);
}
// Zero or less means "none" and is stored as NULL, which Gravar uses for a missing sale, courier
// or customer.
Value valorCodigo(int ACodigo)
{
    return ACodigo > 0 ? Value(ACodigo) : Value();
}

// One bound of a CEP range as eight digits: lower bounds are completed with 0, upper ones with
// 9. Open: the bound is empty. Unreadable: it holds text but not one to eight digits.
struct Limite {
    bool aberto = true;
    bool legivel = true;
    QString cep;
};

Limite limite(const QString& ATexto, QChar AComplemento)
{
    Limite l;
    const QString t = ATexto.trimmed();
    if (t.isEmpty()) return l;
    l.aberto = false;
    QString digitos;
    for (QChar ch : t)
        if (ch.isDigit() && ch.unicode() < 128) digitos += ch;
    if (digitos.isEmpty() || digitos.size() > 8) {
        l.legivel = false;
        return l;
    }
    // "12.345" becomes 12345000 as a lower bound and 12345999 as an upper one. With both sides at
    // eight digits, comparing the strings gives the numeric order.
    l.cep = digitos.leftJustified(8, AComplemento);
    return l;
}

} // namespace

// Only routes with ATIVA = 'SIM' are listed; a NULL there fails the comparison and leaves the
// route out.
std::vector<TRotaEntrega> TEntregaDados::ListarRotas(Connection& AConexao)
{
    std::vector<TRotaEntrega> rotas;
    Query q(AConexao, QStringLiteral("SELECT CODIGO, NOME, VALOR_BASE_ENTREGA, VALOR_ADICIONAL_KM, DISTANCIA_KM\n"
                                     "FROM ROTAS_ENTREGA\n"
                                     "WHERE ATIVA = 'SIM'\n"
                                     "ORDER BY NOME"));
    q.open();
    while (q.next()) {
        TRotaEntrega r;
        r.Codigo = q.value(QStringLiteral("CODIGO")).toInt();
        r.Nome = texto(q, "NOME");
        r.ValorBase = q.value(QStringLiteral("VALOR_BASE_ENTREGA")).toMoney();
        r.ValorAdicionalKm = q.value(QStringLiteral("VALOR_ADICIONAL_KM")).toMoney();
        // The distance is read as Money as well, the type ValorEntrega needs to multiply it by the
        // price per kilometre.
        r.DistanciaKm = q.value(QStringLiteral("DISTANCIA_KM")).toMoney();
        rotas.push_back(std::move(r));
    }
    return rotas;
}

// A courier must be both active and willing to take deliveries; a NULL in either column leaves the
// row out.
std::vector<TEntregador> TEntregaDados::ListarEntregadores(Connection& AConexao)
{
    std::vector<TEntregador> lista;
    Query q(AConexao, QStringLiteral("SELECT CODIGO, NOME, NOME_FANTASIA, TRANSPORTADORA_PLACA, TIPO_VEICULO, CELULAR, CONTATO, "
                                     "AVALIACAO_MEDIA FROM CAD_TRANSPORTADORA WHERE ATIVO = 'SIM' AND ACEITA_ENTREGA = 'SIM' "
                                     "ORDER BY NOME"));
    q.open();
    while (q.next()) {
        TEntregador e;
        e.Codigo = q.value(QStringLiteral("CODIGO")).toInt();
        e.Nome = texto(q, "NOME");
        e.NomeFantasia = texto(q, "NOME_FANTASIA");
        e.Placa = texto(q, "TRANSPORTADORA_PLACA");
        e.TipoVeiculo = texto(q, "TIPO_VEICULO");
        e.Celular = texto(q, "CELULAR");
        e.Contato = texto(q, "CONTATO");
        e.AvaliacaoMedia = q.value(QStringLiteral("AVALIACAO_MEDIA")).toMoney();
        lista.push_back(std::move(e));
    }
    return lista;
}

// Empty when the code is not positive, in which case no query runs, or when the customer is not
// found.
std::optional<TEnderecoEntrega> TEntregaDados::EnderecoCliente(Connection& AConexao, int ACliente)
{
    if (ACliente <= 0) return std::nullopt;
    Query q(AConexao, QStringLiteral("SELECT NOME, END_ENDERECO, END_NUMERO, END_BAIRRO, END_CEP,\n"
                                     "       END_CIDADE, END_UF, CELULAR, CONTATO\n"
                                     "FROM CAD_CLIENTES\n"
                                     "WHERE CODIGO = :CODIGO"));
    q.bind(QStringLiteral("CODIGO"), ACliente).open();
    if (!q.next()) return std::nullopt;
    TEnderecoEntrega e;
    QStringList partes;
    // Empty parts are skipped so that no stray comma appears: "Rua A" and "10" give "Rua A, 10",
    // and without a number just "Rua A".
    for (const char* campo : {"END_ENDERECO", "END_NUMERO"})
        if (const QString p = texto(q, campo); !p.isEmpty()) partes << p;
    e.Endereco = partes.join(QStringLiteral(", "));
    e.Bairro = texto(q, "END_BAIRRO");
    e.CEP = texto(q, "END_CEP");
    e.Cidade = texto(q, "END_CIDADE");
    e.UF = texto(q, "END_UF");
    e.Contato = texto(q, "CONTATO");
    e.Telefone = texto(q, "CELULAR");
    return e;
}

// "12345-678" gives "12345678". Any count of digits other than eight gives an empty text, which
// BuscarRota treats as no CEP at all.
QString TEntregaDados::CEPNormalizado(const QString& ACEP)
{
    QString digitos;
    for (QChar ch : ACEP)
        if (ch.isDigit() && ch.unicode() < 128) digitos += ch;
    return digitos.size() == 8 ? digitos : QString();
}

// With a complete CEP the ranges decide which rows qualify and the neighbourhood only ranks them.
// Without one the neighbourhood alone decides. With neither there is nothing to search by.
std::optional<TRotaEncontrada> TEntregaDados::BuscarRota(Connection& AConexao, const QString& ACEP, const QString& ABairro)
{
    const QString cep = CEPNormalizado(ACEP);
    const QString bairro = chaveBairro(ABairro);
    if (cep.isEmpty() && bairro.isEmpty()) return std::nullopt;

    // Every neighbourhood row of the active routes: a shop keeps tens of them, and the bounds
    // are compared here as digits whatever punctuation they were stored with.
    Query q(AConexao, QStringLiteral("SELECT R.CODIGO, R.NOME, RB.BAIRRO, RB.CEP_INICIAL, RB.CEP_FINAL\n"
                                     "FROM ROTAS_ENTREGA R\n"
                                     "INNER JOIN ROTA_BAIRROS RB ON R.CODIGO = RB.ID_ROTA\n"
                                     "WHERE R.ATIVA = 'SIM'"));
    q.open();
    std::optional<TRotaEncontrada> melhor;
    std::tuple<int, int, QString, int> chaveMelhor;
    while (q.next()) {
        // The test for an empty neighbourhood keeps a missing one from matching rows whose BAIRRO
        // is blank.
        const bool mesmoBairro = !bairro.isEmpty() && chaveBairro(texto(q, "BAIRRO")) == bairro;
        const Limite inicial = limite(texto(q, "CEP_INICIAL"), u'0');
        const Limite final_ = limite(texto(q, "CEP_FINAL"), u'9');
        bool serve = false;
        // An open bound does not restrict, so a row with both bounds empty serves every CEP. An
        // unreadable bound rules the row out instead of counting as open.
        if (!cep.isEmpty())
            serve = inicial.legivel && final_.legivel && (inicial.aberto || cep >= inicial.cep)
                    && (final_.aberto || cep <= final_.cep);
        else
            serve = mesmoBairro;
        if (!serve) continue;
        TRotaEncontrada r{q.value(QStringLiteral("CODIGO")).toInt(), texto(q, "NOME")};
        // Tells a row whose range really matched from one that fits only because both bounds are
        // open.
        const bool faixa = !cep.isEmpty() && !(inicial.aberto && final_.aberto);
        // The smallest key wins: same neighbourhood first, then a real range, then name and code.
        // A row of the same neighbourhood without bounds (0, 1) therefore beats a matching range
        // of another neighbourhood (1, 0). Name and code make the choice independent of the row
        // order, which the query leaves open.
        const auto chave = std::make_tuple(mesmoBairro ? 0 : 1, faixa ? 0 : 1, r.Nome, r.Codigo);
        if (!melhor || chave < chaveMelhor) {
            melhor = r;
            chaveMelhor = chave;
        }
    }
    return melhor;
}

// Uses the distance stored with the route, not one measured to the address. A base of 5.00 with 3
// km at 1.50 gives 9.50. An inactive route is priced too; only a missing one gives no value.
std::optional<Money> TEntregaDados::ValorEntrega(Connection& AConexao, int ARota)
{
    if (ARota <= 0) return std::nullopt;
    Query q(AConexao, QStringLiteral("SELECT VALOR_BASE_ENTREGA, VALOR_ADICIONAL_KM, DISTANCIA_KM\n"
                                     "FROM ROTAS_ENTREGA\n"
                                     "WHERE CODIGO = :CODIGO"));
    q.bind(QStringLiteral("CODIGO"), ARota).open();
    if (!q.next()) return std::nullopt;
    return q.value(QStringLiteral("VALOR_BASE_ENTREGA")).toMoney()
           + q.value(QStringLiteral("DISTANCIA_KM")).toMoney() * q.value(QStringLiteral("VALOR_ADICIONAL_KM")).toMoney();
}

// Returns the first failure in this order, so the user gets one message at a time. The date counts
// only for a scheduled delivery, and AHoje itself is still accepted.
TEntregaDados::TFalha TEntregaDados::Validar(const TEntrega& AEntrega, const QDate& AHoje)
{
    if (AEntrega.Endereco.Endereco.trimmed().isEmpty()) return TFalha::SemEndereco;
    if (AEntrega.Endereco.Bairro.trimmed().isEmpty()) return TFalha::SemBairro;
    if (AEntrega.Rota <= 0) return TFalha::SemRota;
    if (AEntrega.Agendada && (!AEntrega.DataAgendada.isValid() || AEntrega.DataAgendada < AHoje)) return TFalha::DataAnterior;
    return TFalha::Nenhuma;
}

QString TEntregaDados::Mensagem(TFalha AFalha)
{
    switch (AFalha) {
    case TFalha::SemEndereco: return QStringLiteral("Informe o endereço de entrega!");
    case TFalha::SemBairro: return QStringLiteral("Informe o bairro!");
    case TFalha::SemRota: return QStringLiteral("Selecione uma rota de entrega!");
    case TFalha::DataAnterior: return QStringLiteral("A data agendada não pode ser anterior a hoje!");
    case TFalha::Nenhuma: break;
    }
    return {};
}

int TEntregaDados::Gravar(Connection& AConexao, const TContextoPedido& AContexto, const TEntrega& AEntrega)
{
    using Motivo = EEntregaRecusada::Motivo;
    // The checks that need no database come first, so bad input is refused before a transaction
    // starts.
    if (const TFalha f = Validar(AEntrega, QDate::currentDate()); f != TFalha::Nenhuma)
        throw EEntregaRecusada(Motivo::Invalida, Mensagem(f));
    if (AEntrega.Pedido <= 0)
        throw EEntregaRecusada(Motivo::PedidoInexistente, QStringLiteral("Grave o pedido antes de configurar a entrega."));

    // Every refusal below throws before commit is reached, so the checks and the insert stand or
    // fall together.
    TransactionGuard posting(AConexao);
    // An order without EMPRESA counts as company 1. One that belongs to another company is
    // reported as not found.
    Query qp(AConexao, QStringLiteral("SELECT STATUS, CLIENTE FROM PEDIDOS WHERE CODIGO = :PEDIDO "
                                      "AND COALESCE(EMPRESA, 1) = :EMPRESA"));
    qp.bind(QStringLiteral("PEDIDO"), AEntrega.Pedido).bind(QStringLiteral("EMPRESA"), AContexto.Empresa).open();
    if (!qp.next())
        throw EEntregaRecusada(Motivo::PedidoInexistente, QStringLiteral("Pedido %1 não encontrado.").arg(AEntrega.Pedido));
    // Both values are taken out before the query is closed.
    const QString status = texto(qp, "STATUS");
    const int clientePedido = qp.value(QStringLiteral("CLIENTE")).toInt();
    qp.close();
    if (status == pedido::Cancelado)
        throw EEntregaRecusada(
            Motivo::PedidoCancelado,
            QStringLiteral("O pedido %1 está cancelado: não é possível configurar a entrega.").arg(AEntrega.Pedido));
    // The route may have been deactivated or removed since the user chose it, so it is looked up
    // again here.
    if (AConexao
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ROTAS_ENTREGA WHERE CODIGO = :ROTA AND ATIVA = 'SIM'"),
                    {{QStringLiteral("ROTA"), AEntrega.Rota}})
            .toInt()
        == 0)
        throw EEntregaRecusada(Motivo::RotaInativa,
                               QStringLiteral("A rota de entrega %1 não existe mais ou foi desativada.").arg(AEntrega.Rota));

    // The customer the dialog was given, else the order's; one the register no longer has
    // is not written.
    int cliente = AEntrega.Cliente > 0 ? AEntrega.Cliente : clientePedido;
    // Zero becomes NULL through valorCodigo, so a vanished customer does not stop the delivery
    // from being saved.
    if (cliente > 0
        && AConexao.scalar(QStringLiteral("SELECT COUNT(*) FROM CAD_CLIENTES WHERE CODIGO = :C"),
                           {{QStringLiteral("C"), cliente}})
                   .toInt()
               == 0)
        cliente = 0;
    const int venda = TPedidoVendaDados::VendaDoPedido(AConexao, AEntrega.Pedido);

    // Read once, so that a default date and a default time come from the same moment even around
    // midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    // A valid date or time is stored even when Agendada is false; STATUS follows the flag alone.
    const QDate data = AEntrega.DataAgendada.isValid() ? AEntrega.DataAgendada : agora.date();
    QTime hora = AEntrega.HoraAgendada.isValid() ? AEntrega.HoraAgendada : agora.time();
    // Drops the milliseconds: 14:05:09.730 is stored as 14:05:09.
    hora = QTime(hora.hour(), hora.minute(), hora.second());

    const TEnderecoEntrega& e = AEntrega.Endereco;
    // RETURNING hands back the new key from the insert itself, with no second query. The price is
    // stored as the caller gave it, not worked out again from the route.
    const int codigo =
        AConexao
            .scalar(
                QStringLiteral("INSERT INTO ENTREGAS (ID_VENDA, ID_PEDIDO, ID_ENTREGADOR, ID_ROTA, ID_CLIENTE, "
                               "ENDERECO_ENTREGA, BAIRRO_ENTREGA, CEP_ENTREGA, CIDADE_ENTREGA, UF_ENTREGA, REFERENCIA_ENTREGA, "
                               "CONTATO_ENTREGA, TELEFONE_ENTREGA, DATA_AGENDADA, HORA_AGENDADA, STATUS, VALOR_ENTREGA, "
                               "OBSERVACOES, USUARIO_CADASTRO) VALUES (:VENDA, :PEDIDO, :ENTREGADOR, :ROTA, :CLIENTE, "
                               ":ENDERECO, :BAIRRO, :CEP, :CIDADE, :UF, :REFERENCIA, :CONTATO, :TELEFONE, :DATA, :HORA, "
                               ":STATUS, :VALOR, :OBS, :USUARIO) RETURNING CODIGO"),
                {{QStringLiteral("VENDA"), valorCodigo(venda)},
                 {QStringLiteral("PEDIDO"), AEntrega.Pedido},
                 {QStringLiteral("ENTREGADOR"), valorCodigo(AEntrega.Entregador)},
                 {QStringLiteral("ROTA"), AEntrega.Rota},
                 {QStringLiteral("CLIENTE"), valorCodigo(cliente)},
                 {QStringLiteral("ENDERECO"), valorTexto(e.Endereco)},
                 {QStringLiteral("BAIRRO"), valorTexto(e.Bairro)},
                 {QStringLiteral("CEP"), valorTexto(e.CEP)},
                 {QStringLiteral("CIDADE"), valorTexto(e.Cidade)},
                 {QStringLiteral("UF"), valorTexto(e.UF)},
                 {QStringLiteral("REFERENCIA"), valorTexto(AEntrega.Referencia)},
                 {QStringLiteral("CONTATO"), valorTexto(e.Contato)},
                 {QStringLiteral("TELEFONE"), valorTexto(e.Telefone)},
                 {QStringLiteral("DATA"), data},
                 {QStringLiteral("HORA"), hora},
                 {QStringLiteral("STATUS"), AEntrega.Agendada ? entrega::Agendada : entrega::Pendente},
                 {QStringLiteral("VALOR"), AEntrega.ValorEntrega},
                 {QStringLiteral("OBS"), valorTexto(AEntrega.Observacoes)},
                 {QStringLiteral("USUARIO"), valorTexto(AContexto.Usuario.left(50))}})
            .toInt();
    posting.commit();
    return codigo;
}

// Updates all deliveries of the order, and does nothing unless both codes are positive. IS
// DISTINCT FROM also matches a NULL sale, which a plain <> would miss, and passes over rows that
// already hold this sale, so repeating the call leaves their DATA_ALTERACAO alone.
void TEntregaDados::AssociarVenda(Connection& AConexao, int APedido, int AVenda)
{
    if (APedido <= 0 || AVenda <= 0) return;
    AConexao.execute(QStringLiteral("UPDATE ENTREGAS SET ID_VENDA = :VENDA, DATA_ALTERACAO = CURRENT_TIMESTAMP "
                                    "WHERE ID_PEDIDO = :PEDIDO AND ID_VENDA IS DISTINCT FROM :VENDA"),
                     {{QStringLiteral("VENDA"), AVenda}, {QStringLiteral("PEDIDO"), APedido}});
}
