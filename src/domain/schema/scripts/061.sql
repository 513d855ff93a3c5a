-- The rights row of the back office's cash screen (the registers with their movements, sales
-- and summary, and the cash dialogs run from it).
INSERT INTO FORMULARIO (NOME_FORMULARIO, TITULO_FORMULARIO, CATEGORIA, ORDEM_EXIBICAO)
  SELECT 'FrmCaixa', 'Movimento de Caixa', 'FINANCEIRO', 8 FROM RDB$DATABASE
  WHERE NOT EXISTS (SELECT 1 FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMCAIXA');
