-- Money rows written before each row named its posting: their kind is "ANTERIOR" (the money
-- check reports them apart; it cannot pair them).
UPDATE CAIXA_MOVIMENTO SET ORIGEM = 'ANTERIOR' WHERE ORIGEM IS NULL;
UPDATE COFRE_MOVIMENTO SET ORIGEM = 'ANTERIOR' WHERE ORIGEM IS NULL;
UPDATE CONTA_CORRENTE_MOVIMENTO SET ORIGEM = 'ANTERIOR' WHERE ORIGEM IS NULL;
