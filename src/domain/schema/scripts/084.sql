-- An NF-e's cancellation while the tax authority has it. The cancellation marks the note before it
-- asks the authority, under the note's row lock and in a commit of its own: CANCELAMENTO_PEDIDO
-- is when it was sent (the database's clock), CANCELAMENTO_TERMINAL from where; both are cleared
-- with the answer. A payment of the note's payables takes the same row lock and is refused while
-- the mark stands, so a payment and a cancellation never pass each other.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VENDAS'
                 AND RDB$FIELD_NAME = 'CANCELAMENTO_PEDIDO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE VENDAS ADD CANCELAMENTO_PEDIDO TIMESTAMP'; END;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VENDAS'
                 AND RDB$FIELD_NAME = 'CANCELAMENTO_TERMINAL')) THEN
    EXECUTE STATEMENT 'ALTER TABLE VENDAS ADD CANCELAMENTO_TERMINAL VARCHAR(100)'; END;
COMMENT ON COLUMN VENDAS.CANCELAMENTO_PEDIDO IS 'Cancelamento enviado à SEFAZ e ainda sem resposta: quando foi enviado';
COMMENT ON COLUMN VENDAS.CANCELAMENTO_TERMINAL IS 'Cancelamento enviado à SEFAZ e ainda sem resposta: de qual terminal';
