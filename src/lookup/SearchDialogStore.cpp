/*
 * Keeps the last criteria and the user's presets in the program's QSettings, under numbered keys
 * such as Field01. Each call opens the settings anew, turns the registry path into a group and
 * works inside that group. The readers check StoreVersion and the count first, then fetch values
 * through readInt or readText, which turn a missing or unconvertible value into an empty optional.
 * The writers clear the old keys, write the new ones and sync, using the numbering the readers
 * expect.
 */
#include "SearchDialogStore.h"
#include "EstSearchDialogUtils.h"

namespace zorv::lookup {

namespace {

// Gives 3 as "03" and 12 as "12"; a number above 99 simply gets longer.
QString nn(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

std::optional<int> readInt(const QSettings& s, const QString& key)
{
    if (!s.contains(key)) return std::nullopt;
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<QString> readText(const QSettings& s, const QString& key)
{
    if (!s.contains(key)) return std::nullopt;
    const QVariant v = s.value(key);
    if (!v.canConvert<QString>()) return std::nullopt;
    return v.toString();
}

bool versionMatches(const QSettings& s, int storeVersion)
{
    // A group without StoreVersion is accepted; one that holds an unreadable or different number
    // is not.
    const auto stored = readInt(s, QStringLiteral("StoreVersion"));
    return !s.contains(QStringLiteral("StoreVersion")) ? true : (stored && *stored == storeVersion);
}

} // namespace

std::unique_ptr<QSettings> openUserSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vureruze"),
                                       ExecutableBaseName());
}

QString settingsGroup(const QString& registryPath)
{
    QString p = registryPath;
    p.replace(u'\\', u'/');
    // With an executable named zorv, "Software\Vureruze\zorv\LastSearch\X" becomes "LastSearch/X".
    // A path without that prefix is kept whole apart from outer slashes.
    const QString own = QStringLiteral("Software/Vureruze/") + ExecutableBaseName() + u'/';
    if (p.startsWith(own, Qt::CaseInsensitive)) p = p.mid(own.size());
    while (p.startsWith(u'/')) p.remove(0, 1);
    while (p.endsWith(u'/')) p.chop(1);
    return p;
}

std::optional<StoredLastSearch> readLastSearch(const QString& registryPath, int storeVersion)
{
    const auto s = openUserSettings();
    const QString group = settingsGroup(registryPath);
    // An empty group would mean the root of the settings, so it reads as nothing stored.
    if (group.isEmpty()) return std::nullopt;
    s->beginGroup(group);
    if (s->childKeys().isEmpty()) return std::nullopt;
    if (!versionMatches(*s, storeVersion)) return std::nullopt;
    const auto count = readInt(*s, QStringLiteral("CriteriaCount"));
    if (!count) return std::nullopt;
    StoredLastSearch out;
    out.CriteriaCount = *count;
    for (int i = 1; i <= *count; ++i) {
        StoredLastSearch::Line l;
        // A damaged number becomes -1 and the line stays, so positions in Lines still match the
        // stored numbering.
        l.Field = readInt(*s, QStringLiteral("Field") + nn(i)).value_or(-1);
        l.Comparison = readInt(*s, QStringLiteral("Comparison") + nn(i)).value_or(-1);
        l.Value = readText(*s, QStringLiteral("Value") + nn(i));
        l.Operator = readInt(*s, QStringLiteral("Operator") + nn(i)).value_or(-1);
        out.Lines.push_back(l);
    }
    return out;
}

void writeLastSearch(const QString& registryPath, int storeVersion, const StoredLastSearch& search, bool withValues)
{
    const auto s = openUserSettings();
    const QString group = settingsGroup(registryPath);
    if (group.isEmpty()) return;
    s->beginGroup(group);
    // childKeys lists only this level, so the Presets sub-group survives. Clearing first keeps the
    // lines of a longer earlier search from lingering.
    for (const QString& k : s->childKeys()) s->remove(k);
    s->setValue(QStringLiteral("StoreVersion"), storeVersion);
    s->setValue(QStringLiteral("CriteriaCount"), search.CriteriaCount);
    for (int i = 1; i <= int(search.Lines.size()); ++i) {
        const auto& l = search.Lines[size_t(i - 1)];
        s->setValue(QStringLiteral("Field") + nn(i), l.Field);
        s->setValue(QStringLiteral("Comparison") + nn(i), l.Comparison);
        if (withValues) s->setValue(QStringLiteral("Value") + nn(i), l.Value.value_or(QString()));
        // The last line joins to nothing, so its operator is not stored and reads back as -1.
        if (i < int(search.Lines.size())) s->setValue(QStringLiteral("Operator") + nn(i), l.Operator);
    }
    s->endGroup();
    s->sync();
}

std::vector<TEstSearchPresetItem> readPresets(const QString& registryPath, int storeVersion)
{
    std::vector<TEstSearchPresetItem> out;
    const auto s = openUserSettings();
    const QString group = settingsGroup(registryPath);
    if (group.isEmpty()) return out;
    s->beginGroup(group + QStringLiteral("/Presets"));
    if (s->childKeys().isEmpty() && s->childGroups().isEmpty()) return out;
    if (!versionMatches(*s, storeVersion)) return out;
    const auto count = readInt(*s, QStringLiteral("PresetCount"));
    if (!count) return out;
    for (int k = 1; k <= *count; ++k) {
        s->beginGroup(QStringLiteral("Preset") + nn(k));
        const auto name = readText(*s, QStringLiteral("Name"));
        const auto shortcut = readInt(*s, QStringLiteral("Shortcut"));
        const auto criteria = readInt(*s, QStringLiteral("CriteriaCount"));
        // One missing or out-of-range part drops the whole preset; loading it with fewer criteria
        // would search for something else.
        bool whole = name && shortcut && criteria;
        TEstSearchPresetItem item;
        if (whole) {
            item.Name = *name;
            item.ShortCut = *shortcut;
            item.Custom = true;
            for (int i = 1; i <= *criteria && whole; ++i) {
                const auto field = readText(*s, QStringLiteral("Field") + nn(i));
                const auto comparison = readInt(*s, QStringLiteral("Comparison") + nn(i));
                const auto value = readText(*s, QStringLiteral("Value") + nn(i));
                const auto op = readInt(*s, QStringLiteral("Operator") + nn(i));
                whole = field && comparison && value && op && *comparison >= 0 && *comparison < SearchComparisonCount && *op >= 0
                        && *op < SearchOperatorCount;
                if (whole) item.Criteria.Add(*field, TSearchComparison(*comparison), *value, TSearchOperator(*op));
            }
        }
        // Leaves the preset's group for damaged entries too; otherwise the next beginGroup would
        // nest inside it.
        s->endGroup();
        if (whole) out.push_back(item);
    }
    return out;
}

void writePresets(const QString& registryPath, int storeVersion, const TEstSearchPresetList& presets)
{
    const auto s = openUserSettings();
    const QString group = settingsGroup(registryPath);
    if (group.isEmpty()) return;
    s->beginGroup(group + QStringLiteral("/Presets"));
    // Inside the group, removing an empty key deletes all it holds, so presets taken off the list
    // do not come back.
    s->remove(QString());
    s->setValue(QStringLiteral("StoreVersion"), storeVersion);
    int k = 0;
    for (int p = 0; p < presets.Count(); ++p) {
        const TEstSearchPresetItem& item = presets.PresetItems(p);
        // k counts only Custom items, so the numbering has no gaps: a non-custom item followed by
        // two custom ones gives Preset01, Preset02 and a PresetCount of 2.
        if (!item.Custom) continue;
        ++k;
        s->beginGroup(QStringLiteral("Preset") + nn(k));
        s->setValue(QStringLiteral("Name"), item.Name);
        s->setValue(QStringLiteral("Shortcut"), item.ShortCut);
        s->setValue(QStringLiteral("CriteriaCount"), item.Criteria.Count());
        for (int i = 1; i <= item.Criteria.Count(); ++i) {
            const TEstSearchDialogCriterium& c = item.Criteria.CriteriaItems(i - 1);
            s->setValue(QStringLiteral("Field") + nn(i), c.FieldName);
            s->setValue(QStringLiteral("Comparison") + nn(i), int(c.Comparison));
            s->setValue(QStringLiteral("Value") + nn(i), c.Value);
            // Stored for the last criterion as well, because readPresets rejects a preset that
            // lacks any operator.
            s->setValue(QStringLiteral("Operator") + nn(i), int(c.Operator));
        }
        s->endGroup();
    }
    s->setValue(QStringLiteral("PresetCount"), k);
    s->endGroup();
    s->sync();
}

} // namespace zorv::lookup
