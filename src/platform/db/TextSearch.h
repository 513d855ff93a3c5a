#pragma once
// How a search compares what the user typed with the texts of the database: one rule for every
// search of the program, case and accents ignored ("biscoito maca" finds "BISCOITO MAÇÃ", "sao
// paulo" finds "São Paulo", "JOSE" finds "José").
//
// The database's texts are WIN1252, and its collation WIN_PTBR compares them without regard to
// case or accents, in =, LIKE, STARTING WITH and CONTAINING alike. A search compares the column
// in that collation, the typed text going as a parameter as always:
//
//   DESCRICAO COLLATE WIN_PTBR LIKE :DESCRICAO
//
// The collation belongs to the column's side: on the pattern's side the engine ignores it. It
// applies to columns and expressions of the database's character set (a column, UPPER(NOME),
// COALESCE(FONE, '')); a number made text by CAST without a character set is in the
// connection's set (UTF8), which has no WIN_PTBR: such codes are compared as they are.
#include <QString>

namespace zorv::db {

class Connection;

// "WIN_PTBR".
QString searchCollation();

// The expression as searches compare it: "<expression> COLLATE WIN_PTBR".
QString searchable(const QString& aExpression);

// The statement with every LIKE, STARTING WITH and CONTAINING whose pattern uses the parameter
// :aParam (any case; UPPER(:P), CAST(:P AS ...) too) compared by the rule: " COLLATE WIN_PTBR"
// after its left operand (an identifier, or a call with its parentheses), unless one is there.
// Strings and comments are left alone; other comparisons of the parameter are not touched.
QString searchableComparisons(const QString& aSql, const QString& aParam);

// The characters of a text as the engine counts them (a VARCHAR(n) holds n of them, whatever
// their bytes in the connection's UTF8 or the column's WIN1252): code points, not UTF-16 units.
int characterCount(const QString& aText);

// Whether the database's texts (WIN1252) can hold every character of aText: ASCII, the Latin-1
// letters and signs, and the 27 signs WIN1252 puts in 0x80-0x9F (€, “, ”, –, ™...). An emoji,
// a letter of another alphabet or a control character of 0x80-0x9F is not: the engine would
// refuse the text ("Cannot transliterate character between character sets").
bool storableText(const QString& aText);
// What the user is told of such a text, in Portuguese: "O texto contém caracteres que o banco
// de dados não aceita (emojis, ...)".
QString unstorableTextMessage();

// The characters the text column aColumn of aTable holds (its CHAR or VARCHAR size); 0 when the
// table has no such text column. A typed text longer than a column cannot equal what it holds:
// a search leaves that equality out (the engine would refuse the parameter: "string right
// truncation"), and cuts a LIKE pattern to it.
int columnCharacters(Connection& aConnection, const QString& aTable, const QString& aColumn);

} // namespace zorv::db
