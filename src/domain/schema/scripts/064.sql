-- The rights row of the NF-e list (the company's invoices with their status tabs, and the
-- entry window and the events opened from it).
INSERT INTO FORMULARIO (NOME_FORMULARIO, TITULO_FORMULARIO, CATEGORIA, ORDEM_EXIBICAO)
  SELECT 'FrmNotaFiscal', 'Nota Fiscal Eletrônica - NFe', 'VENDAS', 2 FROM RDB$DATABASE
  WHERE NOT EXISTS (SELECT 1 FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMNOTAFISCAL');
