#pragma once
// The reason of a cancellation ("NFC-e | Cancelar"): the memo under "Motivo do Cancelamento
// [exigência da Receita Estadual: no minimo 15 caracteres]" with its counter, "F5 - Confirmar"
// (also F5) and "Sair (Esc)". Confirming asks "Tem certeza que deseja CANCELAR?"; a reason
// shorter than 15 characters (trimmed) is refused and the dialog stays. Used by the back office's
// NFC-e window and by the sale window's issued sales.
#include "pos/TManutencaoNFCe.h"
#include "pos/TNFCeService.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFrmNFCeCancelar : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNFCeCancelar(QWidget* parent = nullptr);

    QString FIDVenda;
    QString FIDNF;
    QString FTipoNF; // "NFCE" or "SAT"
    QString mTipo; // the document's label
    QString FJustificativa; // the reason, trimmed, in upper case

    // The reason as typed, trimmed: the text sent to the authority.
    QString Justificativa() const;
    void Confirmar();

    QPlainTextEdit* dbMemoJustificar;
    QLabel* lblContador;
    QPushButton* btnConfirmar;
    QPushButton* btnSair;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The status box ("Informações Gerais"): a read-only memo with what the authority said of the
// document, and "Sair (Esc)".
class TFrmInformacaoNFCe : public QDialog {
    Q_OBJECT
public:
    explicit TFrmInformacaoNFCe(QWidget* parent = nullptr);

    QString FTipo = QStringLiteral("STATUSNF");
    // The memo's lines for the key, protocol, code and reason the authority gave.
    void Mostrar(const QString& aChave, const QString& aProtocolo, int aCodigo, const QString& aMotivo);
    QString Texto() const;

    QPlainTextEdit* Memo;
    QPushButton* btnSair;
};

// Runs work on a thread with an attachment of its own under the wait box (title, text).
using TExecutorForaDaTela = std::function<void(const QString& aTitulo, const QString& aTexto,
                                               const std::function<void(zorv::db::Connection&)>& aTrabalho)>;

// The cancellation of a listed sale as both lists run it: the refusal told, then the question
// (a non-fiscal sale) or the reason dialog (an NFC-e), the authority and the posting off the
// screen's thread (TManutencaoNFCe::Cancelar), the status box with what the authority then says
// of the key (a cancelled NFC-e), and the outcome told. aConfig gives the NFC-e service's
// settings when an NFC-e is cancelled. From the back office (aOrigem Retaguarda) a cancelled
// NFC-e also goes to the accountant with its event (a mail failure is told; the cancellation
// stays). True when the sale was cancelled.
bool CancelarVendaListada(QWidget* aPai, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto,
                          const TLinhaNFCe& aLinha, const std::function<TConfigNFCe()>& aConfig,
                          const TExecutorForaDaTela& aForaDaTela, TOrigemCancelamento aOrigem);
