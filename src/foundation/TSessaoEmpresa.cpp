/*
 * Holds the selected company, its terminal list and the current terminal in memory, and fills them
 * from the database. Loads go through Conexao, are logged, and reach the members only once they
 * have succeeded. The bool methods catch errors, log them and pass them to RelatarErroSessao,
 * while SelecionarTerminal and RecarregarTerminais let them go to the caller. A company has to be
 * active before a terminal can be found, because the lookups search only the list in memory.
 * ContextoDaSessao gathers this session and the user session into one record.
 */
#include "TSessaoEmpresa.h"

#include "TGerenciadorLog.h"
#include "TSessaoUsuario.h"
#include "TdmConexao.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

using zorv::db::Query;

TSessaoEmpresa* SessaoEmpresa = nullptr;

namespace {

const QString kModulo = QStringLiteral("SESSAO");

// Log lines may be written before anyone has logged in or after the user session is freed; they
// then carry user 0.
int usuarioLogado()
{
    return SessaoUsuario ? SessaoUsuario->UsuarioID() : 0;
}

void logar(const QString& tela, const QString& acao, const QString& texto, TNivelLog nivel = TNivelLog::nlInfo)
{
    TGerenciadorLog::LogarSistema(usuarioLogado(), kModulo, tela, acao, texto, nivel);
}

} // namespace

TSessaoEmpresa::TSessaoEmpresa(zorv::db::Connection* AConexao) : FConexao(AConexao) {}

TSessaoEmpresa::~TSessaoEmpresa() = default;

// A connection given to the constructor wins over the program's own. dmConexao is looked up at
// each call, so the session can be created before it exists; a load tried too early throws.
zorv::db::Connection& TSessaoEmpresa::Conexao() const
{
    if (FConexao) return *FConexao;
    if (!dmConexao) throw zorv::InvalidOperation(QStringLiteral("Não há conexão com o banco de dados."));
    return dmConexao->DBConexao;
}

TDadosEmpresa TSessaoEmpresa::CarregarDadosEmpresa(int AEmpresaID) const
{
    // The leading :: is needed: inside the class the plain name means this method, which hides the
    // free function that takes a connection.
    const TDadosEmpresa d = ::CarregarDadosEmpresa(Conexao(), AEmpresaID);
    // Passing both texts to one arg call replaces them in a single pass, so a "%1" inside the
    // company name stays as it is.
    logar(QStringLiteral("EMPRESA"), QStringLiteral("EMPRESA_CARREGADA"),
          QStringLiteral("Empresa: %1 - %2").arg(QString::number(d.EMPRESA), d.RAZAO_SOCIAL));
    return d;
}

std::vector<TDadosTerminal> TSessaoEmpresa::CarregarTerminais(int AEmpresaID) const
{
    std::vector<TDadosTerminal> lista = ::CarregarTerminais(Conexao(), AEmpresaID);
    logar(QStringLiteral("TERMINAIS"), QStringLiteral("TERMINAIS_CARREGADOS"),
          QStringLiteral("Total: %1 terminais carregados para empresa %2")
              .arg(QString::number(lista.size()), QString::number(AEmpresaID)));
    return lista;
}

bool TSessaoEmpresa::DefinirEmpresaAtiva(int AEmpresaID)
{
    try {
        // Both loads go into locals first. If the second throws, the company already read is
        // dropped with it and the members still hold the previous company and list together.
        TDadosEmpresa empresa = CarregarDadosEmpresa(AEmpresaID);
        std::vector<TDadosTerminal> terminais = CarregarTerminais(AEmpresaID);
        FDadosEmpresa = std::move(empresa);
        FTerminaisDisponiveis = std::move(terminais);
        // The current terminal stays selected across a reload, refreshed from the new list.
        if (FTerminalAtual.EstaPreenchido() && FTerminalAtual.EMPRESA == FDadosEmpresa.EMPRESA) {
            // The lookup runs on the list just moved in, so changed terminal data is picked up.
            // When the name is no longer listed it gives a cleared record, which must not replace
            // the current one.
            const TDadosTerminal t = ObterTerminalPorNome(FTerminalAtual.NOME);
            if (t.EstaPreenchido()) FTerminalAtual = t;
        }
        logar(QStringLiteral("EMPRESA"), QStringLiteral("EMPRESA_ATIVA_DEFINIDA"),
              QStringLiteral("Empresa: %1 (%2)").arg(QString::number(FDadosEmpresa.EMPRESA), FDadosEmpresa.RAZAO_SOCIAL));
        return true;
    } catch (const std::exception& e) {
        logar(QStringLiteral("EMPRESA"), QStringLiteral("ERRO_DEFINIR_EMPRESA"), zorv::messageOf(e), TNivelLog::nlError);
        RelatarErroSessao(e, QStringLiteral("Erro ao definir empresa ativa"));
        return false;
    }
}

void TSessaoEmpresa::SelecionarTerminal(const QString& ANomeTerminal)
{
    // Clearing before the search means that the throw at the end leaves no terminal selected,
    // rather than the previous one.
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
        // SelecionarTerminal has already cleared the terminal when the name is not found. This
        // also covers an exception raised after the match was assigned, so a false result goes
        // with no terminal selected.
        FTerminalAtual.Limpar();
        logar(QStringLiteral("TERMINAL"), QStringLiteral("ERRO_DEFINIR_TERMINAL"), zorv::messageOf(e), TNivelLog::nlError);
        RelatarErroSessao(e, QStringLiteral("Erro ao definir terminal ativo"));
        return false;
    }
}

void TSessaoEmpresa::RecarregarTerminais()
{
    if (!EmpresaSelecionada())
        throw zorv::Exception(QStringLiteral("Não é possível recarregar terminais sem empresa selecionada"));
    // If the load throws, the assignment does not happen and the old list stays. FTerminalAtual is
    // not refreshed here; it keeps the data it was selected with.
    FTerminaisDisponiveis = CarregarTerminais(FDadosEmpresa.EMPRESA);
    logar(QStringLiteral("TERMINAIS"), QStringLiteral("TERMINAIS_RECARREGADOS"),
          QStringLiteral("Lista de terminais recarregada para empresa %1. Total: %2 terminais")
              .arg(QString::number(FDadosEmpresa.EMPRESA), QString::number(FTerminaisDisponiveis.size())));
}

// The card and scale parameters are not part of what is cleared; they keep their values for the
// next company.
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
        Query q(Conexao(),
                QStringLiteral("SELECT EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ FROM CONFIG_EMPRESAS ORDER BY RAZAO_SOCIAL"));
        q.open();
        // After the loop this holds the code of the last row read, so it identifies the company
        // only when the list has exactly one entry.
        int unica = 0;
        while (q.next()) {
            unica = q.value(QStringLiteral("EMPRESA")).toInt();
            lista << QStringLiteral("%1|%2|%3|%4")
                         .arg(QString::number(unica), q.value(QStringLiteral("RAZAO_SOCIAL")).toString(),
                              q.value(QStringLiteral("NOME_FANTASIA")).toString(), q.value(QStringLiteral("CNPJ")).toString());
        }
        // The list is stored before the automatic selection, so it stays available even when
        // selecting the single company fails.
        FEmpresasDisponiveis = lista;
        // DefinirEmpresaAtiva has already logged and reported its own failure, so this returns
        // without a second message. With zero or several companies nothing is selected and the
        // result is still true.
        if (lista.size() == 1 && !DefinirEmpresaAtiva(unica)) return false;
        logar(QStringLiteral("EMPRESAS"), QStringLiteral("EMPRESAS_CARREGADAS"),
              QStringLiteral("Total: %1 empresas disponíveis").arg(lista.size()));
        return true;
    } catch (const std::exception& e) {
        logar(QStringLiteral("EMPRESAS"), QStringLiteral("ERRO_CARREGAR_EMPRESAS"), zorv::messageOf(e), TNivelLog::nlError);
        RelatarErroSessao(e, QStringLiteral("Erro ao carregar empresas disponíveis"));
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
    return QStringLiteral("Terminal: %1 - IP: %2 - Tipo: %3")
        .arg(FTerminalAtual.NOME, FTerminalAtual.IP, FTerminalAtual.TIPO_PDV);
}

// Returns the record by value, so the caller's result outlives a reload of the list.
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
    // Keeps the order of the loaded list; the result is empty when no terminal passes EhCaixa.
    std::vector<TDadosTerminal> out;
    for (const TDadosTerminal& t : FTerminaisDisponiveis)
        if (t.EhCaixa()) out.push_back(t);
    return out;
}

// A second call keeps the existing session and what it holds.
void CriarSessaoEmpresa()
{
    if (!SessaoEmpresa) SessaoEmpresa = new TSessaoEmpresa;
}

void LiberarSessaoEmpresa()
{
    delete SessaoEmpresa;
    // Setting the pointer to null lets usuarioLogado-style null checks elsewhere work and allows
    // CriarSessaoEmpresa to build a new session later.
    SessaoEmpresa = nullptr;
}

TContextoOperacao ContextoDaSessao()
{
    TContextoOperacao c;
    if (SessaoEmpresa) {
        c.Empresa = SessaoEmpresa->DadosEmpresa();
        c.DadosTerminal = SessaoEmpresa->TerminalAtual();
        // The name is taken from the record filled just above, so the two terminal fields of the
        // context agree.
        c.Terminal = c.DadosTerminal.NOME;
    }
    if (SessaoUsuario) {
        c.Usuario = SessaoUsuario->UsuarioID();
        c.NomeUsuario = SessaoUsuario->NomeUsuario();
    }
    // Set outside both checks, so the rules can log even when neither session exists.
    c.Log = TGerenciadorLog::Registrador();
    return c;
}
