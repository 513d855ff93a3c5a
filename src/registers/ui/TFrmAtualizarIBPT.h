#pragma once
// "Atualizar IBPT": replaces CAD_IBPT with the lines of an IBPT table file and lists what
// the table holds. The import runs in a worker on its own connection to the same database,
// with the progress shown and the window's keys held until it ends; the old rows stay on any
// failure (one transaction). Lines the file reader refuses are listed under "Erros".
#include "foundation/ui/TfrmUniversal.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QThread;
class QTimer;

class TFrmAtualizarIBPT : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmAtualizarIBPT(QWidget* parent = nullptr);
    ~TFrmAtualizarIBPT() override;

    // "Atualizar": checks the path and starts the import (returns at once).
    void btnAtualizarClick();
    // "...": the file dialog.
    void btnArquivoClick();
    // The grid's search with the box's text.
    void Pesquisar();
    // True while an import runs.
    bool Ocupado() const { return FWorker != nullptr; }

    QLineEdit* edArquivo;
    QPushButton* btnArquivo;
    QPushButton* btnAtualizar;
    QLabel* lbVersao;
    QLabel* lbQuantidade;
    QLabel* lbVigencia;
    QLabel* lbChave;
    QLabel* lbFonte;
    QProgressBar* pbProgresso;
    QTabWidget* pgcDados;
    QLineEdit* edPesquisa;
    QPushButton* btnPesquisar;
    zorv::ui::DataGrid* grdDados;
    QPlainTextEdit* mmErros;
    QPushButton* btnSair;
    zorv::db::Dataset* QryIBPT;

Q_SIGNALS:
    // An import ended (its messages shown).
    void ImportacaoConcluida(bool ASucesso);

protected:
    void FormCreate() override;
    bool FormKeyDown(QKeyEvent* AEvento) override;
    bool FormCloseQuery() override;

private:
    void Terminar();
    QThread* FWorker = nullptr;
    QTimer* FRelogio;
    struct Resultado;
    std::shared_ptr<Resultado> FResultado;
};
