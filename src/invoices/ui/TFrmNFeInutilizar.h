#pragma once
// The range of NF-e numbers to void: year, series, first and last number, and the reason (at
// most 255 characters) with its counter " Caracteres: n / mínimo: 15" (red below 15, green
// from 15). "Inutilizar" checks, in order, the reason, the numbers, the series, the year and
// that the range holds no issued note (Validar), shows the first failure, focuses its field and
// stays; else closes with OK. "Cancelar" (Esc) closes without.
//
// Executar is the list's F5: this dialog, the question, the voiding sent and recorded off the
// screen's thread (TEventosNFe::Inutilizar) and the outcome told.
#include "domain/TContextoOperacao.h"
#include "invoices/TEventosNFe.h"
#include "platform/db/Connection.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TFrmNFeInutilizar : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNFeInutilizar(QWidget* parent = nullptr);

    // True when the authority voided the range (or had voided it before) and it was recorded.
    static bool Executar(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto);

    // The range check against the notes (TEventosNFe::ValidarNumeracaoDisponivel); none: no check.
    std::function<TValidacaoNumeracao(int aSerie, int aInicial, int aFinal)> Validar;

    QString GetJustificativa() const; // trimmed, upper case
    int GetAno() const;
    int GetSerie() const;
    int GetNumeroInicial() const;
    int GetNumeroFinal() const;

    void AtualizarContador();
    void Inutilizar();

    QSpinBox* EditAno;
    QSpinBox* EditSerie;
    QSpinBox* EditNumInicial;
    QSpinBox* EditNumFinal;
    QPlainTextEdit* MemoJustificativa;
    QLabel* lblContador;
    QPushButton* btnInutilizar;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* e) override;
};
