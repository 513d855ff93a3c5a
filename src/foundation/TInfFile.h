#pragma once
// "config.ini" of the data root (connection and last company) and the scale section of the
// device file <root>/Binarios/Zorv.ini. Every read and write opens the file afresh. Every write
// leaves the file readable and writable by its owner alone (0600): the database password it
// holds is only obfuscated, so the file's permissions are what keeps it from other users.
#include "domain/TDadosEmpresa.h"

#include <QString>
#include <QVariant>

struct TDadosBancoDados {
    QString BancoDados; // database file path as the server (or this computer) sees it
    QString Endereco; // server host name or address
    int Porta = 3050;
    QString TipoConexao; // "LOCAL" or "REDE"
};

namespace configini {
// The last company chosen at login (not the company-row record of the company session).
struct TDadosEmpresa {
    int CodigoEmpresa = 1;
    QString NomeEmpresa;
};
} // namespace configini

class TInfFile {
public:
    // Keeps the path; creates the folder (with its parents) when missing.
    explicit TInfFile(const QString& ACaminhoArquivoINI);

    const QString& ArquivoINI() const { return FArquivoINI; }
    bool ArquivoINIExiste() const;

    TDadosBancoDados CarregarConfigBancoDados() const;
    void GravarConfigBancoDados(const TDadosBancoDados& ADados) const;
    // The SYSDBA password of the database server, kept enciphered (TCriptografia) in
    // PARAMETROS/SenhaBanco; empty when none is set there (the program's default applies) or
    // when the stored text does not decipher.
    QString LerSenhaBanco() const;
    // Stores the password enciphered; an empty one removes the key (back to the default).
    void GravarSenhaBanco(const QString& ASenha) const;
    QString LerCaminhoDatabase() const;
    QString LerServidorDatabase() const;
    void GravarUltimaEmpresa(int ACodigoEmpresa, const QString& ANomeEmpresa) const;
    configini::TDadosEmpresa CarregarUltimaEmpresa() const;
    // Writes the defaults of a first start: connection on the default database, company 1.
    void GravarPadroes() const;

    static QString ObterCaminhoBancoPadrao();
    // The BALANCA section of <root>/Binarios/Zorv.ini, whatever file this object names.
    static TParametrosBalanca GetConfigBalanca();

    // Typed access to any key; the kind of the default (reading) or of the value (writing)
    // decides the accessor: "Integer", "Float", "Boolean", "DateTime" or "String".
    QVariant LerItemINI(const QString& ASecao, const QString& AChave, const QVariant& AValorPadrao) const;
    void GravarItemINI(const QString& ASecao, const QString& AChave, const QVariant& AValor) const;
    static QString ObterTipoValor(const QVariant& AValor);

private:
    QString FArquivoINI;
};
