/*
 * Collects one choice, adding or removing a preset, and checks it before closing; nothing is
 * stored here. The caller lists the existing presets with AddCustomPreset and, once the window is
 * accepted, asks AddSelected which way to go: NewName and NewShortCut describe an addition,
 * ItemToRemove names a removal. Each list entry carries the address of its preset, so the presets
 * must outlive the window. accept() is the gate that keeps the window open while an addition is
 * invalid.
 */
#include "TFrmEstSearchDialogPresetCustomize.h"
#include "LookupErrors.h"
#include "TEstSearchDialogIntl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmEstSearchDialogPresetCustomize::TFrmEstSearchDialogPresetCustomize(QWidget* AOwner) : QDialog(AOwner)
{
    const TEstSearchDialogIntl* t = EstSearchDialogIntl();
    setObjectName(QStringLiteral("FrmEstSearchDialogPresetCustomize"));
    setWindowTitle(t->CustomPresetCaption);
    setFixedSize(249, 267);

    rbAdd = new QRadioButton(t->CustomPresetAdd, this);
    rbAdd->setObjectName(QStringLiteral("rbAdd"));
    // Both radio buttons share this parent, so Qt keeps them mutually exclusive without a button
    // group.
    rbAdd->setChecked(true);
    lblDescription = new QLabel(t->CustomPresetDescription, this);
    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    lblDescription->setBuddy(edtDescription);
    lblShortcut = new QLabel(t->CustomPresetShortcut, this);
    hkShortcut = new QKeySequenceEdit(this);
    hkShortcut->setObjectName(QStringLiteral("hkShortcut"));
    lblShortcut->setBuddy(hkShortcut);
    rbRemove = new QRadioButton(t->CustomPresetRemove, this);
    rbRemove->setObjectName(QStringLiteral("rbRemove"));
    // Stays disabled until AddCustomPreset lists an entry, so removal cannot be chosen while there
    // is nothing to remove.
    rbRemove->setEnabled(false);
    lblCustomized = new QLabel(t->CustomPresetCustomized, this);
    lstCustomized = new QListWidget(this);
    lstCustomized->setObjectName(QStringLiteral("lstCustomized"));
    // Entries are placed by name, not in the order they were added, so a row number must not be
    // used to find a preset; the entry's data does that.
    lstCustomized->setSortingEnabled(true);
    lblCustomized->setBuddy(lstCustomized);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(lblDescription, 0, 0);
    grid->addWidget(edtDescription, 0, 1);
    grid->addWidget(lblShortcut, 1, 0);
    grid->addWidget(hkShortcut, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(rbAdd);
    main->addLayout(grid);
    main->addWidget(rbRemove);
    main->addWidget(lblCustomized);
    main->addWidget(lstCustomized);
    main->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TFrmEstSearchDialogPresetCustomize::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmEstSearchDialogPresetCustomize::reject);
}

void TFrmEstSearchDialogPresetCustomize::AddCustomPreset(TEstSearchPresetItem* Item)
{
    auto* entry = new QListWidgetItem(Item->Name);
    // Only the address is kept, as an integer; the list never owns or deletes the preset.
    entry->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(Item)));
    lstCustomized->addItem(entry);
    rbRemove->setEnabled(true);
    // Repeated after each addition because sorting may have put the new entry above the one
    // selected before.
    lstCustomized->setCurrentRow(0);
}

bool TFrmEstSearchDialogPresetCustomize::AddSelected() const
{
    return rbAdd->isChecked();
}

TEstSearchPresetItem* TFrmEstSearchDialogPresetCustomize::ItemToRemove() const
{
    // Null when the list is empty or has no current entry, so the caller has to test the result.
    const QListWidgetItem* entry = lstCustomized->currentItem();
    if (!entry) return nullptr;
    return reinterpret_cast<TEstSearchPresetItem*>(entry->data(Qt::UserRole).value<quintptr>());
}

QString TFrmEstSearchDialogPresetCustomize::NewName() const
{
    return edtDescription->text().trimmed();
}

TShortCut TFrmEstSearchDialogPresetCustomize::NewShortCut() const
{
    const QKeySequence k = hkShortcut->keySequence();
    // A key sequence can hold several chords; only the first counts, and 0 stands for no shortcut.
    return k.isEmpty() ? 0 : k[0].toCombined();
}

bool TFrmEstSearchDialogPresetCustomize::DescriptionFree() const
{
    const QString name = NewName();
    for (int i = 0; i < lstCustomized->count(); ++i)
        if (lstCustomized->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) return false;
    return true;
}

bool TFrmEstSearchDialogPresetCustomize::ShortcutFree() const
{
    const TShortCut key = NewShortCut();
    for (int i = 0; i < lstCustomized->count(); ++i) {
        const auto* item = reinterpret_cast<TEstSearchPresetItem*>(lstCustomized->item(i)->data(Qt::UserRole).value<quintptr>());
        // Compares combined key codes, so Ctrl+F and F differ. A key of 0 would match a preset
        // without a shortcut, which is why accept() skips this check when no key was entered.
        if (item && item->ShortCut == key) return false;
    }
    return true;
}

void TFrmEstSearchDialogPresetCustomize::accept()
{
    const TEstSearchDialogIntl* t = EstSearchDialogIntl();
    // A removal passes unchecked. For an addition the first failing test decides the message, so
    // an empty description is reported before a shortcut conflict.
    if (AddSelected()) {
        QString error;
        if (NewName().isEmpty())
            error = t->CustomPresetErrorDescriptionEmpty;
        else if (!DescriptionFree())
            error = t->CustomPresetErrorDescriptionInUse;
        else if (NewShortCut() != 0 && !ShortcutFree())
            error = t->CustomPresetErrorShortcutInUse;
        if (!error.isEmpty()) {
            zorv::lookup::showError(zorv::Exception(error), this);
            // Returning without the base call keeps the window open with the user's input intact.
            return;
        }
    }
    QDialog::accept();
}

TFrmEstSearchDialogPresetCustomizeClass DefaultPresetCustomizeClass()
{
    return [](QWidget* owner) { return new TFrmEstSearchDialogPresetCustomize(owner); };
}
