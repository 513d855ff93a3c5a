/*
 * Shows a borderless start-up window whose progress bar and texts are driven by the code that
 * loads the program. IniciarCarregamento sets the number of steps, ProximaEtapa advances by one
 * with a message, and FinalizarCarregamento fills the bar. These calls process pending events
 * themselves, so the window repaints although loading keeps the thread busy. Until
 * IniciarCarregamento has run, the step total is 0 and ProximaEtapa does nothing. FrmSplash points
 * to the instance built last and is cleared when that one is destroyed.
 */
#include "TFrmSplash.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TFrmSplash* FrmSplash = nullptr;

namespace {
// The colours as the old system wrote them ($BBGGRR) turned into Qt colours.
QString css(unsigned bgr)
{
    // The lowest byte is red, so 0x9E5A00 gives r 00, g 5A, b 9E and the text "#005a9e"; padding
    // to two digits keeps the zero byte from shortening it.
    const unsigned r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'));
}
} // namespace

TFrmSplash::TFrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmSplash"));
    setFixedSize(700, 350);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("pnlTopo"));
    top->setFixedHeight(36);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(8, 4, 8, 4);
    LblBarraTitulo = new QLabel(QStringLiteral("SISTEMA DE GESTÃO COMERCIAL - CARREGANDO..."), top);
    LblBarraTitulo->setObjectName(QStringLiteral("LblBarraTitulo"));
    LblBarraTitulo->setAlignment(Qt::AlignCenter);
    topLayout->addWidget(LblBarraTitulo);
    outer->addWidget(top);

    auto* body = new QFrame(this);
    body->setObjectName(QStringLiteral("pnlFundo"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(24, 16, 24, 16);
    auto* title = new QLabel(QStringLiteral("Sistema para Comércio"), body);
    title->setObjectName(QStringLiteral("Label2"));
    auto* second = new QLabel(QString(), body);
    second->setObjectName(QStringLiteral("Label5"));
    auto* line = new QLabel(QStringLiteral("NF-e | NFC-e "), body);
    line->setObjectName(QStringLiteral("lblLinha"));
    auto* version = new QLabel(QStringLiteral("Versão 6.0.0 | Build 2026.1"), body);
    version->setObjectName(QStringLiteral("lblVersao"));
    lblCarregando = new QLabel(QStringLiteral("Inicializando sistema..."), body);
    lblCarregando->setObjectName(QStringLiteral("lblCarregando"));
    pnlBarraProgresso = new QFrame(body);
    pnlBarraProgresso->setObjectName(QStringLiteral("pnlBarraProgresso"));
    pnlBarraProgresso->setFixedSize(650, 12);
    // A child of the bar that sits in no layout, so AtualizarBarraProgresso can set its width
    // freely.
    pnlProgresso = new QFrame(pnlBarraProgresso);
    pnlProgresso->setObjectName(QStringLiteral("pnlProgresso"));
    pnlProgresso->setGeometry(0, 0, 0, 12);
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(second), static_cast<QWidget*>(line),
                       static_cast<QWidget*>(version), static_cast<QWidget*>(lblCarregando)})
        bodyLayout->addWidget(w, 0, Qt::AlignHCenter);
    bodyLayout->addStretch();
    bodyLayout->addWidget(pnlBarraProgresso, 0, Qt::AlignHCenter);
    outer->addWidget(body, 1);

    AplicarCores();
    // The available geometry leaves out task bars; without a primary screen the window stays where
    // the system puts it.
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    FrmSplash = this;
}

TFrmSplash::~TFrmSplash()
{
    // A later splash may have taken the pointer over, and destroying this one must not clear it.
    if (FrmSplash == this) FrmSplash = nullptr;
}

void TFrmSplash::AplicarCores()
{
    // The selectors match the object names set in the constructor, so renaming a widget there
    // loses its style here.
    setStyleSheet(
        QStringLiteral("#FrmSplash { background: %1; }"
                       "#pnlTopo { background: %2; }"
                       "#LblBarraTitulo { color: white; border: 1px dotted white; border-radius: 6px; }"
                       "#pnlFundo { background: white; border: 1px solid %1; }"
                       "#Label2 { color: %3; font-weight: bold; font-size: 25pt; }"
                       "#Label5 { color: %4; }"
                       "#lblLinha { color: teal; font-size: 18pt; }"
                       "#lblVersao { color: grey; }"
                       "#lblCarregando { color: %5; font-style: italic; }"
                       "#pnlBarraProgresso { background: %6; }"
                       "#pnlProgresso { background: %7; }")
            .arg(css(0xF5E6D3), css(0x9E5A00), css(0x993300), css(0xCC6600), css(0x663300), css(0xE6D7C3), css(0xFF9933)));
    // Applying the colours also resets the progress counters; after another call, ProximaEtapa
    // returns at once until IniciarCarregamento runs again.
    FTotalEtapas = 0;
    FEtapaAtual = 0;
    FProgressoAtual = 0;
}

void TFrmSplash::Processar()
{
    // Repaints go through while clicks and keys wait, so the user cannot act on a half-loaded
    // program.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmSplash::IniciarCarregamento(int ATotalEtapas)
{
    // At least one step, because ProximaEtapa divides by this total and reads 0 as "not started".
    FTotalEtapas = ATotalEtapas > 0 ? ATotalEtapas : 1;
    FEtapaAtual = 0;
    FProgressoAtual = 0;
    AtualizarBarraProgresso(0);
    LblBarraTitulo->setText(QStringLiteral("[Iniciando sistema...]"));
    lblCarregando->setText(QStringLiteral("Preparando..."));
    Processar();
}

void TFrmSplash::ProximaEtapa(const QString& aMensagem)
{
    if (FTotalEtapas == 0) return;
    try {
        // Extra calls stay at the last step. With 7 steps, the third gives 300 / 7 = 42 percent
        // and an eighth still gives 100.
        FEtapaAtual = std::min(FEtapaAtual + 1, FTotalEtapas);
        FProgressoAtual = std::min(FEtapaAtual * 100 / FTotalEtapas, 100);
        AtualizarBarraProgresso(FProgressoAtual);
        AtualizarMensagem(aMensagem);
    } catch (...) {}
}

// Does not look at the step total, so it fills the bar even when no steps were announced or some
// were skipped.
void TFrmSplash::FinalizarCarregamento(const QString& aMensagem)
{
    try {
        FProgressoAtual = 100;
        AtualizarBarraProgresso(100);
        AtualizarMensagem(aMensagem);
    } catch (...) {}
}

void TFrmSplash::AtualizarMensagem(const QString& aMensagem)
{
    try {
        LblBarraTitulo->setText(QStringLiteral("[") + aMensagem + QStringLiteral("]"));
        lblCarregando->setText(aMensagem);
        Processar();
    } catch (...) {}
}

void TFrmSplash::AtualizarBarraProgresso(int APercentual)
{
    const int p = std::clamp(APercentual, 0, 100);
    // Round half to even, as the old platform's Round did.
    const int num = p * pnlBarraProgresso->width();
    int w = num / 100;
    const int rest = num % 100;
    // With a bar 650 wide, 1 percent is 6.5 and stays at the even 6, while 3 percent is 19.5 and
    // goes up to 20; 100 percent gives the full 650.
    if (rest > 50 || (rest == 50 && (w % 2) == 1)) ++w;
    pnlProgresso->setGeometry(0, 0, w, pnlBarraProgresso->height());
    pnlProgresso->update();
}

int TFrmSplash::LarguraProgresso() const
{
    // This is in pixels, not percent: half progress on the 650-pixel bar reads 325.
    return pnlProgresso->width();
}
QString TFrmSplash::TextoBarraTitulo() const
{
    // After a message this includes the square brackets that AtualizarMensagem adds, while
    // TextoCarregando returns the message without them.
    return LblBarraTitulo->text();
}
QString TFrmSplash::TextoCarregando() const
{
    return lblCarregando->text();
}
