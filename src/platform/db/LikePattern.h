#pragma once
// LIKE patterns made from text a user typed, so that the text matches only itself: '%' and
// '_' (the wildcards) and the escape character '\' are each preceded by '\', which the
// comparison declares with LikeEscape:
//   UPPER(NOME) LIKE UPPER(:P) ESCAPE '\'          P = likeContains(typed)
// An escaped text is up to twice as long as typed: a parameter declared with a size holds
// likePatternLength(typed size).
#include <QString>

namespace zorv::db {

// " ESCAPE '\'": written right after the pattern of a LIKE.
inline constexpr const char* LikeEscape = " ESCAPE '\\'";

// The text with '\', '%' and '_' escaped.
QString likeLiteral(const QString& text);
// "%text%", "text%", "%text", the text escaped.
QString likeContains(const QString& text);
QString likeStartsWith(const QString& text);
QString likeEndsWith(const QString& text);

// The size a pattern of a typed text of `textLength` characters may reach: every character
// escaped, and a wildcard at each end.
constexpr int likePatternLength(int textLength)
{
    return 2 * textLength + 2;
}

} // namespace zorv::db
