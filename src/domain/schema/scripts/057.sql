-- The rights row of the back office's NFC-e window (the documents of the point of sale: the
-- list by status, the cancellation, the resend, the voiding of numbers).
INSERT INTO FORMULARIO (NOME_FORMULARIO, TITULO_FORMULARIO, CATEGORIA, ORDEM_EXIBICAO)
  SELECT 'FrmManutencaoNFCe', 'Formulário de NFCe', 'VENDAS', 3 FROM RDB$DATABASE
  WHERE NOT EXISTS (SELECT 1 FROM FORMULARIO WHERE UPPER(TRIM(NOME_FORMULARIO)) = 'FRMMANUTENCAONFCE');
