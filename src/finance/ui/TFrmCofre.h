#pragma once
// "Cofre": the safe of the chosen company in a tab of the main window. The values page lists
// the cash of the open safe with its credit, debit and balance; the conference page lists the
// closed registers not yet brought into the safe, stages one of them ("Conferir Caixa"), takes
// the counted amounts and confirms ("Confirmar") or drops ("Voltar") the staging. The top bar
// opens a safe (TFrmAbreCofre: operator, password, opening amount) or closes the open one,
// carrying its balance into a new safe. Each operation is one posting of TCofre.
#include "domain/TCofre.h"
#include "foundation/ui/TfrmUniversal.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class TFrmCofre : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmCofre(QWidget* parent = nullptr);

    void AtualizarCofre();
    void VerificarCofreAberto();
    void actAbrirCofre();
    void actFecharCofre();
    void actConferirCaixa();
    void actConfirmar();
    void actVoltar();
    // "Transferência de Valores": the open safe's money to an open register or a bank account.
    void actTransferencia();

    int EmpresaEscolhida() const;
    int IDCaixaConferencia = 0;

    QComboBox* cbEmpresa;
    QPushButton* btnAbreCofre;
    QPushButton* btnFechaCofre;
    QStackedWidget* Paginas;
    QTableWidget* GridValores;
    QLineEdit* edtCredito;
    QLineEdit* edtDebito;
    QLineEdit* edtSaldo;
    QStackedWidget* PaginasConferencia;
    QTableWidget* GridCaixas;
    QTableWidget* GridConferencia;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    TCofre Cofre() const;
    void CarregarCaixas();
    void CarregarConferencia();
    void ValorConferidoEditado(int aLinha);
    QList<TCaixaFechado> FCaixas;
    QList<TLinhaConferencia> FConferencia;
    bool FPreenchendo = false;
};

// The opening dialog: the operator's password and the opening amount.
class TFrmAbreCofre : public QDialog {
    Q_OBJECT
public:
    TFrmAbreCofre(TCofre& aCofre, int aOperador, const QString& aNome, QWidget* parent = nullptr);
    // Checks and opens; false (after its message) when it refused.
    bool Concluir();
    int CofreAberto() const { return FCofre; }

    QLineEdit* edtOperador;
    QLineEdit* edtNome;
    QLineEdit* edtSenha;
    QLineEdit* edtValor;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TCofre& FCofreDados;
    int FCofre = 0;
};
