/* Fiscal reference tables: municipalities, CFOP, CEST, the CST tables of the NF-e items,
   the ANP fuel codes and the IBPT tax-burden table. The states and the countries come
   with the update (version 74), which fills them from the files under share/.

   A new database is filled by scripts/reference-seed.py (run by create-db.sh) from the
   files under share/: the IBGE municipalities, the CFOP table, the CEST table of
   Convênio ICMS 142/18, and for the CST tables every code the NF-e schema
   (leiauteNFe_v4.00.xsd) accepts. CAD_ANP starts empty (no official file ships with the
   program) and CAD_IBPT is filled by the IBPT import window.

   Codes are never checked by their check digit: nine IBGE municipality codes and a
   few country codes fail it and are valid all the same. */

/* COD_MUNIC is the IBGE code (cMun), the id every address column keeps; COD_UF the
   state's IBGE code (cUF). */
CREATE TABLE MUNICIPIOS (
    COD_MUNIC  FINTEIRO NOT NULL,
    NOME_MUNIC VARCHAR(60) NOT NULL,
    COD_UF     FINTEIRO NOT NULL,
    UF         VARCHAR(2) NOT NULL,
    CONSTRAINT PK_MUNICIPIOS PRIMARY KEY (COD_MUNIC)
);
CREATE INDEX IDX_MUNICIPIOS_NOME ON MUNICIPIOS (NOME_MUNIC);
CREATE INDEX IDX_MUNICIPIOS_UF ON MUNICIPIOS (UF);

/* Both name sets the windows use: CODIGO_MUNICIPIO, NOME_MUNICIPIO, CODIGO_UF, UF_SIGLA
   (company, customer, supplier and carrier registers) and COD_MUNIC, NOME_MUNIC, COD_UF,
   UF (staff register). */
CREATE VIEW VIEW_MUNICIPIO_ESTADO (CODIGO_MUNICIPIO, NOME_MUNICIPIO, CODIGO_UF, UF_SIGLA,
                                   COD_MUNIC, NOME_MUNIC, COD_UF, UF) AS
SELECT M.COD_MUNIC, M.NOME_MUNIC, M.COD_UF, M.UF,
       M.COD_MUNIC, M.NOME_MUNIC, M.COD_UF, M.UF
  FROM MUNICIPIOS M;

/* OPERACAO: 'E' entries (first digit 1, 2, 3), 'S' exits (5, 6, 7). */
CREATE TABLE CAD_CFOP (
    CODIGO    FINTEIRO NOT NULL,
    DESCRICAO VARCHAR(500) NOT NULL,
    DETALHE   FTEXTO,
    OPERACAO  VARCHAR(1) NOT NULL,
    CONSTRAINT PK_CAD_CFOP PRIMARY KEY (CODIGO),
    CONSTRAINT CHK_CAD_CFOP_OPERACAO CHECK (OPERACAO IN ('E', 'S'))
);
CREATE INDEX IDX_CAD_CFOP_OPERACAO ON CAD_CFOP (OPERACAO);

/* CEST (7 digits) with the NCM/SH cell of the convênio as printed. */
CREATE TABLE CAD_CEST (
    CODIGO   VARCHAR(9) NOT NULL,
    CESTDES  VARCHAR(1000) NOT NULL,
    NCM      VARCHAR(200),
    SEGMENTO VARCHAR(100),
    ANEXO    VARCHAR(5),
    ITEM     VARCHAR(10),
    CONSTRAINT PK_CAD_CEST PRIMARY KEY (CODIGO)
);

/* CST tables of the NF-e items. ID is the code as a number (what the product columns
   ID_CST_* keep), CODIGO the code as the XML writes it ("00", "101"). */
CREATE TABLE CAD_CST_ORIGEM (
    ID     FINTEIRO NOT NULL,
    CODIGO VARCHAR(3) NOT NULL,
    NOME   VARCHAR(200) NOT NULL,
    CONSTRAINT PK_CAD_CST_ORIGEM PRIMARY KEY (ID)
);
CREATE TABLE CAD_CST_ICMS (
    ID     FINTEIRO NOT NULL,
    CODIGO VARCHAR(3) NOT NULL,
    NOME   VARCHAR(200) NOT NULL,
    CONSTRAINT PK_CAD_CST_ICMS PRIMARY KEY (ID)
);
CREATE TABLE CAD_CSOSN_ICMS (
    ID     FINTEIRO NOT NULL,
    CODIGO VARCHAR(3) NOT NULL,
    NOME   VARCHAR(200) NOT NULL,
    CONSTRAINT PK_CAD_CSOSN_ICMS PRIMARY KEY (ID)
);
CREATE TABLE CAD_CST_IPI (
    ID     FINTEIRO NOT NULL,
    CODIGO VARCHAR(3) NOT NULL,
    NOME   VARCHAR(200) NOT NULL,
    CONSTRAINT PK_CAD_CST_IPI PRIMARY KEY (ID)
);
/* ALIQUOTA_TIPO: BASICA, DIFERENCIADA (rate on the value), UNIDADE (rate per unit),
   NAO_TRIBUTADA, OUTRAS: the schema group of the code. */
CREATE TABLE CAD_CST_PIS (
    ID            FINTEIRO NOT NULL,
    CODIGO        VARCHAR(3) NOT NULL,
    NOME          VARCHAR(200) NOT NULL,
    ALIQUOTA_TIPO VARCHAR(20) NOT NULL,
    CONSTRAINT PK_CAD_CST_PIS PRIMARY KEY (ID)
);
CREATE TABLE CAD_CST_COFINS (
    ID            FINTEIRO NOT NULL,
    CODIGO        VARCHAR(3) NOT NULL,
    NOME          VARCHAR(200) NOT NULL,
    ALIQUOTA_TIPO VARCHAR(20) NOT NULL,
    CONSTRAINT PK_CAD_CST_COFINS PRIMARY KEY (ID)
);

/* ANP fuel product codes (cProdANP, 9 digits); no official file ships, so it starts empty. */
CREATE TABLE CAD_ANP (
    CODIGO    VARCHAR(9) NOT NULL,
    DESCRICAO VARCHAR(200),
    CONSTRAINT PK_CAD_ANP PRIMARY KEY (CODIGO)
);

/* IBPT tax burden per NCM, replaced as a whole by each import. One row per code (the
   first line of the file for that code); ID '00000000' is the sentinel row "DIVERSOS". */
CREATE TABLE CAD_IBPT (
    ID             VARCHAR(10) NOT NULL,
    EXTIPI         VARCHAR(3),
    DESCRICAO      VARCHAR(1000),
    TIPO           FINTEIRO DEFAULT 0,        /* 0 NCM, 1 NBS, 2 service list */
    ALIQ_NACIONAL  FVALOR DEFAULT 0,
    ALIQ_IMPORTADO FVALOR DEFAULT 0,
    ALIQ_ESTADUAL  FVALOR DEFAULT 0,
    ALIQ_MUNICIPAL FVALOR DEFAULT 0,
    VIGENCIAINICIO FDATA,
    VIGENCIAFIM    FDATA,
    CHAVE          VARCHAR(20),
    VERSAO         VARCHAR(20),
    FONTE          VARCHAR(100),
    CONSTRAINT PK_CAD_IBPT PRIMARY KEY (ID)
);

COMMIT;
