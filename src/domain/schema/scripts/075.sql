-- The rules the database keeps for the program when two terminals act at the same moment, each
-- added when missing:
-- - UNQ_CAIXA_ABERTO: one open cash register per user and terminal in a company (the opening
--   checks it before writing; the index refuses the second of two openings at once). Closed
--   sessions leave the key NULL, so any number of them may exist.
-- - UNQ_BALANCO_ESTOQUE_ABERTO: one open inventory count per company, whichever terminal opens
--   it (NULL for a closed count).
-- - UNQ_CAD_USUARIO_USERNAME: one user per login name, which the login finds without regard to
--   case.
-- A database whose rows already break a rule (two open registers of one user at one terminal,
-- say) keeps its rows and goes without that rule: the update never changes them on its own.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UNQ_CAIXA_ABERTO')
      AND NOT EXISTS(SELECT 1 FROM CAIXA WHERE STATUS = 'ABERTO'
                     GROUP BY EMPRESA || '|' || ID_USUARIO || '|' || COALESCE(NOME_TERMINAL, '')
                     HAVING COUNT(EMPRESA || '|' || ID_USUARIO || '|' || COALESCE(NOME_TERMINAL, '')) > 1)) THEN
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX UNQ_CAIXA_ABERTO ON CAIXA
      COMPUTED BY (IIF(STATUS = ''ABERTO'', EMPRESA || ''|'' || ID_USUARIO || ''|'' || COALESCE(NOME_TERMINAL, ''''), NULL))';
  IF (NOT EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UNQ_BALANCO_ESTOQUE_ABERTO')
      AND NOT EXISTS(SELECT 1 FROM BALANCO_ESTOQUE WHERE STATUS = 'ABERTO'
                     GROUP BY FK_EMPRESA HAVING COUNT(FK_EMPRESA) > 1)) THEN
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX UNQ_BALANCO_ESTOQUE_ABERTO ON BALANCO_ESTOQUE
      COMPUTED BY (CASE WHEN STATUS = ''ABERTO'' THEN FK_EMPRESA END)';
  IF (NOT EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UNQ_CAD_USUARIO_USERNAME')
      AND NOT EXISTS(SELECT 1 FROM CAD_USUARIO GROUP BY UPPER(TRIM(USERNAME))
                     HAVING COUNT(UPPER(TRIM(USERNAME))) > 1)) THEN
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX UNQ_CAD_USUARIO_USERNAME ON CAD_USUARIO
      COMPUTED BY (UPPER(TRIM(USERNAME)))';
END;
