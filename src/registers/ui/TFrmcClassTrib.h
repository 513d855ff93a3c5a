#pragma once
// "Tabela de Classificação Tributaria IBS e CBS": the classification table, read only,
// searched by cClassTrib or by its description.
#include "foundation/ui/TfrmUniversal.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"

class QLineEdit;
class QRadioButton;

class TFrmcClassTrib : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TFrmcClassTrib(QWidget* parent = nullptr);

    // Runs the search with the edit's text and the chosen kind.
    void Pesquisar();

    QRadioButton* rbCClassTrib;
    QRadioButton* rbDescricao;
    QLineEdit* edtPesquisa;
    zorv::ui::DataGrid* grdClassificacao;
    zorv::db::Dataset* QryClassTrib;

protected:
    void FormCreate() override;
    void FormShow() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Abrir(const QString& ASql, const QString& APesquisa);
};
