#pragma once
// The frame of the sale window's dialogs that remove an item ("Deletar Item", by its number;
// "Remover item da venda", by its barcode). What is typed names an item of the sale
// (FQueryItem, the sale window's item list), which the dialog shows with its quantity and
// value; Enter shows it and asks for the confirmation; only "F5 - Confirmar" (the key or the
// button) removes it. Esc leaves with nothing removed.
#include "pos/ui/TDialogoPDV.h"

class QLabel;
namespace zorv::db {
class Dataset;
} // namespace zorv::db

class TDialogoRemoverItem : public TDialogoPDV {
    Q_OBJECT
public:
    TDialogoRemoverItem(const QString& aTitulo, const QString& aRotulo, const char* aNomeEdit, QWidget* parent);

    zorv::db::Dataset* FQueryItem = nullptr;
    // The item shown (its number, its description, quantity and value), and the request to
    // confirm after Enter.
    QLabel* lblItem;
    // The number of the item the text names (0: none).
    int ItemIndicado() const { return FItem; }

protected:
    // The number of the item of FQueryItem that the text names; 0 when none.
    virtual int Localizar(const QString& aTexto) const = 0;
    // What is done when Enter or F5 finds no item for a text that is not empty.
    virtual void NaoEncontrado(const QString& aTexto) = 0;
    // F5 or the button, with item aItem named: removes it (or closes for the caller to).
    virtual void Excluir(int aItem) = 0;
    // The first item of FQueryItem whose column aColuna holds aValor (trimmed); 0 when none.
    int ItemOnde(const QString& aColuna, const QString& aValor) const;
    // Shows item aItem (none: clears the label); with aPedirConfirmacao, the request to press F5.
    void Mostrar(int aItem, bool aPedirConfirmacao);

    void Enter() override;
    void Confirmar() override;
    // The item the text names is shown as it is typed (the number of an item); otherwise only
    // when Enter or F5 finds it (a scanned barcode).
    bool FMostrarAoDigitar = false;

private:
    int FItem = 0;
};
