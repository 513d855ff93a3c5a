-- The NF-e item's share of its payment form's surcharge, kept apart within its other charges
-- (VLR_OUTROS) so the item is computed again under another form without losing its own.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VENDAS_ITENS'
                 AND RDB$FIELD_NAME = 'VLR_ACRESCIMO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE VENDAS_ITENS ADD VLR_ACRESCIMO FVALOR DEFAULT 0';
END;
