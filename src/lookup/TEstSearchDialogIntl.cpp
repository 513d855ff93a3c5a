/*
 * Fills the one shared set of texts for the search dialog and hands it out. Constructing the
 * object runs DefaultTranslations, so the texts are complete before the first caller of
 * EstSearchDialogIntl sees them. Callers get a pointer to the same object, so a text changed
 * through it is seen by whoever reads it afterwards.
 */
#include "TEstSearchDialogIntl.h"

#include "platform/db/TextSearch.h"

#include <memory>

// Assigns every text of the class, so calling it again discards changes made since. The
// constructor's call runs this version even for a derived class, because virtual calls in a base
// constructor do not reach overrides; a derived class has to call its own version once it is
// constructed.
void TEstSearchDialogIntl::DefaultTranslations()
{
    CaptionDialog = QStringLiteral("Pesquisa");
    LabelField = QStringLiteral("Pesquisar no campo:");
    // The "&" marks the next letter as the keyboard shortcut, here P; a new wording should keep
    // the shortcuts of one window distinct.
    LabelComparison = QStringLiteral("O&pção:");
    LabelValue = QStringLiteral("Procurar por:");
    LabelOperator = QStringLiteral("Ope&rador:");
    ButtonMore = QStringLiteral("Mais");
    ButtonLess = QStringLiteral("Menos");
    ButtonSearch = QStringLiteral("Pesquisa");
    ButtonOK = QStringLiteral("&Ok");
    ButtonCancel = QStringLiteral("Cancelar");
    ButtonSelect = QStringLiteral("Selecione");
    ButtonClose = QStringLiteral("Fechar");
    ButtonCustomize = QStringLiteral("Personalizar...");
    HintField = QStringLiteral("Selecionar campo para pesquisar por");
    HintComparison = QStringLiteral("Selecione a forma de comparar contendo valor");
    HintValue = QStringLiteral("Digite o que desejea pesquisar");
    HintOperator = QStringLiteral("Selecione a forma de combinar com outros critérios");
    HintMore = QStringLiteral("Adicione os critérios de pesquisa");
    HintLess = QStringLiteral("Remova os critérios de pesquisa");
    HintSearch = QStringLiteral("Pesquisa (pressione ENTER após digitar)");
    HintCustomize = QStringLiteral("Personalizar pesquisa pré-definida na lista de critérios");
    HintPreset = QStringLiteral("Selecione uma lista pré-definida");
    ErrorInvalidDateTimeFormula = QStringLiteral("Forma de data/hora é inválida");
    ErrorInvalidDate = QStringLiteral("Data inválida");
    ErrorInvalidTime = QStringLiteral("Hora inválida");
    ErrorInvalidDateTime = QStringLiteral("data/hora inválida");
    ErrorInvalidNumber = QStringLiteral("Número inválido");
    MessageNoRecords = QStringLiteral("Nenhum registro encontrado");
    // The placeholders carry an index and a type: 0 is the length of the value, 1 the limit. A
    // value of 512 characters against 500 reads "tem 512 caracteres; o máximo é 500". Reworded
    // text must keep both indexes.
    ErrorValueTooLong = QStringLiteral("O valor pesquisado tem %0:d caracteres; o máximo é %1:d. Digite um trecho menor.");
    // Taken from the database layer, so the dialog gives the same explanation as the code that
    // knows which characters can be stored.
    ErrorValueCharacters = zorv::db::unstorableTextMessage();
    // Index 0 is the number of records and 1 the limit it exceeded.
    MessageTooManyRecords =
        QStringLiteral("O número de registros %0:d excedeu o limite maximo de %1:d. Use mais critérios específico de pesquisa.");
    // These are keywords of date formulas rather than captions, so changing one changes the word
    // that stands for it in a formula.
    DateTimeValueNow = QStringLiteral("NOW");
    DateTimeValueSecond = QStringLiteral("SECOND");
    DateTimeValueMinute = QStringLiteral("MINUTE");
    DateTimeValueHour = QStringLiteral("HOUR");
    DateTimeValueDay = QStringLiteral("DAY");
    DateTimeValueWeek = QStringLiteral("WEEK");
    DateTimeValueMonth = QStringLiteral("MONTH");
    DateTimeValueQuarter = QStringLiteral("QUARTER");
    DateTimeValueHalfYear = QStringLiteral("HALFYEAR");
    DateTimeValueYear = QStringLiteral("YEAR");
    DateTimeValueRSecond = QStringLiteral("RSECOND");
    DateTimeValueRMinute = QStringLiteral("RMINUTE");
    DateTimeValueRHour = QStringLiteral("RHOUR");
    DateTimeValueRDay = QStringLiteral("RDAY");
    DateTimeValueRWeek = QStringLiteral("RWEEK");
    DateTimeValueRMonth = QStringLiteral("RMONTH");
    DateTimeValueRQuarter = QStringLiteral("RQUARTER");
    DateTimeValueRYear = QStringLiteral("RYEAR");
    ComparisonContains = QStringLiteral("contenha");
    ComparisonBeginsWith = QStringLiteral("inície com");
    ComparisonNotBeginsWith = QStringLiteral("não inicia com");
    ComparisonNotContains = QStringLiteral("não deve conter");
    ComparisonEndsWith = QStringLiteral("termina com");
    ComparisonNotEndsWith = QStringLiteral("não termina com");
    ComparisonEmpty = QStringLiteral("está vazio");
    ComparisonNotEmpty = QStringLiteral("não está vazio");
    OperatorAnd = QStringLiteral("and");
    OperatorOr = QStringLiteral("or");
    OperatorAndAll = QStringLiteral("and all");
    OperatorOrAll = QStringLiteral("or all");
    CustomPresetAdd = QStringLiteral("Store current search criteria");
    CustomPresetRemove = QStringLiteral("Remove selected predefined search");
    CustomPresetDescription = QStringLiteral("Description:");
    CustomPresetShortcut = QStringLiteral("Shortcut key:");
    CustomPresetCustomized = QStringLiteral("Customized:");
    CustomPresetCaption = QStringLiteral("Customize");
    CustomPresetErrorDescriptionEmpty = QStringLiteral("Description must have a value");
    CustomPresetErrorDescriptionInUse = QStringLiteral("Description is already in use");
    CustomPresetErrorShortcutInUse = QStringLiteral("Shortcut is already in use");
}

TEstSearchDialogIntl* EstSearchDialogIntl()
{
    static std::unique_ptr<TEstSearchDialogIntl> instance;
    // Created once and owned by the static pointer until the program ends; callers must not delete
    // it. TEstSearchDialogDefaults copies CaptionDialog when constructed, so a caption changed
    // later does not reach existing defaults.
    if (!instance) instance = std::make_unique<TEstSearchDialogIntl>();
    return instance.get();
}
