/*
 * Edits one company's settings together with the terminal rows, and also creates companies, by
 * copying one or by posting a new row with its COFRE row. Abrir loads both datasets and deciphers
 * the passwords into members; edits then stay in memory until Gravar writes everything in one
 * transaction or puts the memory state back. A set of terminal keys records which rows were
 * posted, so that only those are updated. The certificate check and the COFRE functions don't use
 * the open datasets.
 */
#include "TConfiguracaoEmpresa.h"

#include "DocumentosFiscais.h"

#include "domain/TCriptografia.h"
#include "foundation/TSessaoUsuario.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/TokenStore.h"

using zorv::db::Dataset;
using zorv::db::TransactionGuard;

namespace {

// The columns of a terminal row the window edits.
const char* const kColunasTerminal[] = {"NFCE_QRCODE", "PDVTIPOFISCAL", "NFCE_DANFE", "NFCE_CFOP",
                                        "ABRIRGAVETA", "MODELOESCPOS",  "PORTAESCPOS"};

} // namespace

TConfiguracaoEmpresa::TConfiguracaoEmpresa(zorv::db::Connection& AConexao, TContextoOperacao AContexto, QObject* parent)
    : QObject(parent), FConexao(&AConexao), FContexto(std::move(AContexto))
{
    QryParametros = new Dataset(FConexao, this);
    QryParametros->setObjectName(QStringLiteral("QryParametros"));
    QryParametros->setSql(QStringLiteral("SELECT * FROM CONFIG_EMPRESAS WHERE EMPRESA = :EMPRESA"));
    QryParametros->setUpdateTable(QStringLiteral("CONFIG_EMPRESAS"), {QStringLiteral("EMPRESA")});
    // A row appended to this dataset starts with the defaults. Datasets created elsewhere lack
    // this hook, so CopiarEmpresa and ValoresPrimeiraEmpresa call the function themselves.
    QryParametros->onNewRecord = [](Dataset& q) { ValoresEmpresaNova(q); };
    // The passwords go back enciphered before every post of the row.
    QryParametros->beforePost = [this](Dataset& q) {
        q.setValue(QStringLiteral("NFE_CERTIFICADO_SENHA"), TCriptografia::Criptografar(SenhaCertificado));
        q.setValue(QStringLiteral("EMAIL_SENHA"), TCriptografia::Criptografar(SenhaEmail));
    };

    // Every terminal of every company: a computer has one row per company it works for, and
    // each is set here whatever company the window is open on. No update table: a terminal
    // row changes in memory until Gravar writes it.
    QryTerminal = new Dataset(FConexao, this);
    QryTerminal->setObjectName(QStringLiteral("QryTerminal"));
    QryTerminal->setSql(QStringLiteral("SELECT * FROM CONFIG_TERMINAIS ORDER BY NOME, EMPRESA"));
    // Computer name and company together form the key, since the same computer can appear once per
    // company. GravarTerminais writes only the rows recorded here.
    QryTerminal->afterPost = [this](Dataset& q) {
        FTerminaisAlterados.insert({q.value(QStringLiteral("NOME")).toString(), q.value(QStringLiteral("EMPRESA")).toInt()});
    };
}

TConfiguracaoEmpresa::~TConfiguracaoEmpresa() = default;

// Has two kinds of default. The first group, down to the account numbers, overwrites whatever the
// row holds, even values copied from another company; the fiscal group fills blanks only.
void TConfiguracaoEmpresa::ValoresEmpresaNova(Dataset& q)
{
    q.setValue(QStringLiteral("CONF_ESTOQUENEGATIVO"), QStringLiteral("SIM"));
    q.setValue(QStringLiteral("END_IDPAIS"), 1058);
    q.setValue(QStringLiteral("END_NOMEPAIS"), QStringLiteral("BRASIL"));
    q.setValue(QStringLiteral("NFCE_QRCODE"), 2);
    static const std::pair<const char*, int> contas[] = {
        {"PLA_CONTAS_COMISSAO", 283},       {"PLA_CONTAS_VENDASPADRAO", 205}, {"PLA_CONTAS_FORNECEDOR", 229},
        {"PLA_CONTAS_VENDACANCELADA", 212}, {"PLA_CONTAS_RECEBJUROS", 335},   {"PLA_CONTAS_RECEBEMULTA", 333},
        {"PLA_CONTAS_PGTOJUROS", 330},      {"PLA_CONTAS_PGTOMULTA", 377},    {"PLA_CONTAS_DESC_RECEBIDO", 334},
        {"PLA_CONTAS_DESC_CONCEDIDO", 331},
    };
    for (const auto& [coluna, conta] : contas) q.setValue(QString::fromLatin1(coluna), conta);
    // The fiscal documents' settings a shop starts with, so the company saves and its first
    // NF-e and NFC-e can be tried at once: the homologation (test) environment first, model 55
    // series 1, NFC-e series 1, DANFE in portrait, normal emission, no carrier, the OpenSSL
    // path with TLS 1.2, and the sale CFOPs (5102 inside the state, 6102 outside) an item
    // without a CFOP of its own takes. A value already in the row (a copied company's) stays.
    static const std::pair<const char*, zorv::db::Value> fiscais[] = {
        {"NFE_AMBIENTE", QStringLiteral("1")},
        {"NFE_MODELO", 55},
        {"NFE_SERIE", 1},
        {"NFCE_SERIE", QStringLiteral("1")},
        {"NFE_TIPODANFE", QStringLiteral("1")},
        {"NFE_FORMAEMISSAO", QStringLiteral("1")},
        {"NFE_FRETEPADRAO", 9},
        {"NFE_SSL_TIPO", QStringLiteral("OPENSSL")},
        {"NFE_TSL_TIPO", QStringLiteral("LT_TLSV1_2")},
        {"NFE_CFOP_DENTRO_ET", 5102},
        {"NFE_CFOP_FORA_ET", 6102},
        {"NFCE_CFOP_DENTRO_ET", 5102},
    };
    for (const auto& [coluna, valor] : fiscais) {
        const QString nome = QString::fromLatin1(coluna);
        // Columns the row does not have are skipped, and a value made only of spaces counts as
        // blank.
        if (q.hasField(nome) && q.value(nome).toString().trimmed().isEmpty()) q.setValue(nome, valor);
    }
}

// Loads the company and discards unsaved edits. When the company does not exist it throws before
// the terminals and the password members are touched, so these still hold what the previous call
// left.
void TConfiguracaoEmpresa::Abrir(int AEmpresa)
{
    QryParametros->close();
    QryParametros->bind(QStringLiteral("EMPRESA"), AEmpresa).open();
    if (QryParametros->isEmpty()) throw zorv::Exception(QStringLiteral("Empresa não encontrada!"));
    // A later reopen stays on the row read.
    FEmpresa = QryParametros->value(QStringLiteral("EMPRESA")).toInt();
    QryParametros->bind(QStringLiteral("EMPRESA"), FEmpresa);
    // Closed and opened again so that terminal edits never saved are replaced by what the database
    // holds.
    QryTerminal->close();
    QryTerminal->open();
    // The rows have just been read again, so no earlier edit is pending.
    FTerminaisAlterados.clear();
    // The members hold the plain text while the window is open; the dataset keeps the enciphered
    // value until beforePost replaces it.
    SenhaCertificado = TCriptografia::Descriptografar(QryParametros->value(QStringLiteral("NFE_CERTIFICADO_SENHA")).toString());
    SenhaEmail = TCriptografia::DescriptografarOuTexto(QryParametros->value(QStringLiteral("EMAIL_SENHA")).toString());
    // The passwords as read. Gravar compares against these to notice a password change, which by
    // itself does not put the row in edit mode.
    FSenhaCertificadoLida = SenhaCertificado;
    FSenhaEmailLida = SenhaEmail;
}

// File and serial number exclude each other: choosing one clears the other, because
// VerificarCertificado takes a blank file plus a serial number to mean A3. The password member is
// left alone here.
void TConfiguracaoEmpresa::EscolherCertificadoA1(const QString& AArquivo)
{
    if (!QryParametros->isActive()) throw zorv::InvalidOperation(QStringLiteral("Nenhuma empresa aberta."));
    if (!QryParametros->isEditing()) QryParametros->edit();
    QryParametros->setValue(QStringLiteral("NFE_CERTIFICADO_LOCAL"), AArquivo);
    QryParametros->setValue(QStringLiteral("NFE_CERTIFICADO_NUMSERIE"), zorv::db::Value());
}

void TConfiguracaoEmpresa::EscolherCertificadoA3(const QString& ANumSerie)
{
    if (!QryParametros->isActive()) throw zorv::InvalidOperation(QStringLiteral("Nenhuma empresa aberta."));
    if (!QryParametros->isEditing()) QryParametros->edit();
    QryParametros->setValue(QStringLiteral("NFE_CERTIFICADO_NUMSERIE"), ANumSerie);
    QryParametros->setValue(QStringLiteral("NFE_CERTIFICADO_LOCAL"), zorv::db::Value());
    // A token is read without a stored password, so the one belonging to the previous file must
    // not be saved with it.
    SenhaCertificado.clear();
}

// Updates the terminals recorded in FTerminaisAlterados, one statement per row. It opens no
// transaction of its own: Gravar calls it inside one, so a terminal that is not found also undoes
// the company's changes.
void TConfiguracaoEmpresa::GravarTerminais()
{
    if (FTerminaisAlterados.isEmpty()) return;
    QString sets;
    // Builds "NFCE_QRCODE = :NFCE_QRCODE, PDVTIPOFISCAL = :PDVTIPOFISCAL, ..." from the column
    // list. The parameters are bound from the same list below, so a new column has to be added
    // only there.
    for (const char* c : kColunasTerminal)
        sets += QStringLiteral("%1%2 = :%2").arg(sets.isEmpty() ? QString() : QStringLiteral(", "), QLatin1String(c));
    const QString sql = QStringLiteral("UPDATE CONFIG_TERMINAIS SET %1 WHERE NOME = :NOME AND EMPRESA = :EMPRESA").arg(sets);
    for (int i = 0; i < QryTerminal->recordCount(); ++i) {
        const QString nome = QryTerminal->valueAt(i, QryTerminal->fieldIndex(QStringLiteral("NOME"))).toString();
        const int empresa = QryTerminal->valueAt(i, QryTerminal->fieldIndex(QStringLiteral("EMPRESA"))).toInt();
        // Rows nobody posted are left out, so values another computer has changed since the read
        // are not overwritten with old ones.
        if (!FTerminaisAlterados.contains({nome, empresa})) continue;
        zorv::db::Params p{{QStringLiteral("NOME"), nome}, {QStringLiteral("EMPRESA"), empresa}};
        for (const char* c : kColunasTerminal) {
            const QString coluna = QString::fromLatin1(c);
            p.emplace_back(coluna, QryTerminal->valueAt(i, QryTerminal->fieldIndex(coluna)));
        }
        // The row of that computer in that company, and no other.
        if (FConexao->execute(sql, p) != 1)
            throw zorv::Exception(
                QStringLiteral("O terminal %1 da empresa %2 não foi encontrado.").arg(nome, QString::number(empresa)));
    }
}

// Saves the company and the changed terminals together. The checks come before anything is
// changed, and the change records and password baselines are updated only after the commit.
void TConfiguracaoEmpresa::Gravar()
{
    if (!QryParametros->isActive()) throw zorv::InvalidOperation(QStringLiteral("Nenhuma empresa aberta."));
    // The point of sale issues NFC-e only: a company set to another fiscal document (SAT)
    // would take payments at the counter and then fail every sale, so it is not saved so.
    if (const QString natureza = DocumentoFiscalNaoEmitido(); !natureza.isEmpty())
        throw zorv::Exception(RecusaDocumentoFiscal(natureza)
                              + QStringLiteral("\r\nConfirme a emissão de NFC-e para gravar a empresa."));
    // Without this, changing only a password would leave the row out of edit mode, with no pending
    // change for the post to save.
    if (!QryParametros->isEditing() && (SenhaCertificado != FSenhaCertificadoLida || SenhaEmail != FSenhaEmailLida))
        QryParametros->edit();
    // A database rollback does not undo what post does to the datasets in memory, so their state
    // is kept to put back after a failure. It is taken after edit(), so the user returns to a row
    // still being edited.
    const Dataset::Snapshot empresaAntes = QryParametros->snapshot();
    const Dataset::Snapshot terminaisAntes = QryTerminal->snapshot();
    // Posting the terminal adds keys to the set; the copy brings back the set as it was before the
    // attempt.
    const QSet<TTerminal> alteradosAntes = FTerminaisAlterados;
    try {
        TransactionGuard t(*FConexao);
        QryParametros->post();
        // Must run before GravarTerminais: it posts the row being edited in memory, and afterPost
        // then records its key. In the opposite order that last edit would not be written.
        QryTerminal->post();
        GravarTerminais();
        t.commit();
    } catch (...) {
        QryParametros->restore(empresaAntes);
        QryTerminal->restore(terminaisAntes);
        FTerminaisAlterados = alteradosAntes;
        // The caller still receives the original error; only the memory state has been put back.
        throw;
    }
    FTerminaisAlterados.clear();
    // The key is read back from the posted row, so that a later reopen binds the company just
    // saved.
    FEmpresa = QryParametros->value(QStringLiteral("EMPRESA")).toInt();
    QryParametros->bind(QStringLiteral("EMPRESA"), FEmpresa);
    // What was saved becomes the new baseline, so a second Gravar does not see the same password
    // change again.
    FSenhaCertificadoLida = SenhaCertificado;
    FSenhaEmailLida = SenhaEmail;
}

// Shared by the whole program, not held per object. It is empty until assigned, and calling an
// empty std::function throws, so test it before the call.
std::function<void(const TContextoOperacao&)> TConfiguracaoEmpresa::AoSalvarEmpresa;

QString TConfiguracaoEmpresa::RecusaDocumentoFiscal(const QString& ANatureza)
{
    return QStringLiteral("O documento fiscal \"%1\" não é emitido por este sistema: o PDV emite somente NFC-e.").arg(ANatureza);
}

// Returns the refused document type, or an empty string when there is nothing to refuse. Blank
// counts as NFC-e, and case and outer spaces are ignored: " nfce " is accepted, while "sat"
// returns "SAT".
QString TConfiguracaoEmpresa::DocumentoFiscalNaoEmitido() const
{
    if (!QryParametros->isActive() || QryParametros->isEmpty()) return {};
    const QString natureza = QryParametros->value(QStringLiteral("SATNFCE")).toString().trimmed().toUpper();
    return natureza.isEmpty() || natureza == u"NFCE" ? QString() : natureza;
}

// The question to put to the user before EmitirNFCe; empty when the company needs no change. It
// changes nothing itself.
QString TConfiguracaoEmpresa::AcertoDocumentoFiscal() const
{
    const QString natureza = DocumentoFiscalNaoEmitido();
    if (natureza.isEmpty()) return {};
    return RecusaDocumentoFiscal(natureza)
           + QStringLiteral("\r\nAo gravar, a empresa passará a emitir NFC-e no PDV.\r\n\r\nDeseja continuar?");
}

// Changes the row in memory only, and only when DocumentoFiscalNaoEmitido names a type. Gravar
// accepts the company afterwards and writes the change.
void TConfiguracaoEmpresa::EmitirNFCe()
{
    if (DocumentoFiscalNaoEmitido().isEmpty()) return;
    if (!QryParametros->isEditing()) QryParametros->edit();
    QryParametros->setValue(QStringLiteral("SATNFCE"), QStringLiteral("NFCE"));
}

// Closing drops the edits held in memory. Gravar then throws until Abrir has been called again.
void TConfiguracaoEmpresa::Cancelar()
{
    QryParametros->close();
    QryTerminal->close();
    FTerminaisAlterados.clear();
}

// Creates a company from the open one under a new document number and returns its key. The open
// company stays the current one; call Abrir with the returned key to edit the copy.
int TConfiguracaoEmpresa::CopiarEmpresa(const QString& ACNPJ)
{
    using zorv::registers::TipoDocumento;
    // The source company's TIPO, which is copied too, decides whether ACNPJ is checked and
    // formatted as a CPF or as a CNPJ.
    const bool fisica = QryParametros->value(QStringLiteral("TIPO")).toString().trimmed().toUpper() == u"FISICA";
    const TipoDocumento tipo = fisica ? TipoDocumento::CPF : TipoDocumento::CNPJ;
    const QString rotulo = fisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    if (!zorv::registers::documentoValido(tipo, ACNPJ)) throw zorv::Exception(QStringLiteral("%1 inválido!").arg(rotulo));
    const QString cnpj = zorv::registers::formatarDocumento(tipo, ACNPJ);
    const QString digitos = zorv::registers::digitosDocumento(ACNPJ);
    // Punctuation is removed from the stored numbers as well, so "12.345.678/0001-95" and
    // "12345678000195" count as the same document.
    const int iguais =
        FConexao
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_EMPRESAS WHERE REPLACE(REPLACE(REPLACE(CNPJ, '.', ''), "
                                    "'/', ''), '-', '') = :D"),
                     {{QStringLiteral("D"), digitos}})
            .toInt();
    if (iguais > 0) throw zorv::Exception(QStringLiteral("Já existe uma empresa com o %1 %2!").arg(rotulo, cnpj));

    QryParametros->updateRecord(); // what the controls hold, not yet in the row
    // A separate dataset without the hooks of QryParametros: defaults are not set on append, nor
    // passwords enciphered on post, so both are done by hand below.
    Dataset nova(FConexao);
    // Selects no existing company; the query serves to give the dataset its columns.
    nova.setSql(QStringLiteral("SELECT * FROM CONFIG_EMPRESAS WHERE EMPRESA = -1"));
    nova.setUpdateTable(QStringLiteral("CONFIG_EMPRESAS"), {QStringLiteral("EMPRESA")});
    nova.open();
    nova.append();
    for (int i = 0; i < QryParametros->fieldCount(); ++i) {
        const QString nome = QryParametros->field(i).name;
        // The key is left out so the copy does not take the source's number, and columns unknown
        // to the new row are skipped.
        if (nome == u"EMPRESA" || !nova.hasField(nome)) continue;
        nova.setValue(nome, QryParametros->value(i));
    }
    nova.setValue(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("<Nova Empresa>"));
    nova.setValue(QStringLiteral("NOME_FANTASIA"), QStringLiteral("<Nova Empresa>"));
    // Has to follow the copy loop. The fiscal defaults then see the copied values and fill only
    // the gaps, while the fixed defaults replace what was copied.
    ValoresEmpresaNova(nova);
    nova.setValue(QStringLiteral("CNPJ"), cnpj);
    // Taken from the member, so a password typed but not yet saved in the source company goes into
    // the copy.
    nova.setValue(QStringLiteral("EMAIL_SENHA"), TCriptografia::Criptografar(SenhaEmail));
    // What belongs to the other company's CNPJ starts blank: numbering, series, tokens,
    // certificate and the last NSU fetched (a series left blank takes the database's default,
    // as in any new company).
    for (const char* c : {"NFE_SEQUENCIA", "NFCE_SEQUENCIA", "NFE_LOTE", "NFCE_LOTE"}) nova.setValue(QString::fromLatin1(c), 0);
    // Written after the copy and the defaults, because either could have put a value in these
    // columns.
    for (const char* c :
         {"NFCE_CSC", "NFCE_IDCSC", "NFE_CERTIFICADO_LOCAL", "NFE_CERTIFICADO_SENHA", "NFE_CERTIFICADO_NUMSERIE", "NFE_ULTNSU"})
        nova.setValue(QString::fromLatin1(c), zorv::db::Value());
    // A new CNPJ starts its own numbering at series 1.
    nova.setValue(QStringLiteral("NFE_SERIE"), 1);
    nova.setValue(QStringLiteral("NFCE_SERIE"), QStringLiteral("1"));
    TransactionGuard t(*FConexao);
    nova.post();
    t.commit();
    // EMPRESA was not set above, so the number comes from the row as it stands after the post.
    return nova.value(QStringLiteral("EMPRESA")).toInt();
}

// No user, or one not logged in, is refused before any right is looked up. After that, being an
// administrator is enough, and other users need the special permission on this window.
bool TConfiguracaoEmpresa::ConfiguracoesReservadas(TSessaoUsuario* AUsuario)
{
    if (!AUsuario || !AUsuario->EstaLogado()) return false;
    return AUsuario->EhAdministrador()
           || AUsuario->TemPermissao(QStringLiteral("FrmConfigEmpresa"), QStringLiteral("PODE_ESPECIAL"));
}

QString TConfiguracaoEmpresa::TCertificadoVerificado::Titulo() const
{
    return Vencido ? QStringLiteral(" Certificado vencido") : QStringLiteral("Certificado Digital Validado");
}

// An expired certificate gets a single warning with its end date; a valid one gets the list of
// holder, number, validity and type.
QString TConfiguracaoEmpresa::TCertificadoVerificado::Mensagem() const
{
    const QString data = Validade.toString(QStringLiteral("dd/MM/yyyy"));
    if (Vencido) return QStringLiteral("ATENÇÃO: Certificado vencido desde %1!").arg(data);
    const QString fim = QStringLiteral("\r\n");
    return QStringLiteral("Detalhes do certificado:") + fim + QStringLiteral("• Titular: ") + Titular + fim
           + QStringLiteral("• CNPJ/CPF: ") + CNPJ + fim + QStringLiteral("• Validade: ") + data + fim
           + QStringLiteral("• Tipo: ") + Tipo;
}

// Reads a certificate from a file, by serial number or from a token, and compares its end with
// AAgora, which the caller supplies. It uses no open company, so settings can be tried before they
// are saved.
TConfiguracaoEmpresa::TCertificadoVerificado TConfiguracaoEmpresa::VerificarCertificado(const QString& AArquivo,
                                                                                        const QString& ASenha,
                                                                                        const QString& ANumSerie,
                                                                                        const QDateTime& AAgora)
{
    // No file and a serial number: the A3 certificate on a token, read without its PIN.
    const bool a3 = AArquivo.trimmed().isEmpty() && !ANumSerie.trimmed().isEmpty();
    // A file wins when both a file and a serial number are given. Only the branch for files and
    // settings takes the password.
    const zorv::fiscal::Certificate c =
        a3 ? zorv::fiscal::TokenStore::shared().find(ANumSerie).certificate
           : zorv::fiscal::Certificate::fromSettings(AArquivo.trimmed(), ASenha.trimmed().toUtf8(), ANumSerie.trimmed());
    TCertificadoVerificado r;
    // ICP-Brasil names have the form "EMPRESA LTDA:12345678000195"; the part before the colon is
    // the holder. A name with no colon is kept whole.
    r.Titular = c.commonName().section(u':', 0, 0);
    r.CNPJ = c.cnpj();
    // Local time is for display; the expiry test below compares in UTC, so the time zone does not
    // affect it.
    r.Validade = c.notAfter().toLocalTime();
    r.Tipo = a3 ? QStringLiteral("A3") : QStringLiteral("A1");
    // Expired to the second: a certificate that ended earlier today is expired.
    r.Vencido = AAgora.toUTC() > c.notAfter();
    return r;
}

// TIPO is set here because the general defaults leave it out. JURIDICA also makes a later
// CopiarEmpresa expect a CNPJ.
void TConfiguracaoEmpresa::ValoresPrimeiraEmpresa(Dataset& q)
{
    q.setValue(QStringLiteral("TIPO"), QStringLiteral("JURIDICA"));
    ValoresEmpresaNova(q);
}

// Posts the company and creates its COFRE row in one transaction, so neither is saved without the
// other.
void TConfiguracaoEmpresa::GravarEmpresaComCofre(zorv::db::Connection& AConexao, Dataset& ADados)
{
    const Dataset::Snapshot antes = ADados.snapshot();
    try {
        zorv::db::TransactionGuard transacao(AConexao);
        ADados.post();
        // Comes after the post because a new company has its key only then, and AbrirCofreEmpresa
        // refuses zero or less.
        AbrirCofreEmpresa(AConexao, ADados.value(QStringLiteral("EMPRESA")).toInt());
        transacao.commit();
    } catch (...) {
        // When the state is unchanged, the failed post left the row as the user had it and nothing
        // needs restoring.
        if (ADados.state() != antes.state) ADados.restore(antes);
        throw;
    }
}

// Makes sure the company has an open COFRE row. Returns true when it inserted one and false when
// one was already there, so a repeated call adds no second row.
bool TConfiguracaoEmpresa::AbrirCofreEmpresa(zorv::db::Connection& AConexao, int AEmpresa, int AUsuario)
{
    if (AEmpresa <= 0) throw zorv::ArgumentError(QStringLiteral("Empresa inválida para o cofre."));
    const bool temCofre =
        AConexao
            .scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE WHERE ID_EMPRESA = :EMPRESA AND STATUS = 'ABERTO'"),
                    {{QStringLiteral("EMPRESA"), AEmpresa}})
            .toInt()
        > 0;
    if (temCofre) return false;
    // Read once, so the date and the hour belong to the same instant even around midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    // The hour is stored without milliseconds: 14:05:09.123 becomes 14:05:09. A user number of
    // zero or less is stored as null, and the opening balance is zero.
    AConexao.execute(
        QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, DATA_ABRE, HORA_ABRE, ID_USUARIO_ABRE, SALDO_INICIAL) "
                       "VALUES (:EMPRESA, 'ABERTO', :DATA_ABRE, :HORA_ABRE, :USUARIO, 0)"),
        {{QStringLiteral("EMPRESA"), AEmpresa},
         {QStringLiteral("DATA_ABRE"), agora.date()},
         {QStringLiteral("HORA_ABRE"), QTime(agora.time().hour(), agora.time().minute(), agora.time().second())},
         {QStringLiteral("USUARIO"), AUsuario > 0 ? zorv::db::Value(AUsuario) : zorv::db::Value()}});
    return true;
}
