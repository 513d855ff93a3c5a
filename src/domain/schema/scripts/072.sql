-- What the import of a supplier's NF-e found of its signature, in one word: CONFIAVEL (intact,
-- and its certificate chained to the ICP-Brasil roots), CADEIA_NAO_VERIFICADA (intact, but the
-- chain could not be completed: imported only once the user confirmed it) or NAO_CONFIAVEL.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'COMPRAS'
                 AND RDB$FIELD_NAME = 'NFE_CONFIANCA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE COMPRAS ADD NFE_CONFIANCA VARCHAR(25)';
END;
