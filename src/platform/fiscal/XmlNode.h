#pragma once
// A plain element tree, for parts of a document the typed model keeps without interpreting
// them: the XML signature, and any element of a supplier's file that the model has no field
// for. Kept elements are written back where they were, so reading and writing loses nothing.
#include <QString>
#include <utility>
#include <vector>

namespace zorv::fiscal {

struct XmlNode {
    QString name; // local name
    QString ns; // namespace URI; empty means "the parent's"
    QString text; // the text of a leaf element
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<XmlNode> children;

    bool isNull() const { return name.isEmpty(); }
    const XmlNode* child(QStringView childName) const
    {
        for (const XmlNode& c : children)
            if (c.name == childName) return &c;
        return nullptr;
    }
    // The text of the first descendant with this name, at any depth ("" when none).
    QString findText(QStringView descendant) const
    {
        for (const XmlNode& c : children) {
            if (c.name == descendant) return c.text;
            const QString t = c.findText(descendant);
            if (!t.isEmpty()) return t;
        }
        return {};
    }
};

// An element of a group that the model has no field for, and the tag of the modelled
// element it followed ("" when it came first), so the writer puts it back in place.
struct ExtraElement {
    QString after;
    XmlNode node;
};
using Extras = std::vector<ExtraElement>;

} // namespace zorv::fiscal
