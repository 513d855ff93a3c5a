/*
 * Collects a year, a series, a range of note numbers and a reason, and has that range declared
 * unused with the tax authority. Executar opens the dialog, copies its values out, asks for
 * confirmation and sends them through TNFeEventosTela. The dialog's Inutilizar method checks the
 * input step by step and closes only when everything passes. Its last check is the Validar
 * callback, which Executar sets before showing the dialog and which asks TEventosNFe about the
 * numbers over the caller's connection.
 */
#include "invoices/ui/TFrmNFeInutilizar.h"

#include "foundation/ui/TSistemaMensagens.h"
#include "invoices/ui/TNFeEventosTela.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

TFrmNFeInutilizar::TFrmNFeInutilizar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNFeInutilizar"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowTitle(QStringLiteral("Inutilizar Numeração de NF-e"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(windowTitle(), this));
    auto* f = new QFormLayout();
    // Builds the four number fields alike. The largest maximum used, 999999999, still fits in the
    // int that QSpinBox works with.
    auto spin = [this](const char* nome, int max) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(nome));
        // Wider than the accepted values: what is out of them gets its own message.
        s->setRange(0, max);
        return s;
    };
    EditAno = spin("EditAno", 9999);
    EditSerie = spin("EditSerie", 999);
    EditNumInicial = spin("EditNumInicial", 999999999);
    EditNumFinal = spin("EditNumFinal", 999999999);
    f->addRow(QStringLiteral("Ano:"), EditAno);
    f->addRow(QStringLiteral("Série:"), EditSerie);
    f->addRow(QStringLiteral("Número inicial:"), EditNumInicial);
    f->addRow(QStringLiteral("Número final:"), EditNumFinal);
    v->addLayout(f);
    v->addWidget(new QLabel(QStringLiteral("Justificativa:"), this));
    MemoJustificativa = new QPlainTextEdit(this);
    MemoJustificativa->setObjectName(QStringLiteral("MemoJustificativa"));
    MemoJustificativa->setTabChangesFocus(true);
    v->addWidget(MemoJustificativa, 1);
    lblContador = new QLabel(this);
    lblContador->setObjectName(QStringLiteral("lblContador"));
    v->addWidget(lblContador);
    auto* b = new QHBoxLayout();
    btnInutilizar = new QPushButton(QStringLiteral("Inutilizar"), this);
    btnInutilizar->setObjectName(QStringLiteral("btnInutilizar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Without auto-default, Enter in one of the number fields does not press a button.
    for (QPushButton* p : {btnInutilizar, btnCancelar}) p->setAutoDefault(false);
    b->addStretch(1);
    b->addWidget(btnInutilizar);
    b->addWidget(btnCancelar);
    v->addLayout(b);
    resize(550, 400);
    connect(MemoJustificativa, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = MemoJustificativa->toPlainText();
        if (t.size() > 255) {
            // This fires textChanged again before it returns. With 300 characters pasted, the
            // outer call sets the first 255, and the inner call finds 255, skips this branch and
            // refreshes the counter; that is why the outer call can simply return.
            MemoJustificativa->setPlainText(t.left(255));
            // setPlainText puts the cursor at the start, so it is moved back to where typing goes
            // on.
            MemoJustificativa->moveCursor(QTextCursor::End);
            return;
        }
        AtualizarContador();
    });
    connect(btnInutilizar, &QPushButton::clicked, this, &TFrmNFeInutilizar::Inutilizar);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // These starting values already pass the range checks in Inutilizar as long as the current
    // year lies between 2010 and 2050; the reason is what the user must add.
    EditAno->setValue(QDate::currentDate().year());
    EditSerie->setValue(1);
    EditNumInicial->setValue(1);
    EditNumFinal->setValue(1);
    AtualizarContador();
}

void TFrmNFeInutilizar::showEvent(QShowEvent* e)
{
    AtualizarContador();
    // The reason gets the focus on opening, although the number fields stand above it.
    MemoJustificativa->setFocus();
    QDialog::showEvent(e);
}

QString TFrmNFeInutilizar::GetJustificativa() const
{
    // The upper-case form is what the question shows and what is sent; the memo keeps the text as
    // typed.
    return MemoJustificativa->toPlainText().trimmed().toUpper();
}
int TFrmNFeInutilizar::GetAno() const
{
    return EditAno->value();
}
int TFrmNFeInutilizar::GetSerie() const
{
    return EditSerie->value();
}
int TFrmNFeInutilizar::GetNumeroInicial() const
{
    return EditNumInicial->value();
}
int TFrmNFeInutilizar::GetNumeroFinal() const
{
    return EditNumFinal->value();
}

void TFrmNFeInutilizar::AtualizarContador()
{
    const int n = int(MemoJustificativa->toPlainText().trimmed().size());
    lblContador->setText(QStringLiteral(" Caracteres: %1 / mínimo: 15").arg(n));
    QPalette p = lblContador->palette();
    // Same border as in Inutilizar: 14 characters are red and refused, 15 are green and accepted.
    p.setColor(QPalette::WindowText, n < 15 ? QColor(Qt::red) : QColor(Qt::darkGreen));
    lblContador->setPalette(p);
}

// Stops at the first failure, shows its message and focuses the field to correct, leaving the
// dialog open. The checks on the fields alone come first and the callback last, so the connection
// is not used for input that is already known to be wrong.
void TFrmNFeInutilizar::Inutilizar()
{
    const int n = int(MemoJustificativa->toPlainText().trimmed().size());
    const int inicial = GetNumeroInicial(), final_ = GetNumeroFinal();
    // erro chooses between an error box and a warning. The lambda returns nothing, which lets the
    // checks below write "return falha(...)" in a void method.
    auto falha = [](QWidget* campo, bool erro, const QString& m) {
        if (erro)
            TSistemaMensagens::Erro(m);
        else
            TSistemaMensagens::Avisar(m);
        campo->setFocus();
    };
    if (n <= 14)
        return falha(MemoJustificativa, true,
                     QStringLiteral("JUSTIFICATIVA INVÁLIDA!\r\n\r\nA justificativa deve ter no mínimo 15 caracteres.\r\n\r\n"
                                    "Caracteres informados: ")
                         + QString::number(n) + QStringLiteral("\r\n") + QStringLiteral("Caracteres necessários: 15"));
    if (inicial <= 0) return falha(EditNumInicial, false, QStringLiteral("Número inicial deve ser maior que zero!"));
    if (final_ <= 0) return falha(EditNumFinal, false, QStringLiteral("Número final deve ser maior que zero!"));
    // Equal numbers are allowed and mean a single note: 10 to 10 passes, 10 to 5 is refused. Both
    // are known to be above zero by this point.
    if (final_ < inicial)
        return falha(EditNumInicial, false,
                     QStringLiteral("NUMERAÇÃO INVÁLIDA!\r\n\r\nNúmero inicial não pode ser maior que o número final!\r\n\r\n"
                                    "Número inicial: ")
                         + QString::number(inicial) + QStringLiteral("\r\n") + QStringLiteral("Número final: ")
                         + QString::number(final_));
    if (GetSerie() <= 0) return falha(EditSerie, false, QStringLiteral("Série deve ser maior que zero!"));
    // Both ends are included, so 2010 and 2050 are accepted.
    if (GetAno() < 2010 || GetAno() > 2050) return falha(EditAno, false, QStringLiteral("Ano deve estar entre 2010 e 2050!"));
    // The callback is optional; when it is not set, the checks above are enough to close the
    // dialog.
    if (Validar) {
        const TValidacaoNumeracao v = Validar(GetSerie(), inicial, final_);
        if (!v.Disponivel) return falha(EditNumInicial, true, v.Mensagem);
    }
    accept();
}

bool TFrmNFeInutilizar::Executar(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto)
{
    TConfigEventosNFe config;
    config.Contexto = aContexto;
    QString justificativa;
    int ano = 0, serie = 0, inicial = 0, final_ = 0;
    {
        TFrmNFeInutilizar dialogo(parent);
        // Holds aConexao by reference and its own copy of config. The dialog ends with this block,
        // so the callback does not outlive the connection, and the later change of config does not
        // reach it.
        dialogo.Validar = [&aConexao, config](int s, int i, int f) {
            return TEventosNFe(aConexao, config).ValidarNumeracaoDisponivel(s, i, f);
        };
        if (zorv::ui::execModal(dialogo) != QDialog::Accepted) return false;
        // The values are read while the dialog still exists, since its fields are destroyed with
        // it at the end of this block.
        justificativa = dialogo.GetJustificativa();
        ano = dialogo.GetAno();
        serie = dialogo.GetSerie();
        inicial = dialogo.GetNumeroInicial();
        final_ = dialogo.GetNumeroFinal();
    }
    // Built once so that the question and the title of the waiting window name the same range.
    const QString faixa = TEventosNFe::Numero6(inicial) + QStringLiteral(" a ") + TEventosNFe::Numero6(final_);
    if (!TSistemaMensagens::Confirmar(
            QStringLiteral("INUTILIZAR NUMERAÇÃO DE NFe\r\n\r\nTem certeza que deseja inutilizar?\r\n\r\nAno: ")
                + QString::number(ano) + QStringLiteral("\r\n") + QStringLiteral("Série: ") + QString::number(serie)
                + QStringLiteral("\r\n") + QStringLiteral("Numeração: ") + faixa + QStringLiteral("\r\n") + QStringLiteral("\r\n")
                + QStringLiteral("Justificativa: ") + justificativa + QStringLiteral("\r\n") + QStringLiteral("\r\n")
                + QStringLiteral("⚠️ Esta ação NÃO pode ser desfeita!"),
            QStringLiteral("Confirmação")))
        return false;
    TResultadoEventoNFe r;
    try {
        // Until here config carried only the context, which was enough for the number check; the
        // sending uses the full one.
        config = TNFeEventosTela::Configuracao(aContexto);
        r = TNFeEventosTela::Executar(parent, aConexao, config, QStringLiteral("Inutilizar NF-e de ") + faixa,
                                      QStringLiteral("Aguarde... Enviando inutilização para SEFAZ."),
                                      [&](TEventosNFe& e) { return e.Inutilizar(ano, serie, inicial, final_, justificativa); });
    } catch (const std::exception& e) {
        // Marks a failure raised as an exception with its own heading; a result that comes back
        // normally keeps the message it brought. Both are shown by the same Mostrar call.
        r.Mensagem = QStringLiteral("ERRO AO INUTILIZAR\r\n\r\n") + zorv::messageOf(e);
    }
    TNFeEventosTela::Mostrar(r);
    return r.Ok;
}
