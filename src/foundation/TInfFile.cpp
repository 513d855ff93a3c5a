/*
 * Maps settings records onto the keys of an INI file whose path the object holds, supplying a
 * fallback for each missing key. The password travels apart from the connection record, so saving
 * the connection leaves the stored password alone. The generic item pair picks its accessor
 * through ObterTipoValor in both directions, so an item written as one kind reads back correctly
 * with a default of that kind. The scale settings come from a second file and need no object.
 */
#include "TInfFile.h"

#include "domain/TCriptografia.h"

#include "platform/core/DataRoot.h"
#include "platform/core/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kParametros = QStringLiteral("PARAMETROS");
const QString kEmpresa = QStringLiteral("EMPRESA");

// config.ini holds the database password, only obfuscated: the file's own permissions are what
// keeps it from the computer's other users, so every write leaves it to its owner alone.
zorv::IniFile Ini(const QString& AArquivo)
{
    return zorv::IniFile(AArquivo, zorv::IniFile::Access::OwnerOnly);
}
} // namespace

TInfFile::TInfFile(const QString& ACaminhoArquivoINI) : FArquivoINI(ACaminhoArquivoINI)
{
    // A bare file name resolves against the working directory. Only the folder is made here, not
    // the file, so ArquivoINIExiste can still tell whether settings were ever written.
    const QString dir = QFileInfo(FArquivoINI).absolutePath();
    if (!dir.isEmpty()) QDir().mkpath(dir);
}

bool TInfFile::ArquivoINIExiste() const
{
    return QFileInfo::exists(FArquivoINI);
}

TDadosBancoDados TInfFile::CarregarConfigBancoDados() const
{
    zorv::IniFile ini = Ini(FArquivoINI);
    TDadosBancoDados d;
    d.Endereco = ini.readString(kParametros, QStringLiteral("Server"), QStringLiteral("localhost"));
    // With no Database key this falls back to the full default path, while LerCaminhoDatabase
    // falls back to a bare file name.
    d.BancoDados = ini.readString(kParametros, QStringLiteral("Database"), ObterCaminhoBancoPadrao());
    d.Porta = ini.readInteger(kParametros, QStringLiteral("Porta"), 3050);
    d.TipoConexao = ini.readString(kParametros, QStringLiteral("TipoConexao"), QStringLiteral("LOCAL"));
    return d;
}

void TInfFile::GravarConfigBancoDados(const TDadosBancoDados& ADados) const
{
    zorv::IniFile ini = Ini(FArquivoINI);
    ini.writeString(kParametros, QStringLiteral("Server"), ADados.Endereco);
    ini.writeString(kParametros, QStringLiteral("Database"), ADados.BancoDados);
    ini.writeInteger(kParametros, QStringLiteral("Porta"), ADados.Porta);
    ini.writeString(kParametros, QStringLiteral("TipoConexao"), ADados.TipoConexao);
}

QString TInfFile::LerSenhaBanco() const
{
    const QString cifra = Ini(FArquivoINI).readString(kParametros, QStringLiteral("SenhaBanco"), QString());
    // A blank value means that no password was set, so it never reaches the decipher step.
    if (cifra.trimmed().isEmpty()) return {};
    try {
        return TCriptografia::Descriptografar(cifra);
    } catch (const std::exception&) {
        return {};
    }
}

void TInfFile::GravarSenhaBanco(const QString& ASenha) const
{
    zorv::IniFile ini = Ini(FArquivoINI);
    // An INI value has to stay on one line, so the CR LF breaks are taken out of the enciphered
    // text before it is stored.
    if (ASenha.isEmpty())
        ini.deleteKey(kParametros, QStringLiteral("SenhaBanco"));
    else
        ini.writeString(kParametros, QStringLiteral("SenhaBanco"),
                        TCriptografia::Criptografar(ASenha).remove(QStringLiteral("\r\n")));
}

QString TInfFile::LerCaminhoDatabase() const
{
    return Ini(FArquivoINI).readString(kParametros, QStringLiteral("Database"), QStringLiteral("Zorv.FDB"));
}

QString TInfFile::LerServidorDatabase() const
{
    return Ini(FArquivoINI).readString(kParametros, QStringLiteral("Server"), QStringLiteral("localhost"));
}

void TInfFile::GravarUltimaEmpresa(int ACodigoEmpresa, const QString& ANomeEmpresa) const
{
    zorv::IniFile ini = Ini(FArquivoINI);
    ini.writeInteger(kEmpresa, QStringLiteral("CodigoEmpresa"), ACodigoEmpresa);
    // An empty name leaves the stored one in place: (1, "") sets the code to 1 and keeps whatever
    // NomeEmpresa already held.
    if (!ANomeEmpresa.isEmpty()) ini.writeString(kEmpresa, QStringLiteral("NomeEmpresa"), ANomeEmpresa);
}

configini::TDadosEmpresa TInfFile::CarregarUltimaEmpresa() const
{
    zorv::IniFile ini = Ini(FArquivoINI);
    configini::TDadosEmpresa d;
    d.CodigoEmpresa = ini.readInteger(kEmpresa, QStringLiteral("CodigoEmpresa"), 1);
    d.NomeEmpresa = ini.readString(kEmpresa, QStringLiteral("NomeEmpresa"), QString());
    return d;
}

// Overwrites the connection keys whatever they held, in two separate writes, and leaves SenhaBanco
// untouched. The values repeat the fallbacks of CarregarConfigBancoDados, so change both together
// or a missing key and a freshly written file will disagree.
void TInfFile::GravarPadroes() const
{
    TDadosBancoDados d;
    d.Endereco = QStringLiteral("localhost");
    d.BancoDados = ObterCaminhoBancoPadrao();
    d.Porta = 3050;
    d.TipoConexao = QStringLiteral("LOCAL");
    GravarConfigBancoDados(d);
    GravarUltimaEmpresa(1, QString());
}

QString TInfFile::ObterCaminhoBancoPadrao()
{
    return zorv::DataRoot::defaultDatabase();
}

TParametrosBalanca TInfFile::GetConfigBalanca()
{
    zorv::IniFile ini(zorv::DataRoot::path(QStringLiteral("Binarios/Zorv.ini")));
    const QString s = QStringLiteral("BALANCA");
    TParametrosBalanca p;
    // The record's own initial values serve as the fallbacks, so a missing key keeps the default
    // declared in TParametrosBalanca. Text values are trimmed because they are typed into the file
    // by hand or by other tools, and stray spaces would become part of a port or model name.
    p.FBalancaModelo = ini.readString(s, QStringLiteral("Modelo"), p.FBalancaModelo).trimmed();
    p.FBalancaPorta = ini.readString(s, QStringLiteral("Porta"), p.FBalancaPorta).trimmed();
    p.FBalancaTimeOut = ini.readInteger(s, QStringLiteral("TimeOut"), p.FBalancaTimeOut);
    p.FBalancaVelocidade = ini.readInteger(s, QStringLiteral("Baudrate"), p.FBalancaVelocidade);
    p.FBalancaMascara = ini.readString(s, QStringLiteral("MascaraBalanca"), p.FBalancaMascara).trimmed();
    return p;
}

// Kinds not listed here count as "String", including an invalid QVariant, a QTime and an unsigned
// 64-bit number. A QDate shares "DateTime" with QDateTime, so it is stored with a time part.
QString TInfFile::ObterTipoValor(const QVariant& AValor)
{
    switch (AValor.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong: return QStringLiteral("Integer");
    case QMetaType::Float:
    case QMetaType::Double: return QStringLiteral("Float");
    case QMetaType::QDate:
    case QMetaType::QDateTime: return QStringLiteral("DateTime");
    case QMetaType::Bool: return QStringLiteral("Boolean");
    default: return QStringLiteral("String");
    }
}

QVariant TInfFile::LerItemINI(const QString& ASecao, const QString& AChave, const QVariant& AValorPadrao) const
{
    zorv::IniFile ini = Ini(FArquivoINI);
    const QString tipo = ObterTipoValor(AValorPadrao);
    // The default's kind decides the result's kind, not the stored text: a stored 10 comes back as
    // a number with default 5 and as text with default "5". Integers pass through int, so the
    // default must fit in one.
    if (tipo == u"Integer") return QVariant::fromValue(ini.readInteger(ASecao, AChave, int(AValorPadrao.toLongLong())));
    if (tipo == u"Float") return ini.readFloat(ASecao, AChave, AValorPadrao.toDouble());
    if (tipo == u"Boolean") return ini.readBool(ASecao, AChave, AValorPadrao.toBool());
    if (tipo == u"DateTime") return ini.readDateTime(ASecao, AChave, AValorPadrao.toDateTime());
    return ini.readString(ASecao, AChave, AValorPadrao.toString());
}

void TInfFile::GravarItemINI(const QString& ASecao, const QString& AChave, const QVariant& AValor) const
{
    zorv::IniFile ini = Ini(FArquivoINI);
    const QString tipo = ObterTipoValor(AValor);
    // The order and names of these branches mirror LerItemINI; a kind added to ObterTipoValor
    // needs a branch in both, or it falls through to text.
    if (tipo == u"Integer")
        ini.writeInteger(ASecao, AChave, int(AValor.toLongLong()));
    else if (tipo == u"Float")
        ini.writeFloat(ASecao, AChave, AValor.toDouble());
    else if (tipo == u"Boolean")
        ini.writeBool(ASecao, AChave, AValor.toBool());
    else if (tipo == u"DateTime")
        ini.writeDateTime(ASecao, AChave, AValor.toDateTime());
    else
        ini.writeString(ASecao, AChave, AValor.toString());
}
