/*
 * Keeps radio buttons and stored values in step through one index: a button's id in the group is
 * its value's position in m_values. Field changes come in from the link through showField and
 * setValue to the checked button. Clicks go the other way, through userClicked to the link.
 * Checking a button from code does not raise idClicked, so showing a field never writes it back.
 */
#include "RadioGroup.h"

#include "DataBinding.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QRadioButton>

namespace zorv::ui {

RadioGroup::RadioGroup(const QString& title, QWidget* parent, Qt::Orientation orientation) : QGroupBox(title, parent)
{
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto* l = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    l->setContentsMargins(6, 2, 6, 2);
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::userClicked);
}

RadioGroup::~RadioGroup() = default;

QRadioButton* RadioGroup::addItem(const QString& text, const db::Value& value)
{
    auto* b = new QRadioButton(text, this);
    // The id is the count before the value is pushed: 0 for the first button, 1 for the second.
    // Swapping these two lines would shift every id by one.
    m_group->addButton(b, int(m_values.size()));
    m_values.push_back(value);
    layout()->addWidget(b);
    return b;
}

QRadioButton* RadioGroup::button(int index) const
{
    return static_cast<QRadioButton*>(m_group->button(index));
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < count()) {
        button(index)->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: lift the rule to clear it.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons()) b->setChecked(false);
    m_group->setExclusive(true);
}

db::Value RadioGroup::value() const
{
    const int i = itemIndex();
    return i < 0 ? db::Value() : m_values[size_t(i)];
}

void RadioGroup::setValue(const db::Value& value)
{
    int found = -1;
    // The first match wins when values repeat. NULL matches no button, even one added with a NULL
    // value, and clears the group.
    for (int i = 0; i < count() && found < 0; ++i)
        if (!value.isNull() && m_values[size_t(i)] == value) found = i;
    setItemIndex(found);
}

void RadioGroup::bind(db::Dataset* dataset, const QString& fieldName)
{
    // Deleting the old link also drops its connections, so the group can be bound again.
    delete m_link;
    m_link = new FieldLink(dataset, fieldName, this);
    connect(m_link, &FieldLink::dataChanged, this, &RadioGroup::showField);
    connect(m_link, &FieldLink::activeChanged, this, &RadioGroup::showField);
    connect(m_link, &FieldLink::editingChanged, this, [this](bool editing) { setEnabled(editing); });
    // The signals report later changes only, so the present state is applied here.
    setEnabled(m_link->isEditing());
    showField();
}

void RadioGroup::showField()
{
    if (m_link) setValue(m_link->value());
}

void RadioGroup::userClicked(int index)
{
    if (m_link) {
        bool escrito = false;
        try {
            if (m_link->edit()) {
                m_link->setValue(m_values[size_t(index)]);
                escrito = true;
            }
        } catch (...) {}
        // Qt has already checked the clicked button, so a refused or failed edit must show the
        // field's value again; changed is then not emitted.
        if (!escrito) {
            showField();
            return;
        }
    }
    Q_EMIT changed(index);
}

} // namespace zorv::ui
