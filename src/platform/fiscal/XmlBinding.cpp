/*
 * Turns field values into tag text and copies elements between libxml2 trees and XmlNode values.
 * Writer passes its values through cleanText() and decimalText(), and an empty text or a null
 * number text leaves the tag out. toXmlNode() and appendXmlNode() are a pair, one reading a
 * subtree and the other writing it back, each calling itself for the children.
 */
#include "platform/fiscal/XmlBinding.h"

namespace zorv::fiscal::binding {

QString cleanText(const QString& value)
{
    bool clean = !value.isEmpty() && !value.front().isSpace() && !value.back().isSpace();
    for (qsizetype i = 0; clean && i < value.size(); ++i) clean = value[i].unicode() >= 0x20;
    if (clean) return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            // "\r\n" is one line break.
            if (c == QLatin1Char('\r') && i + 1 < value.size() && value[i + 1] == QLatin1Char('\n')) ++i;
            out += QLatin1Char(' ');
        } else if (c.unicode() >= 0x20) {
            out += c;
        }
    }
    // Trimming comes last, so blanks made from breaks at the ends go too: "\r\nA\tB\n" becomes " A
    // B " and then "A B".
    return out.trimmed();
}

QString decimalText(const Decimal& value, const DecFormat& format)
{
    if (value.isNull())
        return format.zeroWhenAbsent ? Decimal::fromInt(0).format(format.minDecimals, format.maxDecimals) : QString();
    // Tested before omitZero, so a zero read from a document is still written, with its own
    // digits.
    if (value.isVerbatim()) return value.text();
    if (format.omitZero && value.isZero()) return QString();
    return value.format(format.minDecimals, format.maxDecimals);
}

XmlNode toXmlNode(const xmlNode* node)
{
    XmlNode n;
    n.name = localName(node);
    if (node->ns && node->ns->href) n.ns = QString::fromUtf8(reinterpret_cast<const char*>(node->ns->href));
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        n.attributes.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(a->name)),
                                  value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString());
        xmlFree(value);
    }
    // A node gets either children or text: text standing beside child elements is not kept.
    if (hasElementChildren(node)) {
        for (const xmlNode* c = node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) n.children.push_back(toXmlNode(c));
    } else {
        n.text = elementText(node);
    }
    return n;
}

void appendXmlNode(xmlNode* parent, const XmlNode& node)
{
    xmlNs* ns = parent->ns;
    const QByteArray href = node.ns.toUtf8();
    const bool sameNs = node.ns.isEmpty() || (ns && ns->href && href == reinterpret_cast<const char*>(ns->href));
    xmlNode* e = xmlNewChild(parent, sameNs ? ns : nullptr, BAD_CAST node.name.toUtf8().constData(), nullptr);
    // Declared without a prefix and set on e, so children in the same namespace find it there and
    // don't declare it again.
    if (!sameNs) xmlSetNs(e, xmlNewNs(e, BAD_CAST href.constData(), nullptr));
    for (const auto& [name, value] : node.attributes)
        xmlNewProp(e, BAD_CAST name.toUtf8().constData(), BAD_CAST value.toUtf8().constData());
    if (!node.children.empty()) {
        for (const XmlNode& c : node.children) appendXmlNode(e, c);
    } else if (!node.text.isEmpty()) {
        // Takes raw text: "A & B" is passed as it is and escaped once, on output.
        xmlNodeAddContent(e, BAD_CAST node.text.toUtf8().constData());
    }
}

} // namespace zorv::fiscal::binding
