#pragma once
// Writing and reading any model group that describes itself with visit() (see
// NFeDocument.h) to and from libxml2 elements. The web-service layer can describe its own
// request and answer groups the same way and reuse these.
//
// Writing applies the layout's text rules: values are trimmed, line breaks and tabs become
// a blank, empty optional tags are not written, special characters are escaped by libxml2.
// Numbers built by our code take their field's format; numbers read from a document are
// written as they were.
#include "platform/fiscal/NFeDocument.h"
#include "platform/fiscal/XmlDoc.h"

#include <QByteArray>
#include <cstring>
#include <optional>
#include <vector>

namespace zorv::fiscal {

namespace binding {

// The layout's text rule: trimmed, CR/LF/TAB replaced by a blank.
QString cleanText(const QString& value);
// The text a number field gets, or a null QString when the field is not written.
QString decimalText(const Decimal& value, const DecFormat& format);
XmlNode toXmlNode(const xmlNode* node);
void appendXmlNode(xmlNode* parent, const XmlNode& node);

template <class T>
void writeGroup(xmlNode* element, T& group);
template <class T>
void readGroup(xmlNode* element, T& group);

class Writer {
public:
    Writer(xmlNode* element, const Extras& extras) : m_element(element), m_ns(element->ns), m_extras(extras) { emitExtras(""); }

    void attr(const char* name, const QString& value)
    {
        if (!value.isEmpty()) xmlNewProp(m_element, BAD_CAST name, BAD_CAST value.toUtf8().constData());
    }
    void text(const char* tag, const QString& value)
    {
        if (!value.isEmpty()) {
            const QString clean = cleanText(value);
            if (!clean.isEmpty()) xmlNewTextChild(m_element, m_ns, BAD_CAST tag, BAD_CAST clean.toUtf8().constData());
        }
        emitExtras(tag);
    }
    void dec(const char* tag, const Decimal& value, const DecFormat& format)
    {
        const QString t = decimalText(value, format);
        if (!t.isNull()) xmlNewTextChild(m_element, m_ns, BAD_CAST tag, BAD_CAST t.toUtf8().constData());
        emitExtras(tag);
    }
    void texts(const char* tag, const std::vector<QString>& values)
    {
        for (const QString& v : values) {
            const QString clean = cleanText(v);
            if (!clean.isEmpty()) xmlNewTextChild(m_element, m_ns, BAD_CAST tag, BAD_CAST clean.toUtf8().constData());
        }
        emitExtras(tag);
    }
    template <class T>
    void group(const char* tag, T& g)
    {
        writeGroup(child(tag), g);
        emitExtras(tag);
    }
    template <class T>
    void opt(const char* tag, std::optional<T>& g)
    {
        if (g) writeGroup(child(tag), *g);
        emitExtras(tag);
    }
    template <class T>
    void list(const char* tag, std::vector<T>& items)
    {
        for (T& item : items) writeGroup(child(tag), item);
        emitExtras(tag);
    }
    template <class T>
    void choice(const char* tag, std::optional<T>& g)
    {
        if (g && !g->group.isEmpty()) {
            xmlNode* wrapper = child(tag);
            writeGroup(xmlNewChild(wrapper, m_ns, BAD_CAST g->group.toUtf8().constData(), nullptr), *g);
        }
        emitExtras(tag);
    }
    template <class T>
    void variant(T& g)
    {
        if (!g.group.isEmpty()) {
            const QByteArray name = g.group.toUtf8();
            writeGroup(child(name.constData()), g);
            emitExtras(name.constData());
        }
    }
    void node(const char* tag, const char*, const std::optional<XmlNode>& n)
    {
        if (n) appendXmlNode(m_element, *n);
        emitExtras(tag);
    }

private:
    xmlNode* child(const char* tag) { return xmlNewChild(m_element, m_ns, BAD_CAST tag, nullptr); }
    void emitExtras(const char* tag)
    {
        if (m_extras.empty()) return;
        const QLatin1String t(tag);
        for (const ExtraElement& e : m_extras)
            if (e.after == t) appendXmlNode(m_element, e.node);
    }

    xmlNode* m_element;
    xmlNs* m_ns;
    const Extras& m_extras;
};

// Offers one attribute to the fields of a group.
class AttributeReader {
public:
    AttributeReader(const char* name, QString value) : m_name(name), m_value(std::move(value)) {}
    void attr(const char* name, QString& value)
    {
        if (std::strcmp(name, m_name) == 0) value = m_value;
    }
    void text(const char*, QString&) {}
    void dec(const char*, Decimal&, const DecFormat&) {}
    void texts(const char*, std::vector<QString>&) {}
    template <class T>
    void group(const char*, T&)
    {}
    template <class T>
    void opt(const char*, std::optional<T>&)
    {}
    template <class T>
    void list(const char*, std::vector<T>&)
    {}
    template <class T>
    void choice(const char*, std::optional<T>&)
    {}
    template <class T>
    void variant(T&)
    {}
    void node(const char*, const char*, std::optional<XmlNode>&) {}

private:
    const char* m_name;
    QString m_value;
};

// Offers one child element to the fields of a group; the first field that takes it wins.
// A text already set, a second optional group or a leaf with element children is not
// taken, so it ends up in the group's extras instead of overwriting anything.
class ChildReader {
public:
    explicit ChildReader(xmlNode* node) : m_node(node), m_name(reinterpret_cast<const char*>(node->name)) {}

    bool matched() const { return m_matched; }
    const char* matchedTag() const { return m_name; }

    void attr(const char*, QString&) {}
    void text(const char* tag, QString& value)
    {
        if (m_matched || !is(tag) || !value.isEmpty() || hasElementChildren(m_node)) return;
        const QString t = elementText(m_node);
        if (!t.isEmpty()) {
            value = t;
            m_matched = true;
        }
    }
    void dec(const char* tag, Decimal& value, const DecFormat&)
    {
        if (m_matched || !is(tag) || !value.isNull() || hasElementChildren(m_node)) return;
        const Decimal d = Decimal::verbatim(elementText(m_node));
        if (!d.isNull()) {
            value = d;
            m_matched = true;
        }
    }
    void texts(const char* tag, std::vector<QString>& values)
    {
        if (m_matched || !is(tag) || hasElementChildren(m_node)) return;
        const QString t = elementText(m_node);
        if (!t.isEmpty()) {
            values.push_back(t);
            m_matched = true;
        }
    }
    template <class T>
    void group(const char* tag, T& g)
    {
        if (m_matched || !is(tag)) return;
        m_matched = true;
        readGroup(m_node, g);
    }
    template <class T>
    void opt(const char* tag, std::optional<T>& g)
    {
        if (m_matched || !is(tag) || g) return;
        m_matched = true;
        readGroup(m_node, g.emplace());
    }
    template <class T>
    void list(const char* tag, std::vector<T>& items)
    {
        if (m_matched || !is(tag)) return;
        m_matched = true;
        readGroup(m_node, items.emplace_back());
    }
    template <class T>
    void choice(const char* tag, std::optional<T>& g)
    {
        if (m_matched || !is(tag) || g) return;
        xmlNode* inner = firstChildElement(m_node);
        if (!inner || nextSiblingElement(inner)) return; // not the expected shape: kept whole in extras
        m_matched = true;
        T& value = g.emplace();
        value.group = localName(inner);
        readGroup(inner, value);
    }
    template <class T>
    void variant(T& g)
    {
        if (m_matched || !g.group.isEmpty()) return;
        for (const char* name : T::variants) {
            if (is(name)) {
                m_matched = true;
                g.group = QString::fromLatin1(name);
                readGroup(m_node, g);
                return;
            }
        }
    }
    void node(const char* tag, const char*, std::optional<XmlNode>& n)
    {
        if (m_matched || !is(tag) || n) return;
        m_matched = true;
        n = toXmlNode(m_node);
    }

private:
    bool is(const char* tag) const { return std::strcmp(tag, m_name) == 0; }

    xmlNode* m_node;
    const char* m_name;
    bool m_matched = false;
};

template <class T>
void writeGroup(xmlNode* element, T& group)
{
    Writer w(element, group.extras);
    group.visit(w);
}

template <class T>
void readGroup(xmlNode* element, T& group)
{
    for (xmlAttr* a = element->properties; a; a = a->next) {
        if (a->ns) // xmlns:*, xsi:* and other qualified attributes are not part of the layout
            continue;
        xmlChar* value = xmlNodeListGetString(element->doc, a->children, 1);
        AttributeReader r(reinterpret_cast<const char*>(a->name),
                          value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString());
        xmlFree(value);
        group.visit(r);
    }
    const char* last = "";
    for (xmlNode* c = element->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        ChildReader r(c);
        group.visit(r);
        if (r.matched())
            last = r.matchedTag();
        else
            group.extras.push_back({QString::fromUtf8(last), toXmlNode(c)});
    }
}

} // namespace binding

// A new document whose root element `rootTag` (in the NF-e namespace) holds `group`.
template <class T>
XmlDoc writeDocument(const char* rootTag, const T& group)
{
    XmlDoc doc = XmlDoc::create();
    xmlNode* root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST rootTag, nullptr);
    xmlDocSetRootElement(doc.get(), root);
    xmlSetNs(root, xmlNewNs(root, BAD_CAST NFeNamespace, nullptr));
    binding::writeGroup(root, const_cast<T&>(group));
    return doc;
}

// `group` read from an element (its attributes and children).
template <class T>
T readElement(xmlNode* element)
{
    T group;
    binding::readGroup(element, group);
    return group;
}

} // namespace zorv::fiscal
