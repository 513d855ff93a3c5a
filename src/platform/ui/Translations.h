#pragma once
// Qt's own texts in the program's language: the standard buttons ("Sim", "Não", "Cancelar"),
// the file, print and input dialogs and the context menus of the edit boxes.
#include <QString>

namespace zorv::ui {

// Loads Qt's Brazilian Portuguese translation of its base module ("qtbase_pt_BR", from the
// folder Qt keeps its translations in, Debian's qt6-translations-l10n) into the application.
// Once per application; false when the file is not there (the texts stay in English).
bool installQtTranslations();

// The folder Qt's translations are read from.
QString qtTranslationsPath();

} // namespace zorv::ui
