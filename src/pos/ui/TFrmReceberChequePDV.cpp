#include "TFrmReceberChequePDV.h"

#include "TFrmGeraParcelasPDV.h"
#include "TFrmGerarParcelaCartao.h"

#include "domain/TErrosDominio.h"
#include "foundation/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/ui/Widgets.h"
#include "pos/TParcelasPDV.h"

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
#include <QTableWidget>
#include <QVBoxLayout>

using zorv::Money;

namespace {
const QString kTitulo = QStringLiteral("Recebimento de Cheque");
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
    edtCliente = CriarLookupClientePDV(this, &m_conexao, edtClienteNome);
    const int cliente = TRecebiveisPDV::ClienteForma(m_conexao, FIDVenda).first;
    if (cliente > 0) edtCliente->setText(QString::number(cliente));

    auto edicao = [this](const char* nome, int tamanho) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        e->setMaxLength(tamanho);
        return e;
    };
    edtDocumento = edicao("edtDocumento", 30);
    edtValor = edicao("edtValor", 15);
    edtObservacao = edicao("edtObservacao", 200);
    edtObservacao->setPlaceholderText(QStringLiteral("Banco, agência, conta e emitente"));
    edtVencimento = new QDateEdit(QDate::currentDate(), this);
    edtVencimento->setObjectName(QStringLiteral("edtVencimento"));
    edtVencimento->setCalendarPopup(true);
    edtVencimento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));

    auto* cliLinha = new QHBoxLayout;
    cliLinha->addWidget(edtCliente);
    cliLinha->addWidget(edtClienteNome, 1);
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Cliente"), cliLinha);
    campos->addRow(QStringLiteral("Nº do Cheque"), edtDocumento);
    campos->addRow(QStringLiteral("Vencimento"), edtVencimento);
    campos->addRow(QStringLiteral("Valor"), edtValor);
    campos->addRow(QStringLiteral("Observação"), edtObservacao);

    auto* caixa = new QGroupBox(QStringLiteral("Dados dos cheques   [Deletar -> Ctrl+Delete]"), this);
    grdCheques = CriarGradeRecebiveis(
        caixa, "grdCheques",
        {QStringLiteral("Nº do Cheque"), QStringLiteral("Vencimento"), QStringLiteral("Valor"), QStringLiteral("Observação")});
    (new QVBoxLayout(caixa))->addWidget(grdCheques);
    lblCalculo = new QLabel(this);
    lblCalculo->setObjectName(QStringLiteral("lblCalculo"));

    auto botao = [this](const QString& texto, const char* nome) { return zorv::ui::pushButton(this, nome, texto); };
    btnIncluir = botao(QStringLiteral("Incluir (Insert)"), "btnIncluir");
    btnGravar = botao(QStringLiteral("Gravar (F5)"), "btnGravar");
    btnSair = botao(QStringLiteral("Sair (Esc)"), "btnSair");
    connect(btnIncluir, &QPushButton::clicked, this, [this] { IncluirCheque(); });
    connect(btnGravar, &QPushButton::clicked, this, [this] { Gravar(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(edtValor, &QLineEdit::returnPressed, this, [this] { IncluirCheque(); });

    auto* rodape = new QHBoxLayout;
    rodape->addWidget(btnIncluir);
    rodape->addWidget(lblCalculo, 1);
    rodape->addWidget(btnGravar);
    rodape->addWidget(btnSair);
    auto* l = new QVBoxLayout(this);
    l->addLayout(campos);
    l->addWidget(caixa, 1);
    l->addLayout(rodape);

    Reabrir();
}

void TFrmReceberChequePDV::Reabrir()
{
    const std::vector<TCheque> cheques = TRecebiveisPDV(m_conexao, m_contexto).Cheques(FIDVenda);
    grdCheques->setRowCount(int(cheques.size()));
    FValorCheques = Money();
    for (int i = 0; i < int(cheques.size()); ++i) {
        const TCheque& c = cheques[std::size_t(i)];
        auto* doc = new QTableWidgetItem(c.Documento);
        doc->setData(Qt::UserRole, c.Codigo);
        grdCheques->setItem(i, 0, doc);
        grdCheques->setItem(i, 1, new QTableWidgetItem(c.Vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
        auto* v = new QTableWidgetItem(c.Valor.format(2));
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdCheques->setItem(i, 2, v);
        grdCheques->setItem(i, 3, new QTableWidgetItem(c.Observacao));
        FValorCheques += c.Valor;
    }
    lblCalculo->setText(QStringLiteral("Calculo: Cheques: %1 | Valor Total: %2 %3")
                            .arg(cheques.size())
                            .arg(QLocale().currencySymbol(), FValorCheques.format(2)));
}

void TFrmReceberChequePDV::IncluirCheque()
{
    Money valor;
    try {
        valor = Money::parse(edtValor->text().trimmed().isEmpty() ? QStringLiteral("0") : edtValor->text().trimmed());
    } catch (const std::exception&) {
        TSistemaMensagens::Informar(QStringLiteral("Valor do cheque inválido: \"%1\".").arg(edtValor->text()), kTitulo);
        edtValor->setFocus();
        return;
    }
    try {
        TRecebiveisPDV(m_conexao, m_contexto)
            .GravarCheque(FIDVenda, {0, edtDocumento->text(), edtVencimento->date(), valor, edtObservacao->text()}, FLimite);
        edtDocumento->clear();
        edtValor->clear();
        edtObservacao->clear();
        edtDocumento->setFocus();
    } catch (const TErroDominio& e) {
        TSistemaMensagens::Informar(e.message(), e.Titulo().isEmpty() ? kTitulo : e.Titulo());
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    Reabrir();
}

void TFrmReceberChequePDV::ExcluirCheque()
{
    const int linha = grdCheques->currentRow();
    if (linha < 0 || !grdCheques->item(linha, 0)) return;
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Excluir o cheque %1?").arg(grdCheques->item(linha, 0)->text()),
                                      QStringLiteral("Confirmação")))
        return;
    try {
        TRecebiveisPDV(m_conexao, m_contexto).ExcluirCheque(FIDVenda, grdCheques->item(linha, 0)->data(Qt::UserRole).toInt());
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
    }
    Reabrir();
}

void TFrmReceberChequePDV::Gravar()
{
    if (grdCheques->rowCount() == 0) {
        TSistemaMensagens::Informar(QStringLiteral("Não há cheques geradas."), kTitulo);
        return;
    }
    if (FValorCheques > FLimite) {
        TSistemaMensagens::Informar(QStringLiteral("Valor total dos Cheque a maio, corrija."), kTitulo);
        return;
    }
    try {
        TRecebiveisPDV r(m_conexao, m_contexto);
        r.DefinirClienteForma(FIDVenda, edtCliente->text().trimmed().toInt(),
                              TRecebiveisPDV::ClienteForma(m_conexao, FIDVenda).second);
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(zorv::messageOf(e), kTitulo);
        return;
    }
    done(QDialog::Accepted);
}

void TFrmReceberChequePDV::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        ExcluirCheque();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Insert: IncluirCheque(); return;
    case Qt::Key_F5: Gravar(); return;
    case Qt::Key_Escape: done(QDialog::Rejected); return;
    default: QDialog::keyPressEvent(e);
    }
}
