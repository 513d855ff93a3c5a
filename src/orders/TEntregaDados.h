#pragma once
// The rules of an order's delivery, without widgets: the active routes and the delivery
// persons the delivery dialog lists, the customer's address it starts from, the route found
// for a CEP and a neighbourhood, the route's fee, the checks before storing and the stored
// delivery (ENTREGAS). Each takes the connection and the context it runs in and returns what
// it read or stored, or raises EEntregaRecusada with the text to show.
//
// A route serves the neighbourhoods and CEP ranges of its ROTA_BAIRROS rows. CEPs are compared
// as eight digits whatever punctuation they are typed or stored with; an empty bound is open,
// and a bound of fewer digits covers its whole block ("01" from 01000000, to 01999999).
//
// A stored delivery belongs to its order (ID_PEDIDO), carries the order's customer and, once
// the order is imported into a sale, that sale (ID_VENDA); it keeps its schedule: an immediate
// delivery is "PENDENTE" for the moment it was confirmed, a scheduled one "AGENDADA" for the
// chosen date and time.
#include "TPedidoVenda.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

namespace entrega {
// ENTREGAS.STATUS
inline const QString Pendente = QStringLiteral("PENDENTE");
inline const QString Agendada = QStringLiteral("AGENDADA");
inline const QString Cancelada = QStringLiteral("CANCELADA");
// The delivery types of the dialog.
inline const QString TipoImediata = QStringLiteral("IMEDIATA");
inline const QString TipoAgendada = QStringLiteral("AGENDADA");
} // namespace entrega

// An active route as the dialog lists it.
struct TRotaEntrega {
    int Codigo = 0;
    QString Nome;
    zorv::Money ValorBase; // VALOR_BASE_ENTREGA
    zorv::Money ValorAdicionalKm; // VALOR_ADICIONAL_KM
    zorv::Money DistanciaKm; // DISTANCIA_KM
};

// An active carrier that takes deliveries (CAD_TRANSPORTADORA).
struct TEntregador {
    int Codigo = 0;
    QString Nome;
    QString NomeFantasia;
    QString Placa;
    QString TipoVeiculo;
    QString Celular;
    QString Contato;
    zorv::Money AvaliacaoMedia;
};

// Where and to whom a delivery goes.
struct TEnderecoEntrega {
    QString Endereco; // street and number
    QString Bairro;
    QString CEP;
    QString Cidade;
    QString UF;
    QString Contato;
    QString Telefone;
};

// One delivery as the dialog confirms it.
struct TEntrega {
    int Pedido = 0;
    int Cliente = 0; // 0: the order's customer
    int Rota = 0;
    int Entregador = 0; // 0: none chosen
    TEnderecoEntrega Endereco;
    QString Referencia; // landmark
    QString Observacoes;
    zorv::Money ValorEntrega;
    bool Agendada = false; // false: immediate
    QDate DataAgendada; // immediate: the day it was confirmed (today when not given)
    QTime HoraAgendada; // immediate: the time it was confirmed (now when not given)
};

// The route a search found.
struct TRotaEncontrada {
    int Codigo = 0;
    QString Nome;
};

// A delivery refused by its rules; the message is the text the user is shown.
class EEntregaRecusada : public zorv::Exception {
public:
    enum class Motivo { Invalida, PedidoInexistente, PedidoCancelado, RotaInativa };
    EEntregaRecusada(Motivo AMotivo, QString AMensagem) : zorv::Exception(std::move(AMensagem)), FMotivo(AMotivo) {}
    QString className() const override { return QStringLiteral("EEntregaRecusada"); }
    Motivo motivo() const { return FMotivo; }

private:
    Motivo FMotivo;
};

class TEntregaDados {
public:
    TEntregaDados() = delete;

    // The active routes by name.
    static std::vector<TRotaEntrega> ListarRotas(zorv::db::Connection& AConexao);
    // The active carriers that take deliveries, by name.
    static std::vector<TEntregador> ListarEntregadores(zorv::db::Connection& AConexao);

    // The customer's address as a delivery starts from it: street and number joined by ", "
    // (either alone when the other is empty), neighbourhood, CEP, city, state, contact and
    // mobile phone. nullopt for an unknown customer.
    static std::optional<TEnderecoEntrega> EnderecoCliente(zorv::db::Connection& AConexao, int ACliente);

    // The eight digits of a CEP typed or stored with any punctuation; empty when the text does
    // not hold exactly eight digits.
    static QString CEPNormalizado(const QString& ACEP);

    // The route for a delivery to ACEP in ABairro, among the active routes only. With a CEP of
    // eight digits, a neighbourhood row serves it when the CEP lies within the row's bounds
    // (a row without bounds serves every CEP); a row of another CEP range never serves it,
    // whatever its name. Without such a CEP, the rows of the typed neighbourhood serve it.
    // Of the rows that serve it, the one of the typed neighbourhood comes first (letter case
    // and surrounding blanks ignored), then a row with a CEP range before an open one, then
    // the route's name. nullopt when no row serves it.
    static std::optional<TRotaEncontrada> BuscarRota(zorv::db::Connection& AConexao, const QString& ACEP, const QString& ABairro);

    // The route's fee: VALOR_BASE_ENTREGA + DISTANCIA_KM x VALOR_ADICIONAL_KM (to four
    // decimals, half to even). nullopt when the route does not exist.
    static std::optional<zorv::Money> ValorEntrega(zorv::db::Connection& AConexao, int ARota);

    // What confirming requires, first failure first.
    enum class TFalha { Nenhuma, SemEndereco, SemBairro, SemRota, DataAnterior };
    static TFalha Validar(const TEntrega& AEntrega, const QDate& AHoje);
    // The text the user is shown for a failure.
    static QString Mensagem(TFalha AFalha);

    // Stores the delivery of an order of the context's company, written by the context's user;
    // returns its CODIGO. Checks it again (Validar against today); refuses an order the company
    // does not have or that is cancelled, and a route that is gone or no longer active. One
    // posting: it joins a transaction the caller started.
    static int Gravar(zorv::db::Connection& AConexao, const TContextoPedido& AContexto, const TEntrega& AEntrega);

    // The order's deliveries go with it into the sale that imports it (for the import's
    // posting).
    static void AssociarVenda(zorv::db::Connection& AConexao, int APedido, int AVenda);
};
