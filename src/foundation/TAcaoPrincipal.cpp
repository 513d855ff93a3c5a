/*
 * Holds the main window's actions, menus and tool-bar buttons as constant tables. The action's
 * name is the key that ties them together: menu items and buttons carry only that name, and
 * AcaoPrincipal turns it into the full row. Each table is a static local, built on the first call
 * and unchanged afterwards, so references and pointers into it stay valid until the program ends.
 * A name that is changed in the action table has to be changed in the menus and buttons too, since
 * the compiler does not compare these strings.
 */
#include "TAcaoPrincipal.h"

#include <cstring>

namespace {

// A combination of 0 means no key and no modifier, which is how a row says it has no shortcut.
constexpr QKeyCombination nenhum = QKeyCombination::fromCombined(0);
// Adds Control to a key: ctrl(Qt::Key_C) is Ctrl+C. Rows with a bare key, such as Qt::Key_F5, need
// no helper because a Qt::Key converts to a combination without modifiers.
constexpr QKeyCombination ctrl(Qt::Key k)
{
    return QKeyCombination(Qt::ControlModifier, k);
}

// Short names for the opening modes, to keep each row of the table readable.
constexpr TModoAbertura aba = TModoAbertura::maAba;
constexpr TModoAbertura modal = TModoAbertura::maModal;
constexpr TModoAbertura pdv = TModoAbertura::maPDV;
// Rows with this mode have a null class and end at the empty title, so their Formulario keeps its
// default null; code that reads either field has to expect null.
constexpr TModoAbertura semHandler = TModoAbertura::maSemHandler;

} // namespace

const std::vector<TAcaoPrincipal>& AcoesPrincipal()
{
    // Each row is filled by position, in the member order of TAcaoPrincipal: name, category,
    // caption, shortcut, class, mode, error title, form code. Several neighbours are plain
    // strings, so two swapped values would still compile. In rows with a class the form code is
    // the class name without its leading T and with its case kept: "TFrmCadClientes" gives
    // "FrmCadClientes", but "TfrmBackup" gives "frmBackup". The category does not decide the menu:
    // AcProduto is in "Cadastros" here, yet MenusPrincipal places it under "&Estoque".
    static const std::vector<TAcaoPrincipal> acoes = {
        {"AcPDV", "Vendas", "PDV", Qt::Key_F5, "TFrmPDV", pdv, "", "FrmPDV"},
        {"AcNFe", "Vendas", "Emissão de NF-e", Qt::Key_F6, "TFrmNotaFiscal", aba, "Formulário de Nota Fiscal", "FrmNotaFiscal"},
        {"AcManutNFCe", "Vendas", "Manutenção NFC-e", Qt::Key_F7, "TFrmManutencaoNFCe", aba, "Formulário de NFCe",
         "FrmManutencaoNFCe"},
        {"AcPedVendas", "Vendas", "Pedido de Vendas", Qt::Key_F8, "TFrmPedidoVendas", aba, "Formulário de Pedidos de Vendas",
         "FrmPedidoVendas"},
        {"AcTabelaPreco", "Vendas", "Tabela de Preços", nenhum, "TFrmCadTabelaPreco", aba, "Formulário de Tabela de Preços",
         "FrmCadTabelaPreco"},
        {"AcCliente", "Cadastros", "Clientes", ctrl(Qt::Key_C), "TFrmCadClientes", aba, "Formulário de Clientes",
         "FrmCadClientes"},
        {"AcFornecedor", "Cadastros", "Fornecedores", ctrl(Qt::Key_D), "TFrmCadFornecedor", aba, "Formulário Fornecedor",
         "FrmCadFornecedor"},
        {"AcProduto", "Cadastros", "Produtos", ctrl(Qt::Key_E), "TFrmCadProdutos", aba, "Formulário de Produtos",
         "FrmCadProdutos"},
        {"AcColaborador", "Cadastros", "Colaboradores", nenhum, "TFrmCadColaborador", aba, "Formulário de Colaboradores",
         "FrmCadColaborador"},
        {"AcTransportadora", "Cadastros", "Transportadoras", nenhum, "TFrmCadTransportadora", aba,
         "Formulário de Transportadoras", "FrmCadTransportadora"},
        {"AcCadBancos", "Cadastros", "Bancos", nenhum, "TfrmCadBancos", aba, "Formulário de Bancos", "frmCadBancos"},
        {"AcFormaPagamento", "Cadastros", "Formas de Pagamento", nenhum, "TFrmCadFormaPagto", aba,
         "Formulário de Formas de Pagamento", "FrmCadFormaPagto"},
        {"AcContaCorrente", "Cadastros", "Contas Correntes", nenhum, "TFrmCadContaCorrente", aba, "Formulário de Conta Corrente",
         "FrmCadContaCorrente"},
        {"AcPlanoContas", "Cadastros", "Plano de Contas", nenhum, "TFrmCadPlanoContas", aba, "Formulário de Plano de Contas",
         "FrmCadPlanoContas"},
        {"AcGrupo", "Estoque", "Grupos", nenhum, "TFrmCadGrupos", aba, "Formulário de Grupos de Produtos", "FrmCadGrupos"},
        {"AcSubGrupo", "Estoque", "Sub-Grupos", nenhum, "TFrmCadSubGrupo", aba, "Formulário de Sub-Grupos de Produtos",
         "FrmCadSubGrupo"},
        {"AcNCM_CST", "Estoque", "NCM | CST", nenhum, "TFrmCadTabelaNCM", aba, "Formulário de NCM", "FrmCadTabelaNCM"},
        {"AcAtualizarIBPT", "Estoque", "Atualizar IBPT", nenhum, "TFrmAtualizarIBPT", aba, "Formulário de IBPT",
         "FrmAtualizarIBPT"},
        {"AcImpressaoEtiquetas", "Estoque", "Impressão de Etiquetas", nenhum, "TFrmEtiquetas", aba,
         "Formulário de Etiquetas de Produtos", "FrmEtiquetas"},
        {"AcVolmeEtiquetas", "Estoque", "Volume de Etiquetas", nenhum, "TFrmEtiquetaCaixa", aba,
         "Formulário de Etiquetas de Caixa", "FrmEtiquetaCaixa"},
        {"AcBalancoEstoque", "Estoque", "Balanço de Estoque", nenhum, "TFrmBalancoEstoque", aba,
         "Formulário de Balanço de Estoque", "FrmBalancoEstoque"},
        {"AcIBSeCBS", "Estoque", "IBS e CBS", nenhum, "TFrmcClassTrib", modal, "Tabela IBS e CBS", "FrmcClassTrib"},
        {"AcIBSCBSNCM", "Estoque", "IBS e CBS por NCM", nenhum, "TFrmReformaTributariaNCM", modal, "", "FrmReformaTributariaNCM"},
        {"AcEntradaXML", "Compras", "Entrada de XML", nenhum, "TFrmNfeEntrada", aba, "Formulário de Entrada por XML",
         "FrmNfeEntrada"},
        {"AcPedido", "Compras", "Pedido de Compra", nenhum, nullptr, semHandler, ""},
        {"AcBaixarReceber", "Financeiro", "Contas a Receber", Qt::Key_F9, "TFrmContaReceber", aba,
         "Formulário de Contas a Receber", "FrmContaReceber"},
        {"AcCarneReceber", "Financeiro", "Carnês a Receber", nenhum, "TFrmCarneImprimir", modal, "Impressão de Carnê",
         "FrmCarneImprimir"},
        {"AcRelatorioReceber", "Financeiro", "Relatórios Receber", nenhum, "TFrmRelCtaReceber", modal,
         "Relatório de Contas a Receber", "FrmRelCtaReceber"},
        {"AcBaixarPagar", "Financeiro", "Contas a Pagar", Qt::Key_F10, "TFrmContaPagar", aba, "Formulário de Contas a Pagar",
         "FrmContaPagar"},
        {"AcRelatorioPagar", "Financeiro", "Relatórios Pagar", nenhum, nullptr, semHandler, ""},
        {"AcCaixa", "Financeiro", "Movimento de Caixa", Qt::Key_F11, "TFrmCaixa", aba, "Formulário de Caixa", "FrmCaixa"},
        {"AcBanco", "Financeiro", "Movimento Bancário", nenhum, "TFrmMovimentacoesBancarias", aba,
         "Formulário de Controle Bancário", "FrmMovimentacoesBancarias"},
        {"AcCofre", "Financeiro", "Cofre", nenhum, "TFrmCofre", aba, "Formulário de Controle do Cofre", "FrmCofre"},
        {"AcVendasCartao", "Financeiro", "Vendas com Cartão", nenhum, "TFrmControleCartao", aba,
         "Formulário de Controle de Cartão", "FrmControleCartao"},
        {"AcFaturamento", "Financeiro", "Demonstrativo de Faturamento", nenhum, "TFrmDemonstrativos", aba,
         "Formulário de Demonstrativos", "FrmDemonstrativos"},
        {"AcEmpresa", "Sistema", "Configurações da Empresa", nenhum, "TFrmConfigEmpresa", modal, "Configurações da Empresa",
         "FrmConfigEmpresa"},
        {"AcUsuario", "Sistema", "Usuários", nenhum, "TFrmCadUsuario", aba, "Formulário de Usuários", "FrmCadUsuario"},
        {"AcBackup", "Sistema", "Backup", nenhum, "TfrmBackup", modal, "Formulário de Backup", "frmBackup"},
        {"AcServidor", "Sistema", "Configurações do Servidor", nenhum, "TFrmServidorSistema", modal, "Configurações do Servidor",
         "FrmServidorSistema"},
        {"AcLogUsuarios", "Sistema", "Log de Usuários", nenhum, nullptr, semHandler, ""},
        {"AcUsuariosOnLine", "Sistema", "Usuários Online", nenhum, nullptr, semHandler, ""},
        {"AcAtualizacoes", "Sistema", "Atualizações", nenhum, "TFrmAtualiza", modal, "Atualizações do Sistema", "FrmAtualiza"},
        {"AcSintegra", "Fiscal", "Sintegra", nenhum, nullptr, semHandler, ""},
    };
    return acoes;
}

// Scans the table from the start and returns the first match, so names have to be unique. The
// pointer belongs to the table and must not be freed.
const TAcaoPrincipal* AcaoPrincipal(const char* ANome)
{
    // strcmp compares the characters, since equal literals in different places need not share an
    // address. The match is exact and case-sensitive: "AcVolmeEtiquetas" is found only in that
    // spelling. ANome must not be null.
    for (const TAcaoPrincipal& a : AcoesPrincipal())
        if (std::strcmp(a.Nome, ANome) == 0) return &a;
    // An unknown name is no error here, so the caller has to test the result before using it.
    return nullptr;
}

// Describes the menu bar as a tree. The small helpers below exist only to build the static table,
// so that its layout reads like the menu itself.
const std::vector<TMenuPrincipal>& MenusPrincipal()
{
    using I = TItemMenuPrincipal;
    // For an action item the text is the action's name, not a caption; the caption comes from the
    // action's own row.
    const auto acao = [](const char* nome) { return I{I::imAcao, nome}; };
    // A separator has no text or children, so one value is copied into each place that needs it.
    const I separador{I::imSeparador};
    // Turns a caption and a list of action names into one item with children. For example,
    // submenu("Tabelas", {"AcIBSeCBS", "AcIBSCBSNCM"}) gives an imSubmenu item whose Itens holds
    // two imAcao items in that order. It takes names only, so a separator or a deeper level inside
    // a sub-menu would have to be built by hand.
    const auto submenu = [&](const char* legenda, std::initializer_list<const char*> acoes) {
        I s{I::imSubmenu, legenda};
        for (const char* a : acoes) s.Itens.push_back(acao(a));
        return s;
    };
    // Here the text is the caption shown, unlike in acao, so it is not to be looked up in the
    // action table.
    const auto simples = [](const char* legenda) { return I{I::imSimples, legenda}; };

    // The order of rows and items is the order on screen. The "&" marks the letter used with Alt,
    // so "F&iscal" answers to the i. The flag after the caption is Visivel: a hidden menu keeps
    // its row and its items, and only the flag changes to show it.
    static const std::vector<TMenuPrincipal> menus = {
        {"&Sistema",
         true,
         {acao("AcEmpresa"), separador, acao("AcUsuario"), acao("AcBackup"), acao("AcServidor"), separador,
          acao("AcAtualizacoes"), separador, I{I::imSair, "&Sair"}}},
        {"&Cadastros",
         true,
         {acao("AcCliente"), acao("AcFornecedor"), acao("AcColaborador"), acao("AcTransportadora"), separador,
          submenu("Outros", {"AcCadBancos", "AcFormaPagamento", "AcContaCorrente", "AcPlanoContas"})}},
        {"&Estoque",
         true,
         {acao("AcProduto"), separador, acao("AcGrupo"), acao("AcSubGrupo"), acao("AcNCM_CST"), acao("AcAtualizarIBPT"),
          submenu("Tabelas", {"AcIBSeCBS", "AcIBSCBSNCM"}), separador,
          submenu("Etiquetas", {"AcImpressaoEtiquetas", "AcVolmeEtiquetas"}), separador, acao("AcBalancoEstoque")}},
        {"&Vendas",
         true,
         {acao("AcPDV"), acao("AcNFe"), acao("AcManutNFCe"), separador, acao("AcPedVendas"), acao("AcTabelaPreco")}},
        {"&Compras", true, {acao("AcEntradaXML"), acao("AcPedido")}},
        {"&Financeiro",
         true,
         {submenu("Contas a Receber", {"AcBaixarReceber", "AcCarneReceber", "AcRelatorioReceber"}),
          submenu("Contas a Pagar", {"AcBaixarPagar", "AcRelatorioPagar"}), separador,
          submenu("Movimentação", {"AcCaixa", "AcBanco", "AcCofre", "AcVendasCartao"}), separador,
          submenu("Demonstrativos", {"AcFaturamento"})}},
        {"&Relatórios", true, {simples("Vendas"), simples("Compras"), simples("Estoque"), simples("Financeiro")}},
        {"F&iscal", false, {acao("AcSintegra")}},
        {"Aj&uda", true, {simples("Sobre o Zorv")}},
    };
    return menus;
}

const std::vector<TBotaoPrincipal>& BotoesPrincipal()
{
    // Pairs a button's object name with an action's name. The pair has to be written out because
    // one cannot be derived from the other: "BtnCliente" goes with "AcCliente", but
    // "BtnContaReceber" goes with "AcBaixarReceber" and "BtnDemonstrativo" with "AcFaturamento".
    static const std::vector<TBotaoPrincipal> botoes = {
        {"BtnPDV", "AcPDV"},
        {"BtnNFe", "AcNFe"},
        {"BtnManutNFCe", "AcManutNFCe"},
        {"BtnPedidoVenda", "AcPedVendas"},
        {"BtnCliente", "AcCliente"},
        {"BtnProduto", "AcProduto"},
        {"BtnFornecedor", "AcFornecedor"},
        {"BtnContaReceber", "AcBaixarReceber"},
        {"BtnContaPagar", "AcBaixarPagar"},
        {"BtnCaixa", "AcCaixa"},
        {"BtnBanco", "AcBanco"},
        {"BtnDemonstrativo", "AcFaturamento"},
        {"BtnRelatorioReceber", "AcRelatorioReceber"},
        {"BtnEntradaXML", "AcEntradaXML"},
        {"BtnTabelaPreco", "AcTabelaPreco"},
        {"BtnBalancoEstoque", "AcBalancoEstoque"},
        {"BtnCofre", "AcCofre"},
        {"BtnVendasCartao", "AcVendasCartao"},
    };
    return botoes;
}
