#pragma once
// A titled group of radio buttons where each button stands for one stored value; bound to a
// dataset field it shows the button of the field's value (none for any other value) and a
// click writes that button's value, putting the dataset into edit when it is browsing.
// Unbound it is a plain choice (value() / setValue()).
#include "platform/db/Value.h"

#include <QGroupBox>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace zorv::db {
class Dataset;
} // namespace zorv::db

namespace zorv::ui {

class FieldLink;

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& title, QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);
    ~RadioGroup() override;

    QRadioButton* addItem(const QString& text, const db::Value& value);
    QRadioButton* button(int index) const;
    int count() const { return int(m_values.size()); }

    // The button checked (-1 when none) and its value (NULL when none).
    int itemIndex() const;
    void setItemIndex(int index);
    db::Value value() const;
    void setValue(const db::Value& value);

    // Binds the group to a field; the group is enabled while the dataset edits.
    void bind(db::Dataset* dataset, const QString& fieldName);
    FieldLink* link() const { return m_link; }

Q_SIGNALS:
    // The user checked another button.
    void changed(int index);

private:
    void userClicked(int index);
    void showField();

    QButtonGroup* m_group;
    std::vector<db::Value> m_values;
    FieldLink* m_link = nullptr;
};

} // namespace zorv::ui
