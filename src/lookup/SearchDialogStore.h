#pragma once
// Where the search dialog keeps the user's last criteria and presets: the user's settings
// (QSettings, organisation "Vureruze", application = the executable's name), under the group
// the dialog's registry path names.
//
//   registry path   Software\Vureruze\zorv\LastSearch\TFrmCadPedido\EditCliente
//   settings group  LastSearch/TFrmCadPedido/EditCliente
//
// Values of the group: StoreVersion, CriteriaCount, FieldNN, ComparisonNN, ValueNN, OperatorNN.
// Sub-group Presets: StoreVersion, PresetCount and PresetNN groups with Name, Shortcut,
// CriteriaCount, FieldNN, ComparisonNN, ValueNN and OperatorNN. Reading never fails: a
// missing or damaged value reads as absent.
#include "TEstSearchPresetItem.h"

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zorv::lookup {

// The user's settings file of this program (organisation "Vureruze").
std::unique_ptr<QSettings> openUserSettings();
// The settings group of a registry path (backslashes become slashes; the program's own
// "Software\Vureruze\<executable>\" prefix is dropped).
QString settingsGroup(const QString& registryPath);

struct StoredLastSearch {
    struct Line {
        int Field = -1; // position in the field box; -1 none / absent
        int Comparison = -1; // position in the comparison box
        std::optional<QString> Value; // only with values
        int Operator = -1; // position in the operator box (lines but the last)
    };
    int CriteriaCount = 0;
    std::vector<Line> Lines; // CriteriaCount entries
};

// The stored last search; none when the group is missing, has another StoreVersion, or has
// no CriteriaCount.
std::optional<StoredLastSearch> readLastSearch(const QString& registryPath, int storeVersion);
// Deletes the values of the group (its sub-groups stay) and writes the search.
void writeLastSearch(const QString& registryPath, int storeVersion, const StoredLastSearch& search, bool withValues);

// The stored presets (each marked Custom), in their order; a damaged entry is skipped.
std::vector<TEstSearchPresetItem> readPresets(const QString& registryPath, int storeVersion);
// Rewrites the Presets sub-group with the presets of the list marked Custom.
void writePresets(const QString& registryPath, int storeVersion, const TEstSearchPresetList& presets);

} // namespace zorv::lookup
