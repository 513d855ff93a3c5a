#pragma once
// The NF-e data module: the fiscal engine configured from the company settings, with its
// DANFE and mail parts. Created by the main window after the connection module, before the
// dashboard module; creating it opens nothing.
#include <QObject>

class TdmNFe : public QObject {
    Q_OBJECT
public:
    explicit TdmNFe(QObject* owner = nullptr);
    ~TdmNFe() override;
};

extern TdmNFe* dmNFe;
