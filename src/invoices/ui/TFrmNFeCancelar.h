#pragma once
// The reason of an NF-e's cancellation ("Nota Fiscal: <número> | Cancelar "): the memo under
// "Motivo do Cancelamento [exigência da Receita Estadual: no minimo 16 caracteres]" with its
// counter, the note's earlier cancellation date and user (read-only), "Ok" and "Cancelar"
// (also Esc). Ok keeps the reason trimmed and upper-cased and closes only with 16 characters
// or more. Nothing is written here: the reason is stored with the accepted event.
//
// Executar is the list's F4: the checks, this dialog, the question, the authority and the
// posting off the screen's thread (TEventosNFe::Cancelar) and the outcome told.
#include "domain/TContextoOperacao.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFrmNFeCancelar : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNFeCancelar(QWidget* parent = nullptr);

    // True when the note was cancelled (the authority and the database).
    static bool Executar(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda);

    // The note's number in the title; the earlier cancellation's date and user shown.
    void SetDadosNFe(int ANumeroNotaFiscal, const QString& aData = {}, const QString& aUsuario = {});
    void Ok();
    void AtualizarContador();

    int FNumeroNotaFiscal = 0;
    QString strJustificativa; // trimmed, upper case, after Ok

    QPlainTextEdit* dbMemoJustificar;
    QLineEdit* edtData;
    QLineEdit* edtUsuario;
    QLabel* pnlContador;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* e) override;
};
