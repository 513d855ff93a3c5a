#pragma once
// The long work of a price table, off the window: generating its items from the products'
// sale prices and recalculating them. Each run opens its own attachment (the connection
// parameters of the program's one) and works in one transaction:
//   - it checks the stop request between items; a stopped run keeps the items done so far;
//   - a failure rolls everything back (a generation that fails leaves the items it found);
//   - a run that ends (completed or stopped) writes DATAREVISAO = today.
//
// TProcessoTabelaPreco runs one of them in a thread and reports through queued signals.
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

struct TParametrosTabelaPreco {
    int Tabela = 0; // TPRECO.CODIGO
    int Empresa = 1; // who runs it: a reference several companies hold takes this one's price
    std::optional<int> Grupo; // "Selecionar": only products of this group
    std::optional<int> SubGrupo; // "Selecionar": only products of this subgroup
    QString AjusteTipo; // "NAO", "ACRESCIMO", "DESCONTO"
    zorv::Money AjusteValor; // percent
};

enum class TFimProcesso { Concluido, Cancelado };

class TTabelaPrecoProcesso {
public:
    TTabelaPrecoProcesso() = delete;
    using Progresso = std::function<void(int aFeitos, int aTotal)>;

    // The table's price of a product at aPreco: the price less / plus the adjustment
    // (rounded to four decimals); a price not above 0 gives 0 under an adjustment; an
    // adjustment of 0 % (or "NAO") keeps the price.
    static zorv::Money PrecoItem(zorv::Money aPreco, const QString& aAjusteTipo, zorv::Money aAjusteValor);

    // Replaces the table's items with every product that has a reference (of the group and
    // subgroup chosen), of every company, active or not, in reference order.
    static TFimProcesso Gerar(const zorv::db::ConnectionParams& aConexao, const TParametrosTabelaPreco& aParametros,
                              const std::atomic_bool& aParar, const Progresso& aProgresso = {});
    // Each item takes its product's current sale price (0 when no company holds the
    // reference any more), adjusted.
    static TFimProcesso Recalcular(const zorv::db::ConnectionParams& aConexao, const TParametrosTabelaPreco& aParametros,
                                   const std::atomic_bool& aParar, const Progresso& aProgresso = {});
};

class TProcessoTabelaPreco : public QThread {
    Q_OBJECT
public:
    enum class Tipo { Gerar, Recalcular };
    TProcessoTabelaPreco(Tipo aTipo, const zorv::db::ConnectionParams& aConexao, const TParametrosTabelaPreco& aParametros,
                         QObject* parent = nullptr);
    // Asks the run to stop after its current item.
    void Parar() { FParar = true; }

Q_SIGNALS:
    void Progresso(int aFeitos, int aTotal);
    // The error message is empty when the run ended (completed or stopped).
    void Concluido(bool aCancelado, const QString& aErro);

protected:
    void run() override;

private:
    Tipo FTipo;
    zorv::db::ConnectionParams FConexao;
    TParametrosTabelaPreco FParametros;
    std::atomic_bool FParar{false};
};
