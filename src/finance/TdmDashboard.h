#pragma once
// The dashboard's data module: its queries open only when the dashboard is drawn.
#include <QObject>

class TdmDashboard : public QObject {
    Q_OBJECT
public:
    explicit TdmDashboard(QObject* owner = nullptr);
    ~TdmDashboard() override;
};

extern TdmDashboard* dmDashboard;
