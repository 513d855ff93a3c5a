// The two tax-reform windows offscreen on a database brought to the program's version: the
// classification search and the register of NCM links.
#include "registers/ui/TFrmReformaTributariaNCM.h"
#include "DbSupport.h"
#include "SessaoAdministrador.h"
#include "domain/schema/TAtualizacaoBanco.h"
#include "foundation/TdmConexao.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/ui/Modal.h"
#include "registers/ui/TFrmcClassTrib.h"
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// A database at the program's version, made once per test process; each test copies it.
db::ConnectionParams bancoAtualizado()
{
    static std::optional<db::ConnectionParams> modelo;
    if (!modelo) {
        db::ConnectionParams p = test::freshDatabase();
        db::Connection c;
        c.open(p);
        TOpcoesAtualizacao o;
        const ResultadoAtualizacao r = TAtualizacaoBanco::Executar(c, {}, o);
        if (!r.Sucesso) throw std::runtime_error(r.Mensagem.toStdString());
        c.close();
        modelo = p;
    }
    db::ConnectionParams copia = *modelo;
    copia.database = test::makeTempDir(QStringLiteral("db")) + QStringLiteral("/Zorv.FDB");
    QFile::copy(modelo->database, copia.database);
    return copia;
}

class ReformaTest : public ::testing::Test {
protected:
    // Every window checks its rights: the administrator is logged in.
    test::SessaoAdministrador sessao;
    void SetUp() override
    {
        params = bancoAtualizado();
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
    }
    void TearDown() override
    {
        delete classTrib.data();
        delete reforma.data();
        dmConexao = nullptr;
        dm.reset();
        QFile::remove(params.database);
    }
    db::Connection& conn() { return dm->DBConexao; }
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        script.clear();
        return out;
    }
    QStringList codigosListados(db::Dataset* q)
    {
        QStringList out;
        for (int i = 0; i < q->recordCount(); ++i) out << q->valueAt(i, q->fieldIndex(QStringLiteral("CCLASSTRIB"))).toString();
        return out;
    }

    db::ConnectionParams params;
    ui::ModalScript script;
    std::unique_ptr<TdmConexao> dm;
    QPointer<TFrmcClassTrib> classTrib;
    QPointer<TFrmReformaTributariaNCM> reforma;
};

TEST_F(ReformaTest, ClassificationSearchByCodeAndByDescription)
{
    classTrib = TfrmUniversal::Criar<TFrmcClassTrib>();
    const QStringList todos = codigosListados(classTrib->QryClassTrib);
    ASSERT_EQ(todos.size(), 164);
    QStringList ordenados = todos;
    ordenados.sort();
    EXPECT_EQ(todos, ordenados);

    classTrib->edtPesquisa->setText(QStringLiteral("0001"));
    const QStringList parte = codigosListados(classTrib->QryClassTrib);
    EXPECT_FALSE(parte.isEmpty());
    int esperados = 0;
    for (const QString& c : todos) esperados += c.contains(QStringLiteral("0001")) ? 1 : 0;
    EXPECT_EQ(parte.size(), esperados);
    for (const QString& c : parte) EXPECT_TRUE(c.contains(QStringLiteral("0001"))) << c.toStdString();

    // Choosing the other kind searches again with the same text.
    classTrib->edtPesquisa->setText(QStringLiteral("alimentos destinados ao consumo humano"));
    classTrib->rbDescricao->setChecked(true);
    EXPECT_TRUE(codigosListados(classTrib->QryClassTrib).contains(QStringLiteral("200034")));
    // Accents and case ignored, as in every search.
    conn().execute(QStringLiteral("UPDATE CAD_CST_IBS_CBS SET DESCRICAO_CCLASSTRIB = 'Pão de açúcar e ímãs' "
                                  "WHERE CCLASSTRIB = '200034'"));
    classTrib->edtPesquisa->setText(QStringLiteral("PAO DE ACUCAR E IMAS"));
    EXPECT_EQ(codigosListados(classTrib->QryClassTrib), QStringList{QStringLiteral("200034")});

    classTrib->edtPesquisa->clear();
    EXPECT_EQ(classTrib->QryClassTrib->recordCount(), 164);
}

TEST_F(ReformaTest, NcmLinksByTypedCodeOneActivePerNcm)
{
    conn().execute(QStringLiteral("DELETE FROM CAD_NCM")); // the register as this test fills it
    conn().execute(QStringLiteral("INSERT INTO CAD_NCM (ID, CODIGO, DESCRICAO) VALUES (7, '22021000', 'Águas')"));
    conn().execute(QStringLiteral("INSERT INTO CAD_NCM (ID, CODIGO, DESCRICAO) VALUES (22021000, '04011010', 'Leite')"));
    reforma = TfrmUniversal::Criar<TFrmReformaTributariaNCM>();
    reforma->show();
    EXPECT_EQ(reforma->lblModo->text(), "Modo: CONSULTA");
    reforma->btnPesquisarClick();

    // Without an NCM.
    reforma->btnNovoClick();
    EXPECT_EQ(reforma->lblModo->text(), QString::fromUtf8("Modo: INCLUSÃO"));
    script.then(answer::accept());
    reforma->btnSalvarClick();
    EXPECT_TRUE(mostradas().join(u' ').contains(QStringLiteral("Selecione um NCM!")));
    EXPECT_EQ(reforma->QryReforma->state(), db::Dataset::State::Insert);

    // A typed code finds its NCM (not the NCM whose internal id equals the number typed).
    reforma->edtNCM->setText(QStringLiteral("22021000"));
    reforma->SelecionarNCM();
    EXPECT_EQ(reforma->NCMSelecionado(), 7);
    EXPECT_EQ(reforma->edtNCMDescricao->text(), QString::fromUtf8("Águas"));
    const int idx = reforma->cbxCST->findText(QStringLiteral("Fornecimento dos alimentos"), Qt::MatchStartsWith);
    ASSERT_GT(idx, 0);
    reforma->cbxCST->setCurrentIndex(idx);
    Q_EMIT reforma->cbxCST->activated(idx); // as a choice made by the user
    script.then(answer::accept());
    reforma->btnSalvarClick();
    EXPECT_TRUE(mostradas().join(u' ').contains(QStringLiteral("Registro salvo com sucesso!")));
    EXPECT_EQ(reforma->QryReforma->state(), db::Dataset::State::Browse);
    EXPECT_EQ(reforma->lblRegistros->text(), "Registros: 1");
    EXPECT_EQ(reforma->QryReforma->value(QStringLiteral("CCLASSTRIB")).toString(), "200034");

    // A second active link of the same NCM is refused and stays for correction; inactive it goes in.
    const auto segundo = [&](bool ativo) {
        reforma->btnNovoClick();
        reforma->edtNCM->setText(QStringLiteral("22021000"));
        reforma->SelecionarNCM();
        if (reforma->chkAtivo->isChecked() != ativo) reforma->chkAtivo->click();
        script.then(answer::accept());
        reforma->btnSalvarClick();
        return mostradas().join(u' ');
    };
    EXPECT_TRUE(segundo(true).contains(QStringLiteral("Erro ao salvar: ")));
    EXPECT_EQ(reforma->QryReforma->state(), db::Dataset::State::Insert);
    reforma->btnCancelarClick();
    EXPECT_TRUE(segundo(false).contains(QStringLiteral("Registro salvo com sucesso!")));
    EXPECT_TRUE(segundo(false).contains(QStringLiteral("Registro salvo com sucesso!")));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM REFORMA_TRIBUTARIA_NCM WHERE ID_NCM = 7")).toInt(), 3);

    // The search by NCM code.
    reforma->edtPesquisa->setText(QStringLiteral("2202"));
    reforma->btnPesquisarClick();
    EXPECT_EQ(reforma->QryReforma->recordCount(), 3);
    reforma->edtPesquisa->setText(QStringLiteral("0401"));
    reforma->btnPesquisarClick();
    EXPECT_EQ(reforma->QryReforma->recordCount(), 0);
    EXPECT_FALSE(reforma->btnEditar->isEnabled());
    reforma->edtPesquisa->setText(QStringLiteral("ÁGUAS")); // the NCM's description, accents and case ignored
    reforma->btnPesquisarClick();
    EXPECT_EQ(reforma->QryReforma->recordCount(), 3);
}

// The window opens on an empty list: the row saved there stays in the grid, the current one,
// and so does one saved while a search that does not take it is shown.
TEST_F(ReformaTest, TheRowJustSavedStaysInTheGrid)
{
    reforma = TfrmUniversal::Criar<TFrmReformaTributariaNCM>();
    reforma->show();
    const auto salvar = [&](const char* ncm) {
        reforma->btnNovoClick();
        reforma->edtNCM->setText(QString::fromLatin1(ncm));
        reforma->SelecionarNCM();
        ASSERT_GT(reforma->NCMSelecionado(), 0) << ncm;
        script.then(answer::accept());
        reforma->btnSalvarClick();
        EXPECT_TRUE(mostradas().join(u' ').contains(QStringLiteral("Registro salvo com sucesso!")));
        EXPECT_EQ(reforma->QryReforma->state(), db::Dataset::State::Browse);
        EXPECT_EQ(reforma->QryReforma->value(QStringLiteral("NCM_CODIGO")).toString(), QString::fromLatin1(ncm));
        EXPECT_EQ(reforma->edtNCM->text(), QString::fromLatin1(ncm));
    };
    salvar("22021000");
    EXPECT_EQ(reforma->lblRegistros->text(), "Registros: 1");
    EXPECT_TRUE(reforma->btnEditar->isEnabled());

    reforma->edtPesquisa->setText(QStringLiteral("2202"));
    reforma->btnPesquisarClick();
    salvar("04011010");
    EXPECT_EQ(reforma->lblRegistros->text(), "Registros: 2");
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM REFORMA_TRIBUTARIA_NCM")).toInt(), 2);
}

} // namespace
