#pragma once
// The dashboard docked in the main window's first tab.
#include <QWidget>

class TFrmDashboard : public QWidget {
    Q_OBJECT
public:
    explicit TFrmDashboard(QWidget* parent = nullptr);

    // Rebuilds the dashboard page; reports its own failures.
    Q_INVOKABLE void AtualizarGrafico();
    int VezesDesenhado() const { return FVezesDesenhado; }

private:
    int FVezesDesenhado = 0;
};
