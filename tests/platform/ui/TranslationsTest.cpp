// Qt's own buttons and dialogs in Portuguese once the program loads Qt's translation.
#include "platform/ui/Translations.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTranslator>

namespace answer = zorv::ui::answer;

TEST(QtTranslations, StandardButtonsSpeakPortuguese)
{
    // Checked first so that a missing file stops the test with the package's name, not with a list
    // of wrong button texts.
    ASSERT_TRUE(QFileInfo::exists(zorv::ui::qtTranslationsPath() + QStringLiteral("/qtbase_pt_BR.qm")))
        << "Debian's qt6-translations-l10n is missing (scripts/install-deps.sh)";
    ASSERT_TRUE(zorv::ui::installQtTranslations());
    ASSERT_TRUE(zorv::ui::installQtTranslations()); // once: a second call keeps the first

    // Built after the translation is installed, so that the standard texts are looked up in it.
    QDialogButtonBox caixa(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No
                           | QDialogButtonBox::Save | QDialogButtonBox::Close);
    // The ampersand marks the shortcut letter and is part of what text() returns. Ok is in the box
    // but has no entry here, so its text is not checked.
    const std::pair<QDialogButtonBox::StandardButton, const char*> esperados[] = {
        {QDialogButtonBox::Cancel, "Cancelar"}, {QDialogButtonBox::Yes, "&Sim"},     {QDialogButtonBox::No, "&Não"},
        {QDialogButtonBox::Save, "Salvar"},     {QDialogButtonBox::Close, "Fechar"},
    };
    for (const auto& [botao, texto] : esperados) EXPECT_EQ(caixa.button(botao)->text(), QString::fromUtf8(texto)) << texto;

    // A standard question as the windows show it.
    zorv::ui::ModalScript script;
    // The answer is queued before the box opens, because messageBox does not return until the box
    // is answered.
    script.then(answer::key(Qt::Key_Escape));
    zorv::ui::messageBox(QMessageBox::Question, QStringLiteral("Pergunta"), QStringLiteral("Excluir?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Read from the script's record, as the box itself has already closed.
    EXPECT_TRUE(script.last().texts.contains(QStringLiteral("&Sim"))) << script.last().texts.join(u'|').toStdString();
    EXPECT_TRUE(script.last().texts.contains(QStringLiteral("&Não")));
}
