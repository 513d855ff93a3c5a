-- The supplier row of a person who has no CPF/CNPJ (a producer "ISENTO", a customer without a
-- document) owed the payables of an entry NF-e the shop issues: the row written for him, found
-- by him and never by the word in place of a document, so two such people are never one.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CAD_FORNECEDOR'
                 AND RDB$FIELD_NAME = 'ID_CLIENTE')) THEN
    EXECUTE STATEMENT 'ALTER TABLE CAD_FORNECEDOR ADD ID_CLIENTE INTEGER';
END;
COMMENT ON COLUMN CAD_FORNECEDOR.ID_CLIENTE IS 'Cliente (CAD_CLIENTES.CODIGO) para quem o fornecedor foi criado como pessoa de uma NF-e de entrada';
-- Titles that outlived their document, left by the programs before this version: the
-- instalments still owed of a sale that was cancelled (the balances of partial settlements
-- that version 80 linked to it among them) or of an NF-e whose use the authority denied, and
-- the payables still owed of a supplier's note its issuer cancelled, or of an entry NF-e of
-- the shop's that was cancelled or denied. Each is cancelled with the columns the program's
-- cancellation of its document writes today (the sale's: TMovimentosFinanceiros; the supplier
-- note's: TCancelamentoCompra; the entry note's: TContasPagarNFe); a title paid in whole or in
-- part stays as it is.
EXECUTE BLOCK AS
DECLARE VARIABLE T TIMESTAMP;
DECLARE VARIABLE AGORA VARCHAR(19);
BEGIN
  T = CURRENT_TIMESTAMP;
  AGORA = LPAD(CAST(EXTRACT(DAY FROM T) AS VARCHAR(2)), 2, '0') || '/'
       || LPAD(CAST(EXTRACT(MONTH FROM T) AS VARCHAR(2)), 2, '0') || '/'
       || CAST(EXTRACT(YEAR FROM T) AS VARCHAR(4)) || ' '
       || LPAD(CAST(EXTRACT(HOUR FROM T) AS VARCHAR(2)), 2, '0') || ':'
       || LPAD(CAST(EXTRACT(MINUTE FROM T) AS VARCHAR(2)), 2, '0') || ':'
       || LPAD(CAST(CAST(TRUNC(EXTRACT(SECOND FROM T)) AS INTEGER) AS VARCHAR(2)), 2, '0');
  UPDATE FIN_CTARECEBER R
     SET R.QUITADO = 'CENCELADO', R.DATA_PAGTO = CAST(:T AS DATE), R.VALOR_SALDO = 0, R.MOTIVO_BAIXA = 999,
         R.OBSERVACAO = COALESCE(R.OBSERVACAO, '') || ' - CANCELADO VENDA ID:' || R.IDVENDA || ' EM ' || :AGORA
   WHERE COALESCE(R.QUITADO, 'NAO') = 'NAO' AND COALESCE(R.VALOR_PAGO, 0) = 0
     AND (R.MOTIVO_BAIXA IS NULL OR R.MOTIVO_BAIXA <> 999)
     AND EXISTS(SELECT 1 FROM VENDAS V WHERE V.CODIGO = R.IDVENDA
                AND (TRIM(V.STATUS) IN ('CANCELADO', 'DENEGADO') OR TRIM(V.OPERACAO) = 'CANCELADO'));
  UPDATE FIN_CTAPAGAR P
     SET P.QUITADO = 'CENCELADO', P.VALOR_SALDO = 0,
         P.OBSERVACAO = COALESCE(P.OBSERVACAO, '') || ' - NF-E CANCELADA PELO EMITENTE EM ' || :AGORA
   WHERE TRIM(COALESCE(P.QUITADO, 'NAO')) = 'NAO' AND COALESCE(P.VALOR_PAGO, 0) = 0 AND P.DATA_PAGTO IS NULL
     AND EXISTS(SELECT 1 FROM COMPRAS C WHERE C.CODIGO = P.IDCOMPRA AND TRIM(C.NFE_CANCELADA) = 'SIM');
  UPDATE FIN_CTAPAGAR P
     SET P.QUITADO = 'CENCELADO', P.VALOR_SALDO = 0,
         P.OBSERVACAO = COALESCE(P.OBSERVACAO, '') || ' - NF-E ' || P.ID_VENDA || ' CANCELADA EM ' || :AGORA,
         P.DATA_ATUALIZACAO = :T
   WHERE TRIM(COALESCE(P.QUITADO, 'NAO')) = 'NAO' AND COALESCE(P.VALOR_PAGO, 0) = 0
     AND EXISTS(SELECT 1 FROM VENDAS V WHERE V.CODIGO = P.ID_VENDA
                AND (TRIM(V.STATUS) IN ('CANCELADO', 'DENEGADO') OR TRIM(V.OPERACAO) = 'CANCELADO'));
END;
