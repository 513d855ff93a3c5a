#pragma once
// Names of files made from data that came from elsewhere (an authority's answer, a supplier's
// document): each name is one plain component, and a path built from a folder and such names
// stays inside that folder.
#include <QString>

namespace zorv {

// One component of a path: not empty, not "." nor "..", without '/', '\\', ':' or a control
// character, at most 200 characters.
bool isPlainFileName(const QString& name);

// dir + "/" + relative, where relative is one or more plain names joined by '/'. Throws
// InOutError when a part is not a plain name, or when the path (its folders resolved as far
// as they exist) is not inside dir.
QString pathInside(const QString& dir, const QString& relative);

} // namespace zorv
