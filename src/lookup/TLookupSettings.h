#pragma once
// The two optional services of the labelled edit: a drop-down list of earlier or preset
// entries that start with what was typed (TLookupSettings), and a memory of the edit's text
// and of that history in an ini file (TPersistence). Both are off by default.
#include <QColor>
#include <QFrame>
#include <QStringList>

class QListWidget;

class TLookupSettings {
public:
    bool Enabled = false;
    bool History = false; // values left in the edit join DisplayList; both lists persist
    QStringList DisplayList; // entries offered
    QStringList ValueList; // optional value per entry (same index)
    int NumChars = 2; // characters to type before the list opens (<= 0 ignored)
    int DisplayCount = 4; // rows shown without scrolling; PgUp/PgDn page
    QColor Color; // list background; invalid = the window colour
    bool CaseSensitive = false;
    bool Multi = false; // several entries separated by Separator; matching uses the last
    QChar Separator = u';';

    void Assign(const TLookupSettings& Source) { *this = Source; }
    void SetNumChars(int Value)
    {
        if (Value > 0) NumChars = Value;
    }
};

class TPersistence {
public:
    bool Enable = false;
    QString Key; // ini file; empty = <data root>/<executable name>.INI
    QString Section; // empty = the edit's object name
};

// The pop-up that holds the list (a tool window that never takes the focus from the edit).
class TListHintWindow : public QFrame {
    Q_OBJECT
public:
    explicit TListHintWindow(QWidget* parent);
    QListWidget* ListControl;
};
