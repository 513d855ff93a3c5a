#pragma once
// The browse windows of receivables ("Contas a Receber - Recebimento de Titulos") and payables
// (" Contas a Pagar - Baixar Pagamento de Fornecedor"): the person chosen by code or combo, the
// pages Carteira (open titles), Histórico (settled) and, for receivables, Produtos (what the
// customer bought), and the actions Incluir, Editar, Baixar, Estornar and Visualizar, enabled
// per page. Settling and reversing need the user's open cash register at this terminal. The
// lists come from TTitulosFinanceiros; the dialogs do the postings.
#include "domain/TTitulosFinanceiros.h"
#include "foundation/ui/TfrmUniversal.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class TFrmTitulos : public TfrmUniversal {
    Q_OBJECT
public:
    enum Pagina { Carteira = 0, Historico = 1, Produtos = 2 };

    void AtualizarConsultas();
    void MostrarPagina(Pagina aPagina);
    void actIncluir();
    void actEditar();
    void actBaixar();
    void actEstornar();
    void actVisualizar();
    // The combo's person; 0 for "<Todos ...>", -1 when none is chosen.
    int PessoaSelecionada() const;

    QLineEdit* EditCodPessoa;
    QComboBox* cbPessoa;
    QCheckBox* chkTodos = nullptr; // payables: "Todos os Fornecedores"
    QStackedWidget* Paginas;
    QTableWidget* GridCarteira;
    QTableWidget* GridHistorico;
    QTableWidget* GridProdutos = nullptr;
    QPushButton* btnIncluir;
    QPushButton* btnEditar;
    QPushButton* btnBaixar;
    QPushButton* btnEstornar;
    QPushButton* btnVisualizar;
    QList<TTitulo> FCarteira;
    QList<TTitulo> FHistorico;
    Pagina FPagina = Carteira;

protected:
    TFrmTitulos(TLadoTitulo aLado, QWidget* parent);
    void FormCreate() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;

private:
    void CarregarPessoas();
    void HabilitarAcoes();
    TContextoFinanceiro Contexto() const;
    int CaixaDoUsuario();
    const TTitulo* Atual(const QTableWidget* grid, const QList<TTitulo>& lista) const;
    void AbrirBaixa(int aCodigo, int aModo);

    TLadoTitulo FLado;
    int FIdEmpresa = 0;
    bool FSincronizando = false;
};

class TFrmContaReceber : public TFrmTitulos {
    Q_OBJECT
public:
    explicit TFrmContaReceber(QWidget* parent = nullptr) : TFrmTitulos(TLadoTitulo::Receber, parent) {}
};

class TFrmContaPagar : public TFrmTitulos {
    Q_OBJECT
public:
    explicit TFrmContaPagar(QWidget* parent = nullptr) : TFrmTitulos(TLadoTitulo::Pagar, parent) {}
};
