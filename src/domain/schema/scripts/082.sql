-- The payables of an entry NF-e the shop issues itself (a purchase from a person who issues no
-- note, paid on terms): FIN_CTAPAGAR.ID_VENDA names the note (VENDAS.CODIGO), as IDCOMPRA names
-- a supplier's note imported into the purchases. Its cancellation cancels them, and a payable
-- of a note not yet authorised is not paid.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'FIN_CTAPAGAR'
                 AND RDB$FIELD_NAME = 'ID_VENDA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FIN_CTAPAGAR ADD ID_VENDA INTEGER';
END;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'FK_FIN_CTAPAGAR_ID_VENDA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FIN_CTAPAGAR ADD CONSTRAINT FK_FIN_CTAPAGAR_ID_VENDA
                       FOREIGN KEY (ID_VENDA) REFERENCES VENDAS (CODIGO)';
END;
COMMENT ON COLUMN FIN_CTAPAGAR.ID_VENDA IS 'NF-e de entrada emitida pela loja (VENDAS.CODIGO)';
