#pragma once
// A dialog's function keys before its controls' own use of them.
//
// A dialog names its keys on its buttons ("Baixar (F4)") and takes them in its key handler,
// which sees a key only when the control that has the focus did not use it: a combo box opens
// its list on F4, a date box its calendar, a table starts editing on F2. Once installed, a
// function key pressed in a control of a dialog goes first to the dialog's key handler
// (keyPressEvent); the control gets it only when the dialog ignored it.

namespace zorv::ui {

// Installs the rule on the application, once (later calls do nothing).
void installDialogFunctionKeys();

} // namespace zorv::ui
