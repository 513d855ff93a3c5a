/*
 * Asks for the reason of a fiscal cancellation, shows the authority's answer and runs the whole
 * cancellation of a listed sale. CancelarVendaListada drives the two dialogs: it checks for a
 * refusal, asks for confirmation or a reason, cancels, then shows the status and the outcome. The
 * reason dialog must have FIDNF and FTipoNF set before it is shown, since showEvent builds its
 * label from them. A non-fiscal sale is cancelled on the caller's connection; a fiscal one on the
 * connection the runner lends.
 */
#include "pos/ui/TFrmNFCeCancelar.h"

#include "domain/TEmailVendaPDV.h"
#include "domain/TServicos.h"

#include "foundation/ui/TSistemaMensagens.h"
#include "platform/ui/Modal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

TFrmNFCeCancelar::TFrmNFCeCancelar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNFCeCancelar"));
    setWindowTitle(QStringLiteral("NFC-e | Cancelar"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(
        new QLabel(QStringLiteral("Motivo do Cancelamento [exigência da Receita Estadual: no minimo 15 caracteres]"), this));
    dbMemoJustificar = new QPlainTextEdit(this);
    dbMemoJustificar->setObjectName(QStringLiteral("dbMemoJustificar"));
    // Tab moves on to the buttons; without this the memo would take it as a character of the
    // reason.
    dbMemoJustificar->setTabChangesFocus(true);
    v->addWidget(dbMemoJustificar, 1);
    lblContador = new QLabel(QStringLiteral(" caracteres: 0"), this);
    lblContador->setObjectName(QStringLiteral("lblContador"));
    v->addWidget(lblContador);
    auto* b = new QHBoxLayout();
    btnConfirmar = new QPushButton(QStringLiteral("F5 - Confirmar"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // With auto-default off, Enter in the dialog does not press one of these buttons by itself.
    for (QPushButton* p : {btnConfirmar, btnSair}) p->setAutoDefault(false);
    b->addStretch(1);
    b->addWidget(btnConfirmar);
    b->addWidget(btnSair);
    v->addLayout(b);
    resize(560, 260);
    // Counts the trimmed text, the same measure Confirmar checks: "  abc " shows 3, so outer
    // blanks do not bring the operator closer to the minimum.
    connect(dbMemoJustificar, &QPlainTextEdit::textChanged, this,
            [this] { lblContador->setText(QStringLiteral(" caracteres: %1").arg(Justificativa().size())); });
    connect(btnConfirmar, &QPushButton::clicked, this, &TFrmNFCeCancelar::Confirmar);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFrmNFCeCancelar::Justificativa() const
{
    return dbMemoJustificar->toPlainText().trimmed();
}

// The label is built at show time because the caller fills the fields after construction. Number
// 123 becomes 000123 and a number longer than six digits is kept whole. A type other than NFCE or
// SAT leaves mTipo empty, and the title then has no document in it.
void TFrmNFCeCancelar::showEvent(QShowEvent* e)
{
    const QString numero = FIDNF.rightJustified(6, QLatin1Char('0'));
    const QString tipo = FTipoNF.trimmed().toUpper();
    mTipo = tipo == QLatin1String("NFCE")  ? QStringLiteral("NFC-e Número: ") + numero
            : tipo == QLatin1String("SAT") ? QStringLiteral("SAT Número: ") + numero
                                           : QString();
    setWindowTitle(mTipo + QStringLiteral(" | Cancelar "));
    dbMemoJustificar->setFocus();
    QDialog::showEvent(e);
}

// F5 counts without modifiers alone; other keys go on to QDialog, which closes the dialog on Esc.
void TFrmNFCeCancelar::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        Confirmar();
        return;
    }
    QDialog::keyPressEvent(e);
}

// After trimming, 14 characters are refused and 15 pass. A refusal leaves the dialog open with the
// text in place, but answering no to the question closes it as rejected, which
// CancelarVendaListada takes as a cancellation given up.
void TFrmNFCeCancelar::Confirmar()
{
    FJustificativa = Justificativa().toUpper();
    if (FJustificativa.size() < 15) {
        TSistemaMensagens::Informar(QStringLiteral("Escreva uma justificativa válida para o cancelamento da ") + mTipo
                                        + QStringLiteral(".\r\nO minimo é 15 caracteres."),
                                    QStringLiteral("Cancelar Documento Fiscal"));
        dbMemoJustificar->setFocus();
        return;
    }
    if (TSistemaMensagens::Confirmar(QStringLiteral("Cancelar Documento Fiscal\rTem certeza que deseja CANCELAR?"),
                                     QStringLiteral("Confirmação")))
        accept();
    else
        reject();
}

TFrmInformacaoNFCe::TFrmInformacaoNFCe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInformacaoNFCe"));
    setWindowTitle(QStringLiteral("Informações Gerais"));
    auto* v = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    v->addWidget(Memo, 1);
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnSair->setAutoDefault(false);
    v->addWidget(btnSair, 0, Qt::AlignRight);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 260);
}

void TFrmInformacaoNFCe::Mostrar(const QString& aChave, const QString& aProtocolo, int aCodigo, const QString& aMotivo)
{
    // The first call fills %1 and %2 in one pass, then the code takes %3 and the reason %4.
    // Because the reason goes in last, a sequence such as "%1" inside its free text is not
    // replaced.
    Memo->setPlainText(QStringLiteral("\nSITUAÇÃO DA NFCE:\nChave............: %1\nProtocolo........: %2\n"
                                      "Código Retorno...: %3\nSituação.........: %4")
                           .arg(aChave, aProtocolo)
                           .arg(aCodigo)
                           .arg(aMotivo));
}

QString TFrmInformacaoNFCe::Texto() const
{
    return Memo->toPlainText();
}

// Returns false when the rules refuse, when the operator gives up, or when the cancellation did
// not go through; otherwise r.Ok decides. Messages are shown here, so a caller has only its list
// to refresh.
bool CancelarVendaListada(QWidget* aPai, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto,
                          const TLinhaNFCe& aLinha, const std::function<TConfigNFCe()>& aConfig,
                          const TExecutorForaDaTela& aForaDaTela, TOrigemCancelamento aOrigem)
{
    const int venda = aLinha.Codigo;
    const bool daVenda = aOrigem == TOrigemCancelamento::PDV;
    QString titulo;
    // Asked before any question, so the operator does not type a reason for a sale that cannot be
    // cancelled. An empty text means it may go on.
    const QString recusa = TManutencaoNFCe(aConexao, aContexto).RecusaCancelamento(venda, &titulo, aOrigem);
    if (!recusa.isEmpty()) {
        TSistemaMensagens::Informar(recusa, titulo);
        return false;
    }
    TResultadoNFCe r;
    std::optional<TConsultaNFCe> situacao; // what the authority says of a key just cancelled
    if (aLinha.TipoNF == u"PDV") {
        // The sale window names the sale by its number, the back office by its code (the same
        // for a non-fiscal sale).
        const QString rotulo = QString::number(daVenda ? aLinha.Numero : venda).rightJustified(6, QLatin1Char('0'));
        const bool sim =
            daVenda ? TSistemaMensagens::Perguntar(QStringLiteral("Deseja cancelar a venda ") + rotulo + QStringLiteral(" ?"),
                                                   QStringLiteral("Cancelar"))
                    : TSistemaMensagens::Confirmar(QStringLiteral("Cancelar Venda\rDeseja cancelar a venda ") + rotulo
                                                       + QStringLiteral(" ?"),
                                                   QStringLiteral("Confirmação"));
        if (!sim) return false;
        // A non-fiscal sale has no document at the authority: no reason and no service are passed,
        // and the posting runs at once on the caller's connection.
        r = TManutencaoNFCe(aConexao, aContexto).Cancelar(venda, {}, nullptr, aOrigem);
    } else {
        TFrmNFCeCancelar dialogo(aPai);
        dialogo.FIDVenda = QString::number(venda);
        dialogo.FIDNF = QString::number(aLinha.Numero);
        dialogo.FTipoNF = aLinha.TipoNF;
        if (zorv::ui::execModal(dialogo) != QDialog::Accepted) return false;
        const QString justificativa = dialogo.Justificativa();
        // The settings are taken on the screen's thread, after the operator confirmed, and the
        // work uses this copy.
        const TConfigNFCe config = aConfig();
        try {
            aForaDaTela(QStringLiteral("Cancelar Venda: ") + QString::number(aLinha.Numero).rightJustified(6, QLatin1Char('0')),
                        QStringLiteral("Aguarde... cancelando NFC-e."), [&](zorv::db::Connection& c) {
                            TNFCeService servico(c, config);
                            r = TManutencaoNFCe(c, aContexto).Cancelar(venda, justificativa, &servico, aOrigem);
                            // Not cancelled: situacao stays empty, so no status box appears, and
                            // no mail is tried. The outcome box tells r's message.
                            if (!r.Ok) return;
                            // The status box: the key as the authority holds it now.
                            try {
                                // Caught apart from the outer try. The sale is already cancelled
                                // here, and a failed query must not replace that outcome with an
                                // error; it becomes the reason shown in the status box.
                                situacao = servico.ConsultarSituacao(servico.Chave);
                            } catch (const std::exception& e) {
                                situacao = TConsultaNFCe{false, servico.Chave, QString(), zorv::messageOf(e), 0};
                            }
                            if (daVenda) return;
                            // The cancellation stays whatever the mail does; a mail not sent is kept.
                            const TEmailVendaPDV::TResultado m =
                                TEmailVendaPDV(c, aContexto.Empresa, TServicos::ConfiguracaoEmail(aContexto.Empresa))
                                    .EnviarCancelamentoAoContador(venda);
                            // The title and the message change but r.Ok does not, so the function
                            // still returns true for a sale that was cancelled and whose mail
                            // failed.
                            if (!m.Erros.isEmpty()) {
                                r.Titulo = QStringLiteral("Atenção");
                                r.Mensagem = QStringLiteral("Venda cancelada, mas ocorreu erro nas operações complementares: ")
                                             + m.Erros.join(QStringLiteral("\r\n"));
                            }
                        });
        } catch (const std::exception& e) {
            // Replaces the message alone. r.Ok keeps what Cancelar returned, or its initial value
            // if the failure came before that.
            r.Mensagem = zorv::messageOf(e);
        }
    }
    if (situacao) {
        TFrmInformacaoNFCe caixa(aPai);
        caixa.Mostrar(situacao->Chave, situacao->Protocolo, situacao->Codigo, situacao->Motivo);
        zorv::ui::execModal(caixa);
    }
    TSistemaMensagens::Informar(r.Mensagem, r.Titulo);
    return r.Ok;
}
