#pragma once
// The program's company session: the company the user works in, the terminal the program runs
// on (records of domain/TDadosEmpresa.h), the company's terminals and the list of companies.
//
// The login selects the company (DefinirEmpresaAtiva); TdmConexao::InicializarTerminal then
// registers this computer and selects its terminal. The program's instance is SessaoEmpresa
// (CriarSessaoEmpresa at start-up); an instance built with a connection works on that
// connection instead of dmConexao->DBConexao.
#include "domain/TContextoOperacao.h"
#include "domain/TDadosEmpresa.h"

#include <QStringList>

#include <vector>

namespace zorv::db {
class Connection;
} // namespace zorv::db

class TSessaoEmpresa {
public:
    explicit TSessaoEmpresa(zorv::db::Connection* AConexao = nullptr);
    ~TSessaoEmpresa();
    TSessaoEmpresa(const TSessaoEmpresa&) = delete;
    TSessaoEmpresa& operator=(const TSessaoEmpresa&) = delete;

    // Fills the company list ("EMPRESA|RAZAO_SOCIAL|NOME_FANTASIA|CNPJ", by name); with exactly
    // one company, selects it. A failure is logged and shown; the result is then false.
    bool CarregarEmpresasDisponiveis();

    // Loads the company row and its terminals. All or nothing: on any failure (no such
    // company, a missing column, a database error) the error is logged and shown, the session
    // keeps what it held before, and the result is false, so the login must refuse. When the
    // current terminal belongs to this company it is taken again from the reloaded list.
    bool DefinirEmpresaAtiva(int AEmpresaID);

    // Makes the listed terminal of that name (case ignored) current. Not found: the current
    // terminal is cleared, the error logged and shown, and the result is false.
    bool DefinirTerminalAtivo(const QString& ANomeTerminal);
    // The same without any message: throws when the name is not listed.
    void SelecionarTerminal(const QString& ANomeTerminal);

    // Reloads the terminal list of the current company; throws without one or on failure.
    void RecarregarTerminais();

    // Clears company, current terminal, terminal list and company list.
    void LimparSessao();

    bool EmpresaSelecionada() const { return FDadosEmpresa.EstaPreenchido(); }
    bool TerminalSelecionado() const { return FTerminalAtual.EstaPreenchido(); }
    QString ObterResumoEmpresa() const;
    QString ObterResumoTerminal() const;
    // The first listed terminal with that name / IP (case ignored); a cleared record when none.
    TDadosTerminal ObterTerminalPorNome(const QString& ANome) const;
    TDadosTerminal ObterTerminalPorIP(const QString& AIP) const;
    std::vector<TDadosTerminal> ObterTerminaisCaixa() const;

    const TCartaoPagamento& CartaoPagamento() const { return FCartaoPagamento; }
    TCartaoPagamento& CartaoPagamento() { return FCartaoPagamento; }
    // Filled by the point of sale from TInfFile::GetConfigBalanca().
    const TParametrosBalanca& ParametrosBalanca() const { return FParametrosBalanca; }
    TParametrosBalanca& ParametrosBalanca() { return FParametrosBalanca; }
    const TDadosEmpresa& DadosEmpresa() const { return FDadosEmpresa; }
    const TDadosTerminal& TerminalAtual() const { return FTerminalAtual; }
    const std::vector<TDadosTerminal>& TerminaisDisponiveis() const { return FTerminaisDisponiveis; }
    const QStringList& EmpresasDisponiveis() const { return FEmpresasDisponiveis; }

    // The company's row and terminals on the session's connection (domain/TDadosEmpresa.h),
    // each load logged.
    TDadosEmpresa CarregarDadosEmpresa(int AEmpresaID) const;
    std::vector<TDadosTerminal> CarregarTerminais(int AEmpresaID) const;

private:
    zorv::db::Connection& Conexao() const;

    zorv::db::Connection* FConexao;
    TParametrosBalanca FParametrosBalanca;
    TCartaoPagamento FCartaoPagamento;
    TDadosEmpresa FDadosEmpresa;
    TDadosTerminal FTerminalAtual;
    std::vector<TDadosTerminal> FTerminaisDisponiveis;
    QStringList FEmpresasDisponiveis;
};

// The program's company session; null before CriarSessaoEmpresa and after LiberarSessaoEmpresa.
extern TSessaoEmpresa* SessaoEmpresa;

void CriarSessaoEmpresa();
void LiberarSessaoEmpresa();

// The context the rules take (domain/TContextoOperacao.h) from the program's sessions: the
// session's company and terminal and the logged-in user (empty parts when a session is
// missing), their log lines going to the program's log.
TContextoOperacao ContextoDaSessao();
