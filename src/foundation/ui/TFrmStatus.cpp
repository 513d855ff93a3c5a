/*
 * Lays out a borderless wait window as three stacked bands with fixed geometry and centres it each
 * time it is shown. The constructor builds the title band, the text band and the progress bar as
 * children, so Qt frees them with the window. Texts are left empty here: the code that opens the
 * window fills the public labels first, then shows it, and the show event moves it into place.
 */
#include "TFrmStatus.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>

TFrmStatus* FrmStatus = nullptr;

namespace {

constexpr int kLargura = 700;
constexpr int kAltura = 95;
constexpr int kAlturaTitulo = 30;
constexpr int kAlturaProgresso = 14;

} // namespace

TFrmStatus::TFrmStatus(QWidget* AOwner) : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmStatus"));
    setWindowTitle(QStringLiteral("Status"));
    // Closing it never ends the program, even when it is the only window (at start-up). Set
    // before the modality: turning WA_QuitOnClose off afterwards clears the modality again.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kLargura, kAltura);
    setStyleSheet(QStringLiteral("TFrmStatus { background-color: white; }"));
    // A QWidget subclass does not paint its style sheet background unless this attribute is set;
    // without it the white would be missing.
    setAttribute(Qt::WA_StyledBackground);

    pnlTitulo = new QWidget(this);
    pnlTitulo->setObjectName(QStringLiteral("pnlTitulo"));
    pnlTitulo->setGeometry(0, 0, kLargura, kAlturaTitulo);
    pnlTitulo->setAttribute(Qt::WA_StyledBackground);
    // The system colour $A16217.
    pnlTitulo->setStyleSheet(QStringLiteral("#pnlTitulo { background-color: #1762A1; }"));

    LblBarraTitulo = new QLabel(pnlTitulo);
    LblBarraTitulo->setObjectName(QStringLiteral("LblBarraTitulo"));
    LblBarraTitulo->setGeometry(4, 3, kLargura - 8, kAlturaTitulo - 6);
    LblBarraTitulo->setAlignment(Qt::AlignCenter);
    LblBarraTitulo->setTextFormat(Qt::PlainText);
    LblBarraTitulo->setStyleSheet(
        QStringLiteral("#LblBarraTitulo { color: white; font-weight: bold; border: 1px dotted white; border-radius: 6px; }"));

    pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    // The text band takes what the other two leave: 95 - 30 - 14 = 51 pixels, from y = 30 to the
    // bar at y = 81.
    pnlStatus->setGeometry(0, kAlturaTitulo, kLargura, kAltura - kAlturaTitulo - kAlturaProgresso);

    lblStatus = new QLabel(pnlStatus);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(10, 2, kLargura - 20, pnlStatus->height() - 4);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    lblStatus->setTextFormat(Qt::PlainText);
    QFont f = lblStatus->font();
    f.setPointSize(11);
    lblStatus->setFont(f);

    pgbStatus = new QProgressBar(this);
    pgbStatus->setObjectName(QStringLiteral("pgbStatus"));
    pgbStatus->setGeometry(0, kAltura - kAlturaProgresso, kLargura, kAlturaProgresso);
    pgbStatus->setTextVisible(false);
}

void TFrmStatus::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // Centres within the area free of task bars. A free area of 1920 x 1040 at the origin has its
    // centre at (959, 519); less the window's own (349, 47) this gives (610, 472).
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}
