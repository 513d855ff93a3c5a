#pragma once
// Edits whose text is typed in upper case (the registers' descriptions and codes).
class QLineEdit;

void CaixaAlta(QLineEdit* aEdit);
