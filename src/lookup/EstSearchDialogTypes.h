#pragma once
// What the search dialog and the lookup edits share: the enumerations (their ordinals are
// stored with the user's settings), the field types a search field may declare, the record
// of a chosen row, the exception of the family and the event types.
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QObject;
class TEstSearchDialogField;

enum TSearchComparison {
    scLess,
    scLessEqual,
    scEqual,
    scGreater,
    scGreaterEqual,
    scNotEqual,
    scBeginsWith,
    scNotBeginsWith,
    scContains,
    scNotContains,
    scEndsWith,
    scNotEndsWith,
    scLessString,
    scLessEqualString,
    scEqualString,
    scGreaterString,
    scGreaterEqualString,
    scNotEqualString,
    scEmpty,
    scNotEmpty
};
constexpr int SearchComparisonCount = scNotEmpty + 1;

enum TSearchOperator { soAnd, soOr, soAndAll, soOrAll };
constexpr int SearchOperatorCount = soOrAll + 1;

enum TSearchEmptyOperation { eoNull, eoEmptyString, eoBoth };
enum TSearchStyle { ssModal, ssNormal, ssMDIChild };
enum TSearchCase { scMixed, scUpper, scLower };
enum TEstSearchDialogStore { dsNone, dsFields, dsFieldsAndValues };

enum TEstSearchDialogDefault {
    ddSearchStyle,
    ddCriteriaCount,
    ddMaxCriteria,
    ddMax,
    ddCaseFormatUpper,
    ddCaseFormatLower,
    ddRegistryPath,
    ddDialogCaption,
    ddDialogWidth,
    ddDialogHeight,
    ddStore,
    ddCompareFormatDate,
    ddCompareFormatTime,
    ddCompareFormatDateTime,
    ddQuotedDateTime,
    ddQuoteChar,
    ddDecimalChar,
    ddTrueExpression,
    ddStartOpen,
    ddIgnoreEmptyValues,
    ddShowPresets,
    ddClearValueOnFieldChange,
    ddShowPresetsCustomization,
    ddShowHint
};

// A set of TEstSearchDialogDefault members, one bit per ordinal.
class TEstSearchDialogDefaultSet {
public:
    constexpr TEstSearchDialogDefaultSet() = default;
    static constexpr TEstSearchDialogDefaultSet All()
    {
        TEstSearchDialogDefaultSet s;
        s.m_bits = (1u << 24) - 1;
        return s;
    }
    constexpr bool Contains(TEstSearchDialogDefault d) const { return (m_bits >> unsigned(d)) & 1u; }
    constexpr void Include(TEstSearchDialogDefault d) { m_bits |= 1u << unsigned(d); }
    constexpr void Exclude(TEstSearchDialogDefault d) { m_bits &= ~(1u << unsigned(d)); }
    constexpr std::uint32_t Bits() const { return m_bits; }
    constexpr bool operator==(const TEstSearchDialogDefaultSet&) const = default;

private:
    std::uint32_t m_bits = 0;
};

// The dataset field types a search field declares, in the old platform's order (only the
// order matters: every type after ftFMTBcd offers no comparison).
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle
};

// A key with its modifiers as Qt combines them (QKeyCombination::toCombined()); 0 = none.
// Stored as this integer with the user's presets.
using TShortCut = int;

// One column of the chosen row: its name, its value as text (decimal comma, dd/mm/yyyy) and
// whether it was null. `Value` keeps the value as read, for exact conversions.
struct TEstSearchDialogResultField {
    QString FieldName;
    QString FieldValue;
    bool IsNull = true;
    zorv::db::Value Value;
};
using TEstSearchDialogResultRecord = std::vector<TEstSearchDialogResultField>;

// The exception of the search family (a plain exception with a message).
class EEstSearchDialogException : public zorv::Exception {
public:
    using zorv::Exception::Exception;
    QString className() const override { return QStringLiteral("EEstSearchDialogException"); }
};

// Events. The statements the dialog hands its host carry their parameter values: the typed
// criteria never become part of the SQL text.
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TEstSearchDialogSetSqlEvent = std::function<void(QObject* Sender, const QString& SQL, const zorv::db::Params& Params)>;
using TEstSearchDialogBeforeExecuteQueryEvent = std::function<void(QObject* Sender, const QString& SQL)>;
namespace zorv::lookup {
class SearchDataset;
} // namespace zorv::lookup
using TEstSearchDialogAfterExecuteQueryEvent =
    std::function<void(QObject* Sender, const QString& SQL, zorv::lookup::SearchDataset* DataSet)>;
using TEstSearchDialogSetupEvent = std::function<void(QObject* Sender)>;
using TEstSearchDialogInitControlsEvent =
    std::function<void(QObject* Sender, const TEstSearchDialogField* Field, QComboBox* FieldControl, int Comparison,
                       QComboBox* ComparisonControl, QLineEdit* ValueControl, bool UsingOperator, QComboBox* OperatorControl)>;
// The host's record filter: false hides the row from the grid.
using TFilterRecordEvent = std::function<bool(zorv::lookup::SearchDataset* DataSet, const std::vector<zorv::db::Value>& Row)>;
