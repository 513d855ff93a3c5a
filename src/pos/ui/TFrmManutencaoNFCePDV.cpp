/*
 * Shows the sales issued in one register as a table and lets the operator reprint, query, cancel
 * or resend the selected one. Abrir fills FLinhas and then Grid in the same order, so a grid row
 * number is also an index into FLinhas; Linha() depends on that. The work that waits on the
 * authority or the printer goes through FForaDaTela, whose lambdas use the connection they are
 * handed instead of FConexao. Cancelar and Reenviar end by calling Abrir, which replaces FLinhas,
 * so a row pointer taken before that call must not be used after it.
 */
#include "pos/ui/TFrmManutencaoNFCePDV.h"

#include "domain/TServicos.h"
#include "pos/TEnvioContingencias.h"

#include "foundation/ui/TSistemaMensagens.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "pos/ui/TFrmNFCeCancelar.h"
#include "pos/ui/TSessaoPDV.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// FNFCe needs both conditions: a fiscal terminal and a nature that reads NFCE once trimmed and put
// in upper case. " nfce " on a fiscal terminal gives true; "SAT", or "NFCE" on a non-fiscal
// terminal, gives false.
TFrmManutencaoNFCePDV::TFrmManutencaoNFCePDV(zorv::db::Connection& aConexao, TContextoOperacao aContexto, int aCaixa,
                                             bool aFiscal, const QString& aNatureza, TConfigNFCe aConfig, TExecutor aForaDaTela,
                                             QWidget* parent)
    : QDialog(parent)
    , FConexao(aConexao)
    , FContexto(std::move(aContexto))
    , FIDTerminal(aCaixa)
    , FFiscal(aFiscal)
    , FNFCe(aFiscal && aNatureza.trimmed().toUpper() == QLatin1String("NFCE"))
    , FConfig(std::move(aConfig))
    , FForaDaTela(std::move(aForaDaTela))
{
    setObjectName(QStringLiteral("FrmManutencaoNFCePDV"));
    setWindowTitle(QStringLiteral("NFCe Emitidas"));
    resize(1000, 520);
    auto* v = new QVBoxLayout(this);
    lblTitulo = new QLabel(FNFCe     ? QStringLiteral("Vendas Emitidas (NFC-e)")
                           : FFiscal ? QStringLiteral("Vendas Emitidas")
                                     : QStringLiteral("Vendas Emitidas (PDV)"),
                           this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lblTitulo->setFont(f);
    v->addWidget(lblTitulo);
    // Nine columns, matched by position with the nine texts Abrir builds for a row. A column
    // added, removed or moved here needs the same change there and in the hidden indexes below.
    Grid = new QTableWidget(0, 9, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Data"), FFiscal ? QStringLiteral("Nota Fiscal") : QStringLiteral("Venda"),
                                     QStringLiteral("Modelo"), QStringLiteral("Tipo"), QStringLiteral("Qtd Produtos"),
                                     QStringLiteral("Valor Total"), QStringLiteral("Enviado"), QStringLiteral("Chave de Acesso"),
                                     QStringLiteral("Situação")});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    // Without a fiscal document the columns Modelo (2), Enviado (6), Chave de Acesso (7) and
    // Situação (8) are hidden. Abrir still fills them, so the indexes stay the same in both modes.
    if (!FFiscal)
        for (int c : {2, 6, 7, 8}) Grid->setColumnHidden(c, true);
    v->addWidget(Grid, 1);
    auto* b = new QHBoxLayout();
    // Adds the button to the row b as it creates it, so the order of the calls is the order on
    // screen; the stretch added before btnSair pushes that one to the right edge.
    auto botao = [&](const char* nome, const char* texto) {
        return zorv::ui::pushButton(this, nome, QString::fromUtf8(texto), b);
    };
    btnReimprimir = botao("btnReimprimir", "Reimprimir Venda...");
    btnSituacao = botao("btnSituacao", "Situação NFC-e");
    btnCancelar = botao("btnCancelar", "Cancelar Venda");
    btnReenviar = botao("btnReenviar", "Reenviar NFCe");
    b->addStretch(1);
    btnSair = botao("btnSair", "Sair (Esc)");
    v->addLayout(b);
    btnSituacao->setVisible(FFiscal);
    btnReenviar->setVisible(FFiscal);
    connect(btnReimprimir, &QPushButton::clicked, this, &TFrmManutencaoNFCePDV::Reimprimir);
    connect(btnSituacao, &QPushButton::clicked, this, &TFrmManutencaoNFCePDV::Situacao);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmManutencaoNFCePDV::Cancelar);
    connect(btnReenviar, &QPushButton::clicked, this, &TFrmManutencaoNFCePDV::Reenviar);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because Abrir reads and fills Grid, which must exist by then.
    Abrir();
}

void TFrmManutencaoNFCePDV::Abrir()
{
    // The sale's code is remembered, not its row or pointer: the list is about to be replaced and
    // the same sale may come back at another position.
    const int atual = VendaAtual();
    try {
        FLinhas = TManutencaoNFCe(FConexao, FContexto).ListarEmitidas(FIDTerminal, FContexto.Usuario, FFiscal);
    } catch (const std::exception& e) {
        // A failed read leaves an empty list, so the grid drops to zero rows and does not go on
        // showing sales that FLinhas no longer backs.
        FLinhas.clear();
        TSistemaMensagens::Erro(zorv::messageOf(e));
    }
    Grid->setRowCount(int(FLinhas.size()));
    // The first row is the fallback and the sale selected before wins over it. With codes 12, 11,
    // 10 and 11 selected before, row 1 is selected again; if 11 is gone, row 0 is. An empty list
    // gives -1 and selects nothing.
    int selecionar = FLinhas.isEmpty() ? -1 : 0;
    for (int i = 0; i < FLinhas.size(); ++i) {
        const TLinhaNFCe& l = FLinhas[i];
        const QStringList t = {l.Emissao.toString(QStringLiteral("dd/MM/yyyy")),
                               QString::number(FFiscal ? l.Numero : l.Codigo),
                               l.Modelo,
                               l.TipoNF,
                               QString::number(l.QtdeProdutos),
                               l.Total.format(2),
                               l.Transmitido,
                               l.Chave,
                               l.Status};
        for (int c = 0; c < t.size(); ++c) Grid->setItem(i, c, new QTableWidgetItem(t[c]));
        if (l.Codigo == atual) selecionar = i;
    }
    if (selecionar >= 0) Grid->selectRow(selecionar);
}

// The pointer goes into FLinhas and holds until the next Abrir. A current row of -1, or one past
// the end of the list, gives null, which the callers test.
const TLinhaNFCe* TFrmManutencaoNFCePDV::Linha() const
{
    const int r = Grid->currentRow();
    return r >= 0 && r < FLinhas.size() ? &FLinhas[r] : nullptr;
}

int TFrmManutencaoNFCePDV::VendaAtual() const
{
    const TLinhaNFCe* l = Linha();
    return l ? l->Codigo : 0;
}

// A non-fiscal sale gets the text receipt and needs no file; an NFC-e is printed again from its
// stored XML. Failures of the printing, returned as text or thrown, meet in erro and are told once
// at the end.
void TFrmManutencaoNFCePDV::Reimprimir()
{
    const TLinhaNFCe* l = Linha();
    if (!l) return;
    if (!FFiscal) {
        TTextosPDV::TContexto c;
        c.IdCaixa = FIDTerminal;
        c.Operador = FContexto.NomeUsuario;
        MostrarCupom(FConexao, l->Codigo, c, false);
        return;
    }
    if (!FNFCe) return; // SAT documents are not reprinted here
    if (!VerificarXML(*l)) return;
    QFile f(l->Arquivo);
    // The file was there a moment ago in VerificarXML, but opening it can still fail, for instance
    // for lack of permission.
    if (!f.open(QIODevice::ReadOnly)) {
        TSistemaMensagens::Informar(QStringLiteral("Arquivo XML não foi encontrado.\r\n") + l->Arquivo,
                                    QStringLiteral("Documento Fiscal"));
        return;
    }
    const QByteArray xml = f.readAll();
    const bool cancelada = l->Operacao.trimmed().toUpper() == QLatin1String("CANCELADO");
    QString erro;
    QByteArray visualizar;
    try {
        // The lambda writes to locals by reference and they are read right after the call, so the
        // runner has to return after the work has ended.
        FForaDaTela(QStringLiteral("Reimprimir"), QStringLiteral("Aguarde... imprimindo DANFCe."), [&](zorv::db::Connection& c) {
            TNFCeService servico(c, FConfig);
            erro = servico.ImprimirDANFCe(xml, true, cancelada);
            visualizar = servico.DanfceVisualizar;
        });
        // No printer on this terminal: the DANFCe in the preview (page printer or PDF).
        if (!visualizar.isEmpty()) {
            // A copy of the settings, so the cancelled mark applies to this preview and does not
            // stay in FConfig for the next one.
            zorv::report::DanfceSettings layout = FConfig.DanfceRelatorio;
            layout.cancelled = cancelada;
            VisualizarDanfce(visualizar, layout, this);
        }
    } catch (const std::exception& e) {
        erro = zorv::messageOf(e);
    }
    if (!erro.isEmpty()) TSistemaMensagens::Erro(QStringLiteral("Falha na impressão do DANFCe: ") + erro);
}

// The query needs a full access key of 44 characters; with another length nothing is asked and no
// message appears.
void TFrmManutencaoNFCePDV::Situacao()
{
    const TLinhaNFCe* l = Linha();
    if (!l || !VerificarXML(*l) || l->Chave.size() != 44) return;
    const QString chave = l->Chave;
    TConsultaNFCe c;
    try {
        FForaDaTela(QStringLiteral("Situação NFC-e"), QStringLiteral("Aguarde... consultando a SEFAZ."),
                    [&](zorv::db::Connection& con) { c = TNFCeService(con, FConfig).ConsultarSituacao(chave); });
    } catch (const std::exception& e) {
        // A failed query uses the same status box: the error text stands where the authority's
        // reason would be.
        c.Motivo = zorv::messageOf(e);
    }
    TFrmInformacaoNFCe caixa(this);
    caixa.Mostrar(c.Chave, c.Protocolo, c.Codigo, c.Motivo);
    zorv::ui::execModal(caixa);
}

void TFrmManutencaoNFCePDV::Cancelar()
{
    const TLinhaNFCe* l = Linha();
    if (!l) return;
    CancelarVendaListada(
        this, FConexao, FContexto, *l, [this] { return FConfig; }, FForaDaTela, TOrigemCancelamento::PDV);
    // Read again whatever the outcome, so the row shows the sale's present state. The pointer l is
    // not valid from here on.
    Abrir();
}

bool TFrmManutencaoNFCePDV::VerificarXML(const TLinhaNFCe& aLinha)
{
    if (!aLinha.Arquivo.isEmpty() && QFileInfo::exists(aLinha.Arquivo)) return true;
    TSistemaMensagens::Informar(QStringLiteral("Arquivo XML não foi encontrado.\r\n") + aLinha.Arquivo,
                                QStringLiteral("Documento Fiscal"));
    return false;
}

void TFrmManutencaoNFCePDV::Reenviar()
{
    const TLinhaNFCe* l = Linha();
    if (!l) return;
    if (!VerificarXML(*l)) return;
    if (l->Transmitido == u"SIM") {
        TSistemaMensagens::Informar(QStringLiteral("Documento já foi enviado para a SEFAZ."), QStringLiteral("Documento Fiscal"));
        return;
    }
    if (l->Operacao == u"CANCELADO") {
        TSistemaMensagens::Informar(QStringLiteral("Documento fiscal já foi cancelado e não pode ser reenviado."),
                                    QStringLiteral("Documento Fiscal"));
        return;
    }
    if (!FNFCe) return;
    // Copied out of the row so that the work on the other thread does not reach into FLinhas.
    const int venda = l->Codigo;
    TEnvioContingencias::TResultado r;
    try {
        // The number is padded to six digits for the wait box: 42 appears as 000042.
        FForaDaTela(QStringLiteral("NFC-e: ") + QString::number(l->Numero).rightJustified(6, QLatin1Char('0'))
                        + QStringLiteral(" emitida em modo off-line."),
                    QStringLiteral("Aguarde... reenviando NFC-e."),
                    [&](zorv::db::Connection& c) { r = TEnvioContingencias::Enviar(c, FConfig, FContexto.Empresa, venda); });
    } catch (const std::exception& e) {
        r.Erros << zorv::messageOf(e);
    }
    if (!r.Erros.isEmpty()) TSistemaMensagens::Informar(r.Erros.join(QStringLiteral("\r\n")), QStringLiteral("Documento Fiscal"));
    Abrir();
}
