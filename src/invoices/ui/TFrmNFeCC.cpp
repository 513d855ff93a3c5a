/*
 * Asks the user for a correction text and, once it passes the checks, sends it as a correction
 * letter for one sale's note. Executar drives the whole path: it asks TEventosNFe whether a letter
 * is allowed, runs the dialog modally, asks for a final yes and hands the text to TNFeEventosTela,
 * whose result it shows and returns. Inside the dialog, eventFilter stops unwanted keys and the
 * textChanged handler cleans text that arrives by other ways, both by the rule in aceito. The
 * counter and the length checks in Validar measure the same Normalizado text, so the number on
 * screen is the one that decides.
 */
#include "invoices/ui/TFrmNFeCC.h"

#include "foundation/ui/TSistemaMensagens.h"
#include "invoices/ui/TNFeEventosTela.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Serves both typed keys and pasted text. Codes 8 and 13 are what Backspace and Enter carry as key
// text, and 10 is the line break in toPlainText; without 10 the textChanged handler would strip
// the line breaks. Codes 127 to 191 are refused, so "º" (186) is dropped while "Ç" (199) stays.
bool aceito(QChar c)
{
    const ushort u = c.unicode();
    return u == 8 || u == 13 || u == 10 || (u >= 32 && u <= 126) || (u >= 192 && u <= 255);
}

} // namespace

TFrmNFeCC::TFrmNFeCC(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNFeCC"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowTitle(QStringLiteral("Nota Fiscal | Carta de Correção"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(windowTitle(), this));
    auto* linha = new QHBoxLayout();
    edtDataEvento = new QLineEdit(this);
    edtDataEvento->setObjectName(QStringLiteral("edtDataEvento"));
    edtUsuario = new QLineEdit(this);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    for (QLineEdit* e : {edtDataEvento, edtUsuario}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    linha->addWidget(new QLabel(QStringLiteral("Data do evento:"), this));
    linha->addWidget(edtDataEvento);
    linha->addWidget(new QLabel(QStringLiteral("Usuário:"), this));
    linha->addWidget(edtUsuario);
    v->addLayout(linha);
    v->addWidget(new QLabel(QStringLiteral("Correção:"), this));
    memoJustificativa = new QPlainTextEdit(this);
    memoJustificativa->setObjectName(QStringLiteral("memoJustificativa"));
    memoJustificativa->setTabChangesFocus(true);
    // The filter sits on the memo itself because a text edit consumes ordinary keys, and the
    // dialog's keyPressEvent would not see them in time to drop them.
    memoJustificativa->installEventFilter(this);
    v->addWidget(memoJustificativa, 1);
    lblContador = new QLabel(this);
    lblContador->setObjectName(QStringLiteral("lblContador"));
    QFont f = lblContador->font();
    f.setBold(true);
    lblContador->setFont(f);
    lblContador->setAutoFillBackground(true);
    v->addWidget(lblContador);
    auto* b = new QHBoxLayout();
    btnConfirmar = new QPushButton(QStringLiteral("Confirmar (F2)"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar (Esc)"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Push buttons in a QDialog are auto-default, so Enter could press one of them; turned off
    // here.
    for (QPushButton* p : {btnConfirmar, btnCancelar}) p->setAutoDefault(false);
    b->addStretch(1);
    b->addWidget(btnConfirmar);
    b->addWidget(btnCancelar);
    v->addLayout(b);
    resize(550, 400);
    connect(memoJustificativa, &QPlainTextEdit::textChanged, this, [this] {
        // The setPlainText below fires textChanged again. The flag makes that inner call return at
        // once, and the outer call refreshes the counter when it is done.
        if (FAjustando) return;
        // Pasted text follows the typing rules and the limit too.
        const QString t = memoJustificativa->toPlainText();
        QString limpo;
        limpo.reserve(t.size());
        for (QChar c : t)
            if (aceito(c)) limpo += c;
        // The cut is made on the raw text, before Normalizado folds it: 1000 characters that end
        // in five blanks stay in the memo but count as 995.
        if (limpo.size() > Maximo) limpo.truncate(Maximo);
        if (limpo != t) {
            FAjustando = true;
            memoJustificativa->setPlainText(limpo);
            // setPlainText leaves the cursor at the start, so typing would go on in front of the
            // text without this.
            memoJustificativa->moveCursor(QTextCursor::End);
            FAjustando = false;
        }
        AtualizarContador();
    });
    connect(btnConfirmar, &QPushButton::clicked, this, &TFrmNFeCC::Confirmar);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    edtDataEvento->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    AtualizarContador();
    memoJustificativa->setFocus();
}

QString TFrmNFeCC::Normalizado(const QString& aTexto)
{
    return TEventosNFe::TextoNormalizado(aTexto);
}

QString TFrmNFeCC::Justificativa() const
{
    return memoJustificativa->toPlainText().trimmed();
}
void TFrmNFeCC::SetJustificativa(const QString& aTexto)
{
    // Passes through the textChanged handler, so text set from code is filtered and cut to Maximo
    // as well.
    memoJustificativa->setPlainText(aTexto);
    AtualizarContador();
}
QString TFrmNFeCC::DataEvento() const
{
    return edtDataEvento->text();
}
void TFrmNFeCC::SetDataEvento(const QString& aData)
{
    edtDataEvento->setText(aData);
}
QString TFrmNFeCC::Usuario() const
{
    return edtUsuario->text();
}
void TFrmNFeCC::SetUsuario(const QString& aUsuario)
{
    edtUsuario->setText(aUsuario);
}

void TFrmNFeCC::AtualizarContador()
{
    // Counting the folded text keeps the counter in step with Validar. With n = 9 the label reads
    // "Caracteres: 9/1000 (mínimo 15 - faltam 6)".
    const int n = int(Normalizado(memoJustificativa->toPlainText()).size());
    QString texto;
    QColor cor;
    if (n < Minimo) {
        texto = QStringLiteral("Caracteres: %1/%2 (mínimo %3 - faltam %4)").arg(n).arg(Maximo).arg(Minimo).arg(Minimo - n);
        cor = Qt::red;
    } else if (n < Maximo) {
        texto = QStringLiteral("Caracteres: %1/%2 (OK)").arg(n).arg(Maximo);
        cor = Qt::darkGreen;
    } else {
        texto = QStringLiteral("Caracteres: %1/%2 (LIMITE ATINGIDO)").arg(n).arg(Maximo);
        cor = QColor(128, 0, 0);
    }
    lblContador->setText(texto);
    QPalette p = lblContador->palette();
    p.setColor(QPalette::WindowText, cor);
    lblContador->setPalette(p);
}

bool TFrmNFeCC::Validar()
{
    // Returns false so that a check can show its message, focus the memo and leave Validar in one
    // statement.
    auto falha = [this](const QString& m) {
        TSistemaMensagens::Informar(m);
        memoJustificativa->setFocus();
        return false;
    };
    // Comes before the length check so that a memo with blanks alone gets the "required" message
    // and not a count of missing characters.
    if (Justificativa().isEmpty()) return falha(QStringLiteral("É obrigatório informar o motivo da Carta de Correção!"));
    const int n = int(Normalizado(memoJustificativa->toPlainText()).size());
    if (n < Minimo)
        return falha(QStringLiteral("O motivo deve ter no mínimo %1 caracteres!\r\nAtualmente: %2 caracteres (faltam %3)")
                         .arg(Minimo)
                         .arg(n)
                         .arg(Minimo - n));
    // The textChanged handler already cuts the memo to Maximo; this check holds the limit
    // independently of it.
    if (n > Maximo)
        return falha(
            QStringLiteral("O motivo não pode ter mais de %1 caracteres!\r\nAtualmente: %2 caracteres").arg(Maximo).arg(n));
    return true;
}

void TFrmNFeCC::Confirmar()
{
    if (Validar()) accept();
}

bool TFrmNFeCC::eventFilter(QObject* o, QEvent* e)
{
    if (o == memoJustificativa && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F2) {
            Confirmar();
            // Returning true ends the key here, so it does not travel on to keyPressEvent and run
            // Confirmar twice.
            return true;
        }
        const QString t = k->text();
        // Keys without text, such as the arrows, and Ctrl combinations pass, so copy and paste
        // still reach the memo; what a paste brings in is cleaned by the textChanged handler.
        if (!t.isEmpty() && !(k->modifiers() & Qt::ControlModifier)) {
            for (QChar c : t)
                if (!aceito(c)) return true; // dropped
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmNFeCC::keyPressEvent(QKeyEvent* e)
{
    // Covers F2 while the focus is outside the memo, for example on a button.
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        Confirmar();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFrmNFeCC::Executar(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda)
{
    TConfigEventosNFe config;
    config.Contexto = aContexto;
    QString titulo;
    // An empty answer means the letter may go ahead; otherwise it holds the reason to show. Asking
    // first spares the user from writing a text that would be refused.
    const QString recusa = TEventosNFe(aConexao, config).RecusaCartaCorrecao(aVenda, &titulo);
    if (!recusa.isEmpty()) {
        TSistemaMensagens::Informar(recusa, titulo);
        return false;
    }
    const int numero = TEventosNFe(aConexao, config).NumeroNota(aVenda);
    QString texto;
    {
        TFrmNFeCC dialogo(parent);
        // Only shown to the user: the send below receives just the sale and the text.
        dialogo.SetDataEvento(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        dialogo.SetUsuario(aContexto.NomeUsuario);
        if (zorv::ui::execModal(dialogo) != QDialog::Accepted) return false;
        // Copied out before the dialog is destroyed at the end of this block; the sending lambda
        // refers to texto by reference, so it has to live outside.
        texto = dialogo.Justificativa();
    }
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Tem certeza que deseja enviar a Carta de Correção?\r\nNF-e: ")
                                          + TEventosNFe::Numero6(numero),
                                      QStringLiteral("Confirmação")))
        return false;
    TResultadoEventoNFe r;
    try {
        // Replaces the short configuration used for the checks. It is built inside the try so that
        // a failure here also ends up as a message in Mostrar.
        config = TNFeEventosTela::Configuracao(aContexto);
        r = TNFeEventosTela::Executar(parent, aConexao, config,
                                      QStringLiteral("Carta de Correção NF-e: ") + TEventosNFe::Numero6(numero),
                                      QStringLiteral("Aguarde... Enviando Carta de Correção NF-e."),
                                      [&](TEventosNFe& e) { return e.EnviarCartaCorrecao(aVenda, texto); });
    } catch (const std::exception& e) {
        r.Mensagem = zorv::messageOf(e);
    }
    TNFeEventosTela::Mostrar(r);
    return r.Ok;
}
