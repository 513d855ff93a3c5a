-- The rights row of the sales demonstratives (the period's figures and the twelve-month charts).
INSERT INTO FORMULARIO (NOME_FORMULARIO, TITULO_FORMULARIO, CATEGORIA, ORDEM_EXIBICAO)
  SELECT 'FrmDemonstrativos', 'Demonstrativo de Faturamento', 'FINANCEIRO', 9 FROM RDB$DATABASE
  WHERE NOT EXISTS (SELECT 1 FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMDEMONSTRATIVOS');
