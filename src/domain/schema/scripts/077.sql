-- The counter looks for its open sale (STATUS 'ABERTO') at every start and every new sale; the
-- other statuses hold nearly every row. Without an index on STATUS the search reads the whole
-- sales table, longer every day the shop sells.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_VENDAS_STATUS')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IDX_VENDAS_STATUS ON VENDAS (STATUS)';
END;
