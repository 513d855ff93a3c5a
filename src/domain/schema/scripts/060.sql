-- Suppliers' notes fetched from the tax authority's distribution service (DF-e).
-- CONFIG_EMPRESAS.NFE_DFE_ESPERA: after an answer "consumo indevido" (656), no request is sent
-- for the company before this moment, also when the program starts again.
-- NFE_DFE_RESUMOS: the summaries (resNFe) of notes addressed to the company, until the whole
-- note arrives: the emitter, the value, when the acknowledgement (210210, "Ciência da
-- Operação") was registered, and the purchase the whole note became.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CONFIG_EMPRESAS'
                 AND RDB$FIELD_NAME = 'NFE_DFE_ESPERA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE CONFIG_EMPRESAS ADD NFE_DFE_ESPERA TIMESTAMP';
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NFE_DFE_RESUMOS')) THEN
    EXECUTE STATEMENT 'CREATE TABLE NFE_DFE_RESUMOS (
      EMPRESA        INTEGER NOT NULL,
      CHAVE          VARCHAR(44) NOT NULL,
      NSU            VARCHAR(15),
      CNPJ_EMITENTE  VARCHAR(14),
      NOME_EMITENTE  VARCHAR(120),
      EMISSAO        VARCHAR(30),
      VALOR          NUMERIC(18, 4),
      RECEBIDO_EM    TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
      CIENCIA_EM     TIMESTAMP,
      CIENCIA_PROTOCOLO VARCHAR(20),
      COMPRA         INTEGER,
      CONSTRAINT PK_NFE_DFE_RESUMOS PRIMARY KEY (EMPRESA, CHAVE))';
END;
