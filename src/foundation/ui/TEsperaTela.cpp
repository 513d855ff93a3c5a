/*
 * Opens the wait window, hands the work to runOffScreenThread and turns what it reports into label
 * text and bar values. Both callbacks do nothing when FrmStatus is null.
 */
#include "TEsperaTela.h"

#include "TFrmStatus.h"
#include "TSistemaMensagens.h"

#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QWidget>

#include <algorithm>
#include <limits>

void EsperarForaDaTela(QWidget* aJanela, const QString& aTitulo, const QString& aTexto,
                       const std::function<void(zorv::ui::WorkStatus&)>& aTrabalho)
{
    TSistemaMensagens::MsgEsperar(aTitulo, aTexto, true);
    // Closes the wait window on return and on an exception alike.
    const auto fechar = qScopeGuard([] { TSistemaMensagens::MsgEsperar({}, {}, false); });
    zorv::ui::WorkDisplay mostrar;
    mostrar.text = [](const QString& t) {
        if (FrmStatus) FrmStatus->lblStatus->setText(t);
    };
    mostrar.progress = [](qint64 feitos, qint64 total) {
        if (!FrmStatus || total <= 0) return;
        // The bar counts in int: a larger total is shown in ten-thousandths.
        const bool escala = total > std::numeric_limits<int>::max();
        FrmStatus->pgbStatus->setRange(0, escala ? 10000 : int(total));
        // With 1,000,000,000 of 4,000,000,000 done the bar stands at 2500 of 10000; a total that
        // fits int is used unscaled.
        FrmStatus->pgbStatus->setValue(escala ? int(feitos * 10000 / total) : int(std::min(feitos, total)));
        FrmStatus->pgbStatus->show();
    };
    zorv::ui::runOffScreenThread(aJanela ? aJanela->window() : nullptr, mostrar, aTrabalho);
}
