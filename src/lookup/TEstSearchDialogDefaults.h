#pragma once
// One set of search settings that many lookup edits of a window may share: an edit whose
// Defaults names it copies, for every member of its DefaultSet, the setting of the same name.
#include "EstSearchDialogTypes.h"
#include "TEstSearchDialogIntl.h"

#include <QObject>

class TEstSearchDialogDefaults : public QObject {
    Q_OBJECT
public:
    explicit TEstSearchDialogDefaults(QObject* AOwner = nullptr) : QObject(AOwner) {}

    TSearchStyle SearchStyle = ssModal;
    int CriteriaCount = 1;
    int MaxCriteria = 1;
    int Max = 0;
    QString CaseFormatUpper;
    QString CaseFormatLower;
    QString RegistryPath;
    QString DialogCaption = EstSearchDialogIntl()->CaptionDialog;
    int DialogWidth = 0;
    int DialogHeight = 0;
    TEstSearchDialogStore Store = dsFields;
    QString CompareFormatDate = QStringLiteral("DDMMYYYY");
    QString CompareFormatTime = QStringLiteral("HHMMSS");
    QString CompareFormatDateTime = QStringLiteral("DDMMYYYY");
    bool QuotedDateTime = true;
    QChar QuoteChar = u'\'';
    QChar DecimalChar = u'.';
    QString TrueExpression = QStringLiteral("1=1");
    bool StartOpen = false;
    bool IgnoreEmptyValues = true;
    bool ClearValueOnFieldChange = true;
    bool ShowHint = false;
    bool ShowPresets = true;
    bool ShowPresetsCustomization = false;
};
