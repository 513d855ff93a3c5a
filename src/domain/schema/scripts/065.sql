-- The NF-e's correction letters: VENDAS.NFE_CCE_SEQUENCIA is the sequence of the last letter
-- the authority accepted for the note (0: none), so the next one goes with the following number.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VENDAS'
                 AND RDB$FIELD_NAME = 'NFE_CCE_SEQUENCIA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE VENDAS ADD NFE_CCE_SEQUENCIA INTEGER DEFAULT 0';
END;
