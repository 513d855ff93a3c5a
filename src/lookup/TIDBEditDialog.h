#pragma once
// The lookup edit the windows place: a search dataset and a count dataset on Connection (the
// windows give it, and ConnectionDialog, dmConexao->DBConexao).
#include "TIDBEdit.h"

class TIDBEditDialog : public TIDBEdit {
    Q_OBJECT
public:
    explicit TIDBEditDialog(QWidget* AOwner = nullptr);
    ~TIDBEditDialog() override;

    zorv::db::Connection* Connection() const { return FConnection; }
    // Binds both datasets to the connection.
    void SetConnection(zorv::db::Connection* Value);
    void Assign(const TIDBEdit& Source) override;

    // A code edit of a window that labels its fields itself: numeric, "Tecle F8" when empty, F8
    // opens the search "Pesquisa" over `busca`; the statement `sql` (parameter :CODIGO) shows its
    // column `retorno` in `descricao`, or `vazio` when no row has the code. `c` may be set later.
    static TIDBEditDialog* CriarCodigo(QWidget* pai, const char* nome, zorv::db::Connection* c, QLineEdit* descricao,
                                       const QString& sql, const QString& retorno, const QStringList& busca,
                                       const QString& vazio);

protected:
    zorv::lookup::SearchDataset* GetSearchDataSet() override { return FSearchQuery; }
    zorv::lookup::SearchDataset* GetCountDataSet() override { return FCountQuery; }
    void SetSearchSql(const QString& SQL, const zorv::db::Params& Params) override;
    void SetCountSql(const QString& SQL, const zorv::db::Params& Params) override;
    bool ConnectionAssigned() const override { return FConnection != nullptr; }

private:
    zorv::db::Connection* FConnection = nullptr;
    zorv::lookup::SearchDataset* FSearchQuery;
    zorv::lookup::SearchDataset* FCountQuery;
};
