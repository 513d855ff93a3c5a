#include "TSessaoEmpresa.h"

#include "TGerenciadorLog.h"
#include "TSessaoUsuario.h"
#include "TTratamentoErros.h"
#include "TdmConexao.h"

#include "platform/core/Cnpj.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

using zorv::db::Query;

TSessaoEmpresa* SessaoEmpresa = nullptr;

namespace {

const QString kModulo = QStringLiteral("SESSAO");

int usuarioLogado() { return SessaoUsuario ? SessaoUsuario->UsuarioID() : 0; }

void logar(const QString& tela, const QString& acao, const QString& texto, TNivelLog nivel = TNivelLog::nlInfo)
{
    TGerenciadorLog::LogarSistema(usuarioLogado(), kModulo, tela, acao, texto, nivel);
}

// Reads the columns of the current row of a SELECT * into a record, by column name.
class LeitorLinha {
public:
    LeitorLinha(const Query& q, const QString& tabela) : m_q(q), m_tabela(tabela) {}

    void ler(const char* coluna, QString& campo) const { campo = valor(coluna).toString(); }
    void ler(const char* coluna, int& campo) const { campo = valor(coluna).toInt(); }
    void ler(const char* coluna, double& campo) const { campo = valor(coluna).toDouble(); }
    void ler(const char* coluna, QDateTime& campo) const { campo = valor(coluna).toDateTime(); }
    void ler(const char* coluna, QByteArray& campo) const { campo = valor(coluna).toByteArray(); }
    void lerSim(const char* coluna, bool& campo) const
    {
        const zorv::db::Value& v = valor(coluna);
        campo = !v.isNull() && v.toString() == u"SIM";
    }

private:
    const zorv::db::Value& valor(const char* coluna) const
    {
        const QString nome = QString::fromLatin1(coluna);
        if (m_q.fieldIndex(nome) < 0)
            throw zorv::Exception(QStringLiteral("A coluna %1 não existe na tabela %2; o banco de dados não está atualizado.")
                                      .arg(nome, m_tabela));
        return m_q.value(nome);
    }

    const Query& m_q;
    QString m_tabela;
};

// Conversions can fail on the field's own type too, so wrap each assignment.
template <typename Fn>
void comColuna(const QString& tabela, const char* coluna, Fn fn)
{
    try {
        fn();
    } catch (const zorv::ConvertError& e) {
        throw zorv::ConvertError(QStringLiteral("%1.%2: %3").arg(tabela, QString::fromLatin1(coluna), e.message()));
    }
}

#define ZORV_LER_Str(campo) r.ler(#campo, d.campo)
#define ZORV_LER_Int(campo) r.ler(#campo, d.campo)
#define ZORV_LER_Dbl(campo) r.ler(#campo, d.campo)
#define ZORV_LER_DtH(campo) r.ler(#campo, d.campo)
#define ZORV_LER_Blob(campo) r.ler(#campo, d.campo)
#define ZORV_LER_Sim(campo) r.lerSim(#campo, d.campo)
#define ZORV_LER_Fixo(campo) (void)0
#define ZORV_LER_CAMPO(kind, campo, padrao) comColuna(tabela, #campo, [&] { ZORV_LER_##kind(campo); });
#define ZORV_LIMPAR_CAMPO(kind, campo, padrao) campo = padrao;

TDadosEmpresa lerEmpresa(const Query& q)
{
    const QString tabela = QStringLiteral("CONFIG_EMPRESAS");
    const LeitorLinha r(q, tabela);
    TDadosEmpresa d;
    ZORV_CAMPOS_TDADOSEMPRESA(ZORV_LER_CAMPO)
    d.GeradorDANFE = QStringLiteral("FORTESREPORT");
    return d;
}

TDadosTerminal lerTerminal(const Query& q)
{
    const QString tabela = QStringLiteral("CONFIG_TERMINAIS");
    const LeitorLinha r(q, tabela);
    TDadosTerminal d;
    ZORV_CAMPOS_TDADOSTERMINAL(ZORV_LER_CAMPO)
    return d;
}

} // namespace

// ---- TDadosEmpresa ----------------------------------------------------------------------

void TDadosEmpresa::Limpar() { ZORV_CAMPOS_TDADOSEMPRESA(ZORV_LIMPAR_CAMPO) }

QString TDadosEmpresa::EnderecoCompleto() const
{
    QString s = END_ENDERECO;
    if (!END_NUMERO.isEmpty()) s += QStringLiteral(", ") + END_NUMERO;
    if (!END_COMPLEMENTO.isEmpty()) s += QStringLiteral(" - ") + END_COMPLEMENTO;
    if (!END_BAIRRO.isEmpty()) s += QStringLiteral(" - ") + END_BAIRRO;
    if (!END_CIDADE.isEmpty()) s += QStringLiteral(" - ") + END_CIDADE;
    if (!END_UF.isEmpty()) s += u'/' + END_UF;
    if (!END_CEP.isEmpty()) s += QStringLiteral(" - CEP: ") + END_CEP;
    return s;
}

QString TDadosEmpresa::CNPJFormatado() const
{
    return zorv::cnpj::format(CNPJ);
}

bool TDadosEmpresa::EmailConfigurado() const
{
    return !EMAIL_SMTPHOST.isEmpty() && EMAIL_SMTPPORTA > 0 && !EMAIL_USUARIO.isEmpty();
}

bool TDadosEmpresa::NFeConfigurada() const
{
    return !NFE_CERTIFICADO_LOCAL.isEmpty() && !NFE_AMBIENTE.isEmpty() && NFE_SERIE > 0;
}

bool TDadosEmpresa::PixConfigurado() const { return !PIX_CHAVE.isEmpty() && PIX_IDBANCO > 0; }

// ---- TDadosTerminal ---------------------------------------------------------------------

void TDadosTerminal::Limpar() { ZORV_CAMPOS_TDADOSTERMINAL(ZORV_LIMPAR_CAMPO) }

QString TDadosTerminal::DescricaoCompleta() const
{
    QString s = QStringLiteral("%1 (%2) - %3").arg(NOME, IP, TIPO_PDV);
    if (EhCaixa()) s += QStringLiteral(" [CAIXA]");
    return s;
}

QString TDadosTerminal::ConfiguracaoImpressao() const
{
    return QStringLiteral("Impressora: %1 %2 - Porta: %3 - Bobina: %4mm")
        .arg(FABIMPRESSORA, MODELO, PORTA, QString::number(LARGURA_BOBINA));
}

// ---- TSessaoEmpresa ---------------------------------------------------------------------

TSessaoEmpresa::TSessaoEmpresa(zorv::db::Connection* AConexao) : FConexao(AConexao) {}

TSessaoEmpresa::~TSessaoEmpresa() = default;

zorv::db::Connection& TSessaoEmpresa::Conexao() const
{
    if (FConexao) return *FConexao;
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("Não há conexão com o banco de dados."));
    return dmConexao->DBConexao;
}

TDadosEmpresa TSessaoEmpresa::CarregarDadosEmpresa(int AEmpresaID) const
{
    Query q(Conexao(), QStringLiteral("SELECT * FROM CONFIG_EMPRESAS WHERE EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresaID).open();
    if (!q.next()) throw zorv::Exception(QStringLiteral("Empresa não encontrada!"));
    TDadosEmpresa d = lerEmpresa(q);
    q.close();
    logar(QStringLiteral("EMPRESA"), QStringLiteral("EMPRESA_CARREGADA"),
          QStringLiteral("Empresa: %1 - %2").arg(QString::number(d.EMPRESA), d.RAZAO_SOCIAL));
    return d;
}

std::vector<TDadosTerminal> TSessaoEmpresa::CarregarTerminais(int AEmpresaID) const
{
    std::vector<TDadosTerminal> lista;
    Query q(Conexao(), QStringLiteral("SELECT * FROM CONFIG_TERMINAIS WHERE EMPRESA = :EMPRESA ORDER BY NOME"));
    q.bind(QStringLiteral("EMPRESA"), AEmpresaID).open();
    while (q.next()) lista.push_back(lerTerminal(q));
    logar(QStringLiteral("TERMINAIS"), QStringLiteral("TERMINAIS_CARREGADOS"),
          QStringLiteral("Total: %1 terminais carregados para empresa %2")
              .arg(QString::number(lista.size()), QString::number(AEmpresaID)));
    return lista;
}

bool TSessaoEmpresa::DefinirEmpresaAtiva(int AEmpresaID)
{
    try {
        TDadosEmpresa empresa = CarregarDadosEmpresa(AEmpresaID);
        std::vector<TDadosTerminal> terminais = CarregarTerminais(AEmpresaID);
        FDadosEmpresa = std::move(empresa);
        FTerminaisDisponiveis = std::move(terminais);
        // The current terminal stays selected across a reload, refreshed from the new list.
        if (FTerminalAtual.EstaPreenchido() && FTerminalAtual.EMPRESA == FDadosEmpresa.EMPRESA) {
            const TDadosTerminal t = ObterTerminalPorNome(FTerminalAtual.NOME);
            if (t.EstaPreenchido()) FTerminalAtual = t;
        }
        logar(QStringLiteral("EMPRESA"), QStringLiteral("EMPRESA_ATIVA_DEFINIDA"),
              QStringLiteral("Empresa: %1 (%2)").arg(QString::number(FDadosEmpresa.EMPRESA), FDadosEmpresa.RAZAO_SOCIAL));
        return true;
    } catch (const std::exception& e) {
        logar(QStringLiteral("EMPRESA"), QStringLiteral("ERRO_DEFINIR_EMPRESA"), zorv::messageOf(e), TNivelLog::nlError);
        TTratamentoErros::TratarErro(e, QStringLiteral("Erro ao definir empresa ativa"));
        return false;
    }
}

void TSessaoEmpresa::SelecionarTerminal(const QString& ANomeTerminal)
{
    FTerminalAtual.Limpar();
    for (const TDadosTerminal& t : FTerminaisDisponiveis) {
        if (t.NOME.compare(ANomeTerminal, Qt::CaseInsensitive) == 0) {
            FTerminalAtual = t;
            logar(QStringLiteral("TERMINAL"), QStringLiteral("TERMINAL_ATIVO_DEFINIDO"),
                  QStringLiteral("Terminal: %1 (%2)").arg(t.NOME, t.IP));
            return;
        }
    }
    throw zorv::Exception(QStringLiteral("Terminal \"%1\" não encontrado!").arg(ANomeTerminal));
}

bool TSessaoEmpresa::DefinirTerminalAtivo(const QString& ANomeTerminal)
{
    try {
        SelecionarTerminal(ANomeTerminal);
        return true;
    } catch (const std::exception& e) {
        FTerminalAtual.Limpar();
        logar(QStringLiteral("TERMINAL"), QStringLiteral("ERRO_DEFINIR_TERMINAL"), zorv::messageOf(e), TNivelLog::nlError);
        TTratamentoErros::TratarErro(e, QStringLiteral("Erro ao definir terminal ativo"));
        return false;
    }
}

void TSessaoEmpresa::RecarregarTerminais()
{
    if (!EmpresaSelecionada())
        throw zorv::Exception(QStringLiteral("Não é possível recarregar terminais sem empresa selecionada"));
    FTerminaisDisponiveis = CarregarTerminais(FDadosEmpresa.EMPRESA);
    logar(QStringLiteral("TERMINAIS"), QStringLiteral("TERMINAIS_RECARREGADOS"),
          QStringLiteral("Lista de terminais recarregada para empresa %1. Total: %2 terminais")
              .arg(QString::number(FDadosEmpresa.EMPRESA), QString::number(FTerminaisDisponiveis.size())));
}

void TSessaoEmpresa::LimparSessao()
{
    FDadosEmpresa.Limpar();
    FTerminalAtual.Limpar();
    FTerminaisDisponiveis.clear();
    FEmpresasDisponiveis.clear();
    logar(QStringLiteral("EMPRESA"), QStringLiteral("SESSAO_EMPRESA_LIMPA"), QStringLiteral("Sessão de empresa encerrada"));
}

bool TSessaoEmpresa::CarregarEmpresasDisponiveis()
{
    try {
        QStringList lista;
        Query q(Conexao(), QStringLiteral("SELECT EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ FROM CONFIG_EMPRESAS ORDER BY RAZAO_SOCIAL"));
        q.open();
        int unica = 0;
        while (q.next()) {
            unica = q.value(QStringLiteral("EMPRESA")).toInt();
            lista << QStringLiteral("%1|%2|%3|%4")
                         .arg(QString::number(unica), q.value(QStringLiteral("RAZAO_SOCIAL")).toString(),
                              q.value(QStringLiteral("NOME_FANTASIA")).toString(), q.value(QStringLiteral("CNPJ")).toString());
        }
        FEmpresasDisponiveis = lista;
        if (lista.size() == 1 && !DefinirEmpresaAtiva(unica)) return false;
        logar(QStringLiteral("EMPRESAS"), QStringLiteral("EMPRESAS_CARREGADAS"),
              QStringLiteral("Total: %1 empresas disponíveis").arg(lista.size()));
        return true;
    } catch (const std::exception& e) {
        logar(QStringLiteral("EMPRESAS"), QStringLiteral("ERRO_CARREGAR_EMPRESAS"), zorv::messageOf(e), TNivelLog::nlError);
        TTratamentoErros::TratarErro(e, QStringLiteral("Erro ao carregar empresas disponíveis"));
        return false;
    }
}

QString TSessaoEmpresa::ObterResumoEmpresa() const
{
    if (!EmpresaSelecionada()) return QStringLiteral("Nenhuma empresa selecionada");
    return QStringLiteral("Empresa: %1 - CNPJ: %2").arg(FDadosEmpresa.RAZAO_SOCIAL, FDadosEmpresa.CNPJFormatado());
}

QString TSessaoEmpresa::ObterResumoTerminal() const
{
    if (!TerminalSelecionado()) return QStringLiteral("Nenhum terminal selecionado");
    return QStringLiteral("Terminal: %1 - IP: %2 - Tipo: %3").arg(FTerminalAtual.NOME, FTerminalAtual.IP, FTerminalAtual.TIPO_PDV);
}

TDadosTerminal TSessaoEmpresa::ObterTerminalPorNome(const QString& ANome) const
{
    for (const TDadosTerminal& t : FTerminaisDisponiveis)
        if (t.NOME.compare(ANome, Qt::CaseInsensitive) == 0) return t;
    return TDadosTerminal();
}

TDadosTerminal TSessaoEmpresa::ObterTerminalPorIP(const QString& AIP) const
{
    for (const TDadosTerminal& t : FTerminaisDisponiveis)
        if (t.IP.compare(AIP, Qt::CaseInsensitive) == 0) return t;
    return TDadosTerminal();
}

std::vector<TDadosTerminal> TSessaoEmpresa::ObterTerminaisCaixa() const
{
    std::vector<TDadosTerminal> out;
    for (const TDadosTerminal& t : FTerminaisDisponiveis)
        if (t.EhCaixa()) out.push_back(t);
    return out;
}

void CriarSessaoEmpresa()
{
    if (!SessaoEmpresa) SessaoEmpresa = new TSessaoEmpresa;
}

void LiberarSessaoEmpresa()
{
    delete SessaoEmpresa;
    SessaoEmpresa = nullptr;
}
