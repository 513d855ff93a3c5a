/*
 * Reads and changes the rights of one user in one company, and decides who may write or delete
 * whose account. A change of rights is a lambda handed to Alterar, which locks both users, checks
 * who they are and what they hold, runs the lambda, then reads the edited user's rights again and
 * throws before the commit if they exceed the operator's. GravarUsuario and ExcluirUsuario wrap a
 * caller's write in a similar way and also demand that an active administrator remains. The
 * comparisons rest on Direitos, whose sorted and merged list achar searches and cobre compares by
 * end date.
 */
#include "TPermissoesUsuario.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <QStringList>

#include <algorithm>
#include <tuple>
#include <utility>

using zorv::db::Query;
using zorv::db::TransactionGuard;

namespace {

// The position is the number of the right less one, so right 1 is the first entry and right 9 the
// last. Direitos, coluna, Arvore and the names in NomeDireito all count on this order; moving an
// entry would shift rights without any error.
const char* const kColunas[9] = {"PERMISSAO_VISUALIZAR", "PERMISSAO_INCLUIR",  "PERMISSAO_EDITAR",
                                 "PERMISSAO_EXCLUIR",    "PERMISSAO_IMPRIMIR", "PERMISSAO_EXPORTAR",
                                 "PERMISSAO_APROVAR",    "PERMISSAO_CANCELAR", "PERMISSAO_ESPECIAL"};

// The user's rows in force, as the login counts them.
const QString kEmVigor = QStringLiteral("STATUS_PERMISSAO = 'ATIVA' AND (DATA_FIM IS NULL OR DATA_FIM >= CURRENT_DATE)");

// One of the four rights the register writes.
QString coluna(int direito)
{
    // The column name is pasted into SQL text, where a bound parameter cannot stand, so the number
    // is checked here. Right 5 throws although kColunas has an entry for it, because only the
    // first four are written one by one.
    if (direito < 1 || direito > 4) throw zorv::ArgumentError(QStringLiteral("Permissão inválida: %1").arg(direito));
    return QString::fromLatin1(kColunas[direito - 1]);
}

// Blanks and control characters off both ends, as the session compares window names.
QString aparar(const QString& s)
{
    // The range kept is [a, b). The second loop stops at a, so a text of blanks alone ends with a
    // == b and gives an empty string. For " FRM" followed by a tab, a = 1 and b = 4, which leaves
    // "FRM".
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= 0x20) ++a;
    while (b > a && s.at(b - 1).unicode() <= 0x20) --b;
    return s.mid(a, b - a);
}

// The right of ADireitos (sorted) that is ADireito's (same company, window and right), or null.
template <class D>
const D* achar(const std::vector<D>& ADireitos, const D& ADireito)
{
    // The binary search finds entries only in a list ordered by operator<, as Direitos returns it.
    // It lands on the first entry not less than the key, hence the test for equality. The pointer
    // returned points into the vector and lasts only while that is unchanged.
    const auto p = std::lower_bound(ADireitos.begin(), ADireitos.end(), ADireito);
    return p != ADireitos.end() && *p == ADireito ? &*p : nullptr;
}

// The operator's right lasts at least as long as AAlvo (none: no end).
bool cobre(const std::optional<QDate>& AOperador, const std::optional<QDate>& AAlvo)
{
    // An operator without an end covers everything, and a target without an end is covered only by
    // such an operator. Equal dates count as covered: 31/03 covers 31/03 but not 01/04.
    return !AOperador || (AAlvo && *AOperador >= *AAlvo);
}

// "sem data de fim" / "até 05/03/2026".
QString vigencia(const std::optional<QDate>& AFim)
{
    return AFim ? QStringLiteral("até %1").arg(AFim->toString(QStringLiteral("dd/MM/yyyy"))) : QStringLiteral("sem data de fim");
}

// existe stays false, with both texts empty, for a code of zero or less and for a code without a
// row; test it before relying on nivel.
struct DadosUsuario {
    bool existe = false;
    QString nome;
    QString nivel; // as TAdministradores::NivelNormal gives it
};

DadosUsuario lerUsuario(zorv::db::Connection& c, int usuario)
{
    DadosUsuario d;
    if (usuario <= 0) return d;
    Query q(c, QStringLiteral("SELECT NOME, NIVEL FROM CAD_USUARIO WHERE CODIGO = :C"));
    q.bind(QStringLiteral("C"), usuario).open();
    if (!q.next()) return d;
    d.existe = true;
    d.nome = q.value(0).toString().trimmed();
    d.nivel = TAdministradores::NivelNormal(q.value(1).toString());
    return d;
}

// Compare it only with a level that went through NivelNormal, never with the raw column.
const QString kNivelAdministrador = QStringLiteral("ADMIN");

[[noreturn]] void recusarAdministrador(const QString& nome)
{
    throw EUsuarioRecusado(
        QStringLiteral("O usuário \"%1\" é administrador: somente um administrador altera seus dados, sua senha, seu nível, "
                       "sua situação e suas permissões. Nada foi alterado.")
            .arg(nome));
}

// An administrator's rights are his level's: rows change none of them.
[[noreturn]] void recusarDireitosDoNivel(const QString& nome)
{
    throw EUsuarioRecusado(QStringLiteral("O usuário \"%1\" é administrador: possui todas as permissões pelo seu nível, e "
                                          "nenhuma lhe é concedida ou removida aqui. Para restringir suas permissões, altere "
                                          "o nível dele para Usuário. Nada foi alterado.")
                               .arg(nome));
}

} // namespace

// Titulo and Fim stay out of the order, so after a sort the entries for the same right stand side
// by side whatever their ends, which the merge in Direitos needs.
bool TPermissoesUsuario::TDireito::operator<(const TDireito& o) const
{
    return std::tie(Empresa, Formulario, Direito) < std::tie(o.Empresa, o.Formulario, o.Direito);
}

// Must compare the same three fields as operator<. With Fim included, Direitos would no longer
// merge rows and achar would miss rights held until another date.
bool TPermissoesUsuario::TDireito::operator==(const TDireito& o) const
{
    return Empresa == o.Empresa && Formulario == o.Formulario && Direito == o.Direito;
}

// Keeps a reference, so the connection must outlive this object. Nothing is read or checked here:
// a user of zero is accepted and refused only when a change is tried.
TPermissoesUsuario::TPermissoesUsuario(zorv::db::Connection& AConexao, int AUsuario, int AEmpresa, int AOperador)
    : FConexao(AConexao), FUsuario(AUsuario), FEmpresa(AEmpresa), FOperador(AOperador)
{}

bool TPermissoesUsuario::EhAdministrador(zorv::db::Connection& AConexao, int AUsuario)
{
    if (AUsuario <= 0) return false;
    // User 1 is answered without reading the table, so neither a missing row nor another NIVEL
    // takes the status away.
    if (AUsuario == 1) return true;
    const DadosUsuario d = lerUsuario(AConexao, AUsuario);
    return d.existe && TAdministradores::EhAdministrador(AUsuario, d.nivel);
}

void TPermissoesUsuario::TravarUsuarios(zorv::db::Connection& AConexao, int AOperador, int AUsuario)
{
    std::vector<int> codigos;
    for (int c : {AOperador, AUsuario})
        if (c > 0) codigos.push_back(c);
    // Both users are locked in ascending order so that two terminals cannot each hold the row the
    // other waits for: operator 7 editing 3 and operator 3 editing 7 both take 3 first, then 7. An
    // operator who edits himself is locked once, and codes of zero or less are skipped above.
    std::sort(codigos.begin(), codigos.end());
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());
    for (int codigo : codigos)
        zorv::db::lockRow(AConexao, QStringLiteral("SELECT CODIGO FROM CAD_USUARIO WHERE CODIGO = :C WITH LOCK"),
                          {{QStringLiteral("C"), codigo}});
}

// Turns each row in force into one entry for each "SIM" it holds, up to nine, then sorts and
// merges them. Neither the company nor the status of the window is filtered, because the checks
// compare accounts as a whole.
std::vector<TPermissoesUsuario::TDireito> TPermissoesUsuario::Direitos(zorv::db::Connection& AConexao, int AUsuario)
{
    std::vector<TDireito> r;
    QString colunas;
    for (const char* c : kColunas) colunas += QStringLiteral(", P.") + QLatin1String(c);
    Query q(AConexao, QStringLiteral("SELECT P.IDEMPRESA, F.NOME_FORMULARIO, F.TITULO_FORMULARIO, P.DATA_FIM%1 "
                                     "FROM PERMISSAO_USUARIO P INNER JOIN FORMULARIO F ON F.IDFORMULARIO = P.IDFORMULARIO "
                                     "WHERE P.IDUSUARIO = :U AND P.%2")
                          .arg(colunas, kEmVigor));
    q.bind(QStringLiteral("U"), AUsuario).open();
    while (q.next()) {
        // The name is the key of the window from here on; NomeFormulario must shape it the same
        // way or lookups would fail.
        const QString nome = aparar(q.value(1).toString()).toUpper();
        const QString titulo = q.value(2).toString().trimmed();
        std::optional<QDate> fim;
        if (!q.value(3).isNull()) fim = q.value(3).toDate();
        for (int d = 1; d <= 9; ++d) {
            // Columns 0 to 3 are the company, name, title and end, so right 1 is column 4 and
            // right 9 is column 12. A null counts as not held.
            const zorv::db::Value& v = q.value(3 + d);
            if (!v.isNull() && v.toString() == u"SIM") r.push_back({q.value(0).toInt(), nome, d, titulo, fim});
        }
    }
    std::sort(r.begin(), r.end());
    // Several rows add up: the right lasts as long as the longest of them.
    std::vector<TDireito> unidos;
    for (const TDireito& d : r) {
        if (!unidos.empty() && unidos.back() == d) {
            std::optional<QDate>& fim = unidos.back().Fim;
            // Ends of 10/03, 31/03 and none for one right become 31/03 and then none. Once the end
            // is none the first test fails, so no later date can shorten it again. Changing it in
            // place is harmless to the order, which ignores Fim.
            if (fim && (!d.Fim || *d.Fim > *fim)) fim = d.Fim;
            continue;
        }
        unidos.push_back(d);
    }
    return unidos;
}

void TPermissoesUsuario::VerificarSuperior(zorv::db::Connection& AConexao, int AOperador, int AUsuario)
{
    // A new user has no rights to compare, and an operator always passes for his own account; what
    // he gives himself is judged in Alterar after the write.
    if (AUsuario <= 0 || AUsuario == AOperador) return;
    const std::vector<TDireito> possui = Direitos(AConexao, AOperador);
    // Stops at the first right that is not covered, in the order of company, window and number, so
    // the message names one right even when several are missing.
    for (const TDireito& d : Direitos(AConexao, AUsuario)) {
        const TDireito* p = achar(possui, d);
        if (p && cobre(p->Fim, d.Fim)) continue;
        const QString nome = lerUsuario(AConexao, AUsuario).nome;
        if (!p)
            throw EUsuarioRecusado(
                QStringLiteral("O usuário \"%1\" possui a permissão \"%2\" do formulário \"%3\" na empresa %4, que você não "
                               "possui: somente quem possui todas as permissões de um usuário altera ou exclui a conta dele "
                               "(dados, senha, situação e permissões). Nada foi alterado.")
                    .arg(nome, NomeDireito(d.Direito), d.Titulo)
                    .arg(d.Empresa));
        // Here the operator holds the right but not for long enough. As cobre accepts an operator
        // without an end, p->Fim surely holds a date.
        throw EUsuarioRecusado(
            QStringLiteral("O usuário \"%1\" possui a permissão \"%2\" do formulário \"%3\" na empresa %4 %5, e a sua termina "
                           "%6: somente quem possui todas as permissões de um usuário, por tanto tempo quanto ele, altera ou "
                           "exclui a conta dele (dados, senha, situação e permissões). Nada foi alterado.")
                .arg(nome, NomeDireito(d.Direito), d.Titulo)
                .arg(d.Empresa)
                .arg(vigencia(d.Fim), QStringLiteral("em ") + p->Fim->toString(QStringLiteral("dd/MM/yyyy"))));
    }
}

void TPermissoesUsuario::VerificarGravacaoUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario,
                                                  const QString& ANivel)
{
    if (EhAdministrador(AConexao, AOperador)) return;
    const DadosUsuario atual = lerUsuario(AConexao, AUsuario);
    // User 1 is tested by his code because his row may be absent or carry another level. This
    // comes before the checks of the new level, so that the message speaks of the protected
    // account.
    if (AUsuario == 1 || (atual.existe && atual.nivel == kNivelAdministrador)) recusarAdministrador(atual.nome);
    // Both levels compared below went through NivelNormal, so a text that merely normalises to the
    // stored level is not taken for a change.
    const QString nivel = TAdministradores::NivelNormal(ANivel);
    if (nivel == kNivelAdministrador)
        throw EUsuarioRecusado(QStringLiteral("Somente um administrador define o nível Administrador de um usuário."));
    // A new user has no level to compare with; for him the refusal of the administrator level
    // above is the only limit on it.
    if (atual.existe && nivel != atual.nivel)
        throw EUsuarioRecusado(QStringLiteral("Somente um administrador altera o nível de um usuário."));
    if (atual.existe) VerificarSuperior(AConexao, AOperador, AUsuario);
}

void TPermissoesUsuario::GravarUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario, const QString& ANivel,
                                       const std::function<void()>& AGravacao)
{
    TransactionGuard t(AConexao);
    // Built after the transaction starts, because the rows it locks must stay locked until the
    // commit.
    const TAdministradores administradores(AConexao, {AOperador, AUsuario});
    // Read before AGravacao runs: ExigirUmAtivo needs the administrators that were active before
    // the write to judge what it took away.
    const std::vector<TAdministradores::TAdministrador> antes = administradores.Ativos();
    VerificarGravacaoUsuario(AConexao, AOperador, AUsuario, ANivel);
    // The callback has to write through AConexao and leave the commit to this method; a write made
    // elsewhere would survive a refusal by the next line.
    AGravacao();
    administradores.ExigirUmAtivo(antes);
    t.commit();
}

void TPermissoesUsuario::VerificarExclusaoUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario)
{
    if (EhAdministrador(AConexao, AOperador)) return;
    // Tested apart from VerificarSuperior, which compares rows: an administrator's rights come
    // from his level, so he may have no rows and would pass that comparison.
    if (EhAdministrador(AConexao, AUsuario))
        throw EUsuarioRecusado(QStringLiteral("O usuário \"%1\" é administrador: somente um administrador o exclui.")
                                   .arg(lerUsuario(AConexao, AUsuario).nome));
    VerificarSuperior(AConexao, AOperador, AUsuario);
}

void TPermissoesUsuario::ExcluirUsuario(zorv::db::Connection& AConexao, int AOperador, int AUsuario,
                                        const std::function<void()>& AExclusao)
{
    TransactionGuard t(AConexao);
    const TAdministradores administradores(AConexao, {AOperador, AUsuario});
    const std::vector<TAdministradores::TAdministrador> antes = administradores.Ativos();
    // Has to run before AExclusao, since the row and rights it reads are gone afterwards.
    VerificarExclusaoUsuario(AConexao, AOperador, AUsuario);
    AExclusao();
    // Applies to administrators as well, whom the check above lets through at once; a throw here
    // leaves the deletion uncommitted.
    administradores.ExigirUmAtivo(antes);
    t.commit();
}

template <class F>
void TPermissoesUsuario::Alterar(F&& AAlteracao)
{
    ExigirUsuario();
    TransactionGuard t(FConexao);
    // The locks come before any reading, so the levels and rights read below cannot be changed
    // meanwhile by another posting that takes the same locks.
    TravarUsuarios(FConexao, FOperador, FUsuario);
    TLimites limites;
    limites.Administrador = EhAdministrador(FConexao, FOperador);
    // An edited administrator is refused whoever the operator is; only the message differs. To
    // another administrator it explains that rows do not affect rights held by level.
    if (EhAdministrador(FConexao, FUsuario)) {
        const QString nome = lerUsuario(FConexao, FUsuario).nome;
        if (!limites.Administrador) recusarAdministrador(nome);
        recusarDireitosDoNivel(nome);
    }
    // An administrator has no limits, so his change is committed without comparing the rights
    // before and after.
    if (limites.Administrador) {
        AAlteracao(limites);
        t.commit();
        return;
    }
    VerificarSuperior(FConexao, FOperador, FUsuario);
    // Both read before anything is written: what the operator holds, and until when, in each
    // company, and the rights the edited user has in force. An operator who edits himself is
    // judged by what he held before the change, never by what the change gave him.
    limites.Possui = Direitos(FConexao, FOperador);
    const std::vector<TDireito> antes = Direitos(FConexao, FUsuario);
    // Passed as const because limites.Possui is still the yardstick for the check after the
    // change.
    AAlteracao(std::as_const(limites));
    const std::vector<TDireito>& possui = limites.Possui;
    // The result is read back from the table instead of trusting what the lambda meant to write,
    // so a wide update is judged by its effect. If the operator holds Editar until 31/03 and the
    // change turns it on in a row without an end, the whole change is refused. A removal adds no
    // right and so passes.
    for (const TDireito& n : Direitos(FConexao, FUsuario)) {
        if (const TDireito* a = achar(antes, n); a && cobre(a->Fim, n.Fim)) continue; // held before, as long
        const TDireito* p = achar(possui, n);
        if (p && cobre(p->Fim, n.Fim)) continue;
        if (!p)
            throw EUsuarioRecusado(QStringLiteral("Você não pode conceder a permissão \"%1\" do formulário \"%2\": somente "
                                                  "um administrador concede uma permissão que não possui. Nada foi alterado.")
                                       .arg(NomeDireito(n.Direito), n.Titulo));
        // As in VerificarSuperior, an operator's right that falls short has an end, so p->Fim
        // holds a date.
        throw EUsuarioRecusado(
            QStringLiteral("Você não pode conceder a permissão \"%1\" do formulário \"%2\" %3: a sua termina "
                           "em %4, e somente um administrador concede uma permissão por mais tempo do que a "
                           "possui. Nada foi alterado.")
                .arg(NomeDireito(n.Direito), n.Titulo, vigencia(n.Fim), p->Fim->toString(QStringLiteral("dd/MM/yyyy"))));
    }
    t.commit();
}

QString TPermissoesUsuario::NomeFormulario(int AIdFormulario) const
{
    return aparar(FConexao
                      .scalar(QStringLiteral("SELECT NOME_FORMULARIO FROM FORMULARIO WHERE IDFORMULARIO = :F"),
                              {{QStringLiteral("F"), AIdFormulario}})
                      .toString())
        .toUpper();
}

std::optional<QDate> TPermissoesUsuario::Fim(const TLimites& ALimites, const QString& AFormulario, int ADireito) const
{
    if (ALimites.Administrador) return std::nullopt;
    // Title and end are left empty because achar compares only company, window and number.
    const TDireito chave{FEmpresa, AFormulario, ADireito, {}, {}};
    const TDireito* p = achar(ALimites.Possui, chave);
    // No end can mean that the operator holds the right without one or does not hold it at all.
    // The second case is told apart only by the check Alterar makes after the write, so this
    // result must not be used outside it.
    return p ? p->Fim : std::nullopt;
}

// A row has a single DATA_FIM, so the rights are grouped by the operator's end for each. If he
// holds 1 and 2 without an end and 3 and 4 until 31/03, two rows are written: SIM, SIM, NAO, NAO
// with a null end, and NAO, NAO, SIM, SIM ending 31/03.
void TPermissoesUsuario::InserirLinhas(const TLimites& ALimites, int AIdFormulario, const std::vector<int>& ADireitos)
{
    const QString nome = NomeFormulario(AIdFormulario);
    std::vector<std::pair<std::optional<QDate>, std::array<bool, 4>>> linhas;
    for (int d : ADireitos) {
        // Called only for its range check, which must throw before d - 1 is used as an index
        // below.
        coluna(d);
        const std::optional<QDate> fim = Fim(ALimites, nome, d);
        auto l = std::find_if(linhas.begin(), linhas.end(), [&](const auto& x) { return x.first == fim; });
        // The iterator is taken from insert because growing the vector invalidates the old one.
        // The new group starts with its four rights false.
        if (l == linhas.end()) l = linhas.insert(linhas.end(), {fim, {}});
        l->second[size_t(d - 1)] = true;
    }
    for (const auto& [fim, direitos] : linhas) {
        QStringList valores;
        for (bool sim : direitos) valores << (sim ? QStringLiteral("'SIM'") : QStringLiteral("'NAO'"));
        // STATUS_PERMISSAO and the rights 5 to 9 are not in the list, so their values are left to
        // the table.
        FConexao.execute(
            QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                           "PERMISSAO_INCLUIR, PERMISSAO_EDITAR, PERMISSAO_EXCLUIR, DATA_FIM) VALUES (:U, :E, :F, %1, :FIM)")
                .arg(valores.join(QStringLiteral(", "))),
            {{QStringLiteral("U"), FUsuario},
             {QStringLiteral("E"), FEmpresa},
             {QStringLiteral("F"), AIdFormulario},
             {QStringLiteral("FIM"), fim ? zorv::db::Value(*fim) : zorv::db::Value()}});
    }
}

QString TPermissoesUsuario::NomeDireito(int ADireito)
{
    // Runs parallel to kColunas. Unlike coluna it takes 5 to 9 too, since the messages may name
    // any of the nine rights, and it gives an empty text instead of throwing.
    static const char* const nomes[9] = {"Visualizar", "Incluir", "Editar",   "Excluir", "Imprimir",
                                         "Exportar",   "Aprovar", "Cancelar", "Especial"};
    return ADireito >= 1 && ADireito <= 9 ? QString::fromLatin1(nomes[ADireito - 1]) : QString();
}

void TPermissoesUsuario::ExigirUsuario() const
{
    if (FUsuario <= 0) throw zorv::Exception(QStringLiteral("Selecione um usuário primeiro!"));
}

void TPermissoesUsuario::ExigirEmUso(int AIdFormulario) const
{
    Query q(FConexao, QStringLiteral("SELECT TITULO_FORMULARIO, STATUS_FORMULARIO FROM FORMULARIO WHERE IDFORMULARIO = :F"));
    q.bind(QStringLiteral("F"), AIdFormulario).open();
    if (q.next() && q.value(1).toString() == u"ATIVO") return;
    // A window found with another status is named by its title; when there is no row, its number
    // stands in the message.
    throw EUsuarioRecusado(QStringLiteral("O formulário \"%1\" não está em uso: nenhuma permissão dele vale. Nada foi alterado.")
                               .arg(q.hasRow() ? q.value(0).toString().trimmed() : QString::number(AIdFormulario)));
}

std::vector<TPermissoesUsuario::TCategoria> TPermissoesUsuario::Arvore() const
{
    std::vector<TCategoria> arvore;
    const bool administrador = EhAdministrador(FConexao, FUsuario);
    QString direitos;
    const char* const campos[4] = {"V", "I", "E", "X"};
    for (int d = 0; d < 4; ++d)
        direitos +=
            QStringLiteral(", MAX(IIF(P.%1 = 'SIM', 1, 0)) AS %2").arg(QLatin1String(kColunas[d]), QLatin1String(campos[d]));
    // The conditions on the user's rows belong to the ON clause: in the WHERE they would drop
    // every window for which he has no row. MAX unites several rows, so one "SIM" and one "NAO"
    // give 1, and a window without a row gives 0.
    Query q(FConexao, QStringLiteral("SELECT F.CATEGORIA, F.IDFORMULARIO, F.TITULO_FORMULARIO%1 "
                                     "FROM FORMULARIO F LEFT JOIN PERMISSAO_USUARIO P ON P.IDFORMULARIO = F.IDFORMULARIO "
                                     "AND P.IDUSUARIO = :IDUSUARIO AND P.IDEMPRESA = :IDEMPRESA AND P.%2 "
                                     "WHERE F.STATUS_FORMULARIO = 'ATIVO' "
                                     "GROUP BY F.CATEGORIA, F.IDFORMULARIO, F.TITULO_FORMULARIO "
                                     "ORDER BY F.CATEGORIA, F.TITULO_FORMULARIO, F.IDFORMULARIO")
                          .arg(direitos, kEmVigor));
    // For nobody the query still runs, with -1 as the user, so that the windows are listed without
    // a tick.
    q.bind(QStringLiteral("IDUSUARIO"), FUsuario > 0 ? FUsuario : -1).bind(QStringLiteral("IDEMPRESA"), FEmpresa).open();
    while (q.next()) {
        const QString categoria = q.value(QStringLiteral("CATEGORIA")).toString();
        // A new category starts when the text differs from the last one, which works only because
        // the query sorts by CATEGORIA first.
        if (arvore.empty() || arvore.back().CATEGORIA != categoria) arvore.push_back({categoria, {}});
        TFormulario f;
        f.IDFORMULARIO = q.value(QStringLiteral("IDFORMULARIO")).toInt();
        f.TITULO_FORMULARIO = q.value(QStringLiteral("TITULO_FORMULARIO")).toString();
        for (int i = 0; i < 4; ++i) f.Direitos[size_t(i)] = administrador || q.value(QString::fromLatin1(campos[i])).toInt() == 1;
        arvore.back().Formularios.push_back(std::move(f));
    }
    return arvore;
}

bool TPermissoesUsuario::Concedido(int AIdFormulario, int ADireito) const
{
    // Resolved before the user is looked at, so a number outside 1 to 4 throws even when nobody is
    // selected.
    const QString campo = coluna(ADireito);
    if (FUsuario <= 0) return false;
    if (EhAdministrador(FConexao, FUsuario)) return true;
    return FConexao
               .scalar(QStringLiteral("SELECT COUNT(*) FROM PERMISSAO_USUARIO P INNER JOIN FORMULARIO F ON F.IDFORMULARIO = "
                                      "P.IDFORMULARIO AND F.STATUS_FORMULARIO = 'ATIVO' WHERE P.IDUSUARIO = :U AND "
                                      "P.IDEMPRESA = :E AND P.IDFORMULARIO = :F AND P.%1 = 'SIM' AND P.")
                               .arg(campo)
                           + kEmVigor,
                       {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}})
               .toInt()
           > 0;
}

// Asks only whether a row exists: one with "NAO" for all rights counts, and the status of the
// window is not looked at.
bool TPermissoesUsuario::TemLinha(int AIdFormulario) const
{
    if (FUsuario <= 0) return false;
    return FConexao
               .scalar(QStringLiteral("SELECT COUNT(*) FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :U AND IDEMPRESA = :E "
                                      "AND IDFORMULARIO = :F AND ")
                           + kEmVigor,
                       {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}})
               .toInt()
           > 0;
}

bool TPermissoesUsuario::DefinirDireito(int AIdFormulario, int ADireito, bool AConceder)
{
    ExigirUsuario();
    const QString campo = coluna(ADireito);
    ExigirEmUso(AIdFormulario);
    const zorv::db::Params chave{
        {QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}};
    const QString linhasEmVigor = QStringLiteral("IDUSUARIO = :U AND IDEMPRESA = :E AND IDFORMULARIO = :F AND ") + kEmVigor;
    Alterar([&](const TLimites& limites) {
        if (!AConceder) {
            // Every row in force says "NAO": the session unites the rows, so one left "SIM" would still grant.
            FConexao.execute(QStringLiteral("UPDATE PERMISSAO_USUARIO SET %1 = 'NAO' WHERE %1 = 'SIM' AND ").arg(campo)
                                 + linhasEmVigor,
                             chave);
            return;
        }
        // A right already in force is left alone, even if the operator could give it a later end.
        // The return leaves only the lambda; Alterar still makes its check and commits.
        if (FConexao
                .scalar(QStringLiteral("SELECT COUNT(*) FROM PERMISSAO_USUARIO WHERE %1 = 'SIM' AND ").arg(campo) + linhasEmVigor,
                        chave)
                .toInt()
            > 0)
            return;
        // The first row in force that ends no later than the operator's right takes it (its other
        // rights keep their end); without one, a row of its own ends when his right does.
        const std::optional<QDate> fim = Fim(limites, NomeFormulario(AIdFormulario), ADireito);
        zorv::db::Params p = chave;
        QString cabe;
        if (fim) {
            // Turning on a right in a row that outlasts the operator's would be refused
            // afterwards, so such rows are passed over. With his end at 31/03, row 2 ending 30/06
            // is skipped and row 4 ending 15/03 is taken, so the right lasts until 15/03. When he
            // has no end, the lowest number among all rows in force wins.
            cabe = QStringLiteral(" AND DATA_FIM IS NOT NULL AND DATA_FIM <= :FIM");
            p.push_back({QStringLiteral("FIM"), *fim});
        }
        const int id =
            FConexao
                .scalar(QStringLiteral("SELECT MIN(IDPERMISSAO_USUARIO) FROM PERMISSAO_USUARIO WHERE ") + linhasEmVigor + cabe, p)
                .toInt();
        // MIN over no rows is null, not a key; only a positive number means that a row was found.
        if (id > 0) {
            FConexao.execute(QStringLiteral("UPDATE PERMISSAO_USUARIO SET %1 = 'SIM' WHERE IDPERMISSAO_USUARIO = :ID").arg(campo),
                             {{QStringLiteral("ID"), id}});
            return;
        }
        InserirLinhas(limites, AIdFormulario, {ADireito});
    });
    // Tells the state after the commit, not success: a removal that worked returns false.
    return Concedido(AIdFormulario, ADireito);
}

bool TPermissoesUsuario::AlternarDireito(int AIdFormulario, int ADireito)
{
    // For an administrator Concedido is true, so this asks for a removal, which Alterar refuses.
    return DefinirDireito(AIdFormulario, ADireito, !Concedido(AIdFormulario, ADireito));
}

void TPermissoesUsuario::ConcederFormulario(int AIdFormulario)
{
    ExigirUsuario();
    ExigirEmUso(AIdFormulario);
    // Existing rows are neither searched nor changed; the new ones add to them. If the operator
    // lacks one of the four rights, none of the rows stays.
    Alterar([&](const TLimites& limites) { InserirLinhas(limites, AIdFormulario, {1, 2, 3, 4}); });
}

void TPermissoesUsuario::RemoverFormulario(int AIdFormulario)
{
    // The deletion does not look at status or end, so rows no longer in force go too. The window
    // need not be in use, which lets rights on a retired one be cleared.
    Alterar([&](const TLimites&) {
        FConexao.execute(
            QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :U AND IDEMPRESA = :E AND IDFORMULARIO = :F"),
            {{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}, {QStringLiteral("F"), AIdFormulario}});
    });
}

// ACategoria is compared as it stands, so pass the text Arvore returned, which is not trimmed. A
// row that says only "NAO" counts here.
bool TPermissoesUsuario::TemPermissoesCategoria(const QString& ACategoria) const
{
    if (FUsuario <= 0) return false;
    try {
        return FConexao
                   .scalar(QStringLiteral(
                               "SELECT COUNT(*) as TOTAL FROM PERMISSAO_USUARIO P INNER JOIN FORMULARIO F ON (P.IDFORMULARIO = "
                               "F.IDFORMULARIO) WHERE P.IDUSUARIO = :IDUSUARIO   AND P.IDEMPRESA = :IDEMPRESA   AND "
                               "F.CATEGORIA = :CATEGORIA AND F.STATUS_FORMULARIO = 'ATIVO' AND P.")
                               + kEmVigor,
                           {{QStringLiteral("IDUSUARIO"), FUsuario},
                            {QStringLiteral("IDEMPRESA"), FEmpresa},
                            {QStringLiteral("CATEGORIA"), ACategoria}})
                   .toInt()
               > 0;
    } catch (const std::exception&) {
        return false; // an error counts as none
    }
}

void TPermissoesUsuario::ConcederCategoria(const QString& ACategoria)
{
    Alterar([&](const TLimites& limites) {
        // The list is complete before the first insert, so the new rows cannot alter it. A window
        // with any row in force is skipped, even if that row says "NAO" throughout.
        for (int f : FormulariosSemLinha(ACategoria)) InserirLinhas(limites, f, {1, 2, 3, 4});
    });
}

void TPermissoesUsuario::RemoverCategoria(const QString& ACategoria)
{
    // The subquery does not filter by status, so windows of the category that are out of use lose
    // their rows too.
    Alterar([&](const TLimites&) {
        FConexao.execute(
            QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = :IDUSUARIO   AND IDEMPRESA = :IDEMPRESA   AND "
                           "IDFORMULARIO IN (SELECT IDFORMULARIO FROM FORMULARIO WHERE CATEGORIA = :CATEGORIA)"),
            {{QStringLiteral("IDUSUARIO"), FUsuario},
             {QStringLiteral("IDEMPRESA"), FEmpresa},
             {QStringLiteral("CATEGORIA"), ACategoria}});
    });
}

void TPermissoesUsuario::CadastrarPermissoes()
{
    Alterar([&](const TLimites& limites) {
        // Without a category the search covers the windows of all of them; one right beyond the
        // operator's undoes the whole fill.
        for (int f : FormulariosSemLinha(std::nullopt)) InserirLinhas(limites, f, {1, 2, 3, 4});
    });
}

std::vector<int> TPermissoesUsuario::FormulariosSemLinha(const std::optional<QString>& ACategoria) const
{
    zorv::db::Params p{{QStringLiteral("U"), FUsuario}, {QStringLiteral("E"), FEmpresa}};
    // Bound only when the matching condition is put into the SQL below; the two tests of
    // ACategoria must stay in step.
    if (ACategoria) p.push_back({QStringLiteral("CATEGORIA"), *ACategoria});
    // Only rows in force count as present, so a window whose sole row has ended is listed again
    // and can receive a new one.
    Query q(FConexao,
            QStringLiteral("SELECT F.IDFORMULARIO FROM FORMULARIO F WHERE F.STATUS_FORMULARIO = 'ATIVO'%1 AND NOT EXISTS "
                           "(SELECT 1 FROM PERMISSAO_USUARIO P WHERE P.IDFORMULARIO = F.IDFORMULARIO AND "
                           "P.IDUSUARIO = :U AND P.IDEMPRESA = :E AND P.%2) ORDER BY F.IDFORMULARIO")
                .arg(ACategoria ? QStringLiteral(" AND F.CATEGORIA = :CATEGORIA") : QString(), kEmVigor));
    q.bind(p).open();
    std::vector<int> r;
    while (q.next()) r.push_back(q.value(0).toInt());
    return r;
}

void TPermissoesUsuario::DefinirTodas(bool AConceder)
{
    // Kept outside the try so that its message reaches the caller without the SQL error prefix.
    ExigirUsuario();
    try {
        // Only existing rows are updated, ended ones included, so a window without a row gains
        // nothing. The limits are not used here: for an operator who is not an administrator,
        // Alterar compares the rights then in force in every company and refuses the whole update
        // if one exceeds his.
        Alterar([&](const TLimites&) {
            FConexao.execute(
                QStringLiteral(
                    " UPDATE PERMISSAO_USUARIO SET"
                    " PERMISSAO_VISUALIZAR=:SIMNAO,PERMISSAO_INCLUIR=:SIMNAO,PERMISSAO_EDITAR=:SIMNAO,PERMISSAO_EXCLUIR=:SIMNAO"
                    " WHERE"
                    " IDUSUARIO=:IDUSUARIO"),
                {{QStringLiteral("SIMNAO"), AConceder ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                 {QStringLiteral("IDUSUARIO"), FUsuario}});
        });
    } catch (const EUsuarioRecusado&) {
        // This handler stands before the general one so that a refusal keeps its type and text,
        // and callers can tell it from a database failure.
        throw;
    } catch (const std::exception& e) {
        throw zorv::Exception(QStringLiteral("Erro em SQLUpdatePermissao: %1").arg(zorv::messageOf(e)));
    }
}
