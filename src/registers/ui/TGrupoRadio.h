#pragma once
// A group of radio buttons that stands for one value of a field: each button has the value it
// writes ("JURIDICA", "FISICA"). Its user property "valor" lets the data binding show and
// write the field like any edit (DataBinder::bind(grupo, "TIPO")); a value no button has
// leaves every button unchecked.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TGrupoRadio : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString valor READ Valor WRITE DefinirValor NOTIFY valorAlterado USER true)
public:
    // Items as pairs of caption and value, one radio each, laid out in `colunas` columns.
    TGrupoRadio(const QString& ATitulo, const QList<std::pair<QString, QString>>& AItens, int AColunas = 0,
                QWidget* parent = nullptr);

    QString Valor() const;
    void DefinirValor(const QString& AValor);
    QRadioButton* Botao(const QString& AValor) const;
    QList<QRadioButton*> Botoes() const;

Q_SIGNALS:
    // The user chose another item (not emitted when code sets the value).
    void valorAlterado();

private:
    QButtonGroup* FGrupo;
    QStringList FValores;
    bool FMostrando = false;
};
