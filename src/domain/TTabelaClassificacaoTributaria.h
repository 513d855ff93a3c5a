#pragma once
// The official IBS/CBS classification table (CST x cClassTrib) and CST list as the program
// ships them: share/fiscal/reforma/cclasstrib-<date>.csv and cst-ibs-cbs-<date>.csv, the
// newest file of each by name. The schema update loads CAD_CST_IBS_CBS from them (versions
// 23, 30 to 34 and 41); shipping newer files is enough to replace the rows (see
// TAtualizacaoBanco::SincronizarClassificacao).
//
// The statements are built here as SQL text, one statement per line (a line break inside a
// text becomes ASCII_CHAR(10)), so the update's splitters send them unchanged.
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class TTabelaClassificacaoTributaria {
public:
    // One row of the classification table, in CAD_CST_IBS_CBS's columns: SQL literals by
    // column name, in the table's column order.
    struct Linha {
        QString cst;
        QString cclasstrib;
        std::vector<std::pair<QString, QString>> colunas;
    };
    // One CST of the CST list (the first form of the table, version 23).
    struct Cst {
        QString codigo;
        QString descricao;
        bool tribRegular = false, mono = false, credPres = false, redutorBC = false;
    };

    // Reads the newest shipped files. Throws zorv::InOutError naming the file on any fault
    // (missing file or column, a value out of its form). A table read is kept for the run; a
    // failed read is not: the next call reads the files again.
    static const TTabelaClassificacaoTributaria& Oficial();
    // The date of the newest shipped classification file (the newest of its DataAtualização
    // column), read without building the table: what a start compares with the database's.
    // Throws zorv::InOutError as Oficial() does for a missing file or column.
    static QDate DataOficial();
    // The folder Oficial() reads the two files from instead of the shipped share folders
    // (tools, tests); empty: the shipped ones. The table read before is dropped, so this is
    // called while nothing else reads the table.
    static void DefinirPasta(const QString& APasta);
    // Reads the two given files (tests, tools).
    static TTabelaClassificacaoTributaria Ler(const QString& AArquivoClassificacao, const QString& AArquivoCst);

    const std::vector<Linha>& Linhas() const { return FLinhas; }
    const std::vector<Cst>& Csts() const { return FCsts; }
    // Whether the CST list holds the code, and the classification table the CST/cClassTrib pair.
    bool TemCst(const QString& ACst) const;
    bool TemPar(const QString& ACst, const QString& AClassTrib) const { return FPares.contains(ACst + u'/' + AClassTrib); }
    // The table's date (its DataAtualização column; the newest when rows differ).
    QDate Data() const { return FData; }
    QString ArquivoClassificacao() const { return FArquivo; }

    // Version 23: the CST list into the first form of the table (ids 1..n).
    QString ScriptListaCst() const;
    // Versions 30 to 34: the rows in five parts; APartes the part sizes, the last one
    // taking what is left.
    QStringList ScriptsPartes(const std::vector<int>& APartes) const;
    // The sync: every row inserted or brought to the official values (matched by CST and
    // cClassTrib, so references to existing ids stay valid), and every active row the table
    // no longer has made inactive with a note.
    QString ScriptSincronizacao() const;
    // "'000001', '000002', ..." of CST_CODIGO || '/' || CCLASSTRIB, for checks.
    QString ListaPares() const;

private:
    QString Insercao(const Linha& ALinha, bool AUpdateOrInsert) const;

    std::vector<Linha> FLinhas;
    std::vector<Cst> FCsts;
    QSet<QString> FPares; // "CST/cClassTrib"
    QDate FData;
    QString FArquivo;
};
