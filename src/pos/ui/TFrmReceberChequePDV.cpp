/*
 * Keeps a grid of one sale's cheques in step with the rows in the database. Reabrir reads the
 * cheques and rebuilds the grid with a blank row at the end; edits then mark their row in
 * FAlteradas, and GravarLinha writes a marked row when the cursor leaves it, on Enter in its last
 * cell, or before the dialog closes. After a write the grid is read again, so the total and the
 * cheque codes come from the database, not from what was typed. The code kept in the UserRole of
 * the number cell ties a grid row to its stored cheque.
 */
#include "TFrmReceberChequePDV.h"

#include "TFrmGeraParcelasPDV.h"
#include "TFrmGerarParcelaCartao.h"

#include "domain/TErrosDominio.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/ui/Widgets.h"
#include "pos/TParcelasPDV.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using zorv::Money;

namespace {

const QString kTitulo = QStringLiteral("Recebimento de Cheque");

// Each cell of the grid takes only what its column holds: the cheque's number (30 characters),
// a date from a date editor, a value of digits with a decimal comma, the bank and issuer (200).
class DelegadoCheque : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the look of a date is changed here; the item goes on holding a QDate, which GravarLinha
    // reads back without parsing text.
    QString displayText(const QVariant& v, const QLocale& l) const override
    {
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                              : QStyledItemDelegate::displayText(v, l);
    }
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& i) const override
    {
        if (i.column() == TFrmReceberChequePDV::ColVencimento) {
            auto* d = new QDateEdit(pai);
            d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            d->setCalendarPopup(true);
            return d;
        }
        auto* e = new QLineEdit(pai);
        switch (i.column()) {
        case TFrmReceberChequePDV::ColDocumento: e->setMaxLength(30); break;
        case TFrmReceberChequePDV::ColValor:
            e->setAlignment(Qt::AlignRight);
            // Every part of the pattern is optional, so an emptied cell can be committed.
            // "1234,56" and "1234," pass; "1.234,56" and "1,234" do not. The validator is a child
            // of the editor and goes with it.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}(,[0-9]{0,2})?")), e));
            break;
        default: e->setMaxLength(200); break;
        }
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& i) const override
    {
        if (auto* d = qobject_cast<QDateEdit*>(editor)) {
            const QDate data = i.data(Qt::EditRole).toDate();
            // A cell without a valid date opens on today, since a QDateEdit has no empty state.
            d->setDate(data.isValid() ? data : QDate::currentDate());
            return;
        }
        QString texto = i.data(Qt::EditRole).toString();
        // A cell showing "1.234,56" opens as "1234,56"; with the point left in, the validator
        // would turn down further typing.
        if (i.column() == TFrmReceberChequePDV::ColValor) texto.remove(u'.'); // as it is typed: no thousands
        // createEditor makes just two kinds of editor, so what is not a QDateEdit is a QLineEdit.
        // A third kind would break this cast and the one in setModelData.
        static_cast<QLineEdit*>(editor)->setText(texto);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override
    {
        if (auto* d = qobject_cast<QDateEdit*>(editor))
            m->setData(i, d->date(), Qt::EditRole);
        else
            m->setData(i, static_cast<QLineEdit*>(editor)->text().trimmed(), Qt::EditRole);
    }
};

// Stores the value as it comes, so a date stays a date in the item. The grid takes ownership of
// the item at setItem.
QTableWidgetItem* celula(const QVariant& v, bool direita = false)
{
    auto* i = new QTableWidgetItem;
    i->setData(Qt::EditRole, v);
    if (direita) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

} // namespace

TFrmReceberChequePDV::TFrmReceberChequePDV(int aIDVenda, Money aLimite, zorv::db::Connection& aConexao, TContextoVenda aContexto,
                                           QWidget* parent)
    : QDialog(parent), FIDVenda(aIDVenda), FLimite(aLimite.rounded(2)), m_conexao(aConexao), m_contexto(std::move(aContexto))
{
    setObjectName(QStringLiteral("FrmReceberChequePDV"));
    setWindowTitle(QStringLiteral("Recebiemnto de Cheque"));
    resize(720, 440);

    edtClienteNome = new QLineEdit(this);
    edtClienteNome->setObjectName(QStringLiteral("edtClienteNome"));
    // The name field is created first because the lookup receives it.
    edtCliente = CriarLookupClientePDV(this, &m_conexao, edtClienteNome);
    // The first of the pair is the customer already in the sale; with zero or less the field stays
    // blank.
    const int cliente = TRecebiveisPDV::ClienteForma(m_conexao, FIDVenda).first;
    if (cliente > 0) edtCliente->setText(QString::number(cliente));

    auto* cliLinha = new QHBoxLayout;
    cliLinha->addWidget(edtCliente);
    cliLinha->addWidget(edtClienteNome, 1);
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Cliente"), cliLinha);

    auto* caixa = new QGroupBox(QStringLiteral("Dados dos cheques   [Deletar -> Ctrl+Delete]"), this);
    grdCheques = CriarGradeRecebiveis(
        caixa, "grdCheques",
        {QStringLiteral("Nº do Cheque"), QStringLiteral("Vencimento"), QStringLiteral("Valor"), QStringLiteral("Observação")});
    grdCheques->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdCheques->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCheques->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    grdCheques->setItemDelegate(new DelegadoCheque(grdCheques));
    grdCheques->setToolTip(QStringLiteral("Banco, agência, conta e emitente em \"Observação\""));
    // The filter sees Enter before the grid does, which is what lets it move from cell to cell.
    grdCheques->installEventFilter(this);
    (new QVBoxLayout(caixa))->addWidget(grdCheques);
    lblCalculo = new QLabel(this);
    lblCalculo->setObjectName(QStringLiteral("lblCalculo"));

    auto botao = [this](const QString& texto, const char* nome) { return zorv::ui::pushButton(this, nome, texto); };
    btnGravar = botao(QStringLiteral("Gravar"), "btnGravar");
    btnSair = botao(QStringLiteral("Sair"), "btnSair");
    connect(btnGravar, &QPushButton::clicked, this, [this] { Gravar(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { Sair(); });
    // Only changes made outside Reabrir count as typing; otherwise filling the grid would mark its
    // rows for writing.
    connect(grdCheques, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        if (!FPreenchendo) FAlteradas.insert(i->row());
    });
    // The signal gives the new cell first and the one left after it, while SaiuDaLinha takes the
    // row left first.
    connect(grdCheques, &QTableWidget::currentCellChanged, this,
            [this](int atual, int, int anterior, int) { SaiuDaLinha(anterior, atual); });

    auto* rodape = new QHBoxLayout;
    rodape->addWidget(lblCalculo, 1);
    rodape->addWidget(btnGravar);
    rodape->addWidget(btnSair);
    auto* l = new QVBoxLayout(this);
    l->addLayout(campos);
    l->addWidget(caixa, 1);
    l->addLayout(rodape);

    // Comes last because it fills the grid and the label made above; without an argument the
    // cursor goes to the blank row.
    Reabrir();
    grdCheques->setFocus();
}

// Drops whatever was typed and not written, so callers write the row first unless they mean to
// discard it. Three stored cheques give four rows, the blank one at index 3.
void TFrmReceberChequePDV::Reabrir(int aLinhaAtual)
{
    const std::vector<TCheque> cheques = TRecebiveisPDV(m_conexao, m_contexto).Cheques(FIDVenda);
    FPreenchendo = true;
    {
        const QSignalBlocker calado(grdCheques); // no row is left while the grid is filled
        grdCheques->setRowCount(int(cheques.size()) + 1);
        FValorCheques = Money();
        for (int i = 0; i < int(cheques.size()); ++i) {
            const TCheque& c = cheques[std::size_t(i)];
            auto* doc = celula(c.Documento);
            doc->setData(Qt::UserRole, c.Codigo);
            grdCheques->setItem(i, ColDocumento, doc);
            grdCheques->setItem(i, ColVencimento, celula(c.Vencimento));
            grdCheques->setItem(i, ColValor, celula(c.Valor.format(2), true));
            grdCheques->setItem(i, ColObservacao, celula(c.Observacao));
            FValorCheques += c.Valor;
        }
        // The next cheque.
        const int nova = int(cheques.size());
        auto* doc = celula(QString());
        // Code 0 marks a cheque not stored yet; GravarLinha and ExcluirCheque tell the new row by
        // it.
        doc->setData(Qt::UserRole, 0);
        grdCheques->setItem(nova, ColDocumento, doc);
        grdCheques->setItem(nova, ColVencimento, celula(QDate::currentDate()));
        grdCheques->setItem(nova, ColValor, celula(QString(), true));
        grdCheques->setItem(nova, ColObservacao, celula(QString()));
        // With three cheques nova is 3: a request for row 1 stays at 1, while -1 or 5 goes to 3.
        const int linha = aLinhaAtual >= 0 && aLinhaAtual <= nova ? aLinhaAtual : nova;
        grdCheques->setCurrentCell(linha, grdCheques->currentColumn() >= 0 ? grdCheques->currentColumn() : 0);
    }
    FPreenchendo = false;
    // The marks are row indexes of the grid as it was before, so they mean nothing once it is
    // rebuilt.
    FAlteradas.clear();
    lblCalculo->setText(QStringLiteral("Calculo: Cheques: %1 | Valor Total: %2 %3")
                            .arg(cheques.size())
                            .arg(QLocale().currencySymbol(), FValorCheques.format(2)));
}

bool TFrmReceberChequePDV::GravarLinha(int aLinha)
{
    if (aLinha < 0 || aLinha >= grdCheques->rowCount() || !FAlteradas.contains(aLinha)) return true;
    const auto texto = [&](int c) {
        return grdCheques->item(aLinha, c) ? grdCheques->item(aLinha, c)->text().trimmed() : QString();
    };
    TCheque c;
    c.Codigo = grdCheques->item(aLinha, ColDocumento)->data(Qt::UserRole).toInt();
    c.Documento = texto(ColDocumento);
    c.Vencimento = grdCheques->item(aLinha, ColVencimento)->data(Qt::EditRole).toDate();
    c.Observacao = texto(ColObservacao);
    // A new row still empty writes nothing.
    if (c.Codigo == 0 && c.Documento.isEmpty() && texto(ColValor).isEmpty() && c.Observacao.isEmpty()) {
        // The date is not part of the test because Reabrir fills it with today. A stored cheque
        // with its texts erased has a code, so it goes on to be written.
        FAlteradas.remove(aLinha);
        return true;
    }
    // An empty value becomes zero and goes on to GravarCheque; only text that does not parse stops
    // here.
    const std::optional<Money> valor = Money::tryParse(texto(ColValor).isEmpty() ? QStringLiteral("0") : texto(ColValor));
    if (!valor) {
        TSistemaMensagens::Informar(QStringLiteral("Valor do cheque inválido: \"%1\".").arg(texto(ColValor)), kTitulo);
        grdCheques->setCurrentCell(aLinha, ColValor);
        return false;
    }
    c.Valor = *valor;
    try {
        TRecebiveisPDV r(m_conexao, m_contexto);
        // A cheque is its customer's: the one chosen goes into the sale before it.
        const auto [cliente, forma] = TRecebiveisPDV::ClienteForma(m_conexao, FIDVenda);
        // An empty or non-numeric customer field gives 0.
        const int escolhido = edtCliente->text().trimmed().toInt();
        if (escolhido != cliente) r.DefinirClienteForma(FIDVenda, escolhido, forma);
        r.GravarCheque(FIDVenda, c, FLimite);
    } catch (const TErroDominio& e) {
        // A domain refusal is shown as information, under its own title when it has one; other
        // exceptions are shown as errors. Both leave the row marked, so the next attempt tries to
        // write it again.
        TSistemaMensagens::Informar(e.message(), e.Titulo().isEmpty() ? kTitulo : e.Titulo());
        return false;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
        return false;
    }
    FAlteradas.remove(aLinha);
    return true;
}

void TFrmReceberChequePDV::SaiuDaLinha(int aAnterior, int aAtual)
{
    if (FPreenchendo || aAnterior < 0 || aAnterior == aAtual || !FAlteradas.contains(aAnterior)) return;
    if (GravarLinha(aAnterior)) {
        // The row written, the grid read again with the cursor where it went (the next cheque
        // when it left the new one).
        const int destino = aAtual;
        // Deferred to the event loop because this runs inside the grid's own cursor change, and
        // rebuilding the items there would pull them from under it.
        QTimer::singleShot(0, this, [this, destino] { Reabrir(destino); });
        return;
    }
    // Refused: back to the row, as typed, to be corrected.
    QTimer::singleShot(0, this, [this, aAnterior] {
        // Without the blocker, going back would itself count as leaving a row and call SaiuDaLinha
        // again.
        const QSignalBlocker calado(grdCheques);
        grdCheques->setCurrentCell(aAnterior, ColValor);
    });
}

void TFrmReceberChequePDV::FecharEditor()
{
    // A cell being typed in: its editor, losing the focus, hands its text to the row.
    const QWidget* foco = QApplication::focusWidget();
    if (foco && foco != grdCheques && grdCheques->isAncestorOf(foco)) grdCheques->setFocus();
}

void TFrmReceberChequePDV::ExcluirCheque()
{
    const int linha = grdCheques->currentRow();
    if (linha < 0 || !grdCheques->item(linha, ColDocumento)) return;
    const int codigo = grdCheques->item(linha, ColDocumento)->data(Qt::UserRole).toInt();
    if (codigo <= 0) {
        // Nothing is stored for this row, so reading the grid again is enough and no question is
        // asked.
        Reabrir(); // the new row, typed in and not written, emptied
        return;
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Excluir o cheque %1?").arg(grdCheques->item(linha, ColDocumento)->text()),
                                      QStringLiteral("Confirmação")))
        return;
    try {
        TRecebiveisPDV(m_conexao, m_contexto).ExcluirCheque(FIDVenda, codigo);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    // Runs after a failure too, so the grid shows what the database holds. On success the same
    // index is now the following cheque, or the blank row if the last one was deleted.
    Reabrir(linha);
}

void TFrmReceberChequePDV::Gravar()
{
    // GravarLinha reads the items, not an open editor, so the text must reach the item first. Only
    // the current row is written here, as the others were handled when the cursor left them.
    FecharEditor();
    const int linha = grdCheques->currentRow();
    if (!GravarLinha(linha)) return;
    Reabrir(linha);
    // One row is just the blank one: no cheque is stored.
    if (grdCheques->rowCount() <= 1) {
        TSistemaMensagens::Informar(QStringLiteral("Não há cheques geradas."), kTitulo);
        return;
    }
    // The total was just summed by Reabrir from the stored rows. Equal to the limit passes: with a
    // limit of 100,00, cheques of 100,00 close and 100,01 do not.
    if (FValorCheques > FLimite) {
        TSistemaMensagens::Informar(QStringLiteral("Valor total dos Cheque a maio, corrija."), kTitulo);
        return;
    }
    try {
        TRecebiveisPDV r(m_conexao, m_contexto);
        // Stored again because GravarLinha returns early on an unmarked row, and the customer may
        // have been changed after the last cheque was written. The second of the pair is passed
        // back unchanged.
        r.DefinirClienteForma(FIDVenda, edtCliente->text().trimmed().toInt(),
                              TRecebiveisPDV::ClienteForma(m_conexao, FIDVenda).second);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
        return;
    }
    done(QDialog::Accepted);
}

void TFrmReceberChequePDV::Sair()
{
    // What was typed is written or told, never dropped without a word.
    FecharEditor();
    if (!GravarLinha(grdCheques->currentRow())) return;
    // Uses done, not reject: reject is overridden to call Sair and would come straight back here.
    done(QDialog::Rejected);
}

bool TFrmReceberChequePDV::eventFilter(QObject* o, QEvent* e)
{
    // Enter in the grid goes to the next cell; on the row's last cell the row is written and
    // the cursor goes to the next cheque.
    if (o == grdCheques && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            const int linha = grdCheques->currentRow(), coluna = grdCheques->currentColumn();
            // Relies on the order of Coluna, with ColObservacao last. Moving to the next row
            // writes this one through SaiuDaLinha; the bottom row has none below it, so it is
            // written directly and Reabrir supplies a new blank one.
            if (coluna < ColObservacao)
                grdCheques->setCurrentCell(linha, coluna + 1);
            else if (linha + 1 < grdCheques->rowCount())
                grdCheques->setCurrentCell(linha + 1, ColDocumento);
            else if (GravarLinha(linha))
                Reabrir();
            // Consumed here, so that the dialog does not also take Enter as a press of its default
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmReceberChequePDV::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        ExcluirCheque();
        return;
    }
    switch (e->key()) {
    case Qt::Key_F5: Gravar(); return;
    case Qt::Key_Escape: Sair(); return;
    default: QDialog::keyPressEvent(e);
    }
}
