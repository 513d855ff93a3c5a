/*
 * Builds and runs a frameless message dialog whose look and buttons follow two texts set before it
 * is shown: sCaminhoIcone picks mark, colours and sound kind, sTipo picks the buttons. The
 * constructor creates the widgets at fixed positions and ends in FormCreate; each showing then
 * runs FormShow, which fills blank texts with defaults, sizes the dialog to its message and
 * applies icon, buttons and colours. A click or key ends in btn_ConfirmaClick or btn_CancelaClick,
 * which store the answer in bRespostaMSG before closing. No layout manager is used, so a change of
 * size has to go through Redimensionar.
 */
#include "TFrmAvisoSistema.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QPushButton>
#include <QScreen>

namespace {

// The system's colour values: blue in the high byte, red in the low byte.
QColor corSistema(quint32 AValor)
{
    // QColor takes red first, so the low byte is read first: 0xF48542 gives red 0x42, green 0x85,
    // blue 0xF4, a blue.
    return QColor(AValor & 0xFF, (AValor >> 8) & 0xFF, (AValor >> 16) & 0xFF);
}

const quint32 clBranco = 0xFFFFFF;
const quint32 clCinza = 0x808080;
const quint32 clAzulConfirmar = 0xF48542;
const quint32 clFundoTopo = 0xF5F5F5;

// Changes one role in a copy of the widget's palette, so its other colours stay. Without
// autoFillBackground a plain child widget would not paint its Window colour and the parent would
// show through.
void pintarFundo(QWidget* AWidget, const QColor& ACor)
{
    QPalette p = AWidget->palette();
    p.setColor(QPalette::Window, ACor);
    AWidget->setPalette(p);
    AWidget->setAutoFillBackground(true);
}

// Sets both text roles, since labels draw with WindowText and buttons with ButtonText; one helper
// then serves both kinds of widget.
void pintarTexto(QWidget* AWidget, const QColor& ACor)
{
    QPalette p = AWidget->palette();
    p.setColor(QPalette::WindowText, ACor);
    p.setColor(QPalette::ButtonText, ACor);
    AWidget->setPalette(p);
}

QFont fonte(const QFont& ABase, int APontos, bool ANegrito)
{
    QFont f = ABase;
    f.setPointSize(APontos);
    f.setBold(ANegrito);
    return f;
}

// The small logo of the title band and the picture beside the text.
QPixmap desenharLogo()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(corSistema(clAzulConfirmar));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    p.setPen(Qt::white);
    p.setFont(fonte(QApplication::font(), 11, true));
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("Z"));
    return pm;
}

// The picture beside the text: a disc in the kind's colour with its white mark.
QPixmap desenharFigura(TFrmAvisoSistema::TFigura AFigura, const QColor& ACor)
{
    using F = TFrmAvisoSistema::TFigura;
    // The transparent fill comes before painting because a new pixmap's content is undefined; the
    // corners outside the disc must let the dialog's white show.
    QPixmap pm(50, 50);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(ACor);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 46, 46));
    QPen traco(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (AFigura) {
    case F::Erro:
        p.setPen(traco);
        p.drawLine(QPointF(16, 16), QPointF(34, 34));
        p.drawLine(QPointF(34, 16), QPointF(16, 34));
        break;
    case F::Sucesso:
        p.setPen(traco);
        p.drawPolyline(QPolygonF({QPointF(14, 26), QPointF(22, 34), QPointF(36, 17)}));
        break;
    // Warning, question and information differ by a single character, so they share this branch; a
    // figure without a case of its own gets the "i".
    default: {
        p.setPen(Qt::white);
        p.setFont(fonte(QApplication::font(), 24, true));
        const QString marca = AFigura == F::Aviso      ? QStringLiteral("!")
                              : AFigura == F::Pergunta ? QStringLiteral("?")
                                                       : QStringLiteral("i");
        p.drawText(QRect(0, 0, 50, 50), Qt::AlignCenter, marca);
    }
    }
    return pm;
}

// Holds the one configurator shared by all dialogs. Being a function-local static, it exists from
// the first call on, whichever of DefinirConfiguradorBotoes and FormCreate comes first, and it
// stays empty until one is set.
std::function<void(QWidget*)>& configuradorBotoes()
{
    static std::function<void(QWidget*)> configurador;
    return configurador;
}

// Compares without regard to case, accented letters included, so "atenção" matches "ATENÇÃO".
// Blanks are not trimmed: " ERRO" matches nothing and falls to the callers' defaults.
bool igual(const QString& A, const char16_t* B)
{
    return A.compare(QString::fromUtf16(B), Qt::CaseInsensitive) == 0;
}

// The accent colour of an icon name (the confirm button's panel, the line under the title band
// and the picture).
quint32 corDestaque(const QString& AIcone)
{
    // These are in the system's byte order too: 0x2020CC is red 204, green 32, blue 32.
    // "PERGUNTA", an empty name and unknown names all reach the light blue at the end.
    if (igual(AIcone, u"ERRO") || igual(AIcone, u"CRÍTICO")) return 0x2020CC;
    if (igual(AIcone, u"AVISO") || igual(AIcone, u"ATENÇÃO")) return 0x00AAFF;
    if (igual(AIcone, u"SUCESSO")) return 0x00AA00;
    if (igual(AIcone, u"EXCLUIR")) return 0x0000CC;
    return 0xF4A662;
}

// Layout as designed.
constexpr int kLargura = 500;
constexpr int kAltura = 300;
constexpr int kAlturaTopo = 38;
constexpr int kLarguraBotoes = 273;
constexpr int kAlturaBotoes = 40;
constexpr int kLarguraCancelar = 130;
constexpr int kTextoX = 90;

} // namespace

// Affects dialogs built afterwards; one that already exists ran its FormCreate with the earlier
// configurator.
void TFrmAvisoSistema::DefinirConfiguradorBotoes(std::function<void(QWidget*)> AConfigurador)
{
    configuradorBotoes() = std::move(AConfigurador);
}

TFrmAvisoSistema::TFrmAvisoSistema(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FrmAvisoSistema"));
    // A message shown before the main window exists must not end the program when it closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kLargura, kAltura);
    pintarFundo(this, corSistema(clBranco));

    pnl_Topo = new QWidget(this);
    pnl_Topo->setObjectName(QStringLiteral("pnl_Topo"));
    pnl_Topo->setGeometry(0, 0, kLargura, kAlturaTopo);
    pintarFundo(pnl_Topo, corSistema(clFundoTopo));

    img_logo = new QLabel(pnl_Topo);
    img_logo->setObjectName(QStringLiteral("img_logo"));
    img_logo->setGeometry(8, 7, 24, 24);
    img_logo->setPixmap(desenharLogo());

    Label1 = new QLabel(pnl_Topo);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(40, 0, kLargura - 48, kAlturaTopo);
    Label1->setFont(fonte(font(), 12, true));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    pnl_LinhaTopo = new QWidget(this);
    pnl_LinhaTopo->setObjectName(QStringLiteral("pnl_LinhaTopo"));
    pnl_LinhaTopo->setGeometry(0, kAlturaTopo, kLargura, 2);

    // With the designed height of 300 the content runs from y 40 to the button row at y 250, which
    // puts the 50-pixel picture at 40 + (250 - 40 - 50) / 2 = 120. Redimensionar repeats these
    // formulas, so a change here must be made there as well.
    const int topoConteudo = kAlturaTopo + 2;
    const int topoBotoes = kAltura - kAlturaBotoes - 10;

    img_confirmacao = new QLabel(this);
    img_confirmacao->setObjectName(QStringLiteral("img_confirmacao"));
    img_confirmacao->setGeometry(20, topoConteudo + (topoBotoes - topoConteudo - 50) / 2, 50, 50);
    img_confirmacao->setAlignment(Qt::AlignCenter);

    lbl_Pergunta = new QLabel(this);
    lbl_Pergunta->setObjectName(QStringLiteral("lbl_Pergunta"));
    lbl_Pergunta->setGeometry(kTextoX, topoConteudo + 20, kLargura - kTextoX - 10, 26);
    lbl_Pergunta->setFont(fonte(font(), 12, true));
    // Plain text keeps a message holding "<" or "&" from being taken for markup.
    lbl_Pergunta->setTextFormat(Qt::PlainText);

    lbl_Texto = new QLabel(this);
    lbl_Texto->setObjectName(QStringLiteral("lbl_Texto"));
    // Gets a position but no size here: ConfigurarTextos measures the message at each showing and
    // sizes the label then. It also reads this y as the start of its height sum.
    lbl_Texto->move(kTextoX, topoConteudo + 56);
    lbl_Texto->setFont(fonte(font(), 11, false));
    lbl_Texto->setTextFormat(Qt::PlainText);
    lbl_Texto->setWordWrap(true);
    lbl_Texto->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    pnl_botoes = new QWidget(this);
    pnl_botoes->setObjectName(QStringLiteral("pnl_botoes"));
    pnl_botoes->setGeometry(kLargura - kLarguraBotoes - 10, topoBotoes, kLarguraBotoes, kAlturaBotoes);

    pnl_cancelar = new QWidget(pnl_botoes);
    pnl_cancelar->setObjectName(QStringLiteral("pnl_cancelar"));
    pnl_cancelar->setGeometry(kLarguraBotoes - kLarguraCancelar, 0, kLarguraCancelar, kAlturaBotoes);
    pintarFundo(pnl_cancelar, corSistema(clCinza));

    btn_Cancela = new QPushButton(pnl_cancelar);
    btn_Cancela->setObjectName(QStringLiteral("btn_Cancela"));
    btn_Cancela->setGeometry(3, 3, kLarguraCancelar - 6, kAlturaBotoes - 6);

    pnl_confirmar = new QWidget(pnl_botoes);
    pnl_confirmar->setObjectName(QStringLiteral("pnl_confirmar"));
    pnl_confirmar->setGeometry(0, 0, kLarguraBotoes - kLarguraCancelar, kAlturaBotoes);
    pintarFundo(pnl_confirmar, corSistema(clAzulConfirmar));

    btn_Confirma = new QPushButton(pnl_confirmar);
    btn_Confirma->setObjectName(QStringLiteral("btn_Confirma"));
    btn_Confirma->setGeometry(3, 3, pnl_confirmar->width() - 6, kAlturaBotoes - 6);

    for (QPushButton* b : {btn_Confirma, btn_Cancela}) {
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        // Push buttons in a dialog are auto-default unless told otherwise, and QDialog would then
        // choose one for Enter by itself. Here keyPressEvent decides what Enter does.
        b->setAutoDefault(false);
        b->setFont(fonte(font(), 10, true));
        pintarTexto(b, corSistema(clBranco));
        // Flat buttons of the program's own: the main window gives them its hover colours.
        b->setProperty("zorvSpeedButton", true);
    }
    connect(btn_Confirma, &QPushButton::clicked, this, &TFrmAvisoSistema::btn_ConfirmaClick);
    connect(btn_Cancela, &QPushButton::clicked, this, &TFrmAvisoSistema::btn_CancelaClick);

    // Has to stay last, as FormCreate touches the buttons and passes the whole dialog to the
    // configurator.
    FormCreate();
}

void TFrmAvisoSistema::FormCreate()
{
    // Starts as "no", so a new dialog closed without a confirmation reports false.
    bRespostaMSG = false;
    ConfigurarFormulario();
    if (const auto& configurador = configuradorBotoes()) configurador(this);
}

void TFrmAvisoSistema::ConfigurarFormulario()
{
    btn_Confirma->setCursor(Qt::PointingHandCursor);
    btn_Cancela->setCursor(Qt::PointingHandCursor);
    // Key preview: no child takes the focus, so every key reaches the dialog itself.
    setFocusPolicy(Qt::StrongFocus);
    // Replaces the whole set of flags, and Qt hides a visible widget when they change, so this
    // belongs before the first showing. Without the system frame, the band with Label1 serves as
    // the title bar.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

// FormShow may change the size, so centring comes after it; the other way round a dialog that grew
// would sit off centre. The focus is taken last so that keys arrive at keyPressEvent.
void TFrmAvisoSistema::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    FormShow();
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
    setFocus();
}

// Blank fields are overwritten with their defaults, so the fields themselves hold the replacement
// texts afterwards. All the steps run again at each showing, which lets one dialog be reused with
// other texts or another type.
void TFrmAvisoSistema::FormShow()
{
    if (sTituloJanela.trimmed().isEmpty()) sTituloJanela = QStringLiteral("Zorv - CONFIRMAÇÃO");
    if (sTituloMensagem.trimmed().isEmpty()) sTituloMensagem = QStringLiteral("Título da Pergunta");
    if (sMSG.trimmed().isEmpty()) sMSG = QStringLiteral("Digite aqui o texto da pergunta ou a pergunta detalhada");
    ConfigurarTextos();
    ConfigurarIcone();
    ConfigurarBotoes();
    ConfigurarCores();
    TocarSom();
}

void TFrmAvisoSistema::ConfigurarTextos()
{
    setWindowTitle(sTituloJanela);
    Label1->setText(sTituloJanela);
    lbl_Pergunta->setText(sTituloMensagem);

    // Sized to its text, never wider than the panel minus 100 pixels.
    QString texto = sMSG;
    // Works on a copy with plain line feeds, so the measured text and the displayed text are the
    // same and sMSG keeps its own line ends.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lbl_Texto->setText(texto);
    // A text longer than the designed panel makes the dialog taller, and a word (a path) wider
    // than the text wider (up to 900 pixels or the screen), so nothing is cut; the buttons
    // keep their place at the bottom.
    const QRect tela = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The outer qMax keeps both limits at or above the designed size even on a very small screen,
    // so the loop's limit and the qBound range stay valid.
    const int larguraLimite = qMax(kLargura, qMin(900, tela.width() - 40));
    const int alturaLimite = qMax(kAltura, tela.height() - 40);
    const int folgaAbaixo = kAlturaBotoes + 10 + 4; // buttons, their margin, a gap
    int largura = kLargura;
    QRect r;
    // Word wrap cannot break a long word, so the measured width can exceed the width offered. A
    // path 650 pixels wide is tried at dialog widths 500, 600, 700 and 800, where 800 - 100 = 700
    // is enough. The second condition ends the loop at the limit even if the word still does not
    // fit.
    for (;;) {
        r = lbl_Texto->fontMetrics().boundingRect(QRect(0, 0, largura - 100, 100000), Qt::TextWordWrap, texto);
        if (r.width() <= largura - 100 || largura >= larguraLimite) break;
        largura = qMin(largura + 100, larguraLimite);
    }
    // A text 200 pixels high needs 96 + 200 + 2 + 54 = 352; up to 148 pixels the designed 300 is
    // enough.
    const int altura = qBound(kAltura, lbl_Texto->y() + r.height() + 2 + folgaAbaixo, alturaLimite);
    Redimensionar(largura, altura);
    // Read after Redimensionar, because the button row has moved by then. In the example it is at
    // 302, leaving 302 - 96 - 4 = 202, exactly the text plus its 2 spare pixels. When the height
    // was held to the screen's limit, this stops the label short of the buttons.
    const int alturaMaxima = pnl_botoes->y() - lbl_Texto->y() - 4;
    lbl_Texto->resize(qMin(r.width() + 2, largura - 100), qMin(r.height() + 2, alturaMaxima));
}

// Moves by hand what depends on the dialog's size, and also shrinks it again when a reused dialog
// gets a shorter text. lbl_Texto is left to ConfigurarTextos, which sizes it next.
void TFrmAvisoSistema::Redimensionar(int ALargura, int AAltura)
{
    if (size() == QSize(ALargura, AAltura)) return;
    setFixedSize(ALargura, AAltura);
    pnl_Topo->setGeometry(0, 0, ALargura, kAlturaTopo);
    Label1->setGeometry(40, 0, ALargura - 48, kAlturaTopo);
    pnl_LinhaTopo->setGeometry(0, kAlturaTopo, ALargura, 2);
    const int topoConteudo = kAlturaTopo + 2;
    const int topoBotoes = AAltura - kAlturaBotoes - 10;
    img_confirmacao->move(20, topoConteudo + (topoBotoes - topoConteudo - 50) / 2);
    lbl_Pergunta->resize(ALargura - kTextoX - 10, lbl_Pergunta->height());
    // The row is moved, not stretched: its width stays 273, which ConfigurarBotoes divides between
    // the two buttons.
    pnl_botoes->move(ALargura - kLarguraBotoes - 10, topoBotoes);
}

void TFrmAvisoSistema::ConfigurarIcone()
{
    // The mark follows the kind of message, in the kind's accent colour.
    if (igual(sCaminhoIcone, u"ERRO") || igual(sCaminhoIcone, u"CRÍTICO") || igual(sCaminhoIcone, u"EXCLUIR"))
        FFigura = TFigura::Erro;
    else if (igual(sCaminhoIcone, u"AVISO") || igual(sCaminhoIcone, u"ATENÇÃO"))
        FFigura = TFigura::Aviso;
    else if (igual(sCaminhoIcone, u"SUCESSO"))
        FFigura = TFigura::Sucesso;
    else if (igual(sCaminhoIcone, u"PERGUNTA"))
        FFigura = TFigura::Pergunta;
    else
        FFigura = TFigura::Informacao;
    img_confirmacao->setPixmap(desenharFigura(FFigura, corSistema(corDestaque(sCaminhoIcone))));
}

bool TFrmAvisoSistema::SoOk() const
{
    return igual(sTipo, u"OK");
}

void TFrmAvisoSistema::ConfigurarBotoes()
{
    const int largura = pnl_botoes->width();
    // With a single button the confirm panel takes over the whole row: 273 wide, with a button of
    // 267 that leaves a 3-pixel rim in the panel's colour.
    if (SoOk()) {
        pnl_cancelar->hide();
        pnl_confirmar->setGeometry(0, 0, largura, kAlturaBotoes);
        btn_Confirma->setText(QStringLiteral("OK (ENTER)"));
        btn_Confirma->setGeometry(3, 3, largura - 6, kAlturaBotoes - 6);
        return;
    }
    // Undoes what an earlier showing as "OK" left behind, both the hidden cancel panel and the
    // widened confirm panel, which returns to 273 - 130 = 143.
    pnl_cancelar->show();
    pnl_confirmar->setGeometry(0, 0, largura - kLarguraCancelar, kAlturaBotoes);
    btn_Confirma->setGeometry(3, 3, pnl_confirmar->width() - 6, kAlturaBotoes - 6);
    if (igual(sTipo, u"PERGUNTA") || igual(sTipo, u"CONFIRMACAO")) {
        btn_Confirma->setText(QStringLiteral("Sim (ENTER)"));
        btn_Cancela->setText(QStringLiteral("Não (ESC)"));
    } else {
        btn_Confirma->setText(QStringLiteral("Confirmar (ENTER)"));
        btn_Cancela->setText(QStringLiteral("Cancelar (ESC)"));
    }
}

// The texts get a darker tone of the accent so they stay readable on the light background. The
// accent on pnl_confirmar replaces the blue the constructor gave it. The icon names tested here
// must keep matching those in corDestaque, or text and accent would disagree.
void TFrmAvisoSistema::ConfigurarCores()
{
    const quint32 destaque = corDestaque(sCaminhoIcone);
    quint32 texto = 0x7A4020;
    if (igual(sCaminhoIcone, u"ERRO") || igual(sCaminhoIcone, u"CRÍTICO"))
        texto = 0x0000AA;
    else if (igual(sCaminhoIcone, u"AVISO") || igual(sCaminhoIcone, u"ATENÇÃO"))
        texto = 0x0066CC;
    else if (igual(sCaminhoIcone, u"SUCESSO"))
        texto = 0x008800;
    else if (igual(sCaminhoIcone, u"EXCLUIR"))
        texto = 0x000088;
    pintarFundo(pnl_confirmar, corSistema(destaque));
    pintarFundo(pnl_LinhaTopo, corSistema(destaque));
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(lbl_Pergunta), static_cast<QWidget*>(lbl_Texto)})
        pintarTexto(w, corSistema(texto));
}

// Keeps the kind of sound in FSom, apart from the beep itself. "EXCLUIR" has no branch and counts
// as Asterisco, although its picture is the error cross.
void TFrmAvisoSistema::TocarSom()
{
    if (igual(sCaminhoIcone, u"ERRO") || igual(sCaminhoIcone, u"CRÍTICO"))
        FSom = TSom::Erro;
    else if (igual(sCaminhoIcone, u"AVISO") || igual(sCaminhoIcone, u"ATENÇÃO"))
        FSom = TSom::Exclamacao;
    else if (igual(sCaminhoIcone, u"PERGUNTA"))
        FSom = TSom::Pergunta;
    else if (igual(sCaminhoIcone, u"SUCESSO"))
        FSom = TSom::Padrao;
    else
        FSom = TSom::Asterisco;
    // The desktop has a single beep for every kind.
    QApplication::beep();
}

void TFrmAvisoSistema::keyPressEvent(QKeyEvent* AEvent)
{
    // Keys go through click(), so they take the same path as the mouse. Return and the keypad's
    // Enter both confirm. Escape is handled here and not passed on, because QDialog would reject
    // by itself; with a lone OK button it confirms, so bRespostaMSG becomes true.
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: btn_Confirma->click(); return;
    case Qt::Key_Escape:
        if (SoOk())
            btn_Confirma->click();
        else
            btn_Cancela->click();
        return;
    default: QDialog::keyPressEvent(AEvent);
    }
}

void TFrmAvisoSistema::btn_ConfirmaClick()
{
    // Set before accept(), which closes the dialog and lets a waiting exec() return; the caller
    // must find the answer in place.
    bRespostaMSG = true;
    accept();
}

void TFrmAvisoSistema::btn_CancelaClick()
{
    bRespostaMSG = false;
    reject();
}
