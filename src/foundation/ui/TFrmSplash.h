#pragma once
// The start-up splash: a borderless window with the loading steps and a progress bar.
#include <QWidget>

class QLabel;
class QFrame;

class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);
    ~TFrmSplash() override;

    void IniciarCarregamento(int ATotalEtapas);
    void ProximaEtapa(const QString& aMensagem);
    void FinalizarCarregamento(const QString& aMensagem);
    void AtualizarMensagem(const QString& aMensagem);

    int TotalEtapas() const { return FTotalEtapas; }
    int EtapaAtual() const { return FEtapaAtual; }
    int ProgressoAtual() const { return FProgressoAtual; }
    int LarguraProgresso() const;
    QString TextoBarraTitulo() const;
    QString TextoCarregando() const;

    QLabel* LblBarraTitulo;
    QLabel* lblCarregando;

private:
    void AtualizarBarraProgresso(int APercentual);
    void AplicarCores();
    void Processar();

    int FTotalEtapas = 0;
    int FEtapaAtual = 0;
    int FProgressoAtual = 0;
    QFrame* pnlBarraProgresso;
    QFrame* pnlProgresso;
};

// The splash while it exists (null otherwise).
extern TFrmSplash* FrmSplash;
