/*
 * Publishes the newest instance in dmDashboard; an older one's destruction leaves that pointer
 * alone.
 */
#include "TdmDashboard.h"

TdmDashboard* dmDashboard = nullptr;

TdmDashboard::TdmDashboard(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dmDashboard"));
    dmDashboard = this;
}

TdmDashboard::~TdmDashboard()
{
    if (dmDashboard == this) dmDashboard = nullptr;
}
