/* Stored procedures that exist before the update scripts and that the
   program calls by name. Here they carry the parameters their callers pass;
   their bodies come with the finance and order modules. */

SET TERM ^ ;

/* Settles (ACAO 'BAIXAR') or reverses ('ESTORNAR') a receivable.
   CAIXA_BANCO: 0 cash register, 1 bank account, 2 neither. */
CREATE PROCEDURE SPFIN_CTARECEBER_BAIXAR (
    NEMPRESA        INTEGER,
    NCODIGO         INTEGER,
    NCLIENTE        INTEGER,
    ACAO            VARCHAR(30),
    PAR_CAIXAID     INTEGER,
    CAIXA_BANCO     INTEGER,
    TERMINAL        VARCHAR(200),
    NUSUARIO        INTEGER,
    HISTORICO_BANCO VARCHAR(500))
AS
BEGIN
END^

/* Settles or reverses a payable. */
CREATE PROCEDURE SPCTAPAGAR_MOVTO (
    NCODIGO         INTEGER,
    NFORNECEDOR     INTEGER,
    ACAO            VARCHAR(30),
    NEMPRESA        INTEGER,
    PAR_CAIXAID     INTEGER,
    CAIXA_BANCO     INTEGER,
    ID_USUARIO      INTEGER,
    TERMINAL        VARCHAR(200),
    HISTORICO_BANCO VARCHAR(500))
AS
BEGIN
END^

/* Recomputes the stored totals of a sales order and its lines. */
CREATE PROCEDURE SPPEDIDOS_CALCULA (
    NEMPRESA INTEGER,
    NCODIGO  INTEGER)
AS
BEGIN
END^

/* Income statement lines of a period (selectable). */
CREATE PROCEDURE SP_DRE (
    DATAINICIO DATE,
    DATAFIM    DATE)
RETURNS (
    CODIGO    INTEGER,
    DESCRICAO VARCHAR(200),
    VALOR     NUMERIC(18,4))
AS
BEGIN
  /* No lines yet; SUSPEND makes the procedure selectable. */
  IF (1 = 0) THEN SUSPEND;
END^

SET TERM ; ^

COMMIT;
