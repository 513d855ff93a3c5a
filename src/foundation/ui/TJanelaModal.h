#pragma once
// A window of the program shown as a dialog over another (the register's opening, closing, bleed
// and supply): made inside a ModalHost, its form created, shown modally; the caller learns whether
// the window's work was committed, never only that it was closed with "OK".
//
//   return ExecutarJanelaModal(parent, [](QWidget* h) { return new TfrmAberturaCaixa(h); },
//                              [](const TfrmAberturaCaixa& j) { return j.Aberto(); });
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"

#include <QDialog>
#include <QPointer>

#include <cstddef>
#include <type_traits>

// `criar` makes the window inside the host; `preparar` (optional) runs once its form exists and
// may end it before it shows by returning false; `concluida` reads, after the dialog ended, whether
// its work was committed. True only when the dialog was accepted, the window still exists and its
// work was committed.
template <class TCriar, class TConcluida, class TPreparar = std::nullptr_t>
bool ExecutarJanelaModal(QWidget* parent, TCriar criar, TConcluida concluida, TPreparar preparar = nullptr)
{
    zorv::ui::ModalHost host(parent);
    auto* janela = criar(&host);
    using TJanela = std::remove_pointer_t<decltype(janela)>;
    QPointer<TJanela> guarda(janela);
    janela->CriarFormulario();
    if constexpr (!std::is_same_v<TPreparar, std::nullptr_t>) {
        if (!preparar(*janela)) return false;
    }
    host.setContent(janela);
    const int r = zorv::ui::execModal(host);
    return r == QDialog::Accepted && guarda && concluida(*guarda);
}
