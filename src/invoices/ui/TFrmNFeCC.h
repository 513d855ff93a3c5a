#pragma once
// The text of an NF-e's correction letter: the event time and the user (read-only), the memo
// of at most 1000 characters taking only backspace, Enter, characters 32 to 126 and 192 to 255,
// and its counter "Caracteres: n/1000 ..." (red below 15, green up to 999, maroon at 1000).
// "Confirmar (F2)" checks the text (required, 15 to 1000 characters once line breaks and double
// blanks are folded) and closes with OK; "Cancelar (Esc)" closes without.
//
// Executar is the list's F8: the checks, this dialog, the question, the letter sent and
// recorded off the screen's thread (TEventosNFe::EnviarCartaCorrecao) and the outcome told.
#include "domain/TContextoOperacao.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFrmNFeCC : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNFeCC(QWidget* parent = nullptr);

    // True when the authority accepted the letter and it was recorded.
    static bool Executar(QWidget* parent, zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aVenda);

    static constexpr int Minimo = 15;
    static constexpr int Maximo = 1000;
    // The text as the counter and the checks count it: CR LF to a blank, trimmed, double
    // blanks to one.
    static QString Normalizado(const QString& aTexto);

    QString Justificativa() const; // the memo's text trimmed, line breaks kept
    void SetJustificativa(const QString& aTexto);
    QString DataEvento() const;
    void SetDataEvento(const QString& aData);
    QString Usuario() const;
    void SetUsuario(const QString& aUsuario);

    void AtualizarContador();
    // The checks; the first failure is shown and the memo focused.
    bool Validar();
    void Confirmar();

    QLineEdit* edtDataEvento;
    QLineEdit* edtUsuario;
    QPlainTextEdit* memoJustificativa;
    QLabel* lblContador;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool FAjustando = false;
};
