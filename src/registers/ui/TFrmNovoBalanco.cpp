/*
 * Builds the dialog in code and ties it to a record the caller is already inserting. Company, date
 * and time are copied once at construction, while the type is bound to the record itself. Nothing
 * here posts or cancels that record: the two buttons just end the dialog, and the caller goes by
 * its result.
 */
#include "TFrmNovoBalanco.h"

#include "platform/db/Dataset.h"
#include "platform/ui/RadioGroup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmNovoBalanco::TFrmNovoBalanco(zorv::db::Dataset* aBalanco, const QComboBox* aEmpresas, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmNovoBalanco"));
    setWindowTitle(QStringLiteral("Novo Balanço"));
    auto* v = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Novo Balanço"), this);
    titulo->setAlignment(Qt::AlignCenter);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    v->addWidget(titulo);

    auto* campos = new QFormLayout();
    cbxEmpresa = new QComboBox(this);
    cbxEmpresa->setObjectName(QStringLiteral("cbxEmpresa"));
    // Text and data are copied entry by entry in the same order, so the chooser's current index
    // points to the same company here. It is set after the entries exist; with no chooser the box
    // stays empty.
    if (aEmpresas) {
        for (int i = 0; i < aEmpresas->count(); ++i) cbxEmpresa->addItem(aEmpresas->itemText(i), aEmpresas->itemData(i));
        cbxEmpresa->setCurrentIndex(aEmpresas->currentIndex());
    }
    cbxEmpresa->setEnabled(false);
    edtData = new QLineEdit(this);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtHora = new QLineEdit(this);
    edtHora->setObjectName(QStringLiteral("edtHora"));
    for (QLineEdit* e : {edtData, edtHora}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    // Without an open dataset that holds a row, both edits stay blank. Times are in 24-hour form
    // with leading zeros: five past eight in the morning reads 08:05:00.
    if (aBalanco && aBalanco->isActive() && !aBalanco->isEmpty()) {
        edtData->setText(aBalanco->value(QStringLiteral("DATA")).toDate().toString(QStringLiteral("dd/MM/yyyy")));
        edtHora->setText(aBalanco->value(QStringLiteral("HORA")).toTime().toString(QStringLiteral("HH:mm:ss")));
    }
    campos->addRow(QStringLiteral("Empresa"), cbxEmpresa);
    campos->addRow(QStringLiteral("Data"), edtData);
    campos->addRow(QStringLiteral("Hora"), edtHora);
    v->addLayout(campos);

    rgTipo = new zorv::ui::RadioGroup(QStringLiteral("Tipo de Balanço"), this);
    rgTipo->setObjectName(QStringLiteral("rgTipo"));
    rgTipo->addItem(QStringLiteral("Balanço por Contagem"), QStringLiteral("BASICO"));
    rgTipo->addItem(QStringLiteral("Balanço Completo"), QStringLiteral("COMPLETO"));
    // The options are added before the binding, so a TIPO already in the record has one to match.
    if (aBalanco) rgTipo->bind(aBalanco, QStringLiteral("TIPO"));
    v->addWidget(rgTipo);

    auto* h = new QHBoxLayout();
    btnConfirmar = new QPushButton(QStringLiteral("F5 | Confirmar"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnCancelar = new QPushButton(QStringLiteral("F4 | Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    for (QPushButton* b : {btnConfirmar, btnCancelar}) {
        // With autoDefault on, a focused Cancelar would take Enter as its own click; off, the key
        // goes on to keyPressEvent and confirms.
        b->setAutoDefault(false);
        h->addWidget(b);
    }
    v->addLayout(h);
    connect(btnConfirmar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmNovoBalanco::keyPressEvent(QKeyEvent* AEvento)
{
    switch (AEvento->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: btnConfirmar->click(); return;
    case Qt::Key_Escape: btnCancelar->click(); return;
    default: QDialog::keyPressEvent(AEvento);
    }
}
