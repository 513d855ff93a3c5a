#include "Fb.h"

#include <QByteArray>

namespace zorv::db::fb {

using namespace Firebird;

IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util()
{
    static IUtil* u = master()->getUtilInterface();
    return u;
}

IProvider* provider()
{
    static IProvider* p = master()->getDispatcher();
    return p;
}

Error toError(const FbException& e, const QString& context)
{
    IStatus* st = e.getStatus();
    char buf[4096];
    util()->formatStatus(buf, sizeof buf, st);
    const intptr_t* v = st->getErrors();
    long gds = 0;
    std::vector<long> codes;
    for (size_t i = 0; v && v[i] != isc_arg_end;) {
        const intptr_t type = v[i];
        if (type == isc_arg_gds) codes.push_back(long(v[i + 1]));
        i += type == isc_arg_cstring ? 3 : 2;
    }
    if (!codes.empty()) gds = codes.front();
    int sqlcode = 0;
    char state[6] = {0};
    if (v) {
        sqlcode = int(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(v)));
        fb_sqlstate(state, reinterpret_cast<const ISC_STATUS*>(v));
    }
    QByteArray raw(buf);
    QString text = QString::fromUtf8(raw);
    if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(raw);
    text = text.trimmed();
    return Error(context + text, gds, sqlcode, QString::fromLatin1(state), std::move(codes));
}

QString name(const char* text)
{
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

} // namespace zorv::db::fb
