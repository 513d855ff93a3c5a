#pragma once
// The wait window: borderless 700 x 95, a title band and a centred text, shown by
// TSistemaMensagens::MsgEsperar while a long task runs. It is created on first use, never
// freed, and application-modal while shown, so the other windows take no input meanwhile.
#include <QWidget>

class QLabel;
class QProgressBar;

class TFrmStatus : public QWidget {
    Q_OBJECT

public:
    explicit TFrmStatus(QWidget* AOwner = nullptr);

    QWidget* pnlTitulo;
    QLabel* LblBarraTitulo;
    QWidget* pnlStatus;
    QLabel* lblStatus;
    QProgressBar* pgbStatus;

protected:
    void showEvent(QShowEvent* AEvent) override;
};

// Created by the first MsgEsperar that opens it; kept until the program ends.
extern TFrmStatus* FrmStatus;
