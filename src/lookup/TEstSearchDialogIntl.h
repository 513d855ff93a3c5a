#pragma once
// Every text the search dialog shows: captions, hints, errors, the date-formula keywords and
// the comparison names. One object for the whole program, made on first use.
#include <QString>

class TEstSearchDialogIntl {
public:
    TEstSearchDialogIntl() { DefaultTranslations(); }
    virtual ~TEstSearchDialogIntl() = default;
    virtual void DefaultTranslations();

    QString CaptionDialog;
    QString LabelField, LabelComparison, LabelValue, LabelOperator;
    QString ButtonMore, ButtonLess, ButtonSearch, ButtonOK, ButtonCancel, ButtonSelect, ButtonClose, ButtonCustomize;
    QString HintField, HintComparison, HintValue, HintOperator, HintMore, HintLess, HintSearch, HintCustomize, HintPreset;
    QString ErrorInvalidDateTimeFormula, ErrorInvalidDate, ErrorInvalidTime, ErrorInvalidDateTime, ErrorInvalidNumber;
    QString MessageTooManyRecords;
    QString MessageNoRecords; // a search that found nothing
    QString ErrorValueTooLong; // a typed value longer than a criterion holds (its length, the limit)
    QString ErrorValueCharacters; // a typed value with characters the database's texts cannot hold (an emoji)
    QString DateTimeValueNow, DateTimeValueSecond, DateTimeValueMinute, DateTimeValueHour, DateTimeValueDay, DateTimeValueWeek,
        DateTimeValueMonth, DateTimeValueQuarter, DateTimeValueHalfYear, DateTimeValueYear;
    QString DateTimeValueRSecond, DateTimeValueRMinute, DateTimeValueRHour, DateTimeValueRDay, DateTimeValueRWeek,
        DateTimeValueRMonth, DateTimeValueRQuarter, DateTimeValueRYear;
    QString ComparisonContains, ComparisonBeginsWith, ComparisonNotBeginsWith, ComparisonNotContains, ComparisonEndsWith,
        ComparisonNotEndsWith, ComparisonEmpty, ComparisonNotEmpty;
    QString OperatorAnd, OperatorOr, OperatorAndAll, OperatorOrAll;
    QString CustomPresetAdd, CustomPresetRemove, CustomPresetDescription, CustomPresetShortcut, CustomPresetCustomized,
        CustomPresetCaption, CustomPresetErrorDescriptionEmpty, CustomPresetErrorDescriptionInUse, CustomPresetErrorShortcutInUse;
};

// The program's texts object, created on the first call.
TEstSearchDialogIntl* EstSearchDialogIntl();
