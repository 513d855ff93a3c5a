-- A register's rows and its closing. Every row that enters a register (CAIXA_MOVIMENTO), leaves
-- it, or changes what the closing counts (the register, the company, the direction, the amounts,
-- the kind of money and of movement, whether it is active, effective or reversed) first takes the
-- register's row (CAIXA) with a lock and is refused when the register is not open; a row enters
-- only an existing register of its company (a row of a register that no longer exists counts
-- nowhere and may leave). The closing takes the same row before it counts and holds it until it
-- commits, so what it stores is what the rows hold at its commit: a posting that comes while a
-- register is being closed waits for the closing and is then refused, nothing of it written; a
-- closing that comes while a posting holds the register waits for it and counts it. It is done
-- here, where every writer passes: the program's rules, the settlement procedures
-- (SPFIN_CTARECEBER_BAIXAR, SPCTAPAGAR_MOVTO) and any statement of its own. A change of the other
-- columns (the history, the posting a row belongs to) takes no lock.
-- A lock wait that ends in an error (a conflict, the lock time-out) reads the register as the
-- other transaction left it: closed, it is the same refusal; open, the error goes on as it came.
CREATE OR ALTER EXCEPTION E_CAIXA_NAO_ABERTO 'O caixa não está aberto: nenhum valor entra ou sai dele.';
RECREATE TRIGGER TRG_CAIXA_MOV_CAIXA_ABERTO FOR CAIXA_MOVIMENTO
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE VARIABLE VPASSO SMALLINT;
DECLARE VARIABLE VCONFERIR SMALLINT;
DECLARE VARIABLE VCAIXA INTEGER;
DECLARE VARIABLE VEMPRESA INTEGER;
DECLARE VARIABLE VACHOU SMALLINT;
DECLARE VARIABLE VSTATUS VARCHAR(20);
DECLARE VARIABLE VEMPRESACAIXA INTEGER;
BEGIN
  IF (UPDATING) THEN
  BEGIN
    IF (NEW.ID_CAIXA IS NOT DISTINCT FROM OLD.ID_CAIXA AND NEW.EMPRESA IS NOT DISTINCT FROM OLD.EMPRESA
        AND NEW.DC IS NOT DISTINCT FROM OLD.DC AND NEW.VLR_CREDITO IS NOT DISTINCT FROM OLD.VLR_CREDITO
        AND NEW.VLR_DEBITO IS NOT DISTINCT FROM OLD.VLR_DEBITO AND NEW.ESPECIE IS NOT DISTINCT FROM OLD.ESPECIE
        AND NEW.TIPO_MOVIMENTO IS NOT DISTINCT FROM OLD.TIPO_MOVIMENTO
        AND NEW.STATUS_MOVIMENTO IS NOT DISTINCT FROM OLD.STATUS_MOVIMENTO
        AND NEW.EFETIVADO IS NOT DISTINCT FROM OLD.EFETIVADO AND NEW.ESTORNADO IS NOT DISTINCT FROM OLD.ESTORNADO) THEN
      EXIT;
  END
  /* The register the row leaves (update, delete), then the one it enters (insert, update). */
  VPASSO = 0;
  WHILE (VPASSO < 2) DO
  BEGIN
    VPASSO = VPASSO + 1;
    VCONFERIR = 0;
    IF (VPASSO = 1 AND NOT INSERTING) THEN
    BEGIN
      VCONFERIR = 1;
      VCAIXA = OLD.ID_CAIXA;
      VEMPRESA = OLD.EMPRESA;
    END
    IF (VPASSO = 2 AND INSERTING) THEN
    BEGIN
      VCONFERIR = 1;
      VCAIXA = NEW.ID_CAIXA;
      VEMPRESA = NEW.EMPRESA;
    END
    IF (VPASSO = 2 AND UPDATING) THEN
    BEGIN
      IF (NEW.ID_CAIXA IS DISTINCT FROM OLD.ID_CAIXA OR NEW.EMPRESA IS DISTINCT FROM OLD.EMPRESA) THEN
      BEGIN
        VCONFERIR = 1;
        VCAIXA = NEW.ID_CAIXA;
        VEMPRESA = NEW.EMPRESA;
      END
    END
    IF (VCONFERIR = 1) THEN
    BEGIN
      VACHOU = 0;
      VSTATUS = NULL;
      VEMPRESACAIXA = NULL;
      BEGIN
        SELECT 1, TRIM(STATUS), EMPRESA FROM CAIXA WHERE ID = :VCAIXA WITH LOCK
          INTO :VACHOU, :VSTATUS, :VEMPRESACAIXA;
        WHEN GDSCODE DEADLOCK, GDSCODE UPDATE_CONFLICT, GDSCODE LOCK_CONFLICT, GDSCODE LOCK_TIMEOUT DO
        BEGIN
          SELECT 1, TRIM(STATUS), EMPRESA FROM CAIXA WHERE ID = :VCAIXA INTO :VACHOU, :VSTATUS, :VEMPRESACAIXA;
          IF (VSTATUS IS NOT DISTINCT FROM 'ABERTO') THEN
            EXCEPTION;
        END
      END
      /* A row enters only a register of its company; a row of a register that no longer
         exists counts in no register and may leave. */
      IF (VPASSO = 2 AND (VACHOU = 0 OR VEMPRESACAIXA IS DISTINCT FROM VEMPRESA)) THEN
        EXCEPTION E_CAIXA_NAO_ABERTO 'O caixa ' || COALESCE(VCAIXA, 0) || ' não foi encontrado nesta empresa.';
      IF (VACHOU = 1 AND VSTATUS IS DISTINCT FROM 'ABERTO') THEN
        EXCEPTION E_CAIXA_NAO_ABERTO 'O caixa ' || VCAIXA
          || ' foi fechado: nenhum valor entra ou sai de um caixa fechado. Nada foi gravado.';
    END
  END
END;
